// The client's start with a stored sign-in whose keychain hangs: the window
// must not wait for the keychain's answer. The real program runs, on a
// session bus of the test's own whose keyring is stopped.

#include "account/storage_service.h"
#include "platform/preferences_store.h"
#include "private_keyring.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;

class StartWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void opensWithoutWaitingForAHungKeychain()
    {
        const QString client = qEnvironmentVariable("ZELKO_CLIENT");
        if (client.isEmpty())
            QSKIP("run through CTest (ZELKO_CLIENT names the program)");
        if (!PrivateKeyring::available())
            QSKIP("needs dbus-daemon and gnome-keyring-daemon");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PrivateKeyring keyring(dir.path());
        QVERIFY(keyring.startBus());
        QVERIFY(keyring.startKeyring());
        QVERIFY(keyring.waitForKeyring(10000));
        keyring.freezeKeyring();

        // A stored sign-in to restore: the last user's ID names the record,
        // which the start then asks the keychain for.
        const QString preferences = dir.filePath(QStringLiteral("preferences.ini"));
        PreferencesStore(preferences).setString(StorageService::kLastLoginUid, QStringLiteral("u1"));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), keyring.busAddress());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels); // one stream, in the order written
        process.start(client, {QStringLiteral("--exit-after-first-paint"), QStringLiteral("--preferences=") + preferences});
        QVERIFY(process.waitForStarted());
        QVERIFY(process.waitForFinished(60000));
        const QByteArray output = process.readAll();

        // The first frame comes out before the keychain's time-out (if that
        // comes at all before the program quits): the window opened on the
        // login screen without the record.
        const qsizetype frame = output.indexOf("first frame at");
        QVERIFY2(frame >= 0, output.constData());
        const qsizetype timedOut = output.indexOf("the keychain did not answer");
        QVERIFY2(timedOut < 0 || timedOut > frame, output.constData());
    }
};

QTEST_GUILESS_MAIN(StartWindowTest)
#include "test_start_window.moc"
