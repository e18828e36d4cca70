#pragma once

#include "common/state.h"
#include "im/im_connection_state.h"
#include "im/records/im_types.h"
#include "im/sdk/im_listeners.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace zelko {

class ImSdk;

// The IM session: starts the SDK, logs the user in after the backend login
// (trying again while the service is unreachable), logs out, and holds the
// connection state. The services register their event listeners here; they
// are installed on every login and removed on logout. It announces who is
// signed in (`loggedInUserChanged`): every service drops that user's state on
// it. The SDK must outlive it, and it must outlive the services that
// registered listeners.
class TimService : public QObject, public ImSdkListener
{
    Q_OBJECT
public:
    struct Options
    {
        QString appId; // the IM application ID (a setting)
        // A login that failed for lack of a connection is tried again when the
        // connection comes up, or after this back-off (doubled up to the ceiling).
        int loginRetryInitialMs = 1000;
        int loginRetryMaxMs = 30000;
    };

    // The event listeners of one service (the kinds it does not handle stay null).
    struct Listeners
    {
        ImConversationListener *conversation = nullptr;
        ImMessageListener *message = nullptr;
        ImGroupListener *group = nullptr;
        ImFriendshipListener *friendship = nullptr;
    };

    TimService(ImSdk &sdk, Options options, QObject *parent = nullptr);
    ~TimService() override;

    // Keeps a service's listeners (installed at once while logged in) until
    // removeListeners; a service registers in its constructor and removes
    // them in its destructor.
    void addListeners(const Listeners &listeners);
    void removeListeners(const Listeners &listeners);

    // The IM user this client is logged in as ("" when none).
    const QString &loggedInUser() const { return m_loggedInUser; }

    // Initialises the SDK once; later calls do nothing.
    QCoro::Task<void> initSdk();
    // True when the client is logged in to the IM service as `userID`:
    // already (same user: listeners reinstalled, no new login) or after a
    // fresh login (another logged-in user is logged out first). False when an
    // argument is missing, the SDK is still logging in, or the login fails.
    // A login that failed for lack of a connection is kept (user and
    // signature, in memory only) and tried again until it succeeds, is
    // refused, or a logout or another login replaces it.
    QCoro::Task<bool> login(const std::optional<QString> &userID, const std::optional<QString> &userSig);
    // Removes the listeners (the services forget the user), then logs out of
    // the SDK (waited for). A login waiting to be tried again is dropped.
    QCoro::Task<void> logout();

    bool isInitialised() const { return m_initialised; }
    // True while the registered listeners are installed (logged in).
    bool isListening() const { return m_listening; }

    // The IM session: connecting, connected, or failed with the reason.
    State<ImConnectionState> &imConnectionProvider() { return m_connection; }

    // --- ImSdkListener
    void onConnecting() override;
    void onConnectSuccess() override;
    void onConnectFailed(int code, const QString &desc) override;
    void onKickedOffline() override;
    void onUserSigExpired() override;
    void onUserStatusChanged(const QList<ImUserStatus> &statuses) override;

signals:
    // The IM user changed: a login of another user (its ID) or a logout ("").
    // Per-user state of the services is dropped on it.
    void loggedInUserChanged(const QString &userID);
    // A login succeeded (also one of the user already logged in) and the
    // listeners are installed: the chat state starts afresh and loads.
    void sessionStarted(const QString &userID);
    // The IM service refused the user's signature (invalid, expired, or no
    // such user): the IM session cannot come back with it.
    void loginRefused(int code);
    // Online states of users changed (as the service reports them).
    void userStatusChanged(const QList<zelko::ImUserStatus> &statuses);

private:
    struct WantedLogin
    {
        QString userID;
        QString userSig; // never logged
    };
    // Publishes the outcome of login attempt `attempt` (ignored once a later
    // login or a logout superseded it) and schedules the next try when the
    // failure was a lack of connection.
    void _finishLogin(int attempt, int code, const QString &desc);
    void _retryLogin();
    void _startSession(const QString &userID);
    void _installListeners();
    void _uninstallListeners();
    void _setLoggedInUser(const QString &userID);

    ImSdk &m_sdk;
    Options m_options;
    State<ImConnectionState> m_connection;
    std::optional<WantedLogin> m_wanted; // the session the user is signed in for
    int m_loginAttempt = 0;
    bool m_loginRunning = false;
    bool m_sessionUp = false;
    QTimer m_loginRetry;
    int m_loginRetryMs = 0;

    bool m_initialised = false;
    bool m_listening = false;
    QList<Listeners> m_listeners; // in registration order
    QString m_loggedInUser;       // the last user announced by loggedInUserChanged
};

} // namespace zelko
