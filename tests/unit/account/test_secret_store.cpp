// Credentials at rest. The same program runs three times under CTest: inside
// a private session bus with an unlocked keychain (ZELKO_EXPECT_KEYCHAIN=1),
// with no session bus at all (ZELKO_EXPECT_KEYCHAIN=0), and with a keychain
// that comes up during the run (ZELKO_EXPECT_KEYCHAIN=late).

#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "private_keyring.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;

namespace {

template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

void await(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace

class SecretStoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    bool m_expectKeychain = false;
    bool m_lateKeychain = false;

    QString prefsPath() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QByteArray expect = qgetenv("ZELKO_EXPECT_KEYCHAIN");
        if (expect.isEmpty())
            QSKIP("run through CTest (ZELKO_EXPECT_KEYCHAIN tells which path is under test)");
        m_expectKeychain = expect == "1";
        m_lateKeychain = expect == "late";
        if (m_expectKeychain && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus: run the suite through test.sh (dbus-run-session with a keychain)");
    }

    // Values round-trip, survive a restart only when a keychain holds them, and
    // never reach the preferences file in the clear.
    void storesWithoutClearText()
    {
        if (m_lateKeychain)
            QSKIP("the late-keychain run has its own test");
        const QString token = QStringLiteral("tok-3f9a-SECRET-e1");
        const QString record = QStringLiteral("{\"user_info\":{\"userSig\":\"sig-PLAIN-77\"}}");
        {
            PreferencesStore prefs(prefsPath());
            prefs.setString(QStringLiteral("ordinary"), QStringLiteral("kept"));
            SecretStore secrets(prefs);
            QCOMPARE(await(secrets.read(QStringLiteral("private_token"))), std::nullopt);
            await(secrets.write(QStringLiteral("private_token"), token));
            await(secrets.write(QStringLiteral("7_user_auth_token6"), record));
            QCOMPARE(secrets.persistent(), m_expectKeychain);
            QCOMPARE(await(secrets.read(QStringLiteral("private_token"))), std::optional(token));
            QCOMPARE(await(secrets.read(QStringLiteral("7_user_auth_token6"))), std::optional(record));
            // Overwrite keeps one value.
            await(secrets.write(QStringLiteral("private_token"), token + QStringLiteral("2")));
            QCOMPARE(await(secrets.read(QStringLiteral("private_token"))), std::optional(token + QStringLiteral("2")));
        }
        QFile file(prefsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY(onDisk.contains("kept"));
        QVERIFY(!onDisk.contains("SECRET"));
        QVERIFY(!onDisk.contains("PLAIN"));

        // A restart: a new store on the same preferences file.
        PreferencesStore prefs(prefsPath());
        SecretStore secrets(prefs);
        const auto again = await(secrets.read(QStringLiteral("private_token")));
        if (m_expectKeychain)
            QCOMPARE(again, std::optional(token + QStringLiteral("2")));
        else
            QCOMPARE(again, std::nullopt);

        await(secrets.remove(QStringLiteral("private_token")));
        await(secrets.remove(QStringLiteral("7_user_auth_token6")));
        QCOMPARE(await(secrets.read(QStringLiteral("private_token"))), std::nullopt);
    }

    // Two preferences files never share secrets (the app's store and a test's).
    void scopedByPreferencesFile()
    {
        if (m_lateKeychain)
            QSKIP("the late-keychain run has its own test");
        PreferencesStore prefsA(m_dir.filePath(QStringLiteral("a.ini")));
        PreferencesStore prefsB(m_dir.filePath(QStringLiteral("b.ini")));
        SecretStore a(prefsA);
        SecretStore b(prefsB);
        await(a.write(QStringLiteral("private_token"), QStringLiteral("only-a")));
        QCOMPARE(await(b.read(QStringLiteral("private_token"))), std::nullopt);
        QCOMPARE(await(a.read(QStringLiteral("private_token"))), std::optional(QStringLiteral("only-a")));
        await(a.remove(QStringLiteral("private_token")));
    }

    // A keychain that comes up after a write failed (a desktop whose keyring
    // starts late): the value is kept for the session meanwhile, and a later
    // write stores it at rest, where the next start finds it.
    void keychainThatComesUpLate()
    {
        if (!m_lateKeychain)
            QSKIP("runs as test_secret_store_late_keychain");
        if (!PrivateKeyring::available())
            QSKIP("needs dbus-daemon and gnome-keyring-daemon");
        PrivateKeyring keyring(m_dir.path());
        qputenv("DBUS_SESSION_BUS_ADDRESS", keyring.busAddress().toUtf8()); // no bus there yet

        const QString token = QStringLiteral("tok-late-SECRET");
        PreferencesStore prefs(prefsPath());
        SecretStore secrets(prefs);
        await(secrets.write(QStringLiteral("private_token"), token));
        QVERIFY(!secrets.persistent());
        QCOMPARE(await(secrets.read(QStringLiteral("private_token"))), std::optional(token));

        QVERIFY(keyring.startBus());
        QVERIFY(keyring.startKeyring());
        // Every write tries the keychain again.
        QTRY_VERIFY_WITH_TIMEOUT(
            (await(secrets.write(QStringLiteral("private_token"), token)), secrets.persistent()), 20000);

        PreferencesStore restartedPrefs(prefsPath());
        SecretStore restarted(restartedPrefs);
        QCOMPARE(await(restarted.read(QStringLiteral("private_token"))), std::optional(token));
        await(restarted.remove(QStringLiteral("private_token")));
    }
};

QTEST_GUILESS_MAIN(SecretStoreTest)
#include "test_secret_store.moc"
