/*
 * Speaks the IM protocol over WebSockets: operations are kept in a table by name, and a text frame
 * from a client is checked, matched to its operation and answered under the request's id. The
 * constructor fills the table before it listens for sockets, and a connection stays in m_sessions
 * until it disconnects. A login binds a user ID to a session; whether a user is online is worked
 * out from those bindings and not stored separately. Pushed events and kicks find their targets
 * through the same list. With the test hooks on, extra HTTP routes report request counts, delay
 * answers and push padded events.
 */
#include "im_service.h"

#include "common/logging.h"
#include "dev_server.h"
#include "im_limits.h"
#include "im_modules.h"
#include "im_session.h"

#include <QJsonArray>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QUrlQuery>
#include <QJsonDocument>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QWebSocket>

namespace zelko::devserver {

ImService::ImService(DevServer &server, QObject *parent) : QObject(parent), m_server(server)
{
    // The modules create their tables through this service while it is being constructed, so the
    // server's database must already be usable here.
    installAccountOps(*this);
    installProfileOps(*this);
    installFriendOps(*this);
    installFriendGroupOps(*this);
    installGroupOps(*this);
    installGroupMemberOps(*this);
    installGroupInfoOps(*this);
    installConversationOps(*this);
    installMessageOps(*this);
    installMessageEditOps(*this);
    // The HTTP server hands a connection over to WebSocket only when a route takes the
    // upgrade request and writes nothing back; any other request to /im is refused.
    m_server.http().route(QStringLiteral("/im"), [](const QHttpServerRequest &request,
                                                    QHttpServerResponder &&responder) {
        const QByteArray upgrade = request.value(QByteArrayLiteral("upgrade"));
        if (upgrade.compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) == 0)
            return;
        const QJsonObject refusal{{QStringLiteral("desc"), QStringLiteral("/im takes WebSocket connections only")}};
        responder.write(QJsonDocument(refusal), QHttpServerResponder::StatusCode::BadRequest);
    });
    connect(&m_server, &DevServer::webSocketConnected, this, &ImService::_onSocket);
    if (m_server.testHooksEnabled())
        installTestHooks();
}

void ImService::installTestHooks()
{
    // How often logged-in sessions asked for each operation: tests check that
    // the client asks once where it should.
    connect(this, &ImService::requestArrived, this, [this](ImSession *, const QString &op) { ++m_requestCounts[op]; });
    m_server.http().route(QStringLiteral("/_test/im-requests"), QHttpServerRequest::Method::Get,
                          [this](const QHttpServerRequest &request) {
                              if (!isLoopbackPeer(request))
                                  return QHttpServerResponse(QHttpServerResponder::StatusCode::Forbidden);
                              const QString op = request.query().queryItemValue(QStringLiteral("op"));
                              return QHttpServerResponse(QJsonObject{{QStringLiteral("count"), m_requestCounts.value(op)}});
                          });
    // Late answers: the answers of an operation (for one group, or any) go
    // out `ms` later, computed when the request arrived; ms 0 disarms.
    m_server.http().route(QStringLiteral("/_test/im-delay"), QHttpServerRequest::Method::Post,
                          [this](const QHttpServerRequest &request) {
                              if (!isLoopbackPeer(request))
                                  return QHttpServerResponse(QHttpServerResponder::StatusCode::Forbidden);
                              const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
                              const QString op = body.value(QStringLiteral("op")).toString();
                              // A missing or non-numeric ms reads as -1 and is refused with 400,
                              // so it cannot pass for the 0 that disarms a delay. The longest
                              // delay accepted is two minutes.
                              const int ms = body.value(QStringLiteral("ms")).toInt(-1);
                              if (op.isEmpty() || ms < 0 || ms > 120000)
                                  return QHttpServerResponse(QHttpServerResponder::StatusCode::BadRequest);
                              const QPair<QString, QString> key(op, body.value(QStringLiteral("groupID")).toString());
                              if (ms == 0)
                                  m_testDelays.remove(key);
                              else
                                  m_testDelays.insert(key, ms);
                              return QHttpServerResponse(QJsonObject{{QStringLiteral("ok"), true}});
                          });
    // Pushes an event padded to `bytes` (at most 256 MiB) to every session
    // of `user`: tests check that a client drops a connection whose frames
    // grow past its limit, then comes back.
    m_server.http().route(QStringLiteral("/_test/im-push-padding"), QHttpServerRequest::Method::Post,
                          [this](const QHttpServerRequest &request) {
                              if (!isLoopbackPeer(request))
                                  return QHttpServerResponse(QHttpServerResponder::StatusCode::Forbidden);
                              const QString user = request.query().queryItemValue(QStringLiteral("user"));
                              const qint64 bytes = request.query().queryItemValue(QStringLiteral("bytes")).toLongLong();
                              if (bytes < 0 || bytes > 256LL * 1024 * 1024)
                                  return QHttpServerResponse(QHttpServerResponder::StatusCode::BadRequest);
                              const qsizetype sessions = sessionsOf(user).size();
                              pushToUser(user, QStringLiteral("onTestPadding"),
                                         {{QStringLiteral("padding"), QString(qsizetype(bytes), QLatin1Char('x'))}});
                              return QHttpServerResponse(QJsonObject{{QStringLiteral("sessions"), sessions}});
                          });
}

// Tries groupID, then the groupIDList entries in order, and takes the first armed delay; if none
// matches, the delay armed without a group applies. With 300 armed for g1 and 50 for no group, a
// request with groupID g2 and groupIDList [g1] waits 300 ms, and one naming only groupID g3 waits
// 50 ms.
int ImService::_testDelayOf(const QString &op, const QJsonObject &args) const
{
    if (m_testDelays.isEmpty())
        return 0;
    QStringList groups = {args.value(QStringLiteral("groupID")).toString()};
    for (const QJsonValue &id : args.value(QStringLiteral("groupIDList")).toArray())
        groups.append(id.toString());
    for (const QString &group : std::as_const(groups)) {
        if (const int ms = m_testDelays.value(QPair<QString, QString>(op, group)); ms > 0)
            return ms;
    }
    return m_testDelays.value(QPair<QString, QString>(op, QString()));
}

// Waits without a time limit for every job in the global thread pool, not just uploads. The
// sessions are deleted by the QObject base after m_sessions itself is gone, so their signals must
// no longer reach the handlers that use it.
ImService::~ImService()
{
    // Uploads being processed answer through this service: let them finish first.
    QThreadPool::globalInstance()->waitForDone();
    // Sessions are children; drop them without presence fan-out during teardown.
    for (ImSession *session : std::as_const(m_sessions))
        disconnect(session, nullptr, this, nullptr);
}

void ImService::registerOp(const QString &op, Access access, Handler handler)
{
    Q_ASSERT(!m_operations.contains(op));
    m_operations.insert(op, Operation{access, std::move(handler), {}});
}

void ImService::registerAsyncOp(const QString &op, Access access, AsyncHandler handler)
{
    Q_ASSERT(!m_operations.contains(op));
    m_operations.insert(op, Operation{access, {}, std::move(handler)});
}

// Enters the operation twice: as a plain function for runUserOp(), and as a LoggedIn operation for
// clients. The lambda reads the user ID at each call, so it follows later logins on the same
// session.
void ImService::registerUserOp(const QString &op, UserHandler handler)
{
    m_userOperations.insert(op, handler);
    registerOp(op, Access::LoggedIn,
               [this, handler](ImSession &session, const QJsonObject &args) { return handler(*this, session.userId(), args); });
}

// Calls the handler directly, so there is no login check, no requestArrived and no test delay; the
// caller vouches for userId. Operations added with registerOp() or registerAsyncOp() alone are
// unknown here.
ImReply ImService::runUserOp(const QString &op, const QString &userId, const QJsonObject &args)
{
    const UserHandler handler = m_userOperations.value(op);
    if (!handler)
        return ImReply::fail(ImCode::UnknownOperation, QStringLiteral("unknown operation ") + op);
    return handler(*this, userId, args);
}

QSqlDatabase ImService::database() const
{
    return m_server.database();
}

StatementCache &ImService::statements()
{
    return m_server.statements();
}

const DevServerConfig &ImService::config() const
{
    return m_server.config();
}

bool ImService::exec(const QString &statement)
{
    QSqlQuery query(database());
    if (query.exec(statement))
        return true;
    qCCritical(lcDevServer) << "IM schema statement failed:" << query.lastError().text();
    return false;
}

QList<ImSession *> ImService::sessionsOf(const QString &userId) const
{
    QList<ImSession *> found;
    // Sessions that have not logged in carry an empty user ID. Without this check an empty
    // argument would match all of them, and pushToUser() would send them events.
    if (userId.isEmpty())
        return found;
    for (ImSession *session : m_sessions) {
        if (session->userId() == userId)
            found.append(session);
    }
    return found;
}

void ImService::pushToUser(const QString &userId, const QString &event, const QJsonObject &data)
{
    for (ImSession *session : sessionsOf(userId))
        session->push(event, data);
}

void ImService::attachUser(ImSession &session, const QString &userId)
{
    if (session.userId() == userId)
        return;
    // Switching users on one connection logs the old user out first, so they go offline if this
    // was their last session. The frame limit lowered by that is raised again below.
    if (session.isLoggedIn())
        detachUser(session);
    // Both values must be read before the session takes the user ID. Afterwards isOnline() would
    // already be true, and the list would hold this session too, which would then kick itself.
    const bool wasOnline = isOnline(userId);
    const QList<ImSession *> previous = sessionsOf(userId);
    session.setUserId(userId);
    session.setMaxIncomingFrame(kMaxFrameLoggedIn);
    for (ImSession *other : previous) {
        qCInfo(lcDevServer) << "IM session" << other->number() << "kicked by a new login of the same user";
        // The order matters: the notice can only be sent while the socket is still connected.
        // Clearing the user ID before closing means the kicked session at once stops getting the
        // user's events, fails LoggedIn operations with NotLoggedIn, and leaves detachUser()
        // nothing to do when it disconnects.
        other->push(QStringLiteral("kickedOffline"), {});
        other->setUserId({});
        other->close();
    }
    if (!wasOnline)
        emit presenceChanged(userId, true);
    emit sessionLoggedIn(&session);
}

void ImService::detachUser(ImSession &session)
{
    const QString userId = session.userId();
    if (userId.isEmpty())
        return;
    // The binding is cleared before isOnline() is asked, or a listed session would count itself
    // and the user would never be reported offline.
    session.setUserId({});
    session.setMaxIncomingFrame(kMaxFrameBeforeLogin);
    if (!isOnline(userId))
        emit presenceChanged(userId, false);
}

void ImService::_onSocket(QWebSocket *socket)
{
    if (socket->requestUrl().path() != QLatin1String("/im")) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
        socket->deleteLater();
        return;
    }
    auto *session = new ImSession(socket, m_nextSessionNumber++, this);
    m_sessions.append(session);
    connect(session, &ImSession::frameReceived, this,
            [this, session](const QString &text) { _handleFrame(*session, text); });
    connect(session, &ImSession::disconnected, this, [this, session] {
        // For a session that never logged in or was kicked, detachUser() returns at once. The
        // deletion is deferred because this runs inside a signal of the session being deleted.
        m_sessions.removeOne(session);
        detachUser(*session);
        session->deleteLater();
    });
}

void ImService::_handleFrame(ImSession &session, const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcDevServer) << "IM session" << session.number() << "dropped a frame that is not a JSON object";
        return;
    }
    const QJsonObject frame = document.object();
    const QJsonValue id = frame.value(QStringLiteral("id"));
    // The id is what ties an answer to its request, so a frame without a text or number id gets a
    // log line and no reply.
    if (!id.isString() && !id.isDouble()) {
        qCWarning(lcDevServer) << "IM session" << session.number() << "dropped a frame without an id";
        return;
    }
    const QJsonValue op = frame.value(QStringLiteral("op"));
    const QJsonValue args = frame.value(QStringLiteral("args"));
    // Absent or null args are fine and reach the handler as an empty object. A frame such as
    // {"id":7,"op":"x","args":[]} is answered with MalformedRequest under id 7.
    if (!op.isString() || op.toString().isEmpty() || !(args.isObject() || args.isUndefined() || args.isNull())) {
        session.sendReply(id, ImCode::MalformedRequest, QStringLiteral("a request needs a text op and an object args"),
                          {});
        return;
    }
    const auto found = m_operations.constFind(op.toString());
    if (found == m_operations.constEnd()) {
        session.sendReply(id, ImCode::UnknownOperation, QStringLiteral("unknown operation: ") + op.toString(), {});
        return;
    }
    if (found->access == Access::LoggedIn && !session.isLoggedIn()) {
        session.sendReply(id, ImCode::NotLoggedIn, QStringLiteral("not logged in"), {});
        return;
    }
    // Sent before the handler runs, so a logout is still reported for its user, while the login
    // request of a fresh session is not.
    if (session.isLoggedIn())
        emit requestArrived(&session, op.toString());
    if (found->asyncHandler) {
        // The answer may come after the client has left and its session was deleted; the guarded
        // pointer is then null and the reply is dropped.
        QPointer<ImSession> target(&session);
        found->asyncHandler(session, args.toObject(), [target, id](const ImReply &reply) {
            if (target)
                target->sendReply(id, reply.code, reply.desc, reply.data);
        });
        return;
    }
    const ImReply reply = found->handler(session, args.toObject());
    // The handler has already run, so its changes take effect now and only the reply waits.
    // Answers to later requests on the same session can therefore overtake this one, and the
    // client has to match them by id.
    if (const int delay = _testDelayOf(op.toString(), args.toObject()); delay > 0) {
        QTimer::singleShot(delay, this, [target = QPointer<ImSession>(&session), id, reply] {
            if (target)
                target->sendReply(id, reply.code, reply.desc, reply.data);
        });
        return;
    }
    session.sendReply(id, reply.code, reply.desc, reply.data);
}

} // namespace zelko::devserver
