#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real zelko-devserver for one test: started on an ephemeral loopback port
// with a temporary data folder and the test hooks on. The program's path comes
// from ZELKO_DEVSERVER (set by CTest).
class DevServerProcess
{
public:
    DevServerProcess();
    ~DevServerProcess();

    // Starts the server and waits until it listens. `extraArgs` are added to
    // the command line (for example "--seed=demo"). Port 0 picks a free port;
    // a restart passes the previous port so clients can reconnect.
    bool start(const QStringList &extraArgs = {}, quint16 port = 0);
    void stop();     // terminates and waits
    void kill();     // kills at once (a crash)
    bool restart();  // same port, same data

    quint16 port() const { return m_port; }
    QString baseUrl() const;  // "http://127.0.0.1:PORT"
    QString imUrl() const;    // "ws://127.0.0.1:PORT/im"
    QString dataDir() const { return m_data.path(); }
    // Everything the server printed so far (stdout and stderr).
    QString output() const { return m_output; }

private:
    QTemporaryDir m_data;
    std::unique_ptr<QProcess> m_process;
    QStringList m_args;
    quint16 m_port = 0;
    QString m_output;
};
