#pragma once

// The rule every group operation starts with: the group must be live and the
// caller must hold at least the role the operation needs. Also the fan-out of
// group events to the members, each with their own view of the people named.

#include "group_store.h"
#include "im_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace zelko::devserver {

// The live group and the caller's role in it (ImMemberRole::None when not a member).
struct CallerInGroup
{
    GroupStore::Group group;
    int role = ImMemberRole::None;

    bool manages() const { return role >= ImMemberRole::Admin; }
    bool owns() const { return role == ImMemberRole::Owner; }
};

// What an operation needs of its caller.
enum class GroupRight { Anyone, Member, Manager, Owner };

// The caller in the live group `groupId`, or the refusal: GroupNotFound for an
// unknown or dismissed group, PermissionDenied when the caller lacks `right`.
inline std::variant<CallerInGroup, ImReply> callerIn(const GroupStore &groups, const QString &groupId,
                                                     const QString &userId, GroupRight right)
{
    const auto group = groups.group(groupId);
    if (!group || group->dismissed)
        return ImReply::fail(ImCode::GroupNotFound, QStringLiteral("the group does not exist"));
    CallerInGroup caller{*group, groups.role(groupId, userId).value_or(ImMemberRole::None)};
    switch (right) {
    case GroupRight::Anyone:
        break;
    case GroupRight::Member:
        if (caller.role == ImMemberRole::None)
            return ImReply::fail(ImCode::PermissionDenied, QStringLiteral("you are not a member of this group"));
        break;
    case GroupRight::Manager:
        if (!caller.manages())
            return ImReply::fail(ImCode::PermissionDenied,
                                 QStringLiteral("only the group owner or an administrator may do this"));
        break;
    case GroupRight::Owner:
        if (!caller.owns())
            return ImReply::fail(ImCode::PermissionDenied, QStringLiteral("only the group owner may do this"));
        break;
    }
    return caller;
}

// Why `user` may not post to the group now (a message, or a pin which every
// member hears of), or none: no live group 1003, not a member, muted, or an
// ordinary member while the group is all-muted 1006.
inline std::optional<ImReply> refuseGroupSend(const GroupStore &groups, const QString &groupId, const QString &user)
{
    const auto group = groups.group(groupId);
    if (!group || group->dismissed)
        return ImReply::fail(ImCode::InvalidArguments, QStringLiteral("no such group"));
    const auto member = groups.member(groupId, user, user);
    if (!member)
        return ImReply::fail(ImCode::PermissionDenied, QStringLiteral("you are not a member of this group"));
    if (member->muteUntil > 0)
        return ImReply::fail(ImCode::PermissionDenied, QStringLiteral("you are muted in this group"));
    if (group->allMuted && member->role == ImMemberRole::Member)
        return ImReply::fail(ImCode::PermissionDenied, QStringLiteral("the group is muted"));
    return std::nullopt;
}

// Sends `event` to every member of the group and to `alsoTo` (people who just
// left), the data made for each receiver (briefs carry the viewer's remarks).
inline void pushToGroup(ImService &service, const QString &groupId, const QString &event,
                        const std::function<QJsonObject(const QString &viewer)> &dataFor,
                        const QStringList &alsoTo = {})
{
    QStringList receivers = GroupStore(service).memberIds(groupId);
    for (const QString &user : alsoTo) {
        if (!receivers.contains(user))
            receivers.append(user);
    }
    for (const QString &user : std::as_const(receivers)) {
        if (service.isOnline(user))
            service.pushToUser(user, event, dataFor(user));
    }
}

// The briefs of `userIds` in the group as `viewer` sees them.
inline QJsonArray briefsOf(const GroupStore &groups, const QString &groupId, const QStringList &userIds,
                           const QString &viewer)
{
    QJsonArray list;
    for (const QString &id : userIds)
        list.append(groups.brief(groupId, id, viewer).toJson());
    return list;
}

} // namespace zelko::devserver
