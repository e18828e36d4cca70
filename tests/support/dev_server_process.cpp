/*
 * Runs the server under test as a child process and learns its address from what it prints.
 * start() launches the program and reads its output until the listening line yields the port, from
 * which baseUrl() and imUrl() are built. stop() and kill() drop the process but keep the port,
 * arguments and data folder, so restart() can bring the server back after either.
 */
#include "dev_server_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

DevServerProcess::DevServerProcess() = default;

DevServerProcess::~DevServerProcess()
{
    stop();
}

bool DevServerProcess::start(const QStringList &extraArgs, quint16 port)
{
    const QString program = qEnvironmentVariable("ZELKO_DEVSERVER");
    if (program.isEmpty()) {
        qWarning("ZELKO_DEVSERVER is not set");
        return false;
    }
    m_args = extraArgs;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_LINUX
    // A test that crashes must not leave its server running.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    m_process->start(program, QStringList{QStringLiteral("--port=%1").arg(port),
                                          QStringLiteral("--data=") + m_data.path(),
                                          QStringLiteral("--test-hooks")} + extraArgs);
    if (!m_process->waitForStarted(5000))
        return false;
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // False means a time-out or an exit. Checking the state ends the wait at once for a server
        // that died, instead of after 15 seconds.
        if (!m_process->waitForReadyRead(int(deadline.remainingTime())) &&
            m_process->state() != QProcess::Running)
            break;
        m_output += QString::fromUtf8(m_process->readAll());
        const auto match = listening.match(m_output);
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            // Keep collecting output (for example SMS codes on the console).
            QObject::connect(m_process.get(), &QProcess::readyRead, m_process.get(),
                             [this] { m_output += QString::fromUtf8(m_process->readAll()); });
            return true;
        }
    }
    qWarning().noquote() << "zelko-devserver did not start:" << m_output;
    return false;
}

void DevServerProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        // Waits for the end after a kill(); if the process already ended above, this returns at
        // once.
        m_process->waitForFinished(2000);
    }
    m_process.reset();
}

void DevServerProcess::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(2000);
    m_process.reset();
}

// After kill() there is no process left, so stop() returns at once and only the start remains.
bool DevServerProcess::restart()
{
    const quint16 previous = m_port;
    stop();
    return start(m_args, previous);
}

QString DevServerProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString DevServerProcess::imUrl() const
{
    return QStringLiteral("ws://127.0.0.1:%1/im").arg(m_port);
}
