#pragma once

// The client's records of users, friends, friend groups, group members,
// group applications and locally kept friend applications.

#include "im/records/im_types.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zelko {

// A user as the client shows it: a stranger's profile or a friend's record.
struct ImUserInfo
{
    std::optional<ImUserProfile> userProfile; // a stranger
    std::optional<ImFriendInfo> friendInfo;   // a friend
    bool isBlacklisted = false;

    static ImUserInfo stranger(ImUserProfile profile);
    static ImUserInfo friendOf(ImFriendInfo info);

    // Stranger: nickname, else user ID. Friend: remark, else profile
    // nickname, else user ID. Neither: "".
    QString getName() const;
    // The profile's user ID when set, else the friend's, else none.
    std::optional<QString> getUserId() const;
    // Custom field "Area" of the (friend's) profile; "未设置" when absent.
    QString getArea() const;
    // Custom field "ChatNo" of the profile, else of the friend's profile.
    std::optional<QString> getChatNo() const;
    // Friend only: profile nickname, else the friend's user ID ("" otherwise).
    QString getFriendNickname() const;

    bool operator==(const ImUserInfo &) const = default;
};

// One friend in the contacts list and pickers.
struct FriendInfo
{
    ImFriendInfo friendInfo;
    QString firstLetter; // index letter of the display name; "" for blacklist entries
    bool isSelected = false;
    bool isBlacklisted = false;

    bool operator==(const FriendInfo &) const = default;
};

// One friend group in the contacts column.
struct FriendGroup
{
    QString name;
    int friendCount = 0;
    bool isSelected = false; // every friend of the group is ticked in a picker

    static FriendGroup fromIm(const ImFriendGroup &group);
    bool operator==(const FriendGroup &) const = default;
};

// One group member in the member list and pickers.
struct GroupMemberInfo
{
    bool isSelected = false;
    ImGroupMember member;
    QString firstLetter; // index letter of the member display name

    bool operator==(const GroupMemberInfo &) const = default;
};

// The applications of one group, for the group notifications list.
struct GroupApplication
{
    QList<ImGroupApplication> applications; // service order
    QString groupName;
    QString groupId;
    std::optional<QString> faceUrl;
    int pendingCount = 0; // applications with handle status 0

    // Builds the record and counts the pending applications.
    static GroupApplication make(const QString &groupId, const QString &groupName,
                                 const std::optional<QString> &faceUrl,
                                 const QList<ImGroupApplication> &applications);
    bool operator==(const GroupApplication &) const = default;
};

// A friend application kept locally, with its local status.
struct NewFriendApply
{
    static constexpr int StatusNew = 0;
    static constexpr int StatusSeen = 1;
    static constexpr int StatusDeleted = 2; // the service deleted it (refused)
    static constexpr int StatusFriend = 3;  // we became friends

    ImFriendApplication apply;
    int status = StatusNew;

    // {"status": <int>, "apply": <the application's JSON form>}
    QJsonObject toJson() const;
    // None unless both keys are there with the right types.
    static std::optional<NewFriendApply> fromJson(const QJsonObject &json);

    // The stored list: a JSON array text. Entries that do not read are
    // skipped; a text that is not an array gives an empty list.
    static QString listToText(const QList<NewFriendApply> &list);
    static QList<NewFriendApply> listFromText(const QString &text);

    bool operator==(const NewFriendApply &) const = default;
};

} // namespace zelko
