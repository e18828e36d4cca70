// Creating a group with its members (the tips message gives every member the
// conversation) and the reads of groups and members. Membership changes are
// in group_member_ops.cpp, settings and applications in group_info_ops.cpp.

#include "friend_store.h"
#include "group_store.h"
#include "im_modules.h"
#include "im_request_args.h"
#include "im_service.h"
#include "im_session.h"
#include "im_user_directory.h"
#include "message_delivery.h"
#include "stored_field_caps.h"

#include <QDateTime>
#include <QRegularExpression>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// Members one page of the member list holds; the last page answers nextSeq "0".
constexpr int kMemberPageSize = 100;
// Most members a group may be created with.
constexpr qsizetype kMaxMembersAtCreation = 500;
// Longest group name.
constexpr qsizetype kMaxGroupName = caps::kGroupName;

ImReply invalid(const QString &desc)
{
    return ImReply::fail(ImCode::InvalidArguments, desc);
}

// Serves a group that does not exist as well as one the user is not in: role() finds no member row
// in either case, so the reply does not tell them apart.
ImReply notMember()
{
    return ImReply::fail(ImCode::PermissionDenied, u"you are not a member of this group"_s);
}

// The comparison is exact, case included, and the accepted text is what createGroup stores as the
// group's type.
bool isGroupType(const QString &type)
{
    return type == ImGroupType::Public || type == ImGroupType::Work || type == ImGroupType::Meeting ||
           type == ImGroupType::AVChatRoom || type == ImGroupType::Community;
}

// Checks everything before the first write, so a refused argument or member leaves nothing stored.
// After that the order matters: the group and member rows go in first, then the tips message,
// whose member entries are read back from those rows, and last the push to the creator.
ImReply createGroup(ImService &service, const QString &creator, const QJsonObject &args)
{
    // toObject() and toArray() turn a missing or wrongly typed value into an empty one, so without
    // this check a request lacking memberList would pass as a group of the creator alone.
    if (!args.value("info"_L1).isObject() || !args.value("memberList"_L1).isArray())
        return invalid(u"info and memberList are required"_s);
    if (auto refused = refuseStoredFields(StoredFields::NewGroup, args))
        return *refused;
    const ImGroupInfo info = ImGroupInfo::fromJson(args.value("info"_L1).toObject());
    if (!isGroupType(info.groupType))
        return invalid(u"groupType must be Public, Work, Meeting, AVChatRoom or Community"_s);
    if (info.groupName.trimmed().isEmpty() || info.groupName.size() > kMaxGroupName)
        return invalid(u"a group needs a name of at most 100 characters"_s);
    // A range test is enough because the options are the consecutive values 0 to 2; a new option
    // outside Forbid..Any needs a change here.
    const auto isOption = [](int opt) { return opt >= ImGroupAddOpt::Forbid && opt <= ImGroupAddOpt::Any; };
    if (!isOption(info.groupAddOpt) || !isOption(info.approveOpt))
        return invalid(u"groupAddOpt and approveOpt must be 0, 1 or 2"_s);

    GroupStore groups(service);
    QString groupId = info.groupID;
    if (groupId.isEmpty()) {
        groupId = groups.newGroupId();
    } else {
        // The pattern is anchored at both ends, so the whole ID must fit it. Generated IDs such as
        // "@TGS#" plus nine digits use the same alphabet.
        static const QRegularExpression valid(u"^[A-Za-z0-9@#_-]{1,48}$"_s);
        if (!valid.match(groupId).hasMatch())
            return invalid(u"groupID may hold letters, digits and @#_- (at most 48)"_s);
        // exists() also finds dismissed groups, so the ID of a dismissed group cannot be taken
        // again; its row still holds the primary key.
        if (groups.exists(groupId))
            return invalid(u"a group with this ID exists"_s);
    }

    const QJsonArray given = args.value("memberList"_L1).toArray();
    // Counts the entries as sent, before duplicates are dropped and without the owner: 500
    // distinct other users give a group of 501.
    if (given.size() > kMaxMembersAtCreation)
        return invalid(u"a group is created with at most 500 members"_s);
    ImUserDirectory directory(service);
    ImGroupMember owner;
    owner.userID = creator;
    owner.role = ImMemberRole::Owner;
    // The creator comes first and is already in `seen`, so an entry for the creator in memberList
    // is skipped together with the role and name card it carries.
    QList<ImGroupMember> members{owner};
    QSet<QString> seen{creator};
    for (const QJsonValue &entry : given) {
        ImGroupMember member = ImGroupMember::fromJson(entry.toObject());
        if (!directory.exists(member.userID))
            return invalid(u"no such user: "_s + member.userID);
        // A repeated user keeps the first entry. Letting the second through would break the
        // (group_id, user_id) primary key and make the whole creation fail.
        if (seen.contains(member.userID))
            continue;
        // Nobody is put in a group with someone they blocked.
        if (isBlocked(service.database(), member.userID, creator))
            return ImReply::fail(ImCode::Blocked, u"this user does not accept you in a group: "_s + member.userID);
        seen.insert(member.userID);
        // Only Admin survives as a requested role. A request for Owner, or for an unknown role,
        // becomes Member, which keeps the creator the single owner.
        member.role = member.role == ImMemberRole::Admin ? ImMemberRole::Admin : ImMemberRole::Member;
        members.append(member);
    }

    // `allMuted`, `customInfo` and `dismissed` are not taken from the request and keep the
    // defaults of Group.
    GroupStore::Group group;
    group.groupID = groupId;
    group.groupType = info.groupType;
    group.name = info.groupName;
    group.notification = info.notification;
    group.introduction = info.introduction;
    group.faceUrl = info.faceUrl;
    group.owner = creator;
    group.addOpt = info.groupAddOpt;
    group.approveOpt = info.approveOpt;
    if (!groups.create(group, members, QDateTime::currentSecsSinceEpoch()))
        return ImReply::fail(ImCode::InternalError, u"the group could not be stored"_s);

    // The tips message brings the conversation to every member.
    ImGroupTipsElem tips;
    // With creator A and members B and C the tips are an Invite listing B and C. A alone gets a
    // Join that lists A, so the member list is not empty in either case.
    tips.type = members.size() > 1 ? ImGroupTipsType::Invite : ImGroupTipsType::Join;
    for (const ImGroupMember &member : std::as_const(members)) {
        if (member.userID != creator || members.size() == 1)
            tips.memberList.append(groups.brief(groupId, member.userID, creator));
    }
    if (!MessageDelivery(service).postGroupTips(groupId, creator, tips))
        return ImReply::fail(ImCode::InternalError, u"the group could not be stored"_s);
    service.pushToUser(creator, u"groupCreated"_s, {{u"groupID"_s, groupId}});
    return ImReply::ok(groupId);
}

// The nextSeq handed to the client is simply the row offset of the next page. With 250 matching
// members the requests "0", "100" and "200" return 100, 100 and 50 members.
ImReply memberPage(ImService &service, const QString &viewer, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    const auto filter = intArg(args, "filter"_L1);
    const auto nextSeq = textArg(args, "nextSeq"_L1);
    // Nine digits at most keep toInt() and the later addition inside an int: 999999999 + 100 is
    // still below 2147483647. Signs and blanks are refused as well.
    static const QRegularExpression digits(u"^[0-9]{1,9}$"_s);
    if (!groupId || !filter || !nextSeq || !digits.match(*nextSeq).hasMatch())
        return invalid(u"groupID, filter and nextSeq (\"0\" to start) are required"_s);
    // The filters are single choices, not bits to combine: 3 is refused. GroupStore::members()
    // would treat an unknown value as no filter at all.
    if (*filter != ImMemberFilter::All && *filter != ImMemberFilter::Owner && *filter != ImMemberFilter::Admin &&
        *filter != ImMemberFilter::Common)
        return invalid(u"filter must be 0, 1, 2 or 4"_s);
    GroupStore groups(service);
    if (!groups.role(*groupId, viewer))
        return notMember();
    const int offset = nextSeq->toInt();
    // One row more than a page is requested to learn whether another page follows without
    // counting. The extra member is dropped below and comes back as the first of the next page.
    QList<ImGroupMember> members = groups.members(*groupId, int(*filter), offset, kMemberPageSize + 1, viewer);
    ImGroupMemberPage page;
    if (members.size() > kMemberPageSize) {
        members.removeLast();
        page.nextSeq = QString::number(offset + kMemberPageSize);
    }
    page.memberInfoList = members;
    return ImReply::ok(page.toJson());
}

} // namespace

void installGroupOps(ImService &service)
{
    // The tables must exist before an operation can run, so they are created ahead of the
    // registrations. The handlers keep a reference to `service`, which has to outlive them.
    GroupStore::createSchema(service);

    const auto loggedIn = ImService::Access::LoggedIn;
    service.registerOp(u"createGroup"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        return createGroup(service, session.userId(), args);
    });

    // Answers for groups the user is not in too (own role 0).
    service.registerOp(u"getGroupsInfo"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto ids = idListArg(args, "groupIDList"_L1);
        if (!ids)
            return invalid(u"groupIDList must be a list of group IDs"_s);
        GroupStore groups(service);
        QJsonArray results;
        // Each requested ID gets its own result, in request order, so an unknown group does not
        // fail the others. Dismissed groups are found here too, as group() does not filter them.
        for (const QString &id : *ids) {
            ImGroupInfoResult result;
            if (const auto group = groups.group(id)) {
                result.info = groups.info(*group, session.userId());
            } else {
                result.resultCode = ImCode::GroupNotFound;
                result.resultMessage = u"the group does not exist"_s;
                result.info.groupID = id;
            }
            results.append(result.toJson());
        }
        return ImReply::ok(results);
    });

    service.registerOp(u"getGroupMemberList"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        return memberPage(service, session.userId(), args);
    });

    service.registerOp(u"getGroupMembersInfo"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto groupId = idArg(args, "groupID"_L1);
        const auto ids = idListArg(args, "userIDList"_L1);
        if (!groupId || !ids)
            return invalid(u"groupID and userIDList are required"_s);
        GroupStore groups(service);
        if (!groups.role(*groupId, session.userId()))
            return notMember();
        QJsonArray list;
        // Users who are not in the group are left out without an error, so the answer can be
        // shorter than the request; match entries by user ID, not by position.
        for (const QString &id : *ids) {
            if (const auto member = groups.member(*groupId, id, session.userId()))
                list.append(member->toJson());
        }
        return ImReply::ok(list);
    });

    service.registerOp(u"getJoinedGroupList"_s, loggedIn, [&service](ImSession &session, const QJsonObject &) {
        GroupStore groups(service);
        QJsonArray list;
        for (const GroupStore::Group &group : groups.groupsOf(session.userId()))
            list.append(groups.info(group, session.userId()).toJson());
        return ImReply::ok(list);
    });
}

} // namespace zelko::devserver
