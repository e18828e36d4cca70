/*
 * Checks which verdict a user signature gets when the user, the clock, the key or the text itself
 * does not match what was issued. verifies_data() makes one good token with issueUserSig() and
 * derives the damaged ones from it by cutting and swapping around the dot; verifies() then passes
 * each row to verifyUserSig(). The rows share a fixed clock and key, so the verdicts do not depend
 * on when the test runs.
 */
#include "user_sig.h"

#include <QtTest>

using namespace zelko::devserver;

class UserSigTest : public QObject
{
    Q_OBJECT

    const QByteArray m_key = QByteArrayLiteral("test-key-for-user-signatures");
    static constexpr qint64 kNow = 1'800'000'000;

private slots:
    void verifies_data()
    {
        QTest::addColumn<QString>("sig");
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("expected");

        const QString sig = issueUserSig(QStringLiteral("zk10001"), kNow + 3600, m_key);
        // The dot parts payload from MAC. The second token is cut at this same index, which fits
        // because both IDs have seven characters and the expiry is equal.
        const qsizetype dot = sig.indexOf(QLatin1Char('.'));
        // Same MAC over another payload: a different user in the claims.
        const QString otherPayload = issueUserSig(QStringLiteral("zk10002"), kNow + 3600, m_key).left(dot);
        QString flippedMac = sig;
        // The replacement must differ from what was there: a final 0 becomes 1, anything else
        // becomes 0. The length stays the same, unlike in the "mac cut" row.
        flippedMac[sig.size() - 1] = sig.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');

        QTest::newRow("valid") << sig << "zk10001" << kNow << m_key << int(UserSigCheck::Valid);
        QTest::newRow("wrong user") << sig << "zk10002" << kNow << m_key << int(UserSigCheck::WrongUser);
        // The clock stands exactly on the expiry, kNow + 3600, and that second already counts as
        // expired.
        QTest::newRow("expired") << sig << "zk10001" << kNow + 3600 << m_key << int(UserSigCheck::Expired);
        QTest::newRow("other key") << sig << "zk10001" << kNow << QByteArray("another key")
                                   << int(UserSigCheck::BadSignature);
        QTest::newRow("payload swapped") << otherPayload + sig.mid(dot) << "zk10002" << kNow << m_key
                                         << int(UserSigCheck::BadSignature);
        QTest::newRow("mac flipped") << flippedMac << "zk10001" << kNow << m_key << int(UserSigCheck::BadSignature);
        QTest::newRow("mac cut") << sig.left(sig.size() - 2) << "zk10001" << kNow << m_key
                                 << int(UserSigCheck::BadSignature);
        QTest::newRow("no dot") << sig.left(dot) << "zk10001" << kNow << m_key << int(UserSigCheck::Malformed);
        QTest::newRow("empty") << QString() << "zk10001" << kNow << m_key << int(UserSigCheck::Malformed);
        // 5001 characters including a dot, so the expected Malformed cannot come from a missing
        // dot as in the two rows above.
        QTest::newRow("huge") << QString(5000, QLatin1Char('a')) + QLatin1Char('.') << "zk10001" << kNow << m_key
                              << int(UserSigCheck::Malformed);
    }

    void verifies()
    {
        QFETCH(QString, sig);
        QFETCH(QString, user);
        QFETCH(qint64, now);
        QFETCH(QByteArray, key);
        QFETCH(int, expected);
        QCOMPARE(int(verifyUserSig(sig, user, now, key)), expected);
    }

    void signaturesDifferPerUserAndExpiry()
    {
        const QString a = issueUserSig(QStringLiteral("zk1"), kNow, m_key);
        QVERIFY(a != issueUserSig(QStringLiteral("zk2"), kNow, m_key));
        QVERIFY(a != issueUserSig(QStringLiteral("zk1"), kNow + 1, m_key));
        // The key must not be readable in the token, which is handed to clients.
        QVERIFY(!a.contains(QString::fromLatin1(m_key)));
    }
};

QTEST_APPLESS_MAIN(UserSigTest)
#include "test_user_sig.moc"
