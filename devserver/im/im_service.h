#pragma once

#include "dev_server_config.h"
#include "protocol/im_error_codes.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QWebSocket;

namespace zelko::devserver {

class DevServer;
class StatementCache;
class ImSession;
class UploadStore;

// What an operation answers: code 0 with "OK" and optional data, or a failure code with a readable desc.
struct ImReply
{
    int code = ImCode::Ok;
    QString desc = QStringLiteral("OK");
    QJsonValue data;

    static ImReply ok(const QJsonValue &data = {}) { return {ImCode::Ok, QStringLiteral("OK"), data}; }
    static ImReply fail(int code, const QString &desc) { return {code, desc, {}}; }
};

// The IM half of the stand-in. Every WebSocket connection becomes an ImSession;
// each text frame {"id","op","args"} is dispatched through the operation table
// and answered with {"id","code","desc","data"}; events go out as
// {"event","data"} to every live session of a user. Operation modules
// (im_modules.h) register their handlers and create their own im_* tables.
class ImService : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<ImReply(ImSession &session, const QJsonObject &args)>;
    // Answers a request later (at most once); harmless when the session has gone.
    using Responder = std::function<void(const ImReply &reply)>;
    // An operation that finishes later, for work done off the event loop (uploads).
    using AsyncHandler = std::function<void(ImSession &session, const QJsonObject &args, Responder respond)>;
    enum class Access { Anyone, LoggedIn };

    explicit ImService(DevServer &server, QObject *parent = nullptr);
    ~ImService() override;

    // Adds one operation. LoggedIn operations answer NotLoggedIn on a session without a user.
    void registerOp(const QString &op, Access access, Handler handler);
    void registerAsyncOp(const QString &op, Access access, AsyncHandler handler);
    // Adds one operation of the logged-in user: the handler gets the service, the
    // session's user ID (never one named in the arguments) and the arguments.
    using UserHandler = ImReply (*)(ImService &service, const QString &userId, const QJsonObject &args);
    void registerUserOp(const QString &op, UserHandler handler);
    // Runs a user operation for `userId` without a session: the backend half
    // acting for a user (a ban removes the member as a kick by the banning
    // manager). Unknown operations answer UnknownOperation.
    ImReply runUserOp(const QString &op, const QString &userId, const QJsonObject &args);

    QSqlDatabase database() const;
    StatementCache &statements();
    const DevServerConfig &config() const;
    // Where uploaded pictures, videos, voice and files are stored and served from (the
    // backend half's store); set before the first upload.
    void setUploadStore(UploadStore *store) { m_uploads = store; }
    UploadStore *uploadStore() const { return m_uploads; }

    // Runs one schema statement of a module; a failure is logged (the module's
    // operations then answer InternalError when their queries fail).
    bool exec(const QString &statement);

    // Sessions and presence. A user is online while at least one session is logged in as them.
    QList<ImSession *> sessionsOf(const QString &userId) const;
    bool isOnline(const QString &userId) const { return !sessionsOf(userId).isEmpty(); }
    void pushToUser(const QString &userId, const QString &event, const QJsonObject &data);

    // Binds `session` to `userId` after a verified login. Any other session of that
    // user is kicked: it receives "kickedOffline" and is closed.
    void attachUser(ImSession &session, const QString &userId);
    // Unbinds the session (logout or disconnect).
    void detachUser(ImSession &session);

signals:
    // The user went from offline to online or back (first login, last session gone).
    void presenceChanged(const QString &userId, bool online);
    // A session was bound to a user by a login; its reply is still to be sent.
    void sessionLoggedIn(ImSession *session);
    // A request of a logged-in session is about to be handled (before its reply).
    void requestArrived(ImSession *session, const QString &op);
    // A message was stored and delivered (not online-only ones).
    void messageStored(const QString &msgID);

private:
    void _onSocket(QWebSocket *socket);
    void _handleFrame(ImSession &session, const QString &text);
    void installTestHooks();
    // The test delay armed for this request's answer, in ms; 0 for none.
    int _testDelayOf(const QString &op, const QJsonObject &args) const;

    struct Operation
    {
        Access access;
        Handler handler;           // either this ...
        AsyncHandler asyncHandler; // ... or this
    };

    DevServer &m_server;
    UploadStore *m_uploads = nullptr;
    QHash<QString, Operation> m_operations;
    QHash<QString, UserHandler> m_userOperations;
    QList<ImSession *> m_sessions;
    quint64 m_nextSessionNumber = 1;
    QHash<QString, int> m_requestCounts; // per operation, with the test hooks on
    QHash<QPair<QString, QString>, int> m_testDelays; // (op, group ID or "") -> ms, with the test hooks on
};

} // namespace zelko::devserver
