/*
 * Runs one WebSocket connection to the IM service and matches its replies to waiting requests.
 * initSdk creates the socket and opens it; the socket's handlers then drive _onConnected,
 * _onConnectionLost and _onText, while the reconnect timer calls _open again after a loss. A
 * request made through _call registers itself in m_pending and suspends until _finish ends it with
 * a reply, a time-out or the loss of the connection. The stored user ID decides whether a new
 * connection starts with an automatic login, and requests other than login are refused while that
 * login is under way.
 */
#include "im/sdk/remote_im_sdk.h"

#include "common/logging.h"
#include "im/sdk/im_pending_call.h"
#include "transport/transport.h"

#include <QCoro/QCoroSignal>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

RemoteImSdk::RemoteImSdk(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_backoffMs(m_options.reconnectInitialMs)
{
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &RemoteImSdk::_open);
}

void RemoteImSdk::_createSocket()
{
    // Built on first use: the network stack is loaded (and the TLS backend
    // with it) only once the IM service is wanted, never before the window's
    // first frame.
    m_socket = transport::module().createWebSocket();
    transport::WebSocketLink::Handlers handlers;
    handlers.connected = [this] { _onConnected(); };
    handlers.disconnected = [this] { _onConnectionLost(u"the connection was closed"_s); };
    handlers.failed = [this](int code, const QString &text) {
        if (m_connected)
            return; // the following disconnected() handles it
        qCInfo(lcIm) << "IM connection attempt failed:" << text;
        if (m_sdkListener)
            m_sdkListener->onConnectFailed(code, text);
        _scheduleReconnect();
    };
    handlers.textReceived = [this](const QString &text) { _onText(text); };
    handlers.binaryReceived = [](qsizetype bytes) { qCWarning(lcIm) << "dropped a binary IM frame of" << bytes << "bytes"; };
    m_socket->setHandlers(std::move(handlers));
    m_socket->setMaxIncomingMessageSize(m_options.maxIncomingFrameBytes);
}

RemoteImSdk::~RemoteImSdk()
{
    // Cleared first, so that _call, _open and _scheduleReconnect turn away whatever callers try
    // once their requests are failed below.
    m_initialised = false;
    m_reconnectTimer.stop();
    m_socket.reset(); // silently: no handler runs from here on
    _failAllPending(ImCode::ConnectionLost, u"the IM client was shut down"_s);
}

// --- core ------------------------------------------------------------------

QCoro::Task<bool> RemoteImSdk::initSdk(const QString &appId, ImSdkListener *listener)
{
    // A repeated call reports success but keeps the first application ID and listener; the new
    // arguments are ignored.
    if (m_initialised)
        co_return true;
    if (appId.isEmpty() || !m_options.url.isValid() ||
        (m_options.url.scheme() != "ws"_L1 && m_options.url.scheme() != "wss"_L1)) {
        qCWarning(lcIm) << "IM SDK not started: it needs an application ID and a ws:// or wss:// address";
        co_return false;
    }
    // All of this is set before _open, which does nothing until m_initialised is true and reports
    // onConnecting to the listener. The true returned below means that connecting has begun, not
    // that it has succeeded.
    m_appId = appId;
    m_sdkListener = listener;
    m_initialised = true;
    if (!m_socket)
        _createSocket();
    _open();
    co_return true;
}

QCoro::Task<int> RemoteImSdk::getLoginStatus()
{
    co_return m_loginStatus;
}

QCoro::Task<QString> RemoteImSdk::getLoginUser()
{
    // A copy on purpose: this QCoro moves from an lvalue given to co_return,
    // which would empty the member.
    co_return QString(m_userID);
}

QCoro::Task<ImResult> RemoteImSdk::login(const QString &userID, const QString &userSig)
{
    // Copied into the coroutine, because the references may point to objects of the caller that
    // are gone after the first co_await.
    const QString user = userID;
    const QString sig = userSig;
    if (!m_initialised)
        co_return ImResult::failure(ImCode::NotInitialised, u"the IM SDK is not initialised"_s);
    if (user.isEmpty() || sig.isEmpty())
        co_return ImResult::failure(ImCode::InvalidArguments, u"a user ID and a user signature are required"_s);
    if (m_loginStatus == ImLoginStatus::Logining)
        co_return ImResult::failure(ImCode::LoginInProgress, u"another login is in progress"_s);

    QPointer<RemoteImSdk> self(this);
    const int previousStatus = m_loginStatus;
    // From here a second login is refused, so each way out below that still has the object must
    // replace this value.
    m_loginStatus = ImLoginStatus::Logining;
    // Right after initSdk (or during a reconnect) the connection may still be on its way.
    QDeadlineTimer deadline(m_options.requestTimeoutMs);
    // connectedChanged also fires with false, so each wake-up tests m_connected again. All rounds
    // share one deadline: with 15000 ms and a wake-up after 4000, the next wait is at most 11000.
    // The lower bound of 1 keeps the wait positive if the deadline runs out just after the loop
    // test.
    while (!m_connected && !deadline.hasExpired()) {
        co_await qCoro(this, &RemoteImSdk::connectedChanged,
                       std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
        if (!self)
            co_return ImResult::failure(ImCode::ConnectionLost, u"the IM client was shut down"_s);
    }
    if (!m_connected) {
        m_loginStatus = previousStatus;
        co_return ImResult::failure(ImCode::NotConnected, u"the IM service cannot be reached"_s);
    }

    // (The arguments are built before co_await: GCC cannot keep a braced list across it.)
    const QJsonObject args{{u"userID"_s, user}, {u"userSig"_s, sig}, {u"appId"_s, m_appId}};
    const ImResult result = co_await _call(u"login"_s, args);
    if (!self)
        co_return result;
    if (result.ok()) {
        // Stored only once the service has accepted them, because _onConnected logs in again with
        // whatever is kept here.
        m_userID = user;
        m_userSig = sig;
        m_loginStatus = ImLoginStatus::Logined;
    } else {
        // The service keeps the previous login of this connection when a new one fails.
        m_loginStatus = m_userID.isEmpty() ? ImLoginStatus::Logout : ImLoginStatus::Logined;
        if (result.code == ImCode::UserSigExpired && m_sdkListener)
            m_sdkListener->onUserSigExpired();
    }
    co_return result;
}

QCoro::Task<ImResult> RemoteImSdk::logout()
{
    if (!m_initialised)
        co_return ImResult::failure(ImCode::NotInitialised, u"the IM SDK is not initialised"_s);
    // The local login ends before the request, so the user is logged out here whatever the service
    // answers, and a re-login still on its way finds m_userID changed.
    _endLogin();
    // Without a live, logged-in connection the service holds no session of ours.
    if (!m_connected || m_reloginInFlight)
        co_return ImResult::success();
    co_return co_await _call(u"logout"_s, {});
}

void RemoteImSdk::_endLogin()
{
    m_userID.clear();
    m_userSig.clear();
    m_loginStatus = ImLoginStatus::Logout;
}

// --- listeners -------------------------------------------------------------

namespace {
template <typename L>
void addOnce(QList<L *> &list, L *listener)
{
    // A listener is held once however often it was added, so one remove is enough.
    if (listener && !list.contains(listener))
        list.append(listener);
}
} // namespace

void RemoteImSdk::addConversationListener(ImConversationListener *l) { addOnce(m_conversationListeners, l); }
void RemoteImSdk::removeConversationListener(ImConversationListener *l) { m_conversationListeners.removeAll(l); }
void RemoteImSdk::addMessageListener(ImMessageListener *l) { addOnce(m_messageListeners, l); }
void RemoteImSdk::removeMessageListener(ImMessageListener *l) { m_messageListeners.removeAll(l); }
void RemoteImSdk::addGroupListener(ImGroupListener *l) { addOnce(m_groupListeners, l); }
void RemoteImSdk::removeGroupListener(ImGroupListener *l) { m_groupListeners.removeAll(l); }
void RemoteImSdk::addFriendshipListener(ImFriendshipListener *l) { addOnce(m_friendshipListeners, l); }
void RemoteImSdk::removeFriendshipListener(ImFriendshipListener *l) { m_friendshipListeners.removeAll(l); }

// --- connection ------------------------------------------------------------

void RemoteImSdk::_open()
{
    if (!m_initialised || !m_socket->isClosed())
        return;
    if (m_sdkListener)
        m_sdkListener->onConnecting();
    m_socket->open(m_options.url);
}

void RemoteImSdk::_onConnected()
{
    m_connected = true;
    m_backoffMs = m_options.reconnectInitialMs;
    qCInfo(lcIm) << "IM connection established";
    if (m_sdkListener)
        m_sdkListener->onConnectSuccess();
    // _loginAgain runs up to its first co_await right here, so m_reloginInFlight is set and the
    // login frame handed to the socket before connectedChanged wakes others. Requests other than
    // login that they make at once are refused instead of going out ahead of the login.
    if (!m_userID.isEmpty())
        _loginAgain();
    emit connectedChanged(true);
}

void RemoteImSdk::_onConnectionLost(const QString &why)
{
    const bool wasConnected = m_connected;
    // The flags change before the pending calls fail, so a caller that retries at once gets
    // NotConnected instead of writing to the lost connection.
    m_connected = false;
    m_reloginInFlight = false;
    _failAllPending(ImCode::ConnectionLost, u"the connection to the IM service was lost"_s);
    if (wasConnected) {
        qCInfo(lcIm) << "IM connection lost:" << why;
        emit connectedChanged(false);
    }
    _scheduleReconnect();
}

void RemoteImSdk::_scheduleReconnect()
{
    if (!m_initialised || m_reconnectTimer.isActive())
        return;
    m_reconnectTimer.start(m_backoffMs);
    // Doubled after the timer is started, so the current wait uses the old value: by default 500
    // ms first, then 1000, 2000, 4000 and 8000, where the ceiling holds it.
    m_backoffMs = std::min(m_backoffMs * 2, m_options.reconnectMaxMs);
}

QCoro::Task<void> RemoteImSdk::_loginAgain()
{
    const QString user = m_userID;
    const QString sig = m_userSig;
    QPointer<RemoteImSdk> self(this);
    m_reloginInFlight = true;
    const QJsonObject args{{u"userID"_s, user}, {u"userSig"_s, sig}, {u"appId"_s, m_appId}};
    const ImResult result = co_await _call(u"login"_s, args);
    if (!self)
        co_return;
    m_reloginInFlight = false;
    // Neither code says anything about the credentials, so they do not count as a refusal. After a
    // time-out the connection may still be up without a confirmed login, hence the abort.
    if (result.code == ImCode::ConnectionLost || result.code == ImCode::Timeout) {
        // Keep the credentials: the next connection tries again.
        if (result.code == ImCode::Timeout)
            m_socket->abort();
        co_return;
    }
    // The session just opened is closed again only if nobody is logged in now; a logout sent after
    // a login as someone else would end that newer login.
    if (m_userID != user) {
        // Logged out (or in as someone else) while the re-login was on its way.
        if (result.ok() && m_userID.isEmpty())
            _call(u"logout"_s, {});
        co_return;
    }
    if (result.ok()) {
        qCInfo(lcIm) << "IM session restored after reconnecting";
        co_return;
    }
    qCWarning(lcIm) << "IM re-login refused, code" << result.code;
    // With the stored credentials cleared, the next connection does not repeat the refused login.
    // The listener is told afterwards and so finds the status Logout.
    _endLogin();
    if (result.code == ImCode::UserSigExpired && m_sdkListener)
        m_sdkListener->onUserSigExpired();
}

// --- requests --------------------------------------------------------------

QCoro::Task<ImResult> RemoteImSdk::_call(QString op, QJsonObject args)
{
    if (!m_initialised)
        co_return ImResult::failure(ImCode::NotInitialised, u"the IM SDK is not initialised"_s);
    if (!m_connected)
        co_return ImResult::failure(ImCode::NotConnected, u"not connected to the IM service"_s);
    // The new connection has no confirmed login yet, so only the login itself may pass.
    if (m_reloginInFlight && op != "login"_L1)
        co_return ImResult::failure(ImCode::NotConnected, u"reconnecting to the IM service"_s);

    const QString id = QString::number(m_nextRequestId++);
    auto pending = std::make_unique<ImPendingCall>();
    pending->timer.setSingleShot(true);
    connect(&pending->timer, &QTimer::timeout, this, [this, id] {
        _finish(id, ImResult::failure(ImCode::Timeout, u"the IM service did not answer in time"_s));
    });
    m_pending.insert(id, pending.get());
    pending->timer.start(m_options.requestTimeoutMs);
    const QJsonObject frame{{u"id"_s, id}, {u"op"_s, op}, {u"args"_s, args}};
    m_socket->sendText(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    co_await qCoro(pending.get(), &ImPendingCall::finished);
    // After the wait only the local call object is used, because the client itself may be gone by
    // now.
    co_return pending->result;
}

void RemoteImSdk::_finish(const QString &id, const ImResult &result)
{
    ImPendingCall *pending = m_pending.take(id);
    if (!pending)
        return;
    pending->timer.stop();
    pending->result = result;
    emit pending->finished();
}

void RemoteImSdk::_failAllPending(int code, const QString &desc)
{
    // The IDs are copied first, since _finish removes entries from m_pending while the loop runs.
    const QStringList ids = m_pending.keys();
    for (const QString &id : ids)
        _finish(id, ImResult::failure(code, desc));
}

void RemoteImSdk::_onText(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcIm) << "dropped an IM frame that is not a JSON object";
        return;
    }
    const QJsonObject frame = document.object();
    // Tested before the ID, so a frame with both a string event and an ID counts as an event and
    // completes no request.
    if (frame.value("event"_L1).isString()) {
        const QJsonValue data = frame.value("data"_L1);
        // Missing or null data is accepted and reaches _dispatchEvent as an empty object; an array
        // or a string is dropped.
        if (!(data.isObject() || data.isUndefined() || data.isNull())) {
            qCWarning(lcIm) << "dropped IM event" << frame.value("event"_L1).toString() << "with non-object data";
            return;
        }
        _dispatchEvent(frame.value("event"_L1).toString(), data.toObject());
        return;
    }
    const QJsonValue id = frame.value("id"_L1);
    if (!id.isString()) {
        qCWarning(lcIm) << "dropped an IM frame that is neither a reply nor an event";
        return;
    }
    // A reply that comes after its request has timed out ends up here.
    if (!m_pending.contains(id.toString())) {
        qCWarning(lcIm) << "dropped an IM reply to an unknown request" << id.toString();
        return;
    }
    // Failing the call at once spares its caller the wait for the time-out.
    if (!frame.value("code"_L1).isDouble()) {
        _finish(id.toString(), ImResult::failure(ImCode::BadReply, u"the IM service sent a reply without a code"_s));
        return;
    }
    _finish(id.toString(), ImResult::fromJson(frame));
}

} // namespace zelko
