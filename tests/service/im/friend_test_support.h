/*
 * Gives friendship tests a server configuration, accounts, matching signatures and an event
 * recorder. A test starts the server with serverArgs(), then calls addAccounts(), which needs the
 * running server's database file, and logs in with sigOf(). The signature is accepted only because
 * both sides use the same kSigKey. FriendshipEvents collects what the SDK reports afterwards.
 */
#pragma once

#include "dev_server_process.h"
#include "im/sdk/im_listeners.h"
#include "user_sig.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

// Shared pieces of the friendship tests: fresh IM accounts written straight
// into the stand-in's database (each test gets users with no history), user
// signatures, and a listener that records the friendship events.
namespace friendtest {

using namespace zelko;

inline const QString kAppId = QStringLiteral("1600077777");
inline const QByteArray kSigKey = "friend-test-user-sig-key";

inline QStringList serverArgs()
{
    return {QStringLiteral("--seed=demo"), QStringLiteral("--im-app-id=") + kAppId,
            QStringLiteral("--user-sig-key=") + QString::fromLatin1(kSigKey)};
}

inline QString sigOf(const QString &userId)
{
    // Valid for one hour from the real clock, since the server process checks it against its own
    // time.
    return devserver::issueUserSig(userId, QDateTime::currentSecsSinceEpoch() + 3600, kSigKey);
}

// Creates accounts with these IM user IDs (nickname = ID upper-cased) in the
// running stand-in's database. False (with a warning) when the insert fails.
inline bool addAccounts(const DevServerProcess &server, const QStringList &userIds)
{
    // Counts across calls for the life of the test process, so phone, number and invite code
    // differ between accounts even when several tests add some. Serial 7 gives a phone ending in
    // 0007, "ft7" and "FTI7".
    static int serial = 0;
    const QString connection = QStringLiteral("friend-test-accounts");
    bool ok = true;
    {
        // The handle and the query live in this inner block because Qt requires them to be gone
        // before removeDatabase(); otherwise it warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(server.dataDir() + QStringLiteral("/devserver.sqlite"));
        ok = db.open();
        QSqlQuery query(db);
        // The server has the same file open. SQLite then waits up to five seconds for a lock
        // instead of failing at once.
        query.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
        for (const QString &id : userIds) {
            ++serial;
            query.prepare(QStringLiteral("INSERT INTO accounts (phone, chat_id, chat_no, nickname, invite_code, "
                                         "created_at) VALUES (?, ?, ?, ?, ?, ?)"));
            query.addBindValue(QStringLiteral("1770000%1").arg(serial, 4, 10, QLatin1Char('0')));
            query.addBindValue(id);
            query.addBindValue(QStringLiteral("ft%1").arg(serial));
            query.addBindValue(id.toUpper());
            query.addBindValue(QStringLiteral("FTI%1").arg(serial));
            query.addBindValue(QDateTime::currentSecsSinceEpoch());
            // After the first failure the remaining IDs are skipped. Rows inserted before it stay,
            // as no transaction is opened here.
            if (ok && !query.exec()) {
                qWarning() << "account insert failed:" << query.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// Appends in order of arrival and clears nothing itself, so a test interested only in later events
// has to empty the lists first.
struct FriendshipEvents : ImFriendshipListener
{
    QList<ImFriendApplication> applicationsAdded;
    QStringList applicationsDeleted;
    QList<ImFriendInfo> friendsAdded;
    QStringList friendsDeleted;
    QList<ImFriendInfo> infoChanged;
    QList<ImFriendInfo> blacklistAdded;
    QStringList blacklistDeleted;
    int applicationEvents = 0; // "applications added" events (one may carry several)

    void onFriendApplicationsAdded(const QList<ImFriendApplication> &list) override
    {
        // Counted per call, not per entry: one event with two applications adds 1 here and two
        // entries to the list.
        ++applicationEvents;
        applicationsAdded.append(list);
    }
    void onFriendApplicationsDeleted(const QStringList &ids) override { applicationsDeleted.append(ids); }
    void onFriendsAdded(const QList<ImFriendInfo> &list) override { friendsAdded.append(list); }
    void onFriendsDeleted(const QStringList &ids) override { friendsDeleted.append(ids); }
    void onFriendInfoChanged(const QList<ImFriendInfo> &list) override { infoChanged.append(list); }
    void onBlacklistAdded(const QList<ImFriendInfo> &list) override { blacklistAdded.append(list); }
    void onBlacklistDeleted(const QStringList &ids) override { blacklistDeleted.append(ids); }
};

} // namespace friendtest
