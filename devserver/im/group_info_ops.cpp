// Group settings and applications: the partial info update (managers only,
// with its tips), the group search (a non-member finds a group by its exact
// ID), and the join and invitation applications handled by the managers.

#include "group_access.h"
#include "group_application_store.h"
#include "group_ban_list.h"
#include "im_modules.h"
#include "im_request_args.h"
#include "message_delivery.h"
#include "stored_field_caps.h"

#include <QDateTime>
#include <QJsonDocument>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// These caps come from stored_field_caps.h. kMaxGroupText also bounds each customInfo value and
// the reason given when an application is handled.
constexpr qsizetype kMaxGroupName = caps::kGroupName;
constexpr qsizetype kMaxGroupText = caps::kGroupText;
constexpr qsizetype kMaxFaceUrl = caps::kFaceUrl;
// Limits both one keyword's query and the whole reply in searchGroups.
constexpr int kMaxSearchResults = 20;

ImReply invalid(const QString &desc)
{
    return ImReply::fail(ImCode::InvalidArguments, desc);
}

ImReply storageFailed()
{
    return ImReply::fail(ImCode::InternalError, u"the group could not be stored"_s);
}

// A range test on the qint64, made before the value is narrowed to int; it holds because Forbid
// and Any are the ends of the 0 to 2 range.
bool isOption(qint64 opt)
{
    return opt >= ImGroupAddOpt::Forbid && opt <= ImGroupAddOpt::Any;
}

// An optional text argument: absent is nullopt in `out`; present but
// mistyped or longer than `max` is false.
bool optionalText(const QJsonObject &args, QLatin1StringView key, qsizetype max, std::optional<QString> &out)
{
    if (!args.contains(key))
        return true;
    // An empty text passes, which is how a notification or introduction is cleared; setGroupInfo
    // itself refuses a blank name. size() counts UTF-16 units, so an emoji outside the basic plane
    // counts as two.
    out = textArg(args, key);
    return out && out->size() <= max;
}

// Fills the text value only; the invite option and the all-muted switch travel in intValue and
// boolValue, so setGroupInfo builds those two by hand.
ImGroupChangeInfo textChange(int type, const QString &value)
{
    ImGroupChangeInfo change;
    change.type = type;
    change.value = value;
    return change;
}

// Only the fields given change. Name, texts, face, invite option and
// all-muted post a type-7 tips message with their flags; the join option and
// custom fields ("member_protect") are only stored.
ImReply setGroupInfo(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    if (!groupId)
        return invalid(u"groupID is required"_s);
    if (auto refused = refuseStoredFields(StoredFields::GroupSettings, args))
        return *refused;
    std::optional<QString> name, notification, introduction, faceUrl;
    if (!optionalText(args, "groupName"_L1, kMaxGroupName, name) || (name && name->trimmed().isEmpty()) ||
        !optionalText(args, "notification"_L1, kMaxGroupText, notification) ||
        !optionalText(args, "introduction"_L1, kMaxGroupText, introduction) ||
        !optionalText(args, "faceUrl"_L1, kMaxFaceUrl, faceUrl))
        return invalid(u"groupName (1-100), notification and introduction (<= 1000), faceUrl (<= 2048) are texts"_s);
    // An empty optional here means either absent or mistyped, so the check below asks contains()
    // again: a missing groupAddOpt passes, while a text or 3 is refused.
    const auto addOpt = args.contains("groupAddOpt"_L1) ? intArg(args, "groupAddOpt"_L1) : std::optional<qint64>();
    const auto approveOpt = args.contains("approveOpt"_L1) ? intArg(args, "approveOpt"_L1) : std::optional<qint64>();
    if ((args.contains("groupAddOpt"_L1) && (!addOpt || !isOption(*addOpt))) ||
        (args.contains("approveOpt"_L1) && (!approveOpt || !isOption(*approveOpt))))
        return invalid(u"groupAddOpt and approveOpt must be 0, 1 or 2"_s);
    // Undefined means the key is absent. An explicit null is neither undefined nor a boolean, so
    // it is refused; customInfo below treats null the same way.
    const QJsonValue allMuted = args.value("isAllMuted"_L1);
    if (!allMuted.isUndefined() && !allMuted.isBool())
        return invalid(u"isAllMuted must be a boolean"_s);
    const QJsonValue custom = args.value("customInfo"_L1);
    if (!custom.isUndefined() && !custom.isObject())
        return invalid(u"customInfo must be an object of texts"_s);
    for (const QJsonValue &value : custom.toObject()) {
        if (!value.isString() || value.toString().size() > kMaxGroupText)
            return invalid(u"customInfo must be an object of texts"_s);
    }

    GroupStore groups(service);
    const auto access = callerIn(groups, *groupId, user, GroupRight::Manager);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    // A working copy: the steps below change only this copy until saveSettings writes it, so a
    // refusal on the way leaves the stored group as it was.
    GroupStore::Group group = std::get<CallerInGroup>(access).group;
    // The type cannot be changed here. A groupType in the request is only compared with the stored
    // one; absent or empty passes.
    const auto type = textArg(args, "groupType"_L1);
    if (type && !type->isEmpty() && *type != group.groupType)
        return invalid(u"groupType does not match the group"_s);

    QList<ImGroupChangeInfo> changes;
    if (name) {
        group.name = *name;
        changes.append(textChange(ImGroupInfoChangeType::Name, *name));
    }
    if (introduction) {
        group.introduction = *introduction;
        changes.append(textChange(ImGroupInfoChangeType::Introduction, *introduction));
    }
    if (notification) {
        group.notification = *notification;
        changes.append(textChange(ImGroupInfoChangeType::Notification, *notification));
    }
    if (faceUrl) {
        group.faceUrl = *faceUrl;
        changes.append(textChange(ImGroupInfoChangeType::FaceUrl, *faceUrl));
    }
    if (addOpt)
        group.addOpt = int(*addOpt);
    if (approveOpt) {
        group.approveOpt = int(*approveOpt);
        ImGroupChangeInfo change;
        change.type = ImGroupInfoChangeType::GroupApproveOpt;
        change.intValue = *approveOpt;
        changes.append(change);
    }
    // Must be worked out before group.allMuted is overwritten below. With the group muted already,
    // isAllMuted true gives false here: the tips still carry the ShutUpAll entry, but no
    // groupAllMuted push follows.
    const bool muteChanged = allMuted.isBool() && allMuted.toBool() != group.allMuted;
    if (allMuted.isBool()) {
        group.allMuted = allMuted.toBool();
        ImGroupChangeInfo change;
        change.type = ImGroupInfoChangeType::ShutUpAll;
        change.boolValue = group.allMuted;
        changes.append(change);
    }
    if (!custom.isUndefined()) {
        // Given keys are laid over the stored ones: stored a=1, b=2 with given b=3 yields a=1,
        // b=3. Keys not mentioned stay, and a stored text that is no JSON object counts as empty.
        QJsonObject merged = QJsonDocument::fromJson(group.customInfo.toUtf8()).object();
        const QJsonObject given = custom.toObject();
        for (auto it = given.begin(); it != given.end(); ++it)
            merged.insert(it.key(), it.value());
        // The check is on the merged object, as repeated updates that are each small can still
        // pile up keys.
        if (auto refused = refuseMergedCustomFields(merged))
            return *refused;
        group.customInfo = QString::fromUtf8(QJsonDocument(merged).toJson(QJsonDocument::Compact));
    }
    if (!groups.saveSettings(group))
        return storageFailed();

    // Empty when the request gave nothing but groupAddOpt or customInfo, which are stored without
    // notice.
    if (!changes.isEmpty()) {
        ImGroupTipsElem tips;
        tips.type = ImGroupTipsType::GroupInfoChange;
        tips.groupChangeInfoList = changes;
        MessageDelivery(service).postGroupTips(*groupId, user, tips);
        QJsonArray list;
        for (const ImGroupChangeInfo &change : std::as_const(changes))
            list.append(jsonrecord::write(change));
        pushToGroup(service, *groupId, u"groupInfoChanged"_s, [&](const QString &) {
            return QJsonObject{{u"groupID"_s, *groupId}, {u"groupChangeInfoList"_s, list}};
        });
    }
    if (muteChanged) {
        pushToGroup(service, *groupId, u"groupAllMuted"_s, [&](const QString &) {
            return QJsonObject{{u"groupID"_s, *groupId}, {u"isMute"_s, group.allMuted}};
        });
    }
    return ImReply::ok();
}

// The caller's live groups whose ID or name holds a keyword, and any live
// group whose ID is a keyword exactly (own role 0 when not a member, so that
// the client offers to join); at most 20.
ImReply searchGroups(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto keywords = idListArg(args, "keywordList"_L1);
    const auto byId = flagArg(args, "isSearchGroupID"_L1);
    const auto byName = flagArg(args, "isSearchGroupName"_L1);
    if (!keywords || keywords->isEmpty() || !byId || !byName)
        return invalid(u"a non-empty keywordList and the two search switches are required"_s);
    GroupStore groups(service);
    QJsonArray list;
    // One group can match several keywords; it is listed once, at its first match.
    QSet<QString> seen;
    for (const QString &keyword : *keywords) {
        for (const GroupStore::Group &group : groups.search(user, keyword, *byId, *byName, kMaxSearchResults)) {
            // Leaves only the inner loop. If the first keyword gives 15 groups and the second 8
            // new ones, 5 of these are added and the sixth stops here.
            if (list.size() >= kMaxSearchResults)
                break;
            if (seen.contains(group.groupID))
                continue;
            seen.insert(group.groupID);
            list.append(groups.info(group, user).toJson());
        }
    }
    return ImReply::ok(list);
}

// Reading the list does not move the caller's read mark; that takes a separate
// setGroupApplicationRead.
ImReply applicationList(ImService &service, const QString &user, const QJsonObject &)
{
    GroupApplicationStore applications(service);
    ImGroupApplicationResult result;
    result.unreadCount = applications.unreadFor(user);
    result.groupApplicationList = applications.listFor(user);
    return ImReply::ok(result.toJson());
}

// Accepting adds the member (the applicant, or the invitee of an invitation)
// with its tips; either way the application stays listed as handled and the
// applicant hears "groupApplicationProcessed".
ImReply handleApplication(ImService &service, const QString &user, const QJsonObject &args, bool accept)
{
    if (!args.value("application"_L1).isObject())
        return invalid(u"application is required"_s);
    const auto reason = args.contains("reason"_L1) ? textArg(args, "reason"_L1) : u""_s;
    if (!reason || reason->size() > kMaxGroupText)
        return invalid(u"reason must be a short text"_s);
    // The client's copy serves only as a set of keys. Newcomer, inviter and type are taken from
    // the stored application found with them.
    const ImGroupApplication named = ImGroupApplication::fromJson(args.value("application"_L1).toObject());
    if (named.groupID.isEmpty() || named.fromUser.isEmpty())
        return invalid(u"the application needs its groupID and applicant"_s);
    GroupStore groups(service);
    const auto access = callerIn(groups, named.groupID, user, GroupRight::Manager);
    if (const auto *refused = std::get_if<ImReply>(&access))
        return *refused;
    GroupApplicationStore applications(service);
    const auto application =
        applications.pending(named.groupID, named.fromUser, named.toUser, named.type, named.addTime);
    // Also the answer when another manager has handled it already, since only pending ones are
    // looked up.
    if (!application)
        return ImReply::fail(ImCode::NoGroupApplication, u"no pending application with these keys"_s);

    // For an invitation where A invites B, B is the newcomer and A is the one told of the outcome;
    // for A's own join request both are A.
    const bool invitation = application->type == ImGroupApplicationType::InviteNeedsApproval;
    const QString newcomer = invitation ? application->toUser : application->fromUser;
    // A ban may have been set after the application was made, so it is checked again. It comes
    // before markHandled: the application stays pending and can still be refused.
    if (accept && isBannedFromGroup(service.database(), named.groupID, newcomer))
        return ImReply::fail(ImCode::PermissionDenied, u"banned from this group: "_s + newcomer);
    if (!applications.markHandled(application->id, user, accept, *reason))
        return storageFailed();
    // The newcomer may have got in another way meanwhile; then the application is just marked
    // handled, with no new member, tips or joined push.
    if (accept && !groups.role(named.groupID, newcomer)) {
        if (!groups.addMember(named.groupID, newcomer, ImMemberRole::Member, QDateTime::currentSecsSinceEpoch()))
            return storageFailed();
        ImGroupTipsElem tips;
        tips.type = invitation ? ImGroupTipsType::Invite : ImGroupTipsType::Join;
        tips.memberList.append(groups.brief(named.groupID, newcomer, newcomer));
        // The tips are posted in the name of the applicant or inviter, not of the manager who
        // accepted.
        MessageDelivery(service).postGroupTips(named.groupID, application->fromUser, tips);
        pushToGroup(service, named.groupID, u"groupMembersJoined"_s, [&](const QString &viewer) {
            return QJsonObject{{u"groupID"_s, named.groupID},
                               {u"memberList"_s, briefsOf(groups, named.groupID, {newcomer}, viewer)}};
        });
    }
    // Reached for a refusal too, with isAgreeJoin false. opUser is the deciding manager, described
    // as the applicant sees them.
    if (service.isOnline(application->fromUser)) {
        service.pushToUser(application->fromUser, u"groupApplicationProcessed"_s,
                           {{u"groupID"_s, named.groupID},
                            {u"opUser"_s, groups.brief(named.groupID, user, application->fromUser).toJson()},
                            {u"isAgreeJoin"_s, accept},
                            {u"opReason"_s, *reason}});
    }
    return ImReply::ok();
}

} // namespace

void installGroupInfoOps(ImService &service)
{
    // Creates the application tables before any handler here is registered; joinGroup and
    // inviteUsers in group_member_ops.cpp write to them too.
    GroupApplicationStore::createSchema(service);
    service.registerUserOp(u"setGroupInfo"_s, setGroupInfo);
    service.registerUserOp(u"searchGroups"_s, searchGroups);
    service.registerUserOp(u"getGroupApplicationList"_s, applicationList);
    service.registerUserOp(u"acceptGroupApplication"_s, [](ImService &service, const QString &user,
                                                           const QJsonObject &args) {
        return handleApplication(service, user, args, true);
    });
    service.registerUserOp(u"refuseGroupApplication"_s, [](ImService &service, const QString &user,
                                                           const QJsonObject &args) {
        return handleApplication(service, user, args, false);
    });
    // Takes the caller's ID and no group, so one call covers their whole application list.
    service.registerUserOp(u"setGroupApplicationRead"_s, [](ImService &service, const QString &user,
                                                            const QJsonObject &) {
        return GroupApplicationStore(service).markRead(user) ? ImReply::ok() : storageFailed();
    });
}

} // namespace zelko::devserver
