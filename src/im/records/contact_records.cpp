/*
 * Answers display questions about a user from either a stranger's profile or a friend's record,
 * counts the pending applications of a group, and converts friend applications to and from stored
 * JSON text. The user getters look at the profile before the friend record, though they differ in
 * when they fall back to the second. The JSON reader checks each entry by itself, so one bad entry
 * does not cost the rest of the list.
 */
#include "im/records/contact_records.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

ImUserInfo ImUserInfo::stranger(ImUserProfile profile)
{
    ImUserInfo info;
    info.userProfile = std::move(profile);
    return info;
}

ImUserInfo ImUserInfo::friendOf(ImFriendInfo friendRecord)
{
    ImUserInfo info;
    info.friendInfo = std::move(friendRecord);
    return info;
}

// A profile that is present settles the name even when its nickname and user ID are both empty;
// the friend record is then not consulted.
QString ImUserInfo::getName() const
{
    if (userProfile)
        return userProfile->nickName.isEmpty() ? userProfile->userID : userProfile->nickName;
    if (friendInfo) {
        if (!friendInfo->friendRemark.isEmpty())
            return friendInfo->friendRemark;
        if (!friendInfo->userProfile.nickName.isEmpty())
            return friendInfo->userProfile.nickName;
        return friendInfo->userID;
    }
    return {};
}

std::optional<QString> ImUserInfo::getUserId() const
{
    if (userProfile && !userProfile->userID.isEmpty())
        return userProfile->userID;
    if (friendInfo)
        return friendInfo->userID;
    return std::nullopt;
}

// One source is picked first and only that one is searched: a profile without the area key gives
// the placeholder even if the friend record has an area. A key stored with an empty value is
// returned as empty.
QString ImUserInfo::getArea() const
{
    const ImUserProfile *profile = userProfile ? &*userProfile
                                   : friendInfo ? &friendInfo->userProfile
                                                : nullptr;
    if (profile && profile->customInfo.contains(ImProfileKey::Area))
        return profile->customInfo.value(ImProfileKey::Area);
    return u"未设置"_s;
}

// Here the fallback is per key, unlike getArea: a profile without the number still lets the
// friend's profile supply it.
std::optional<QString> ImUserInfo::getChatNo() const
{
    if (userProfile && userProfile->customInfo.contains(ImProfileKey::ChatNo))
        return userProfile->customInfo.value(ImProfileKey::ChatNo);
    if (friendInfo && friendInfo->userProfile.customInfo.contains(ImProfileKey::ChatNo))
        return friendInfo->userProfile.customInfo.value(ImProfileKey::ChatNo);
    return std::nullopt;
}

// Leaves the remark out on purpose of the lookup, so the result can differ from getName for the
// same friend.
QString ImUserInfo::getFriendNickname() const
{
    if (!friendInfo)
        return {};
    return friendInfo->userProfile.nickName.isEmpty() ? friendInfo->userID
                                                      : friendInfo->userProfile.nickName;
}

FriendGroup FriendGroup::fromIm(const ImFriendGroup &group)
{
    return FriendGroup{group.name, group.friendCount, false};
}

GroupApplication GroupApplication::make(const QString &groupId, const QString &groupName,
                                        const std::optional<QString> &faceUrl,
                                        const QList<ImGroupApplication> &applications)
{
    // Values go in by member order, name before ID, the reverse of the parameters; both are
    // strings, so a swap would still compile.
    GroupApplication record{applications, groupName, groupId, faceUrl, 0};
    for (const ImGroupApplication &application : applications) {
        if (application.handleStatus == ImGroupApplicationHandleStatus::Unhandled)
            ++record.pendingCount;
    }
    return record;
}

QJsonObject NewFriendApply::toJson() const
{
    return QJsonObject{{"status"_L1, status}, {"apply"_L1, apply.toJson()}};
}

std::optional<NewFriendApply> NewFriendApply::fromJson(const QJsonObject &json)
{
    const QJsonValue status = json.value("status"_L1);
    const QJsonValue apply = json.value("apply"_L1);
    // A missing key reads as undefined and fails these tests, so absent and wrongly typed values
    // are refused alike.
    if (!apply.isObject() || !status.isDouble())
        return std::nullopt;
    // JSON numbers arrive as doubles: 1.5 becomes 1 as an int, no longer equals itself and is
    // refused, while 3.0 passes as 3. The range is wider than the known statuses, so 7 is accepted
    // too.
    const double value = status.toDouble();
    if (value != double(int(value)) || value < 0 || value > 1e6)
        return std::nullopt; // a status is a small whole number
    return NewFriendApply{ImFriendApplication::fromJson(apply.toObject()), int(value)};
}

QString NewFriendApply::listToText(const QList<NewFriendApply> &list)
{
    QJsonArray array;
    for (const NewFriendApply &entry : list)
        array.append(entry.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<NewFriendApply> NewFriendApply::listFromText(const QString &text)
{
    QList<NewFriendApply> list;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return list;
    for (const QJsonValue &entry : doc.array()) {
        if (!entry.isObject())
            continue;
        // Entries that do not read are left out, so writing the resulting list back drops them
        // from the stored text.
        if (const std::optional<NewFriendApply> apply = fromJson(entry.toObject()))
            list.append(*apply);
    }
    return list;
}

} // namespace zelko
