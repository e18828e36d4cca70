// Group membership and roles: joining (by the join option, or an application
// for the managers), inviting (by the invite option; managers always may),
// kicking, quitting, dismissing, transferring the group, administrators,
// muting and name cards. Every rule is checked before anything changes; each
// change posts its group tips message and tells the members.

#include "friend_store.h"
#include "group_access.h"
#include "group_application_store.h"
#include "group_ban_list.h"
#include "im_modules.h"
#include "im_request_args.h"
#include "im_sql.h"
#include "im_user_directory.h"
#include "message_delivery.h"

#include <QDateTime>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// Longest request message, kick reason and name card.
constexpr qsizetype kMaxRequestText = 300;
constexpr qsizetype kMaxNameCard = 100;
// Longest mute: one year.
constexpr qint64 kMaxMuteSeconds = 365LL * 24 * 3600;

// Seconds since the epoch, the unit of join times, application times and mute ends; muteMember
// adds its duration to it directly.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

ImReply invalid(const QString &desc)
{
    return ImReply::fail(ImCode::InvalidArguments, desc);
}

ImReply storageFailed()
{
    return ImReply::fail(ImCode::InternalError, u"the group could not be stored"_s);
}

ImReply denied(const QString &desc)
{
    return ImReply::fail(ImCode::PermissionDenied, desc);
}

// An administrator may act on ordinary members only, the owner on everyone
// but themselves, an ordinary member on nobody.
bool outranks(int actorRole, int targetRole)
{
    // Only roles are compared, not user IDs. Nobody outranks themselves (Admin against Admin and
    // Owner against Owner are both false), so setNameCard has to allow the caller's own card
    // separately.
    switch (actorRole) {
    case ImMemberRole::Owner:
        return targetRole != ImMemberRole::Owner;
    case ImMemberRole::Admin:
        return targetRole == ImMemberRole::Member;
    // Ordinary members and ImMemberRole::None end here.
    default:
        return false;
    }
}

// The data is taken by value, so callers can pass a braced list with just their own fields; a
// groupID already in it would be replaced.
QJsonObject withGroup(const QString &groupId, QJsonObject data)
{
    data.insert(u"groupID"_s, groupId);
    return data;
}

// Adds members at once: stored, a tips message (join or invite) that brings
// them the conversation, and "groupMembersJoined" / "groupMembersInvited".
ImReply admit(ImService &service, const QString &groupId, const QString &operatorId, const QStringList &userIds,
              bool invited)
{
    // Checks nothing itself: joinGroup and inviteUsers must have settled the ban, current
    // membership and the group's option first. For a join, operatorId and the single entry of
    // userIds are the same user.
    GroupStore groups(service);
    {
        // The whole list goes into one transaction, closed by this inner block, so the tips and
        // pushes below run only after all the members are committed.
        SqlTransaction transaction(service.database());
        for (const QString &id : userIds) {
            if (!groups.addMember(groupId, id, ImMemberRole::Member, now()))
                return storageFailed();
        }
        if (!transaction.commit())
            return storageFailed();
    }
    ImGroupTipsElem tips;
    tips.type = invited ? ImGroupTipsType::Invite : ImGroupTipsType::Join;
    for (const QString &id : userIds)
        tips.memberList.append(groups.brief(groupId, id, operatorId));
    // Posted after the commit, when the newcomers are members and so are among those the message
    // goes to.
    MessageDelivery(service).postGroupTips(groupId, operatorId, tips);
    pushToGroup(service, groupId, invited ? u"groupMembersInvited"_s : u"groupMembersJoined"_s,
                [&](const QString &viewer) {
                    // Built for the viewer at hand, because briefs depend on who is looking.
                    QJsonObject data{{u"memberList"_s, briefsOf(groups, groupId, userIds, viewer)}};
                    // A join needs no opUser, as the one who acted is the member listed.
                    if (invited)
                        data.insert(u"opUser"_s, groups.brief(groupId, operatorId, viewer).toJson());
                    return withGroup(groupId, data);
                });
    return ImReply::ok();
}

// Tells the group's managers that an application waits for them.
void announceApplication(ImService &service, const QString &groupId, const QString &applicant,
                         const QString &reason)
{
    // For an invitation the applicant is the inviter, so "member" in the push shows who invited,
    // not the invitees; those are in the application list.
    GroupStore groups(service);
    for (const QString &manager : groups.memberIds(groupId)) {
        // Relies on roles growing with rank: 200 is skipped, 300 passes. A role that cannot be
        // read counts as 0 and is skipped. Offline managers get no push and find the application
        // in their list later.
        if (groups.role(groupId, manager).value_or(0) < ImMemberRole::Admin || !service.isOnline(manager))
            continue;
        service.pushToUser(manager, u"groupJoinApplicationReceived"_s,
                           {{u"groupID"_s, groupId},
                            {u"member"_s, groups.brief(groupId, applicant, manager).toJson()},
                            {u"opReason"_s, reason}});
    }
}

ImReply joinGroup(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    const auto message = args.contains("message"_L1) ? textArg(args, "message"_L1) : u""_s;
    if (!groupId || !message || message->size() > kMaxRequestText)
        return invalid(u"groupID and a message of at most 300 characters are required"_s);
    GroupStore groups(service);
    // Anyone lets non-members through, as this is the one operation in this file made for them;
    // existing members are then turned away by role.
    const auto access = callerIn(groups, *groupId, user, GroupRight::Anyone);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    const CallerInGroup &caller = std::get<CallerInGroup>(access);
    if (caller.role != ImMemberRole::None)
        return ImReply::fail(ImCode::AlreadyInGroup, u"you are a member of this group already"_s);
    // Comes before the join option, so a ban also holds in a group open to anyone.
    if (isBannedFromGroup(service.database(), *groupId, user))
        return denied(u"you are banned from this group"_s);
    // Any admits at once and drops the message; Auth stores an application; Forbid and any other
    // stored value end in the refusal.
    switch (caller.group.addOpt) {
    case ImGroupAddOpt::Any:
        return admit(service, *groupId, user, {user}, false);
    case ImGroupAddOpt::Auth: {
        GroupApplicationStore::Application application;
        application.groupID = *groupId;
        application.fromUser = user;
        application.addTime = now();
        application.requestMsg = *message;
        application.type = ImGroupApplicationType::Join;
        // addPending replaces a request still waiting, so asking twice leaves one application,
        // though the managers online are told each time.
        if (!GroupApplicationStore(service).addPending(application))
            return storageFailed();
        announceApplication(service, *groupId, user, *message);
        return ImReply::ok();
    }
    default:
        return ImReply::fail(ImCode::GroupJoinRefused, u"the group accepts no join requests"_s);
    }
}

ImReply inviteUsers(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    const auto ids = idListArg(args, "userIDList"_L1);
    if (!groupId || !ids || ids->isEmpty())
        return invalid(u"groupID and a non-empty userIDList are required"_s);
    GroupStore groups(service);
    const auto access = callerIn(groups, *groupId, user, GroupRight::Member);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    const CallerInGroup &caller = std::get<CallerInGroup>(access);
    ImUserDirectory directory(service);
    QStringList newcomers;
    // One unfit ID refuses the whole invitation, and nothing is stored until the loop is done.
    // Current members are just passed over: with A a member and B and C new, only B and C go on.
    for (const QString &id : *ids) {
        if (!directory.exists(id))
            return invalid(u"no such user: "_s + id);
        if (isBannedFromGroup(service.database(), *groupId, id))
            return denied(u"banned from this group: "_s + id);
        if (groups.role(*groupId, id))
            continue;
        // Nobody is brought into a group by someone they blocked.
        if (isBlocked(service.database(), id, user))
            return ImReply::fail(ImCode::Blocked, u"this user does not accept you in a group: "_s + id);
        newcomers.append(id);
    }
    if (newcomers.isEmpty())
        return ImReply::fail(ImCode::AlreadyInGroup, u"everyone invited is a member already"_s);
    // Managers invite freely; ordinary members follow the invite option.
    const int option = caller.manages() ? ImGroupAddOpt::Any : caller.group.approveOpt;
    // A manager's option was set to Any above, so this can refuse ordinary members only.
    if (option == ImGroupAddOpt::Forbid)
        return ImReply::fail(ImCode::GroupJoinRefused, u"members may not invite to this group"_s);
    if (option == ImGroupAddOpt::Any)
        return admit(service, *groupId, user, newcomers, true);
    // Approval is needed: each invitee gets an application of their own, so that managers can
    // accept one and refuse another.
    GroupApplicationStore applications(service);
    for (const QString &id : std::as_const(newcomers)) {
        GroupApplicationStore::Application application;
        application.groupID = *groupId;
        application.fromUser = user;
        application.toUser = id;
        application.addTime = now();
        application.type = ImGroupApplicationType::InviteNeedsApproval;
        if (!applications.addPending(application))
            return storageFailed();
    }
    // Sent once for the whole list, after all the applications are stored; an invitation has no
    // message, hence the empty text.
    announceApplication(service, *groupId, user, QString());
    return ImReply::ok();
}

ImReply kickMembers(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    const auto ids = idListArg(args, "userIDList"_L1);
    const auto reason = args.contains("reason"_L1) ? textArg(args, "reason"_L1) : u""_s;
    if (!groupId || !ids || ids->isEmpty() || !reason || reason->size() > kMaxRequestText)
        return invalid(u"groupID, a non-empty userIDList and a short reason are required"_s);
    GroupStore groups(service);
    const auto access = callerIn(groups, *groupId, user, GroupRight::Manager);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    const CallerInGroup &caller = std::get<CallerInGroup>(access);
    // Each target is checked before the first is removed. An administrator who names an ordinary
    // member and then another administrator is denied at the second, and both stay.
    for (const QString &id : *ids) {
        const auto role = groups.role(*groupId, id);
        if (!role)
            return invalid(u"not a member of the group: "_s + id);
        if (id == user || !outranks(caller.role, *role))
            return denied(u"you may not remove this member: "_s + id);
    }
    // The tips go out first, so that the removed members see them too.
    ImGroupTipsElem tips;
    tips.type = ImGroupTipsType::Kicked;
    for (const QString &id : *ids)
        tips.memberList.append(groups.brief(*groupId, id, user));
    MessageDelivery(service).postGroupTips(*groupId, user, tips);
    {
        SqlTransaction transaction(service.database());
        for (const QString &id : *ids) {
            if (!groups.removeMember(*groupId, id))
                return storageFailed();
        }
        if (!transaction.commit())
            return storageFailed();
    }
    // The last argument names the removed users, who are no longer members by now but are to hear
    // of it as well. For the same reason briefsOf is asked here about former members.
    pushToGroup(
        service, *groupId, u"groupMembersKicked"_s,
        [&](const QString &viewer) {
            return withGroup(*groupId, {{u"opUser"_s, groups.brief(*groupId, user, viewer).toJson()},
                                        {u"memberList"_s, briefsOf(groups, *groupId, *ids, viewer)}});
        },
        *ids);
    return ImReply::ok();
}

ImReply quitGroup(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    if (!groupId)
        return invalid(u"groupID is required"_s);
    GroupStore groups(service);
    const auto access = callerIn(groups, *groupId, user, GroupRight::Member);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    // Letting the owner go would leave a group on which the Owner operations, dismissing included,
    // could be done by nobody.
    if (std::get<CallerInGroup>(access).owns())
        return denied(u"the owner cannot quit: transfer the group or dismiss it"_s);
    ImGroupTipsElem tips;
    tips.type = ImGroupTipsType::Quit;
    tips.memberList.append(groups.brief(*groupId, user, user));
    // Posted before the removal, while the leaver still belongs to the group, as in kickMembers.
    MessageDelivery(service).postGroupTips(*groupId, user, tips);
    if (!groups.removeMember(*groupId, user))
        return storageFailed();
    pushToGroup(service, *groupId, u"groupMemberLeft"_s, [&](const QString &viewer) {
        return withGroup(*groupId, {{u"member"_s, groups.brief(*groupId, user, viewer).toJson()}});
    });
    // The leaver is no longer a member when groupMemberLeft goes out, so they get an event of
    // their own.
    service.pushToUser(user, u"groupQuit"_s, {{u"groupID"_s, *groupId}});
    return ImReply::ok();
}

// Every member, the owner included, hears "groupDismissed"; they stay listed
// as former members so that their conversation and local notices remain.
ImReply dismissGroup(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    if (!groupId)
        return invalid(u"groupID is required"_s);
    GroupStore groups(service);
    const auto access = callerIn(groups, *groupId, user, GroupRight::Owner);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    // Only the group is marked; no member is removed here, so the push that follows still has the
    // members to go to. No tips message is posted for a dismissal.
    if (!groups.setDismissed(*groupId))
        return storageFailed();
    pushToGroup(service, *groupId, u"groupDismissed"_s, [&](const QString &viewer) {
        return withGroup(*groupId, {{u"opUser"_s, groups.brief(*groupId, user, viewer).toJson()}});
    });
    return ImReply::ok();
}

ImReply transferOwner(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    const auto target = idArg(args, "userID"_L1);
    if (!groupId || !target)
        return invalid(u"groupID and userID are required"_s);
    GroupStore groups(service);
    const auto access = callerIn(groups, *groupId, user, GroupRight::Owner);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    // Rules out a transfer to oneself and to a user without a role in the group.
    if (*target == user || !groups.role(*groupId, *target))
        return invalid(u"the new owner must be another member of the group"_s);
    // Takes both users, so the old and the new owner change in one store call.
    if (!groups.transferOwner(*groupId, user, *target))
        return storageFailed();
    ImGroupChangeInfo change;
    // A new owner is reported as a change of group info, with their user ID as the value, not as a
    // change of role.
    change.type = ImGroupInfoChangeType::Owner;
    change.value = *target;
    ImGroupTipsElem tips;
    tips.type = ImGroupTipsType::GroupInfoChange;
    tips.groupChangeInfoList.append(change);
    MessageDelivery(service).postGroupTips(*groupId, user, tips);
    pushToGroup(service, *groupId, u"groupInfoChanged"_s, [&](const QString &) {
        return withGroup(*groupId, {{u"groupChangeInfoList"_s, QJsonArray{jsonrecord::write(change)}}});
    });
    return ImReply::ok();
}

ImReply setMemberRole(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    const auto target = idArg(args, "userID"_L1);
    const auto role = intArg(args, "role"_L1);
    // Only Member and Admin may be asked for; making someone Owner goes through transferOwner,
    // where the old owner is replaced in the same step.
    if (!groupId || !target || !role || (*role != ImMemberRole::Member && *role != ImMemberRole::Admin))
        return invalid(u"groupID, userID and role (200 or 300) are required"_s);
    GroupStore groups(service);
    const auto access = callerIn(groups, *groupId, user, GroupRight::Owner);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    const auto current = groups.role(*groupId, *target);
    if (!current)
        return invalid(u"not a member of the group: "_s + *target);
    // Only the owner gets this far, so this is the owner naming themselves; giving up the role
    // here would leave the group without one.
    if (*current == ImMemberRole::Owner)
        return denied(u"the owner's role is changed only by a transfer"_s);
    // Setting the role a member already has succeeds without a write, tips or push, so a repeated
    // request is not announced twice.
    if (*current == *role)
        return ImReply::ok();
    if (!groups.setRole(*groupId, *target, int(*role)))
        return storageFailed();
    const bool granted = *role == ImMemberRole::Admin;
    ImGroupTipsElem tips;
    tips.type = granted ? ImGroupTipsType::SetAdmin : ImGroupTipsType::CancelAdmin;
    tips.memberList.append(groups.brief(*groupId, *target, user));
    MessageDelivery(service).postGroupTips(*groupId, user, tips);
    pushToGroup(service, *groupId, granted ? u"groupAdminGranted"_s : u"groupAdminRevoked"_s,
                [&](const QString &viewer) {
                    return withGroup(*groupId, {{u"opUser"_s, groups.brief(*groupId, user, viewer).toJson()},
                                                {u"memberList"_s, briefsOf(groups, *groupId, {*target}, viewer)}});
                });
    return ImReply::ok();
}

ImReply muteMember(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    const auto target = idArg(args, "userID"_L1);
    const auto seconds = intArg(args, "seconds"_L1);
    // A negative duration would set an end in the past, and the upper bound, 31,536,000 seconds,
    // keeps the sum with now() far from overflow.
    if (!groupId || !target || !seconds || *seconds < 0 || *seconds > kMaxMuteSeconds)
        return invalid(u"groupID, userID and seconds (0 lifts, at most a year) are required"_s);
    GroupStore groups(service);
    const auto access = callerIn(groups, *groupId, user, GroupRight::Manager);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    const auto role = groups.role(*groupId, *target);
    if (!role)
        return invalid(u"not a member of the group: "_s + *target);
    // An administrator can mute neither the owner nor another administrator. Lifting a mute passes
    // the same test as setting one.
    if (*target == user || !outranks(std::get<CallerInGroup>(access).role, *role))
        return denied(u"you may not mute this member"_s);
    // Stores the end of the mute, not its length: 600 seconds at time 1,000,000 gives 1,000,600.
    // Zero is stored as it is and lifts the mute.
    if (!groups.setMuteUntil(*groupId, *target, *seconds == 0 ? 0 : now() + *seconds))
        return storageFailed();
    ImGroupMemberChangeInfo change;
    change.userID = *target;
    // Clients are told the length asked for, with 0 for a lifted mute, while the store is given
    // the end time.
    change.muteTime = *seconds;
    ImGroupTipsElem tips;
    tips.type = ImGroupTipsType::MemberInfoChange;
    tips.memberChangeInfoList.append(change);
    MessageDelivery(service).postGroupTips(*groupId, user, tips);
    pushToGroup(service, *groupId, u"groupMemberInfoChanged"_s, [&](const QString &) {
        return withGroup(*groupId, {{u"memberChangeInfoList"_s, QJsonArray{jsonrecord::write(change)}}});
    });
    return ImReply::ok();
}

// Anyone sets their own name card; managers also those of members they outrank.
ImReply setNameCard(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    const auto target = idArg(args, "userID"_L1);
    const auto nameCard = textArg(args, "nameCard"_L1);
    // An empty card passes, so a card can be cleared; a missing one is refused.
    if (!groupId || !target || !nameCard || nameCard->size() > kMaxNameCard)
        return invalid(u"groupID, userID and a nameCard of at most 100 characters are required"_s);
    GroupStore groups(service);
    const auto access = callerIn(groups, *groupId, user, GroupRight::Member);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    const auto role = groups.role(*groupId, *target);
    if (!role)
        return invalid(u"not a member of the group: "_s + *target);
    // Without the first test an ordinary member could not set their own card, as outranks is false
    // for them whoever the target is.
    if (*target != user && !outranks(std::get<CallerInGroup>(access).role, *role))
        return denied(u"you may not change this member's name card"_s);
    if (!groups.setNameCard(*groupId, *target, *nameCard))
        return storageFailed();
    // A new card is only stored: no tips and no push go out from here.
    return ImReply::ok();
}

} // namespace

// joinGroup and inviteUserToGroup store applications in tables that installGroupInfoOps creates,
// so both installers have to run before these operations are used.
void installGroupMemberOps(ImService &service)
{
    service.registerUserOp(u"joinGroup"_s, joinGroup);
    service.registerUserOp(u"inviteUserToGroup"_s, inviteUsers);
    service.registerUserOp(u"kickGroupMember"_s, kickMembers);
    service.registerUserOp(u"quitGroup"_s, quitGroup);
    service.registerUserOp(u"dismissGroup"_s, dismissGroup);
    service.registerUserOp(u"transferGroupOwner"_s, transferOwner);
    service.registerUserOp(u"setGroupMemberRole"_s, setMemberRole);
    service.registerUserOp(u"muteGroupMember"_s, muteMember);
    service.registerUserOp(u"setGroupMemberNameCard"_s, setNameCard);
}

} // namespace zelko::devserver
