/*
 * Sets up the SQLite connection and the loopback HTTP server that the other parts share. The
 * constructor registers "/health" and passes upgraded WebSockets on through a signal; start() then
 * prepares the data folder, the database and the port in that order and stops at the first
 * failure. baseUrl() and imUrl() hold the real port only after start() has succeeded, since it is
 * 0 until then.
 */
#include "dev_server.h"

#include "common/logging.h"

#include <QDir>
#include <QHostAddress>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

namespace zelko::devserver {

namespace {

// Accepts connections with Nagle's algorithm off: the IM half pushes small
// frames one after another, and each one held behind the client's delayed ACK
// (about 40 ms on Linux) would delay every delivered message by that much.
class LowDelayTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // This override replaces the base class's handling, so it must also queue the socket
        // itself, or the connection would not be offered as pending. The option is set before
        // that, so it already holds when the first data is written.
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        addPendingConnection(socket);
    }
};

} // namespace

// The UUID in the connection name lets several servers in one process each have their own entry in
// Qt's global list of connections.
DevServer::DevServer(Options options, DevServerConfig config, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_config(std::move(config)),
      m_connectionName(QStringLiteral("devserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_http.route(QStringLiteral("/health"), QHttpServerRequest::Method::Get, [] {
        return QHttpServerResponse(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
    });
    connect(&m_http, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (m_http.hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = m_http.nextPendingWebSocketConnection();
            if (!socket)
                continue;
            QWebSocket *raw = socket.release();
            // release() has ended the automatic ownership, so with no receiver nobody would delete
            // the socket. It is closed and deleted here, by deleteLater() because its own events
            // may still be pending.
            if (receivers(SIGNAL(webSocketConnected(QWebSocket *))) == 0) {
                raw->close(QWebSocketProtocol::CloseCodePolicyViolated);
                raw->deleteLater();
                continue;
            }
            emit webSocketConnected(raw);
        }
    });
}

DevServer::~DevServer()
{
    // Prepared statements go first, as they hold on to the connection. The inner block then ends
    // the local handle before removeDatabase(), which expects that nothing uses the connection any
    // more. The false argument stops database() from opening a closed connection just to close it.
    m_statements.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool DevServer::start()
{
    if (!QDir().mkpath(m_options.dataDir)) {
        qCCritical(lcDevServer) << "cannot create the data folder" << m_options.dataDir;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(QDir(m_options.dataDir).filePath(QStringLiteral("devserver.sqlite")));
    if (!db.open()) {
        qCCritical(lcDevServer) << "cannot open the database:" << db.lastError().text();
        return false;
    }
    m_statements.attach(db);
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // SQLite keeps this setting per connection, so it has to be set after each open.
    pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));

    auto *server = new LowDelayTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, m_options.port)) {
        qCCritical(lcDevServer) << "cannot listen on 127.0.0.1 port" << m_options.port;
        delete server;
        return false;
    }
    m_http.bind(server);
    // Read back from the socket, because with port 0 in the options the system picks a free one.
    m_port = server->serverPort();
    return true;
}

QString DevServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString DevServer::imUrl() const
{
    return QStringLiteral("ws://127.0.0.1:%1/im").arg(m_port);
}

// Gives a handle to the one named connection, not a new connection. Qt allows its use only in the
// thread that created it.
QSqlDatabase DevServer::database() const
{
    return QSqlDatabase::database(m_connectionName);
}

bool isLoopbackPeer(const QHttpServerRequest &request)
{
    return request.remoteAddress().isLoopback();
}

} // namespace zelko::devserver
