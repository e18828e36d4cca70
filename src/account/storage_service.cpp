/*
 * Keeps client state in two stores: credentials go through awaited SecretStore calls, the rest
 * through immediate PreferencesStore calls. Most entries carry the current key prefix, so
 * setKeyPrefix must run before they are read or written; a changed prefix leads to another user's
 * entries. The last login uid and the private token have fixed keys that work with no prefix set.
 */
#include "account/storage_service.h"

#include "platform/preferences_store.h"
#include "platform/secret_store.h"

namespace zelko {

StorageService::StorageService(PreferencesStore &preferences, SecretStore &secrets)
    : m_preferences(preferences), m_secrets(secrets)
{
}

QCoro::Task<std::optional<QString>> StorageService::getString()
{
    auto read = m_secrets.read(key(kLoginRecord));
    co_return co_await std::move(read);
}

QCoro::Task<void> StorageService::setString(QString record)
{
    // The record is a by-value parameter, so it lives in the coroutine frame until the awaited
    // write ends, whatever the caller does with its own string.
    auto write = m_secrets.write(key(kLoginRecord), record);
    co_await std::move(write);
}

QCoro::Task<void> StorageService::remove()
{
    auto remove = m_secrets.remove(key(kLoginRecord));
    co_await std::move(remove);
}

std::optional<bool> StorageService::getBool(const QString &name) const
{
    return m_preferences.getBool(key(name));
}

void StorageService::setBool(const QString &name, bool value)
{
    m_preferences.setBool(key(name), value);
}

std::optional<QString> StorageService::getGroupRemark(const std::optional<QString> &groupId) const
{
    if (!groupId)
        return std::nullopt;
    // With prefix "42" and group "g7" the key is "42_g7_remark"; saveGroupRemark must build the
    // same one.
    return m_preferences.getString(key(*groupId + kRemarkSuffix));
}

void StorageService::saveGroupRemark(const QString &groupId, const QString &remark)
{
    m_preferences.setString(key(groupId + kRemarkSuffix), remark);
}

QList<NewFriendApply> StorageService::getNewFriendApplication() const
{
    // The constant already starts with an underscore, so key() is bypassed: prefix "42" gives
    // "42_new_friends", not "42__new_friends".
    const auto text = m_preferences.getString(m_keyPrefix + kNewFriends);
    if (!text || text->isEmpty())
        return {};
    return NewFriendApply::listFromText(*text);
}

void StorageService::saveNewFriendApplication(const QList<NewFriendApply> &applications)
{
    m_preferences.setString(m_keyPrefix + kNewFriends, NewFriendApply::listToText(applications));
}

std::optional<QString> StorageService::lastLoginUid() const
{
    return m_preferences.getString(kLastLoginUid);
}

void StorageService::setLastLoginUid(const QString &uid)
{
    m_preferences.setString(kLastLoginUid, uid);
}

void StorageService::clearLastLoginUid()
{
    m_preferences.remove(kLastLoginUid);
}

QCoro::Task<QString> StorageService::readToken()
{
    auto read = m_secrets.read(kPrivateToken);
    const std::optional<QString> token = co_await std::move(read);
    // A missing token comes back as an empty string, so callers cannot tell it from a stored empty
    // one.
    co_return token.value_or(QString());
}

QCoro::Task<void> StorageService::writeToken(const QString &token)
{
    // The caller's token is copied before the first suspension.
    auto write = m_secrets.write(kPrivateToken, token);
    co_await std::move(write);
}

} // namespace zelko
