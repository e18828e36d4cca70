// Key forming and the stored forms of StorageService, checked through the
// preferences store it writes to.

#include "account/storage_service.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;

// Runs StorageService on real preference and secret stores and looks at the raw keys and texts
// underneath it, so a change of the stored format shows up even when reading and writing still
// agree with each other. init() builds a new chain of stores on an emptied preferences file for
// each test and each data row, and cleanup() takes it down again, so no key prefix or value
// carries over in these objects. Calls that reach the secret store are coroutines, and
// QCoro::waitFor() runs the event loop until they finish.
class StorageServiceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The three are declared in order of dependency: m_secrets is built on *m_prefs, and m_storage
    // on both. They have to be released in the reverse order, as cleanup() does.
    std::unique_ptr<PreferencesStore> m_prefs;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<StorageService> m_storage;

private slots:
    void init()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_prefs = std::make_unique<PreferencesStore>(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_secrets = std::make_unique<SecretStore>(*m_prefs);
        m_storage = std::make_unique<StorageService>(*m_prefs, *m_secrets);
    }
    void cleanup()
    {
        // Deleting prefs.ini does not clear a keychain, so the login records are removed by key,
        // for both prefixes that perUserKeys() uses. This also covers a row that stopped at a
        // failed check before its own remove().
        QCoro::waitFor(m_secrets->remove(QStringLiteral("_user_auth_token6")));
        QCoro::waitFor(m_secrets->remove(QStringLiteral("42_user_auth_token6")));
        m_storage.reset();
        m_secrets.reset();
        m_prefs.reset();
    }

    void perUserKeys_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("switchKey");
        QTest::addColumn<QString>("remarkKey");
        QTest::addColumn<QString>("friendsKey");
        // A key is the prefix, an underscore and the name, with the group id in between for
        // remarks: "42" and "g1" give "42_g1_remark". An empty prefix keeps the leading
        // underscore.
        QTest::newRow("empty prefix") << QString() << "_message_sound" << "_g1_remark" << "_new_friends";
        QTest::newRow("uid prefix") << "42" << "42_message_sound" << "42_g1_remark" << "42_new_friends";
    }
    void perUserKeys()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, switchKey);
        QFETCH(QString, remarkKey);
        QFETCH(QString, friendsKey);
        m_storage->setKeyPrefix(prefix);

        // Nothing stored reads as nullopt, which callers can tell from a stored false; that is why
        // false is the value written next.
        QCOMPARE(m_storage->getBool(StorageService::kMessageSound), std::nullopt);
        m_storage->setBool(StorageService::kMessageSound, false);
        QCOMPARE(m_prefs->getBool(switchKey), std::optional(false));
        QCOMPARE(m_storage->getBool(StorageService::kMessageSound), std::optional(false));

        m_storage->saveGroupRemark(QStringLiteral("g1"), QStringLiteral("备注"));
        QCOMPARE(m_prefs->getString(remarkKey), std::optional(QStringLiteral("备注")));
        QCOMPARE(m_storage->getGroupRemark(QStringLiteral("g1")), std::optional(QStringLiteral("备注")));

        // Saving an empty list writes an empty JSON array and does not remove the key.
        m_storage->saveNewFriendApplication({});
        QCOMPARE(m_prefs->getString(friendsKey), std::optional(QStringLiteral("[]")));

        // The login record goes to the secret store under prefix + "_user_auth_token6".
        QCoro::waitFor(m_storage->setString(QStringLiteral("{\"user_info\":{}}")));
        QCOMPARE(QCoro::waitFor(m_secrets->read(prefix + QStringLiteral("_user_auth_token6"))),
                 std::optional(QStringLiteral("{\"user_info\":{}}")));
        QCoro::waitFor(m_storage->remove());
        QCOMPARE(QCoro::waitFor(m_storage->getString()), std::nullopt);
    }

    void groupRemarkWithoutGroupTouchesNothing()
    {
        // A missing group id and an id without a stored remark give the same answer, nullopt.
        QCOMPARE(m_storage->getGroupRemark(std::nullopt), std::nullopt);
        QCOMPARE(m_storage->getGroupRemark(QStringLiteral("none-stored")), std::nullopt);
    }

    void friendApplicationsRoundTrip()
    {
        // No prefix is set in this test, so the list lives under "_new_friends", the key that is
        // overwritten with broken text below.
        QCOMPARE(m_storage->getNewFriendApplication(), QList<NewFriendApply>{});
        NewFriendApply apply;
        apply.apply.userID = QStringLiteral("u-7");
        apply.status = NewFriendApply::StatusFriend;
        m_storage->saveNewFriendApplication({apply});
        QCOMPARE(m_storage->getNewFriendApplication(), QList<NewFriendApply>{apply});
        // A stored text that is not a JSON array reads as an empty list.
        m_prefs->setString(QStringLiteral("_new_friends"), QStringLiteral("{oops"));
        QCOMPARE(m_storage->getNewFriendApplication(), QList<NewFriendApply>{});
    }

    // "private_token" is the backend client's token store: global, encrypted.
    void tokenIsGlobalAndNotInPreferences()
    {
        // An absent token reads as an empty string, unlike the login record, where getString()
        // gives nullopt.
        QCOMPARE(QCoro::waitFor(m_storage->readToken()), QString());
        m_storage->setKeyPrefix(QStringLiteral("42"));
        QCoro::waitFor(m_storage->writeToken(QStringLiteral("tok-CLEAR-1")));
        // Written under prefix "42" and read back under the empty one, the token is found only if
        // its key ignores the prefix.
        m_storage->setKeyPrefix(QString());
        QCOMPARE(QCoro::waitFor(m_storage->readToken()), QStringLiteral("tok-CLEAR-1"));
        QFile file(m_prefs->filePath());
        // init() deleted the file and this test sets no preference itself, so the file may be
        // absent; the content is checked when it opens.
        if (file.open(QIODevice::ReadOnly))
            QVERIFY(!file.readAll().contains("CLEAR"));
        // cleanup() does not cover this key, and a token left in a keychain would outlast the
        // temporary directory.
        QCoro::waitFor(m_secrets->remove(StorageService::kPrivateToken));
    }

    void lastLoginUidIsGlobal()
    {
        m_storage->setKeyPrefix(QStringLiteral("42"));
        m_storage->setLastLoginUid(QStringLiteral("42"));
        // The raw key carries no "42_" although that prefix is set, so the uid can be looked up
        // before any user's prefix is known.
        QCOMPARE(m_prefs->getString(QStringLiteral("last_login_uid")), std::optional(QStringLiteral("42")));
        m_storage->clearLastLoginUid();
        QCOMPARE(m_storage->lastLoginUid(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(StorageServiceTest)
#include "test_storage_service.moc"
