// Login and logout of the IM protocol. A login is accepted only with a user
// signature that the backend issued for exactly that user and that has not
// expired; a second login of the same user kicks the first session.

#include "common/app_config.h"
#include "common/logging.h"
#include "im_modules.h"
#include "im_service.h"
#include "im_session.h"
#include "im_user_directory.h"
#include "user_sig.h"

#include <QDateTime>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

// Login checks run in a fixed order: arguments, application, signature, account. The session is
// attached after all of them have passed, so a refusal returns before attachUser() and leaves the
// session as it was.
void installAccountOps(ImService &service)
{
    service.registerOp(u"login"_s, ImService::Access::Anyone, [&service](ImSession &session, const QJsonObject &args) {
        const QJsonValue userId = args.value("userID"_L1);
        const QJsonValue userSig = args.value("userSig"_L1);
        // The type is tested as well as the content, so a userID sent as the number 42 is refused
        // and not read as an empty text.
        if (!userId.isString() || userId.toString().isEmpty() || !userSig.isString() ||
            userSig.toString().isEmpty())
            return ImReply::fail(ImCode::InvalidArguments, u"userID and userSig are required"_s);
        if (args.value("appId"_L1).toString() != service.config().imAppId())
            return ImReply::fail(ImCode::AppIdMismatch, u"the client belongs to another IM application"_s);

        const QString user = userId.toString();
        // Valid is the one case that goes on past the switch. Expired has its own code, so a
        // client can tell that its signature was once good; the other three share one answer that
        // does not say which check failed.
        switch (verifyUserSig(userSig.toString(), user, QDateTime::currentSecsSinceEpoch(),
                              service.config().userSigKey().toUtf8())) {
        case UserSigCheck::Valid:
            break;
        case UserSigCheck::Expired:
            qCInfo(lcDevServer) << "IM login refused: the user signature has expired";
            return ImReply::fail(ImCode::UserSigExpired, u"the user signature has expired"_s);
        case UserSigCheck::Malformed:
        case UserSigCheck::BadSignature:
        case UserSigCheck::WrongUser:
            qCInfo(lcDevServer) << "IM login refused: the user signature does not hold";
            return ImReply::fail(ImCode::UserSigInvalid, u"the user signature is not valid for this user"_s);
        }
        // Asked after the signature, so a caller without a valid one does not learn whether the
        // account exists.
        if (!ImUserDirectory(service).exists(user))
            return ImReply::fail(ImCode::UnknownUser, u"no IM account for this user"_s);

        service.attachUser(session, user);
        qCInfo(lcDevServer) << "IM session" << session.number() << "logged in as" << user;
        return ImReply::ok(QJsonObject{{u"userID"_s, user}});
    });

    // Open to a session that is not logged in, which also gets ok: the test guards just the log
    // line, and detachUser() is called either way.
    service.registerOp(u"logout"_s, ImService::Access::Anyone, [&service](ImSession &session, const QJsonObject &) {
        if (session.isLoggedIn())
            qCInfo(lcDevServer) << "IM session" << session.number() << "logged out";
        service.detachUser(session);
        return ImReply::ok();
    });
}

} // namespace zelko::devserver
