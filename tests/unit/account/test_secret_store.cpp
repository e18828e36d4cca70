// Credentials at rest. The same program runs twice under CTest: once inside a
// private session bus with an unlocked keychain (ZELKO_EXPECT_KEYCHAIN=1) and
// once with no session bus at all (ZELKO_EXPECT_KEYCHAIN=0).

#include "platform/preferences_store.h"
#include "platform/secret_store.h"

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

    QString prefsPath() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QByteArray expect = qgetenv("ZELKO_EXPECT_KEYCHAIN");
        if (expect.isEmpty())
            QSKIP("run through CTest (ZELKO_EXPECT_KEYCHAIN tells which path is under test)");
        m_expectKeychain = expect == "1";
        if (m_expectKeychain && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus: run the suite through test.sh (dbus-run-session with a keychain)");
    }

    // Values round-trip, survive a restart only when a keychain holds them, and
    // never reach the preferences file in the clear.
    void storesWithoutClearText()
    {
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
        PreferencesStore prefsA(m_dir.filePath(QStringLiteral("a.ini")));
        PreferencesStore prefsB(m_dir.filePath(QStringLiteral("b.ini")));
        SecretStore a(prefsA);
        SecretStore b(prefsB);
        await(a.write(QStringLiteral("private_token"), QStringLiteral("only-a")));
        QCOMPARE(await(b.read(QStringLiteral("private_token"))), std::nullopt);
        QCOMPARE(await(a.read(QStringLiteral("private_token"))), std::optional(QStringLiteral("only-a")));
        await(a.remove(QStringLiteral("private_token")));
    }
};

QTEST_GUILESS_MAIN(SecretStoreTest)
#include "test_secret_store.moc"
