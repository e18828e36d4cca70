#pragma once

#include <QProcess>
#include <QString>

// A session bus of one test's own and, on it, an unlocked GNOME keyring:
// what a desktop offers the client's keychain calls. The bus activates no
// service, so the keyring is there exactly from startKeyring(). Both
// programs end with the object.
class PrivateKeyring
{
public:
    // `folder`: a temporary folder of the test's (the bus socket, its
    // configuration and the keyring's files go there).
    explicit PrivateKeyring(const QString &folder);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    // Whether dbus-daemon, dbus-send and gnome-keyring-daemon are installed.
    static bool available();

    // "unix:path=...", for DBUS_SESSION_BUS_ADDRESS.
    QString busAddress() const;
    // Starts the bus and waits until it listens.
    bool startBus();
    // Starts the keyring, unlocked; waitForKeyring() tells when it is served.
    bool startKeyring();
    bool waitForKeyring(int timeoutMs);
    // Stops the keyring's process: it keeps its name on the bus and answers
    // nothing (a keyring that hangs, or waits for a password prompt).
    void freezeKeyring();

private:
    bool keyringOnBus();

    QString m_folder;
    QProcess m_bus;
    QProcess m_keyring;
};
