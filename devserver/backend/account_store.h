#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace zelko::devserver {

// One account row of the table `accounts` (the IM half reads "chat_id",
// "nickname" and "avatar" from it).
struct Account
{
    qint64 uid = 0;
    QString phone;
    QString chatId;   // IM user ID
    QString chatNo;   // user number
    QString name;
    QString nickname;
    QString avatar;
    QString gender;
    QString birthday;
    QString signature;
    QString province;
    QString city;
    QString passwordHash; // empty while the account has no password (created by SMS login)
    QString inviteCode;
    QString inviteUid;
    QString channel;
    QString status;
    QString kickEndAt;
    QString deleteStatus;
    QString disableSearchType;
    int loginNum = 0;
};

// A login of an account on one device; its token is known only by its hash.
struct LoginDeviceRow
{
    qint64 id = 0;
    qint64 uid = 0;
    QString deviceId;
    QString deviceName;
    QString ip;
    QString updateAt; // "yyyy-MM-dd HH:mm:ss", local time
};

// Accounts and their login devices in the stand-in's SQLite database. Every
// statement binds its values. Failures are logged and reported as nullopt/false.
class AccountStore
{
public:
    explicit AccountStore(QSqlDatabase db);

    bool createSchema();

    std::optional<Account> byUid(qint64 uid) const;
    std::optional<Account> byPhone(const QString &phone) const;
    std::optional<Account> byChatNo(const QString &chatNo) const;
    std::optional<Account> byChatId(const QString &chatId) const;
    std::optional<Account> byInviteCode(const QString &inviteCode) const;

    // A new account for `phone` with a fresh uid, IM user ID ("zk" + uid),
    // user number and invite code. `preferredChatId`, when given, replaces the
    // generated IM user ID (demo accounts).
    std::optional<Account> create(const QString &phone, const QString &channel,
                                  const QString &preferredChatId = {});

    bool setPasswordHash(qint64 uid, const QString &hash);
    // Writes the profile fields: name, nickname, avatar, gender, birthday,
    // signature, province, city, disable_search_type.
    bool saveProfile(const Account &account);
    bool setInviteUid(qint64 uid, const QString &inviteUid);
    bool countLogin(qint64 uid);

    // Records a login: one row per (account, device ID); a new login on the
    // same device replaces that device's token. Returns the row ID.
    std::optional<qint64> recordLogin(qint64 uid, const QString &deviceId, const QString &deviceName,
                                      const QString &ip, const QString &tokenHash);
    // The login that owns `tokenHash`; marks it active now.
    std::optional<LoginDeviceRow> loginForToken(const QString &tokenHash);
    QList<LoginDeviceRow> devices(qint64 uid) const;
    bool deleteDevice(qint64 uid, qint64 deviceRowId); // false when no such device of that account
    bool deleteAllDevices(qint64 uid);
    // Every login of the account but the one with row `keptDeviceRowId`.
    bool deleteOtherDevices(qint64 uid, qint64 keptDeviceRowId);

private:
    std::optional<Account> _selectOne(const QString &column, const QVariant &value) const;

    QSqlDatabase m_db;
};

} // namespace zelko::devserver
