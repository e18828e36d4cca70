// User profiles and presence: reading any user's profile, partial updates of
// the own profile (free-form custom keys), online status, and the events that
// tell friends about profile and presence changes.

#include "im_limits.h"
#include "im_modules.h"
#include "im_service.h"
#include "im_session.h"
#include "im_user_directory.h"
#include "stored_field_caps.h"

#include <QJsonArray>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// Asks the service at the time of the call, so the result reflects presence at this moment. Both
// getUserStatus and the presence push build their answer here, which keeps the two in the same
// form.
ImUserStatus statusOf(const ImService &service, const QString &userId)
{
    ImUserStatus status;
    status.userID = userId;
    status.statusType = service.isOnline(userId) ? ImUserStatusType::Online : ImUserStatusType::Offline;
    return status;
}

// Tells everyone who lists `userId` as a friend that its profile changed, each
// with their own remark for it.
void announceProfile(ImService &service, const ImUserProfile &profile)
{
    ImUserDirectory directory(service);
    for (const QString &owner : directory.friendOwnersOf(profile.userID)) {
        // Built anew for each owner because the remark is private to that owner; one shared
        // payload would show one friend's remark to another.
        ImFriendInfo info;
        info.userID = profile.userID;
        info.friendRemark = directory.friendRemark(owner, profile.userID);
        info.userProfile = profile;
        service.pushToUser(owner, u"friendInfoChanged"_s, {{u"friendList"_s, QJsonArray{info.toJson()}}});
    }
    // Outside the loop, so the user's own sessions hear of the change even when nobody lists them
    // as a friend.
    service.pushToUser(profile.userID, u"selfInfoUpdated"_s, {{u"profile"_s, profile.toJson()}});
}

} // namespace

// The handlers registered here keep a reference to `service`, so it must outlive them.
void installProfileOps(ImService &service)
{
    ImUserDirectory::createSchema(service);

    const auto loggedIn = ImService::Access::LoggedIn;
    service.registerOp(u"getUsersInfo"_s, loggedIn, [&service](ImSession &, const QJsonObject &args) {
        const IdListArg ids = readIdListArg(args, "userIDList"_L1);
        if (!ids.ok())
            return *ids.refusal;
        QJsonArray profiles;
        for (const ImUserProfile &profile : ImUserDirectory(service).profiles(ids.ids))
            profiles.append(profile.toJson());
        return ImReply::ok(profiles);
    });

    service.registerOp(u"setSelfInfo"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        // Must come first: refuseStoredFields() reads a missing or mistyped profile as an empty
        // object and lets it pass.
        if (!args.value("profile"_L1).isObject())
            return ImReply::fail(ImCode::InvalidArguments, u"profile must be an object"_s);
        // Takes the whole `args`, since the check looks up `profile` itself. It runs before the
        // update, so a refused request changes nothing.
        if (auto refused = refuseStoredFields(StoredFields::SelfProfile, args))
            return *refused;
        ImUserDirectory directory(service);
        const ImReply stored = directory.updateProfile(session.userId(), args.value("profile"_L1).toObject());
        if (stored.code != ImCode::Ok)
            return stored;
        // Read back after the update because a request may name only some fields, while friends
        // receive the full profile. If none is found, nothing is announced and the reply is still
        // ok.
        if (const auto profile = directory.profile(session.userId()))
            announceProfile(service, *profile);
        return ImReply::ok();
    });

    service.registerOp(u"getUserStatus"_s, loggedIn, [&service](ImSession &, const QJsonObject &args) {
        const IdListArg ids = readIdListArg(args, "userIDList"_L1);
        if (!ids.ok())
            return *ids.refusal;
        QJsonArray statuses;
        for (const QString &id : ImUserDirectory(service).existing(ids.ids))
            statuses.append(statusOf(service, id).toJson());
        return ImReply::ok(statuses);
    });

    // The signal's flag is ignored and statusOf() asks again, so isOnline() must already give the
    // new state when presenceChanged is emitted.
    QObject::connect(&service, &ImService::presenceChanged, &service, [&service](const QString &userId, bool) {
        // Holds nothing that depends on the receiver, so one payload serves all friends, unlike in
        // announceProfile().
        const QJsonObject data{{u"statusList"_s, QJsonArray{statusOf(service, userId).toJson()}}};
        for (const QString &owner : ImUserDirectory(service).friendOwnersOf(userId))
            service.pushToUser(owner, u"userStatusChanged"_s, data);
    });
}

} // namespace zelko::devserver
