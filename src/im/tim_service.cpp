#include "im/tim_service.h"

#include "common/logging.h"
#include "im/sdk/im_sdk.h"

#include <QPointer>

#include <algorithm>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

TimService::TimService(ImSdk &sdk, Options options, QObject *parent)
    : QObject(parent), m_sdk(sdk), m_options(std::move(options))
{
    m_loginRetryMs = m_options.loginRetryInitialMs;
    m_loginRetry.setSingleShot(true);
    connect(&m_loginRetry, &QTimer::timeout, this, &TimService::_retryLogin);
}

TimService::~TimService()
{
    // The SDK outlives this service: it must not keep pointers to the listeners.
    _uninstallListeners();
}

namespace {

// Installs (`add`) or removes one service's listeners in the SDK.
void apply(ImSdk &sdk, const TimService::Listeners &l, bool add)
{
    if (l.conversation)
        add ? sdk.addConversationListener(l.conversation) : sdk.removeConversationListener(l.conversation);
    if (l.message)
        add ? sdk.addMessageListener(l.message) : sdk.removeMessageListener(l.message);
    if (l.group)
        add ? sdk.addGroupListener(l.group) : sdk.removeGroupListener(l.group);
    if (l.friendship)
        add ? sdk.addFriendshipListener(l.friendship) : sdk.removeFriendshipListener(l.friendship);
}

} // namespace

void TimService::addListeners(const Listeners &listeners)
{
    m_listeners.append(listeners);
    if (m_listening)
        apply(m_sdk, listeners, true);
}

void TimService::removeListeners(const Listeners &listeners)
{
    m_listeners.removeIf([&](const Listeners &kept) {
        return kept.conversation == listeners.conversation && kept.message == listeners.message &&
               kept.group == listeners.group && kept.friendship == listeners.friendship;
    });
    apply(m_sdk, listeners, false);
}

void TimService::_setLoggedInUser(const QString &userID)
{
    if (m_loggedInUser == userID)
        return;
    m_loggedInUser = userID;
    emit loggedInUserChanged(userID);
}

QCoro::Task<void> TimService::initSdk()
{
    if (m_initialised)
        co_return;
    QPointer<TimService> self(this);
    const bool initialised = co_await m_sdk.initSdk(m_options.appId, this);
    if (self)
        m_initialised = initialised;
}

QCoro::Task<bool> TimService::login(const std::optional<QString> &userIDArg,
                                    const std::optional<QString> &userSigArg)
{
    if (!userIDArg || !userSigArg)
        co_return false;
    // Copies: the caller's values need not outlive the suspensions below.
    const QString userID = *userIDArg;
    const QString userSig = *userSigArg;
    QPointer<TimService> self(this);
    m_wanted = WantedLogin{userID, userSig};
    m_loginRetry.stop();
    const int attempt = ++m_loginAttempt;
    m_loginRunning = true;
    m_connection.set(ImConnectionState{ImConnectionState::Status::connecting, 0, {}});

    co_await initSdk();
    if (!self)
        co_return false;
    const int status = co_await m_sdk.getLoginStatus();
    if (!self)
        co_return false;

    if (status == ImLoginStatus::Logined) {
        const QString loggedInUser = co_await m_sdk.getLoginUser();
        if (!self)
            co_return false;
        if (!loggedInUser.isEmpty() && loggedInUser == userID) {
            _startSession(userID);
            _finishLogin(attempt, ImCode::Ok, {});
            co_return true;
        }
        co_await m_sdk.logout();
        if (!self)
            co_return false;
        _setLoggedInUser(QString());
    } else if (status == ImLoginStatus::Logining) {
        qCInfo(lcIm) << "im service 登录中";
        _finishLogin(attempt, ImCode::LoginInProgress, u"another login is in progress"_s);
        co_return false;
    }

    // Never log the signature: only the user ID and the service's answer.
    const ImResult result = co_await m_sdk.login(userID, userSig);
    if (!self)
        co_return false;
    if (!result.ok()) {
        qCInfo(lcIm).noquote() << u"im service 登录失败 "_s + result.desc;
        _finishLogin(attempt, result.code, result.desc);
        co_return false;
    }
    qCInfo(lcIm).noquote() << u"im service 登录成功 "_s + result.desc;
    _startSession(userID);
    _finishLogin(attempt, ImCode::Ok, {});
    co_return true;
}

namespace {

// Failures that a later attempt can overcome: the service was not reachable.
bool lackOfConnection(int code)
{
    return code == ImCode::NotConnected || code == ImCode::ConnectionLost || code == ImCode::Timeout ||
           code == ImCode::LoginInProgress;
}

// The service refused the credentials themselves: no attempt will succeed.
bool signatureRefused(int code)
{
    return code == ImCode::UserSigInvalid || code == ImCode::UserSigExpired || code == ImCode::UnknownUser;
}

} // namespace

void TimService::_finishLogin(int attempt, int code, const QString &desc)
{
    if (attempt != m_loginAttempt)
        return; // a later login or a logout took over
    m_loginRunning = false;
    if (code == ImCode::Ok) {
        m_sessionUp = true;
        m_loginRetryMs = m_options.loginRetryInitialMs;
        m_connection.set(ImConnectionState{ImConnectionState::Status::connected, 0, {}});
        return;
    }
    m_sessionUp = false;
    m_connection.set(ImConnectionState{ImConnectionState::Status::failed, code, desc});
    if (lackOfConnection(code)) {
        qCInfo(lcIm) << "IM login will be tried again in" << m_loginRetryMs << "ms or once connected";
        m_loginRetry.start(m_loginRetryMs);
        m_loginRetryMs = std::min(m_loginRetryMs * 2, m_options.loginRetryMaxMs);
        return;
    }
    m_wanted.reset();
    if (signatureRefused(code))
        emit loginRefused(code);
}

void TimService::_retryLogin()
{
    if (!m_wanted || m_loginRunning)
        return;
    m_loginRetry.stop();
    const WantedLogin wanted = *m_wanted;
    login(wanted.userID, wanted.userSig);
}

QCoro::Task<void> TimService::logout()
{
    // No event of the session that ends reaches the services any more, and
    // nothing of the user who leaves stays on screen.
    _uninstallListeners();
    _setLoggedInUser(QString());
    m_wanted.reset();
    m_loginRetry.stop();
    ++m_loginAttempt;
    m_loginRunning = false;
    m_sessionUp = false;
    m_loginRetryMs = m_options.loginRetryInitialMs;
    m_connection.set(ImConnectionState{});
    co_await m_sdk.logout();
}

void TimService::_startSession(const QString &userID)
{
    _setLoggedInUser(userID);
    _installListeners();
    emit sessionStarted(userID);
}

void TimService::_installListeners()
{
    // All go out first, then in again in registration order: a second login
    // never delivers an event twice, and events reach the services in the
    // order they registered.
    _uninstallListeners();
    for (const Listeners &listeners : std::as_const(m_listeners))
        apply(m_sdk, listeners, true);
    m_listening = true;
}

void TimService::_uninstallListeners()
{
    if (!std::exchange(m_listening, false))
        return;
    for (const Listeners &listeners : std::as_const(m_listeners))
        apply(m_sdk, listeners, false);
}

// --- SDK listener ----------------------------------------------------------

void TimService::onConnecting()
{
    qCInfo(lcIm) << "连接中...";
    if (m_wanted && !m_loginRunning)
        m_connection.set(ImConnectionState{ImConnectionState::Status::connecting, 0, {}});
}

void TimService::onConnectSuccess()
{
    qCInfo(lcIm) << "连接成功";
    if (!m_wanted || m_loginRunning)
        return;
    if (m_sessionUp) {
        // The SDK logs a session that was up in again by itself.
        m_connection.set(ImConnectionState{ImConnectionState::Status::connected, 0, {}});
        return;
    }
    // A login that failed for lack of a connection goes now, not after its back-off.
    _retryLogin();
}

void TimService::onConnectFailed(int code, const QString &desc)
{
    qCInfo(lcIm).noquote() << u"连接失败: "_s + desc;
    if (m_wanted && !m_loginRunning)
        m_connection.set(ImConnectionState{ImConnectionState::Status::failed, code, desc});
}

void TimService::onKickedOffline()
{
    qCInfo(lcIm) << "被踢下线";
}

void TimService::onUserSigExpired()
{
    qCInfo(lcIm) << "票据过期";
    // A refusal of a login attempt is reported by the attempt itself; this is
    // the SDK's own re-login of a session that was up.
    if (!m_sessionUp || m_loginRunning)
        return;
    m_sessionUp = false;
    m_wanted.reset();
    m_connection.set(ImConnectionState{ImConnectionState::Status::failed, ImCode::UserSigExpired,
                                       u"the user signature has expired"_s});
    emit loginRefused(ImCode::UserSigExpired);
}

void TimService::onUserStatusChanged(const QList<ImUserStatus> &statuses)
{
    emit userStatusChanged(statuses);
}

} // namespace zelko
