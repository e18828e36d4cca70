#pragma once

#include "account/login_state.h"
#include "common/state.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace zelko {

class StorageService;
class TimService;

// Holds who is signed in (`loginProvider`). Created on the first read of the
// login state; it then runs the automatic sign-in: the login record stored
// under the last signed-in user's prefix is read back (it is encrypted at
// rest, so this completes asynchronously and `restored` tells when) and the
// IM login is started with it. No backend request is made: the stored token
// is reused as is.
class AuthNotifier : public State<LoginState>
{
    Q_OBJECT
public:
    // `tim` gives the IM core on demand (it is created lazily by the context).
    AuthNotifier(StorageService &storage, std::function<TimService &()> tim, QObject *parent = nullptr);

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

signals:
    void restored();

private:
    QCoro::Task<void> _restore();
    void publish(LoginState state);

    StorageService &m_storage;
    std::function<TimService &()> m_tim;
    bool m_restored = false;
    // Bumped by every login, logout and update: an automatic sign-in that
    // finishes after one of them leaves the state alone.
    int m_generation = 0;
};

} // namespace zelko
