#pragma once

#include "account/login_state.h"
#include "common/state.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace zelko {

class ApiServiceWithLogging;
class StorageService;
class TimService;

// Holds who is signed in (`loginProvider`). On the first read of the login
// state (`restore`) it runs the automatic sign-in: the login record stored
// under the last signed-in user's prefix is read back (it is encrypted at
// rest, so this completes asynchronously and `restored` tells when) and the
// IM login is started with it. No backend request is made: the stored token
// is reused as is.
class AuthNotifier : public State<LoginState>
{
    Q_OBJECT
public:
    // Shown on the login screen when the IM service refuses the stored
    // signature, and when the backend no longer accepts the token.
    static inline const QString kSignatureRefusedNotice = QStringLiteral("登录已过期，请重新登录");
    static inline const QString kTokenRejectedNotice = QStringLiteral("登录已失效，请重新登录");

    // A session ends when the backend rejects its token (`api`) or the IM
    // service refuses its signature (`tim`).
    AuthNotifier(StorageService &storage, ApiServiceWithLogging &api, TimService &tim, QObject *parent = nullptr);

    // Starts the automatic sign-in; later calls do nothing.
    void restore();
    // The automatic sign-in has finished (signed in or not).
    bool isRestored() const { return m_restored; }

    // Signs in with the login answer (nothing: signed out). The key prefix is
    // set at once; the state changes once the record is stored.
    QCoro::Task<void> login(std::optional<backend::LoginRsp> rsp);
    // Starts the IM logout, removes the login record, then signs out.
    // "private_token" and "user_id" stay.
    QCoro::Task<void> logout();
    // Replaces the signed-in user's account record (after a profile change).
    QCoro::Task<void> updateUserInfo(backend::UserInfo userInfo);

    // The services no longer accept the session: signs out as logout does and
    // leaves `notice` for the login screen. Only once: nothing happens while
    // signed out or already signing out, nor - when `token` is given - when
    // the session's token is another one (an answer to a request of an
    // earlier session).
    void endSession(const QString &notice, const std::optional<QString> &token = std::nullopt);
    // The notice of a session that ended by itself, once ("" when none).
    QString takeSessionNotice() { return std::exchange(m_sessionNotice, QString()); }
    // The phone of the last user who signed out in this run (the login
    // screen keeps it in its phone field).
    QString lastPhone() const { return m_lastPhone; }

signals:
    void restored();

private:
    QCoro::Task<void> _restore();
    void publish(LoginState state);

    StorageService &m_storage;
    TimService &m_tim;
    bool m_restoreStarted = false;
    bool m_restored = false;
    bool m_signingOut = false;
    QString m_sessionNotice;
    QString m_lastPhone;
    // Bumped by every login, logout and update: an automatic sign-in that
    // finishes after one of them leaves the state alone.
    int m_generation = 0;
};

} // namespace zelko
