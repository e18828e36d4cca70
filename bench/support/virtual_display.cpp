/*
 * Runs a private Xvfb server as a child process and points other programs at it. start() launches
 * the server and learns its display number, which environmentFor() then writes into a copy of the
 * caller's environment, so start() must have succeeded first. The destructor ends the server.
 */
#include "virtual_display.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace {

// Applies separately to launching the process and to reading its display number, so start() can
// block for about 40 s.
constexpr int kStartWaitMs = 20000;

QString xvfbProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
}

} // namespace

bool VirtualDisplay::available()
{
    return !xvfbProgram().isEmpty();
}

VirtualDisplay::VirtualDisplay() = default;

VirtualDisplay::~VirtualDisplay()
{
    // Asks politely first, so the server can remove its lock file and socket, and kills it only
    // after 5 s.
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished();
        }
    }
}

bool VirtualDisplay::start()
{
    m_server = std::make_unique<QProcess>();
    // Keeps the server's messages out of the output parsed below as a number.
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->setStandardErrorFile(QProcess::nullDevice());
    // -displayfd: the server takes the first free display number and writes
    // it to our end of its standard output once it accepts connections.
    m_server->start(xvfbProgram(), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                    QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_server->waitForStarted(kStartWaitMs)) {
        m_error = QStringLiteral("Xvfb did not start");
        return false;
    }
    QByteArray output;
    const QDeadlineTimer deadline(kStartWaitMs);
    // The number may arrive in pieces: without waiting for the newline, "12" could be read as 1.
    while (!output.contains('\n') && !deadline.hasExpired()) {
        if (!m_server->waitForReadyRead(int(deadline.remainingTime())))
            break;
        output += m_server->readAllStandardOutput();
    }
    bool isNumber = false;
    const int display = output.trimmed().toInt(&isNumber);
    if (!output.contains('\n') || !isNumber) {
        m_error = QStringLiteral("Xvfb did not report its display");
        return false;
    }
    m_name = QStringLiteral(":%1").arg(display);
    return true;
}

QProcessEnvironment VirtualDisplay::environmentFor(QProcessEnvironment environment) const
{
    // Replaces an inherited value such as "offscreen", which would bypass the X server.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}
