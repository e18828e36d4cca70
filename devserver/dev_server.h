#pragma once

#include "dev_server_config.h"
#include "statement_cache.h"

#include <QHttpServer>
#include <QObject>
#include <QSqlDatabase>

#include <memory>

class QWebSocket;

namespace zelko::devserver {

// The stand-in's shared core: one HTTP server on loopback (REST under "/api/",
// "/health", test hooks under "/_test/", WebSocket upgrades for the IM half),
// one SQLite database under the data folder, and the settings (the client's
// and the stand-in's own). The backend and IM halves register their routes on it.
class DevServer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        quint16 port = 8090;
        QString dataDir;        // SQLite database and uploads live here
        bool testHooks = false; // enables the loopback-only "/_test/" routes
    };

    DevServer(Options options, DevServerConfig config, QObject *parent = nullptr);
    ~DevServer() override;

    // Opens the database and starts listening on 127.0.0.1. Returns false (and
    // logs why) when the port cannot be bound or the database cannot be opened.
    bool start();

    quint16 port() const { return m_port; }
    QString baseUrl() const;  // "http://127.0.0.1:PORT"
    QString imUrl() const;    // "ws://127.0.0.1:PORT/im"
    QString dataDir() const { return m_options.dataDir; }
    bool testHooksEnabled() const { return m_options.testHooks; }
    const DevServerConfig &config() const { return m_config; }

    QHttpServer &http() { return m_http; }
    QSqlDatabase database() const;
    // Prepared statements kept on that database (see statement_cache.h).
    StatementCache &statements() { return m_statements; }

signals:
    // A WebSocket connection was upgraded; the receiver takes ownership.
    void webSocketConnected(QWebSocket *socket);

private:
    Options m_options;
    DevServerConfig m_config;
    QHttpServer m_http;
    quint16 m_port = 0;
    QString m_connectionName;
    StatementCache m_statements;
};

// True when the request came from the loopback interface (test hooks answer only those).
bool isLoopbackPeer(const QHttpServerRequest &request);

} // namespace zelko::devserver
