/*
 * Runs a D-Bus daemon and a GNOME keyring as child processes whose files and socket lie in one
 * folder, apart from the user's own session. The order is startBus(), startKeyring(), then
 * waitForKeyring(), since the keyring connects to the bus address and takes its name there some
 * time after it starts. The destructor ends them in reverse, the keyring before the bus it uses.
 */
#include "private_keyring.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace {

QString program(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

void end(QProcess &process)
{
    // Without a process processId() is 0, and kill() with pid 0 would signal the test's whole
    // process group.
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGCONT); // a frozen one must run to exit
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
}

} // namespace

PrivateKeyring::PrivateKeyring(const QString &folder) : m_folder(folder) {}

PrivateKeyring::~PrivateKeyring()
{
    end(m_keyring);
    end(m_bus);
}

bool PrivateKeyring::available()
{
    return !program("dbus-daemon").isEmpty() && !program("dbus-send").isEmpty()
           && !program("gnome-keyring-daemon").isEmpty();
}

// The bus configuration, the keyring's environment and dbus-send all use this address. Linux
// limits a socket path to about 108 bytes, so the folder's path must be short.
QString PrivateKeyring::busAddress() const
{
    return QStringLiteral("unix:path=") + m_folder + QStringLiteral("/bus");
}

bool PrivateKeyring::startBus()
{
    const QString configPath = m_folder + QStringLiteral("/bus.conf");
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>" + busAddress().toUtf8() + "</listen>"
                 "<auth>EXTERNAL</auth><policy context=\"default\">"
                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                 "<allow own=\"*\"/></policy></busconfig>\n");
    // Flushes the file, so that the daemon finds the whole configuration when it starts.
    config.close();
    // With --nofork the daemon stays the direct child, so m_bus can signal and end it.
    m_bus.start(program("dbus-daemon"),
                {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
    if (!m_bus.waitForStarted())
        return false;
    const QDeadlineTimer deadline(10000);
    // A started process does not listen yet; the socket file appears once the daemon has bound it.
    while (!QFileInfo::exists(m_folder + QStringLiteral("/bus"))) {
        if (deadline.hasExpired() || m_bus.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool PrivateKeyring::startKeyring()
{
    QDir folder(m_folder);
    if (!folder.mkpath(QStringLiteral("keyring-data")) || !folder.mkpath(QStringLiteral("keyring-run")))
        return false;
    QFile::setPermissions(folder.filePath(QStringLiteral("keyring-run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The rest of the environment is inherited; these three values keep the keyring off the user's
    // bus and away from the user's stored secrets.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("keyring-data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("keyring-run")));
    m_keyring.setProcessEnvironment(environment);
    // Unlocked with the password it reads first.
    m_keyring.start(program("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted())
        return false;
    m_keyring.write("zelko-tests");
    m_keyring.closeWriteChannel(); // once written: there may be no event loop to write it later
    // Pushes the password out without an event loop. True means it was handed over, not that the
    // keyring is on the bus yet.
    return m_keyring.waitForBytesWritten(5000);
}

bool PrivateKeyring::keyringOnBus()
{
    QProcess names;
    names.start(program("dbus-send"),
                {QStringLiteral("--bus=") + busAddress(), QStringLiteral("--print-reply"),
                 QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.ListNames")});
    // The quotes are part of dbus-send's output and make the match cover the whole name, not a
    // longer name that contains it.
    return names.waitForFinished(5000) && names.readAllStandardOutput().contains("\"org.freedesktop.secrets\"");
}

// Looks before it checks the time, so even a time-out of 0 gets one look.
bool PrivateKeyring::waitForKeyring(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!keyringOnBus()) {
        if (deadline.hasExpired() || m_keyring.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// SIGSTOP cannot be caught or ignored. The process keeps its bus connection open while halted, and
// end() wakes it again with SIGCONT.
void PrivateKeyring::freezeKeyring()
{
    ::kill(pid_t(m_keyring.processId()), SIGSTOP);
}
