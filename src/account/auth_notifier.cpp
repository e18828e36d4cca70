#include "account/auth_notifier.h"

#include "account/storage_service.h"
#include "backend/api_service_with_logging.h"
#include "common/logging.h"
#include "im/tim_service.h"

#include <QJsonDocument>
#include <QPointer>

namespace zelko {

AuthNotifier::AuthNotifier(StorageService &storage, ApiServiceWithLogging &api, TimService &tim, QObject *parent)
    : State<LoginState>(LoginState{}, parent), m_storage(storage), m_tim(tim)
{
    // A token the backend no longer accepts ends the session that holds it.
    connect(&api, &ApiServiceWithLogging::tokenRejected, this,
            [this](const QString &token) { endSession(kTokenRejectedNotice, token); });
    // A refused signature leaves no way back to the IM service: sign out.
    connect(&m_tim, &TimService::loginRefused, this, [this] { endSession(kSignatureRefusedNotice); });
}

void AuthNotifier::restore()
{
    if (!std::exchange(m_restoreStarted, true))
        _restore();
}

void AuthNotifier::publish(LoginState state)
{
    ++m_generation;
    set(std::move(state));
}

QCoro::Task<void> AuthNotifier::_restore()
{
    QPointer<AuthNotifier> self(this);
    const int generation = m_generation;
    // The record was saved under the signed-in user's "uid" prefix: look it up
    // there, and keep that prefix for every per-user value of this run. Every
    // login writes that uid, so without it there is no record, and the start
    // is signed out at once without waking the keychain.
    const std::optional<QString> uid = m_storage.lastLoginUid();
    if (!uid) {
        m_restored = true;
        emit restored();
        co_return;
    }
    m_storage.setKeyPrefix(*uid);
    const std::optional<QString> record = co_await m_storage.getString();
    if (!self)
        co_return;
    if (generation == m_generation && record && !record->isEmpty()) {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(record->toUtf8(), &parseError);
        QString why;
        std::optional<backend::LoginRsp> rsp;
        if (!document.isObject())
            why = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                               : QStringLiteral("not a JSON object");
        else
            rsp = backend::LoginRsp::fromJson(document.object(), &why);
        if (rsp) {
            // The IM login runs on its own, started before the signed-in state
            // is published: its connection is under way while that state
            // builds the home screen, which then waits less for the
            // conversation list. A refusal of the stored signature comes from
            // the service, so after this state is set, and ends this session.
            const QString chatId = rsp->userInfo.chatId;
            const QString userSig = rsp->userInfo.userSig;
            m_tim.login(chatId, userSig);
            set(LoginState{true, std::move(rsp)});
        } else {
            // A damaged record: start signed out and drop it, so the next
            // start does not trip over it again.
            qCWarning(lcAccount).noquote() << "the stored login record is unreadable (" + why + "); signing out";
            co_await m_storage.remove();
            if (!self)
                co_return;
            m_storage.clearLastLoginUid();
        }
    }
    m_restored = true;
    emit restored();
}

QCoro::Task<void> AuthNotifier::login(std::optional<backend::LoginRsp> rsp)
{
    if (!rsp) {
        publish(LoginState{});
        co_return;
    }
    QPointer<AuthNotifier> self(this);
    ++m_generation;
    const QString uid = rsp->userInfo.uid;
    m_storage.setKeyPrefix(uid);
    m_storage.setLastLoginUid(uid);
    auto write = m_storage.setString(QString::fromUtf8(rsp->toJsonText()));
    co_await std::move(write);
    if (self)
        publish(LoginState{true, std::move(rsp)});
}

QCoro::Task<void> AuthNotifier::logout()
{
    QPointer<AuthNotifier> self(this);
    ++m_generation;
    m_signingOut = true;
    if (value().data)
        m_lastPhone = value().data->userInfo.phone;
    m_tim.logout();
    co_await m_storage.remove();
    if (!self)
        co_return;
    m_storage.clearLastLoginUid();
    m_signingOut = false;
    publish(LoginState{});
}

void AuthNotifier::endSession(const QString &notice, const std::optional<QString> &token)
{
    if (!value().isLoggedIn || m_signingOut)
        return;
    if (token && (!value().data || value().data->userInfo.token != *token))
        return;
    qCInfo(lcAccount).noquote() << "the session is no longer accepted; signing out: " + notice;
    m_sessionNotice = notice;
    logout();
}

QCoro::Task<void> AuthNotifier::updateUserInfo(backend::UserInfo userInfo)
{
    const backend::LoginRsp rsp{std::move(userInfo)};
    publish(LoginState{true, rsp});
    auto write = m_storage.setString(QString::fromUtf8(rsp.toJsonText()));
    co_await std::move(write);
}

} // namespace zelko
