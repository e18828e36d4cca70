/*
 * Runs group requests against the IM SDK as coroutines and publishes their answers in observable
 * states. Opening a group conversation clears what belongs to another group and starts three
 * independent loads: info, settings grid and full member list. Edits go to the SDK first and,
 * where they refresh anything themselves, do so only after success; group events lead to
 * onGroupChanged, which reloads the open group and the joined groups. Loads that publish remember
 * m_generation before waiting and drop their answer if reset has raised it meanwhile, so one
 * user's data cannot land in the next user's session.
 */
#include "im/group/tim_group_service.h"

#include "common/logging.h"
#include "common/pinyin_util.h"
#include "im/member_name.h"
#include "im/records/custom_payloads.h"
#include "im/conversation/tim_session_service.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/group/group_remark_store.h"
#include "im/message/tim_message_service.h"
#include "im/sdk/im_sdk.h"
#include "im/tim_service.h"

#include <QHash>
#include <QPointer>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

namespace {

// The group's name made from the friends' display names: each cut to 10
// characters, joined with "、", the whole cut to 32.
QString groupNameOf(const QList<FriendInfo> &friends)
{
    // Three names of full length fit exactly: 3 × 10 characters plus 2 separators make 32. A
    // fourth friend is then cut away entirely, and no friends give an empty name.
    QStringList names;
    for (const FriendInfo &f : friends)
        names.append(getName(f.friendInfo).left(10));
    return names.join(u"、"_s).left(32);
}

QStringList userIdsOf(const QList<FriendInfo> &friends)
{
    QStringList ids;
    for (const FriendInfo &f : friends)
        ids.append(f.friendInfo.userID);
    return ids;
}

} // namespace

TimGroupService::TimGroupService(ImSdk &sdk, TimService &tim, TimSessionService &sessions,
                                 TimMessageService &messages, TimFriendGroupService &friendGroups,
                                 GroupRemarkStore &remarks, State<std::optional<ImConversation>> &currentConversation,
                                 QObject *parent)
    : QObject(parent),
      m_sdk(sdk),
      m_tim(tim),
      m_sessions(sessions),
      m_messages(messages),
      m_friendGroups(friendGroups),
      m_remarks(remarks),
      m_current(currentConversation),
      m_searchHits(sessions.searchGroupFriendProvider())
{
    // Comes last because it hands `this` to the event sources; by then all members are
    // initialized.
    _listen();
}

TimGroupService::~TimGroupService()
{
    // The SDK events must stop before the members are destroyed, so m_tim has to be alive at this
    // point.
    _unlisten();
}

// --- the open group -----------------------------------------------------------------

QCoro::Task<std::optional<ImGroupInfo>> TimGroupService::getGroupInfo(QString groupID)
{
    // The coroutine may resume after this object is gone. `self` is therefore tested first after
    // each wait: reading m_generation already goes through `this`. The same pair of checks guards
    // the other loads.
    QPointer<TimGroupService> self(this);
    const int generation = m_generation;
    const QStringList ids{groupID};
    const ImResultOf<QList<ImGroupInfoResult>> answer = co_await m_sdk.getGroupsInfo(ids);
    if (!self || generation != m_generation)
        co_return std::nullopt;
    // Stays empty when the request fails too, so a failed reload of the shown group also clears
    // its published info.
    std::optional<ImGroupInfo> info;
    // An unknown group answers an entry with a failure code: that is no group.
    if (answer.ok() && !answer.data.isEmpty() && answer.data.first().resultCode == ImCode::Ok)
        info = answer.data.first().info;
    // Tested after the wait, since another conversation may have been opened meanwhile. The caller
    // gets the info either way.
    if (_shows(groupID))
        m_groupInfo.set(info);
    co_return info;
}

// Asks for owner, admins and common members one after the other, so the grid comes out in that
// order. Only the first page of each role is read, and a role whose request fails is left out
// while the others stay.
QCoro::Task<void> TimGroupService::getGroupMembers(QString groupID)
{
    QPointer<TimGroupService> self(this);
    const int generation = m_generation;
    QList<ImGroupMember> grid;
    for (const int filter : {ImMemberFilter::Owner, ImMemberFilter::Admin, ImMemberFilter::Common}) {
        const ImResultOf<ImGroupMemberPage> page = co_await m_sdk.getGroupMemberList(groupID, filter, u"0"_s);
        if (!self || generation != m_generation)
            co_return;
        if (page.ok())
            grid.append(page.data.memberInfoList);
    }
    if (!_shows(groupID))
        co_return;
    // Cuts from the end, so common members go first and the owner and admins keep their places as
    // long as there is room.
    if (grid.size() > kSettingGridSize)
        grid.resize(kSettingGridSize);
    // Has to be published before the next call, which looks for the signed-in user in this very
    // list.
    m_settingMembers.set(grid);
    getGroupMyselfInfo(groupID);
}

QCoro::Task<void> TimGroupService::getGroupMyselfInfo(QString groupID)
{
    // The grid in m_settingMembers is taken to belong to `groupID`; getGroupMembers ensures this
    // by publishing it just before. Without a signed-in user nothing changes.
    const QString me = m_tim.loggedInUser();
    if (me.isEmpty())
        co_return;
    for (const ImGroupMember &member : m_settingMembers.value()) {
        if (member.userID == me) {
            m_myself.set(member);
            co_return;
        }
    }
    // Reached only when the user is not in the grid, for example a common member beyond its size;
    // then one request fetches the single record.
    QPointer<TimGroupService> self(this);
    const int generation = m_generation;
    const QStringList ids{me};
    const ImResultOf<QList<ImGroupMember>> answer = co_await m_sdk.getGroupMembersInfo(groupID, ids);
    if (!self || generation != m_generation || !_shows(groupID))
        co_return;
    // A failed or empty answer publishes no member, so a record from an earlier load does not
    // linger.
    m_myself.set(answer.ok() && !answer.data.isEmpty() ? std::optional(answer.data.first()) : std::nullopt);
}

// Collects all pages before publishing, so watchers see one complete rebuild and not a growing
// list. The letter comes from the display name, and setGroupMemberList sorts by it.
QCoro::Task<void> TimGroupService::getGroupAllMembers(QString groupID)
{
    QPointer<TimGroupService> self(this);
    const int generation = m_generation;
    QList<GroupMemberInfo> members;
    QString nextSeq = u"0"_s;
    do {
        const ImResultOf<ImGroupMemberPage> page =
            co_await m_sdk.getGroupMemberList(groupID, ImMemberFilter::All, nextSeq);
        if (!self || generation != m_generation)
            co_return;
        // Ends the paging but keeps what has been collected: if page 3 fails, the members of pages
        // 1 and 2 are still published.
        if (!page.ok())
            break;
        for (const ImGroupMember &member : page.data.memberInfoList)
            members.append(GroupMemberInfo{false, member, PinYinUtil::getFirstLetter(getName(member))});
        // "0" is both the start position and the end mark, and an empty value counts as the end as
        // well. Answers of "100", "200" and "0" thus make three requests.
        nextSeq = page.data.nextSeq.isEmpty() ? u"0"_s : page.data.nextSeq;
    } while (nextSeq != u"0"_s);
    if (_shows(groupID))
        m_allMembers.setGroupMemberList(members);
}

// Publishes nothing and touches no member after the wait, so it needs no guard. It returns the
// first page only, or an empty list on failure.
QCoro::Task<QList<ImGroupMember>> TimGroupService::getGroupHeadMembers(QString groupID)
{
    const ImResultOf<ImGroupMemberPage> page = co_await m_sdk.getGroupMemberList(groupID, ImMemberFilter::All, u"0"_s);
    co_return page.ok() ? page.data.memberInfoList : QList<ImGroupMember>();
}

void TimGroupService::onConversationOpened(const ImConversation &conversation)
{
    if (conversation.type != ImConversationType::Group || conversation.groupID.isEmpty())
        return;
    // Another group's states never show for this one, and a group with
    // unread messages may have changed: nothing stale shows meanwhile.
    const std::optional<ImGroupInfo> &shown = m_groupInfo.value();
    // Also true when no info is known, as after a non-group conversation: the kept member lists
    // may then belong to any group.
    if (!shown || shown->groupID != conversation.groupID) {
        m_settingMembers.set({});
        m_myself.set(std::nullopt);
        m_allMembers.reset();
    }
    // `shown` refers to the live value that this line clears, so it must not be read afterwards.
    // Opening the same group with 3 unread messages blanks the info but keeps the members; with 0
    // unread everything stays visible until the reload answers.
    if (conversation.unreadCount > 0 || (shown && shown->groupID != conversation.groupID))
        m_groupInfo.set(std::nullopt);
    getGroupMembers(conversation.groupID);
    getGroupAllMembers(conversation.groupID);
    getGroupInfo(conversation.groupID);
}

// --- my groups --------------------------------------------------------------------

QCoro::Task<void> TimGroupService::getAllGroup()
{
    // A failed answer leaves the previous list in place; only a successful one replaces it.
    QPointer<TimGroupService> self(this);
    const int generation = m_generation;
    const ImResultOf<QList<ImGroupInfo>> answer = co_await m_sdk.getJoinedGroupList();
    if (!self || generation != m_generation || !answer.ok())
        co_return;
    // An empty answer means no groups (the last ones may be another account's).
    m_joined.set(answer.data);
}

// Filters the list getAllGroup last stored and sends no request, so groups joined later appear
// with the next call after a reload.
void TimGroupService::showTagGroupList(const QString &category)
{
    QList<ImGroupInfo> shown;
    for (const ImGroupInfo &group : m_joined.value()) {
        const bool owned = group.role == ImMemberRole::Owner;
        // Owners count as managers: "1" gives owned groups, "2" owned and administered ones, "3"
        // all of them. Any other category gives an empty list.
        const bool managed = owned || group.role == ImMemberRole::Admin;
        if ((category == u"1"_s && owned) || (category == u"2"_s && managed) || category == u"3"_s)
            shown.append(group);
    }
    m_myGroups.set(shown);
}

// --- membership and roles -----------------------------------------------------------

QCoro::Task<bool> TimGroupService::createGroup(QList<FriendInfo> friends)
{
    ImGroupInfo info;
    info.groupType = ImGroupType::Public;
    info.groupName = groupNameOf(friends);
    info.groupAddOpt = ImGroupAddOpt::Auth;
    info.approveOpt = ImGroupAddOpt::Any;
    QList<ImGroupMember> members;
    for (const QString &id : userIdsOf(friends)) {
        ImGroupMember member;
        member.userID = id;
        member.role = ImMemberRole::Member;
        members.append(member);
    }
    QPointer<TimGroupService> self(this);
    const ImResultOf<QString> created = co_await m_sdk.createGroup(info, members);
    if (!self)
        co_return false;
    // Logged before the result is tested, so the description of a failure is recorded too.
    qCInfo(lcIm).noquote() << "创建群聊:" << created.desc;
    // The notice is addressed by the new group's ID, hence the test for an empty one. After a
    // failure the friend selection count is left as it was.
    if (created.ok() && !created.data.isEmpty()) {
        const LocalNotice notice = LocalNotice::createGroupSuccess();
        m_messages.sendLocalMessage(notice.text, created.data, notice.kind);
        m_friendGroups.resetSelectedFriendCount();
    }
    co_return created.ok();
}

// Like the other plain requests below, this reads only the answer after the wait and publishes
// nothing. The shown state follows when a group event triggers onGroupChanged.
QCoro::Task<bool> TimGroupService::joinGroup(QString groupID, QString message)
{
    const ImResult answer = co_await m_sdk.joinGroup(groupID, message);
    co_return answer.ok();
}

QCoro::Task<bool> TimGroupService::inviteGroup(QString groupID, QList<FriendInfo> friends)
{
    const QStringList ids = userIdsOf(friends);
    const ImResult answer = co_await m_sdk.inviteUserToGroup(groupID, ids);
    qCInfo(lcIm).noquote() << "邀请入群:" << answer.desc;
    co_return answer.ok();
}

QCoro::Task<bool> TimGroupService::deleteMember(QString groupID, QStringList userIDs)
{
    const ImResult answer = co_await m_sdk.kickGroupMember(groupID, userIDs, QString());
    co_return answer.ok();
}

QCoro::Task<bool> TimGroupService::setMemberMute(QString groupID, int seconds, QString userID)
{
    const ImResult answer = co_await m_sdk.muteGroupMember(groupID, userID, seconds);
    co_return answer.ok();
}

QCoro::Task<bool> TimGroupService::setAllMemberMute(QString groupID, bool muted)
{
    ImGroupInfoChange change;
    change.groupID = groupID;
    // Unlike the edit methods, the caller passes no type; it is taken from the open group's info
    // and is empty for any other group.
    change.groupType = _openGroupType(groupID);
    change.isAllMuted = muted;
    const ImResult answer = co_await m_sdk.setGroupInfo(change);
    co_return answer.ok();
}

QCoro::Task<bool> TimGroupService::setMemberAdmin(QString groupID, bool admin, QString userID)
{
    const int role = admin ? ImMemberRole::Admin : ImMemberRole::Member;
    const ImResult answer = co_await m_sdk.setGroupMemberRole(groupID, userID, role);
    co_return answer.ok();
}

QCoro::Task<bool> TimGroupService::transferGroupOwner(QString groupID, QString userID)
{
    const ImResult answer = co_await m_sdk.transferGroupOwner(groupID, userID);
    co_return answer.ok();
}

QCoro::Task<bool> TimGroupService::dismissGroupOwner(QString groupID)
{
    const ImResult answer = co_await m_sdk.dismissGroup(groupID);
    co_return answer.ok();
}

QCoro::Task<bool> TimGroupService::exitGroupOwner(QString groupID)
{
    const ImResult answer = co_await m_sdk.quitGroup(groupID);
    co_return answer.ok();
}

// --- group settings -------------------------------------------------------------------

QCoro::Task<bool> TimGroupService::_editGroupInfo(ImGroupInfoChange change)
{
    // Common end of the edit methods. `change` is held by value, so its group ID is still valid
    // after the wait. The result tells only whether the edit succeeded; the reload it starts is
    // not waited for.
    QPointer<TimGroupService> self(this);
    const ImResult answer = co_await m_sdk.setGroupInfo(change);
    if (!self)
        co_return false;
    if (answer.ok())
        getGroupInfo(change.groupID);
    co_return answer.ok();
}

// The change starts with just ID and type, its other fields at their defaults; each edit method
// fills in the one field it is about.
QCoro::Task<bool> TimGroupService::editGroupInfoName(QString groupID, QString groupType, QString name)
{
    ImGroupInfoChange change{groupID, groupType};
    change.groupName = name;
    co_return co_await _editGroupInfo(change);
}

QCoro::Task<bool> TimGroupService::editGroupInfoFaceUrl(QString groupID, QString groupType, QString faceUrl)
{
    ImGroupInfoChange change{groupID, groupType};
    change.faceUrl = faceUrl;
    co_return co_await _editGroupInfo(change);
}

QCoro::Task<bool> TimGroupService::editGroupAddType(QString groupID, QString groupType, int option)
{
    ImGroupInfoChange change{groupID, groupType};
    change.groupAddOpt = option;
    co_return co_await _editGroupInfo(change);
}

QCoro::Task<bool> TimGroupService::editGroupApproveType(QString groupID, QString groupType, int option)
{
    ImGroupInfoChange change{groupID, groupType};
    change.approveOpt = option;
    co_return co_await _editGroupInfo(change);
}

QCoro::Task<bool> TimGroupService::editGroupMemberProtect(QString groupID, QString groupType, bool on)
{
    ImGroupInfoChange change{groupID, groupType};
    // Custom group fields are strings, so the switch is stored as "1" or "0".
    change.customInfo.insert(kImGroupMemberProtectKey, on ? u"1"_s : u"0"_s);
    co_return co_await _editGroupInfo(change);
}

QCoro::Task<bool> TimGroupService::editGroupInfoNickname(QString groupID, QString nameCard)
{
    // The name card belongs to the signed-in user; without one the answer is false and no request
    // is sent.
    const QString me = m_tim.loggedInUser();
    if (me.isEmpty())
        co_return false;
    QPointer<TimGroupService> self(this);
    const ImResult answer = co_await m_sdk.setGroupMemberNameCard(groupID, me, nameCard);
    if (!self)
        co_return false;
    // Reloading the grid also renews m_myself, because getGroupMembers ends with
    // getGroupMyselfInfo.
    if (answer.ok())
        getGroupMembers(groupID);
    co_return answer.ok();
}

void TimGroupService::editGroupInfoRemark(const QString &groupID, const QString &remark)
{
    // Written before the two refreshes, so that whatever they read from the store is already the
    // new remark.
    m_remarks.saveGroupRemark(groupID, remark);
    getGroupInfo(groupID);
    // The conversation rows and headers pick up the changed remark.
    m_sessions.onConversationChanged({});
}

QString TimGroupService::_openGroupType(const QString &groupID) const
{
    const std::optional<ImGroupInfo> &open = m_groupInfo.value();
    return open && open->groupID == groupID ? open->groupType : QString();
}

// --- applications -------------------------------------------------------------------

QCoro::Task<void> TimGroupService::getGroupApplicationList()
{
    // Merges overlapping calls. Each call raises the request flag, but only one run loops: three
    // calls during one wait lead to one more round, not three.
    m_refreshRequested = true;
    if (m_refreshRunning)
        co_return; // the running refresh goes once more
    QPointer<TimGroupService> self(this);
    // A run that outlives reset leaves without touching the flags, since they may already belong
    // to a run of the next session.
    const int generation = m_generation;
    m_refreshRunning = true;
    while (m_refreshRunning) {
        // Lowered before the request goes out. Lowering it after the wait would lose a call that
        // came in meanwhile, and with it perhaps a new application.
        m_refreshRequested = false;
        const ImResultOf<ImGroupApplicationResult> answer = co_await m_sdk.getGroupApplicationList();
        if (!self || generation != m_generation)
            co_return; // reset took the flags with it
        const QList<ImGroupApplication> applications =
            answer.ok() ? answer.data.groupApplicationList : QList<ImGroupApplication>();
        // A failed answer shows as no applications and a count of 0, not as the previous values.
        m_unread.set(answer.ok() ? answer.data.unreadCount : 0);

        // By group, in the order the groups first appear.
        QStringList groupIds;
        // The hash has no order, so groupIds keeps it. Applications for g1, g2, g1 give the IDs
        // g1, g2, with two applications under g1.
        QHash<QString, QList<ImGroupApplication>> byGroup;
        for (const ImGroupApplication &application : applications) {
            if (!byGroup.contains(application.groupID))
                groupIds.append(application.groupID);
            byGroup[application.groupID].append(application);
        }
        QList<GroupApplication> entries;
        // Without groups the request is skipped, and the empty list published below clears old
        // rows.
        if (!groupIds.isEmpty()) {
            const ImResultOf<QList<ImGroupInfoResult>> infos = co_await m_sdk.getGroupsInfo(groupIds);
            if (!self || generation != m_generation)
                co_return;
            // Rows follow the order of this answer. A group missing from it gets no row, even if
            // applications for it were collected.
            for (const ImGroupInfoResult &result : infos.data) {
                const ImGroupInfo &info = result.info;
                entries.append(GroupApplication::make(
                    info.groupID, info.groupName,
                    info.faceUrl.isEmpty() ? std::nullopt : std::optional<QString>(info.faceUrl),
                    byGroup.value(info.groupID)));
            }
        }
        m_applications.set(entries);
        // Goes round again only if a call came in during the waits; otherwise this ends the loop
        // and lets the next call start a new run.
        m_refreshRunning = m_refreshRequested;
    }
}

// Takes the application by value, so it lives through the wait. Only a successful answer refreshes
// the list; after a failure the entry stays as shown.
QCoro::Task<void> TimGroupService::_handleApplication(ImGroupApplication application, bool accept)
{
    QPointer<TimGroupService> self(this);
    const QString reason;
    ImResult answer;
    if (accept)
        answer = co_await m_sdk.acceptGroupApplication(application, reason);
    else
        answer = co_await m_sdk.refuseGroupApplication(application, reason);
    if (self && answer.ok())
        getGroupApplicationList();
}

QCoro::Task<void> TimGroupService::acceptGroupApplication(ImGroupApplication application)
{
    co_await _handleApplication(application, true);
}

QCoro::Task<void> TimGroupService::refuseGroupApplication(ImGroupApplication application)
{
    co_await _handleApplication(application, false);
}

// The badge drops at once, whatever the service answers; the next refresh replaces it with the
// service's own count.
void TimGroupService::setGroupApplicationRead()
{
    m_sdk.setGroupApplicationRead(); // not waited for
    m_unread.set(0);
}

// --- search --------------------------------------------------------------------------

QCoro::Task<void> TimGroupService::searchLocalGroup(QString keyword)
{
    QPointer<TimGroupService> self(this);
    const int generation = m_generation;
    const QStringList keywords{keyword};
    const ImResultOf<QList<ImGroupInfo>> answer = co_await m_sdk.searchGroups(keywords, true, true);
    if (!self || generation != m_generation)
        co_return;
    // No value stands for no search result at all, which differs from the empty list a successful
    // search without hits publishes.
    if (!answer.ok()) {
        m_searchHits.set(std::nullopt);
        co_return;
    }
    QList<LocalGroup> hits;
    for (const ImGroupInfo &group : answer.data) {
        // Further hits are dropped in the order of the answer, before any highlighting is computed
        // for them.
        if (hits.size() >= kMaxSearchHits)
            break;
        hits.append(LocalGroup{group, highlightRuns(group.groupName, keyword, RunColor::Plain)});
    }
    m_searchHits.set(hits);
}

// --- events and reset ------------------------------------------------------------------

void TimGroupService::onGroupChanged(const QString &groupID)
{
    // Unlike opening a conversation, this clears nothing first: the old state stays visible until
    // the answers arrive. For a group that is not open only the joined list is reloaded.
    const std::optional<ImGroupInfo> &open = m_groupInfo.value();
    if (open && open->groupID == groupID) {
        getGroupInfo(groupID);
        getGroupMembers(groupID);
        getGroupAllMembers(groupID);
    }
    getAllGroup();
}

void TimGroupService::reset()
{
    // Raised first, so requests still under way are recognized as old: one started at generation 4
    // resumes at 5 and leaves without publishing.
    ++m_generation;
    // The abandoned run will not lower this flag itself. Left raised, it would make every later
    // getGroupApplicationList return at once, and the next user's applications would never load.
    m_refreshRunning = false;
    m_refreshRequested = false;
    m_groupInfo.set(std::nullopt);
    m_settingMembers.set({});
    m_myself.set(std::nullopt);
    m_allMembers.reset();
    m_notice.set(std::nullopt);
    m_joined.set({});
    m_myGroups.set({});
    m_applications.set({});
    m_currentApplication.set(std::nullopt);
    m_unread.set(0);
    m_showSetting.set(false);
    m_showMoreSetting.set(false);
    m_settingType.set(std::nullopt);
    m_searchHits.set(std::nullopt);
}

} // namespace zelko
