/*
 * Keeps accounts and their login devices in two SQL tables and hands rows out as plain value
 * structs. Lookups by a unique column share one select, whose column list and the row reader must
 * stay in the same order. createSchema has to succeed on a new database before the other methods
 * can work. A device row holds the hash of its login's token, so deleting the row is what signs a
 * device out. Failures come back as false, nullopt or an empty list, and callers decide what to
 * answer.
 */
#include "account_store.h"

#include "common/logging.h"
#include "credentials.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace zelko::devserver {

namespace {

// The order is a contract with accountFrom, which reads by position: uid is 0, password_hash 12,
// login_num 20. A new column belongs at the end, with a matching line there.
const QString kAccountColumns = QStringLiteral(
    "uid, phone, chat_id, chat_no, name, nickname, avatar, gender, birthday, signature, province, city, "
    "password_hash, invite_code, invite_uid, channel, status, kick_end_at, delete_status, "
    "disable_search_type, login_num");

// Executes a prepared and bound query and logs a failure under the name of the step. A statement
// that could not be prepared also shows up here, when exec fails.
bool run(QSqlQuery &query, const char *what)
{
    if (query.exec())
        return true;
    qCWarning(lcDevServer) << "account store:" << what << "failed:" << query.lastError().text();
    return false;
}

// The query must stand on a row selected with kAccountColumns; the indexes mean nothing for
// another column list.
Account accountFrom(const QSqlQuery &q)
{
    Account a;
    a.uid = q.value(0).toLongLong();
    a.phone = q.value(1).toString();
    a.chatId = q.value(2).toString();
    a.chatNo = q.value(3).toString();
    a.name = q.value(4).toString();
    a.nickname = q.value(5).toString();
    a.avatar = q.value(6).toString();
    a.gender = q.value(7).toString();
    a.birthday = q.value(8).toString();
    a.signature = q.value(9).toString();
    a.province = q.value(10).toString();
    a.city = q.value(11).toString();
    a.passwordHash = q.value(12).toString();
    a.inviteCode = q.value(13).toString();
    a.inviteUid = q.value(14).toString();
    a.channel = q.value(15).toString();
    a.status = q.value(16).toString();
    a.kickEndAt = q.value(17).toString();
    a.deleteStatus = q.value(18).toString();
    a.disableSearchType = q.value(19).toString();
    a.loginNum = q.value(20).toInt();
    return a;
}

// Local time in a fixed-width, zero-padded form, so that text comparison follows the clock
// reading: "09:05:00" sorts before "10:00:00". The ordering in devices() relies on this.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

AccountStore::AccountStore(QSqlDatabase db) : m_db(std::move(db)) {}

bool AccountStore::createSchema()
{
    // Running this on an existing database changes nothing, which also means that a column added
    // here does not appear in a table that already exists. The unique columns carry weight:
    // lookups count on at most one match, create() on refused duplicates, and recordLogin on the
    // uid and device_id pair.
    const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS accounts ("
                       " uid INTEGER PRIMARY KEY,"
                       " phone TEXT UNIQUE NOT NULL,"
                       " chat_id TEXT UNIQUE NOT NULL,"
                       " chat_no TEXT UNIQUE NOT NULL,"
                       " name TEXT NOT NULL DEFAULT '',"
                       " nickname TEXT NOT NULL DEFAULT '',"
                       " avatar TEXT NOT NULL DEFAULT '',"
                       " gender TEXT NOT NULL DEFAULT '',"
                       " birthday TEXT NOT NULL DEFAULT '',"
                       " signature TEXT NOT NULL DEFAULT '',"
                       " province TEXT NOT NULL DEFAULT '',"
                       " city TEXT NOT NULL DEFAULT '',"
                       " password_hash TEXT NOT NULL DEFAULT '',"
                       " invite_code TEXT UNIQUE NOT NULL,"
                       " invite_uid TEXT NOT NULL DEFAULT '',"
                       " channel TEXT NOT NULL DEFAULT '',"
                       " status TEXT NOT NULL DEFAULT '1',"
                       " kick_end_at TEXT NOT NULL DEFAULT '',"
                       " delete_status TEXT NOT NULL DEFAULT '0',"
                       " disable_search_type TEXT NOT NULL DEFAULT '0',"
                       " login_num INTEGER NOT NULL DEFAULT 0,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS account_devices ("
                       " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " uid INTEGER NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,"
                       " device_id TEXT NOT NULL,"
                       " device_name TEXT NOT NULL,"
                       " ip TEXT NOT NULL,"
                       " token_hash TEXT UNIQUE NOT NULL,"
                       " update_at TEXT NOT NULL,"
                       " UNIQUE(uid, device_id))"),
    };
    for (const QString &sql : statements) {
        // One query per statement; the first failure ends the loop, and a table made before it
        // stays.
        QSqlQuery query(m_db);
        query.prepare(sql);
        if (!run(query, "create schema"))
            return false;
    }
    return true;
}

std::optional<Account> AccountStore::_selectOne(const QString &column, const QVariant &value) const
{
    // `column` is one of the fixed names below, never outside input.
    QSqlQuery query(m_db);
    // A column name cannot be a bound parameter, so it is put into the text, while the value is
    // bound.
    query.prepare(QStringLiteral("SELECT %1 FROM accounts WHERE %2 = ?").arg(kAccountColumns, column));
    query.addBindValue(value);
    // A failed query and an absent row both give nullopt; only the failure is logged. One next()
    // is enough, because each column passed in is the primary key or unique.
    if (!run(query, "select account") || !query.next())
        return std::nullopt;
    return accountFrom(query);
}

std::optional<Account> AccountStore::byUid(qint64 uid) const
{
    return _selectOne(QStringLiteral("uid"), uid);
}

std::optional<Account> AccountStore::byPhone(const QString &phone) const
{
    return _selectOne(QStringLiteral("phone"), phone);
}

std::optional<Account> AccountStore::byChatNo(const QString &chatNo) const
{
    return _selectOne(QStringLiteral("chat_no"), chatNo);
}

std::optional<Account> AccountStore::byChatId(const QString &chatId) const
{
    return _selectOne(QStringLiteral("chat_id"), chatId);
}

// The comparison is exact, including case, so callers bring the code into its stored form first.
std::optional<Account> AccountStore::byInviteCode(const QString &inviteCode) const
{
    return _selectOne(QStringLiteral("invite_code"), inviteCode);
}

std::optional<Account> AccountStore::create(const QString &phone, const QString &channel,
                                            const QString &preferredChatId)
{
    QSqlQuery next(m_db);
    // One above the highest uid: an empty table gives 10001, a highest uid of 10005 gives 10006.
    next.prepare(QStringLiteral("SELECT COALESCE(MAX(uid), 10000) + 1 FROM accounts"));
    if (!run(next, "next uid") || !next.next())
        return std::nullopt;
    const qint64 uid = next.value(0).toLongLong();
    // Without a preferred ID the chat ID is derived from the uid, so uid 10001 becomes "zk10001".
    const QString chatId = preferredChatId.isEmpty() ? QStringLiteral("zk%1").arg(uid) : preferredChatId;

    // The user number and invite code are random; retry the rare collision.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The first digit is mapped to 1 to 9 so that the number never starts with zero: a draw of
        // 0 gives 1, 8 gives 9, and 9 gives 1 again. Seven more digits follow.
        const QString chatNo = QString::number(1 + int(randomDigits(1).toInt() % 9)) + randomDigits(7);
        QSqlQuery insert(m_db);
        insert.prepare(QStringLiteral(
            "INSERT INTO accounts (uid, phone, chat_id, chat_no, invite_code, channel, created_at)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // The uid, phone and chat ID are the same on each attempt; only the user number and the
        // invite code are drawn anew.
        insert.addBindValue(uid);
        insert.addBindValue(phone);
        insert.addBindValue(chatId);
        insert.addBindValue(chatNo);
        insert.addBindValue(randomCode(6));
        insert.addBindValue(channel);
        insert.addBindValue(QDateTime::currentSecsSinceEpoch());
        // Executed without run(), since a collision is expected here and should not be logged as a
        // failure. Reading the row back fills in the schema's defaults, such as the empty password
        // hash by which _changePassword recognises a first password.
        if (insert.exec())
            return byUid(uid);
        // A phone or IM user ID that exists already will not succeed on retry.
        if (byPhone(phone) || byChatId(chatId)) {
            qCWarning(lcDevServer) << "account store: phone or IM user ID already taken";
            return std::nullopt;
        }
    }
    // Reached after eight failed inserts, whatever made them fail.
    qCWarning(lcDevServer) << "account store: could not create an account";
    return std::nullopt;
}

bool AccountStore::setPasswordHash(qint64 uid, const QString &hash)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE uid = ?"));
    query.addBindValue(hash);
    query.addBindValue(uid);
    // The row count makes an unknown uid a failure, although the statement itself ran without
    // error.
    return run(query, "set password") && query.numRowsAffected() == 1;
}

bool AccountStore::saveProfile(const Account &a)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "UPDATE accounts SET name = ?, nickname = ?, avatar = ?, gender = ?, birthday = ?, signature = ?,"
        " province = ?, city = ?, disable_search_type = ? WHERE uid = ?"));
    // The values must follow the order of the placeholders, with the uid last for the WHERE
    // clause. Only these nine columns are written: a changed phone or password hash in the struct
    // is not saved.
    for (const QString &value : {a.name, a.nickname, a.avatar, a.gender, a.birthday, a.signature, a.province,
                                 a.city, a.disableSearchType})
        query.addBindValue(value);
    query.addBindValue(a.uid);
    return run(query, "save profile") && query.numRowsAffected() == 1;
}

bool AccountStore::setInviteUid(qint64 uid, const QString &inviteUid)
{
    QSqlQuery query(m_db);
    // The test for an empty invite_uid is part of the update, so there is no gap between checking
    // and writing. A second bind matches no row and returns false, as does an unknown uid.
    query.prepare(QStringLiteral("UPDATE accounts SET invite_uid = ? WHERE uid = ? AND invite_uid = ''"));
    query.addBindValue(inviteUid);
    query.addBindValue(uid);
    return run(query, "bind invite code") && query.numRowsAffected() == 1;
}

bool AccountStore::countLogin(qint64 uid)
{
    QSqlQuery query(m_db);
    // The database does the addition, so two logins at once cannot both write the same count.
    // Unlike the setters above, this does not report a uid that matches no row.
    query.prepare(QStringLiteral("UPDATE accounts SET login_num = login_num + 1 WHERE uid = ?"));
    query.addBindValue(uid);
    return run(query, "count login");
}

std::optional<qint64> AccountStore::recordLogin(qint64 uid, const QString &deviceId, const QString &deviceName,
                                                const QString &ip, const QString &tokenHash)
{
    QSqlQuery query(m_db);
    // One row per account and device. A new login on a known device replaces the token hash, so
    // that device's earlier token no longer finds a row, while the row keeps its id.
    query.prepare(QStringLiteral(
        "INSERT INTO account_devices (uid, device_id, device_name, ip, token_hash, update_at)"
        " VALUES (?, ?, ?, ?, ?, ?)"
        " ON CONFLICT(uid, device_id) DO UPDATE SET device_name = excluded.device_name, ip = excluded.ip,"
        " token_hash = excluded.token_hash, update_at = excluded.update_at"));
    query.addBindValue(uid);
    query.addBindValue(deviceId);
    query.addBindValue(deviceName);
    query.addBindValue(ip);
    query.addBindValue(tokenHash);
    query.addBindValue(nowText());
    if (!run(query, "record login"))
        return std::nullopt;
    // The id is selected rather than taken from the last insert, because a repeat login updates an
    // existing row and inserts nothing.
    QSqlQuery id(m_db);
    id.prepare(QStringLiteral("SELECT id FROM account_devices WHERE uid = ? AND device_id = ?"));
    id.addBindValue(uid);
    id.addBindValue(deviceId);
    if (!run(id, "device id") || !id.next())
        return std::nullopt;
    return id.value(0).toLongLong();
}

// Finds the login that a token hash belongs to and marks it as active now. An unknown hash and a
// failed query both return nullopt.
std::optional<LoginDeviceRow> AccountStore::loginForToken(const QString &tokenHash)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "SELECT id, uid, device_id, device_name, ip FROM account_devices WHERE token_hash = ?"));
    query.addBindValue(tokenHash);
    if (!run(query, "find token") || !query.next())
        return std::nullopt;
    // The fields are filled by position, in the order of the select; the last one is the current
    // time, not the stored one.
    LoginDeviceRow row{query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                       query.value(3).toString(), query.value(4).toString(), nowText()};
    QSqlQuery touch(m_db);
    touch.prepare(QStringLiteral("UPDATE account_devices SET update_at = ? WHERE id = ?"));
    touch.addBindValue(row.updateAt);
    touch.addBindValue(row.id);
    // The result is not needed: the login has been found, and a failed time stamp is only logged.
    run(touch, "mark device active");
    return row;
}

QList<LoginDeviceRow> AccountStore::devices(qint64 uid) const
{
    QList<LoginDeviceRow> rows;
    QSqlQuery query(m_db);
    // Times have a resolution of one second, so the id settles ties, with the newer row first.
    query.prepare(QStringLiteral("SELECT id, uid, device_id, device_name, ip, update_at FROM account_devices"
                                 " WHERE uid = ? ORDER BY update_at DESC, id DESC"));
    query.addBindValue(uid);
    // A failed query looks like an account without devices; the log tells them apart.
    if (!run(query, "list devices"))
        return rows;
    while (query.next())
        rows.append({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                     query.value(3).toString(), query.value(4).toString(), query.value(5).toString()});
    return rows;
}

bool AccountStore::deleteDevice(qint64 uid, qint64 deviceRowId)
{
    QSqlQuery query(m_db);
    // Both conditions must hold, so a row of another account is not touched and the method returns
    // false.
    query.prepare(QStringLiteral("DELETE FROM account_devices WHERE id = ? AND uid = ?"));
    query.addBindValue(deviceRowId);
    query.addBindValue(uid);
    return run(query, "delete device") && query.numRowsAffected() == 1;
}

// Succeeds when there was nothing to delete, unlike deleteDevice, which needs exactly one row.
bool AccountStore::deleteAllDevices(qint64 uid)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM account_devices WHERE uid = ?"));
    query.addBindValue(uid);
    return run(query, "delete devices");
}

bool AccountStore::deleteOtherDevices(qint64 uid, qint64 keptDeviceRowId)
{
    QSqlQuery query(m_db);
    // If the kept id is not one of this account's rows, all of the account's devices are deleted.
    query.prepare(QStringLiteral("DELETE FROM account_devices WHERE uid = ? AND id != ?"));
    query.addBindValue(uid);
    query.addBindValue(keptDeviceRowId);
    return run(query, "delete other devices");
}

} // namespace zelko::devserver
