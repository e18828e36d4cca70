#pragma once

#include "backend/token_store.h"
#include "im/group/group_remark_store.h"
#include "im/records/contact_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace zelko {

class PreferencesStore;
class SecretStore;

// The client's state between runs, on the preferences store. Per-user keys are
// formed as key prefix + "_" + name; the prefix is the signed-in user's "uid".
//
// The values that carry credentials - the login record (backend token and IM
// user signature) and "private_token" - go through the SecretStore (encrypted
// by the OS for this user); everything else is stored as is. The non-secret
// operations complete at once: the preferences store writes through to disk.
//
// It is the backend client's TokenStore, so "private_token" is read and
// written here and nowhere else.
class StorageService : public TokenStore, public GroupRemarkStore
{
public:
    // Keys of the preferences store.
    static inline const QString kLoginRecord = QStringLiteral("user_auth_token6");
    static inline const QString kNewFriends = QStringLiteral("_new_friends");
    static inline const QString kRemarkSuffix = QStringLiteral("_remark");
    static inline const QString kPrivateToken = QStringLiteral("private_token");
    static inline const QString kUserId = QStringLiteral("user_id");
    // Global: the uid of the user whose login record is stored, so that the next
    // start looks the record up under the prefix it was saved with.
    static inline const QString kLastLoginUid = QStringLiteral("last_login_uid");
    // Names of the per-user switches (getBool / setBool).
    static inline const QString kMessageSound = QStringLiteral("message_sound");
    static inline const QString kMessageZheng = QStringLiteral("message_zheng");
    static inline const QString kOnlineHide = QStringLiteral("online_hide");
    static inline const QString kViewInputType = QStringLiteral("view_input_type");
    static inline const QString kFriendVerify = QStringLiteral("friend_verify");
    static inline const QString kGroupNeedAgree = QStringLiteral("group_need_agree");

    StorageService(PreferencesStore &preferences, SecretStore &secrets);

    PreferencesStore &preferences() { return m_preferences; }

    // The key prefix: the signed-in user's "uid"; empty until a login or the
    // automatic sign-in sets it.
    QString keyPrefix() const { return m_keyPrefix; }
    void setKeyPrefix(const QString &prefix) { m_keyPrefix = prefix; }

    // The login record (JSON text of the login answer) under the current prefix.
    QCoro::Task<std::optional<QString>> getString();
    QCoro::Task<void> setString(QString record);
    QCoro::Task<void> remove();

    std::optional<bool> getBool(const QString &name) const;
    void setBool(const QString &name, bool value);

    // Nothing for no group ID (the store is not touched) or no stored remark.
    std::optional<QString> getGroupRemark(const std::optional<QString> &groupId) const;
    void saveGroupRemark(const QString &groupId, const QString &remark) override;

    // The locally kept friend applications; an empty list when nothing (or no
    // valid JSON array) is stored. An empty list is stored as "[]".
    QList<NewFriendApply> getNewFriendApplication() const;
    void saveNewFriendApplication(const QList<NewFriendApply> &applications);

    // The uid whose login record is stored (global key), or nothing.
    std::optional<QString> lastLoginUid() const;
    void setLastLoginUid(const QString &uid);
    void clearLastLoginUid();

    // TokenStore: "private_token", encrypted at rest.
    QCoro::Task<QString> readToken() override;
    QCoro::Task<void> writeToken(const QString &token) override;

private:
    QString key(const QString &name) const { return m_keyPrefix + QLatin1Char('_') + name; }

    PreferencesStore &m_preferences;
    SecretStore &m_secrets;
    QString m_keyPrefix;
};

} // namespace zelko
