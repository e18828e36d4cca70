/*
 * Loads the friend groups, then the friends of each named group, and stores the friends by group
 * name. The contacts and picker lists receive copies of that store on request, so a finished load
 * shows there only after the next getFriendGroupInfoList. Picker ticks live in the stored friends;
 * the group flag and the published selection are derived from them. Loads compare m_generation
 * after waiting, so an answer that arrives after reset is dropped.
 */
#include "im/friend/tim_friend_group_service.h"

#include "common/display_name.h"
#include "common/logging.h"
#include "common/pinyin_util.h"
#include "im/records/custom_payloads.h"
#include "im/sdk/im_sdk.h"
#include "im/tim_service.h"
#include "im/user/user_presence.h"

#include <QPointer>

#include <algorithm>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

TimFriendGroupService::TimFriendGroupService(ImSdk &sdk, TimService &tim, UserPresence &presence, QObject *parent)
    : QObject(parent), m_sdk(sdk), m_presence(presence)
{
    // Nothing of one user's friends shows for the next.
    connect(&tim, &TimService::loggedInUserChanged, this, &TimFriendGroupService::reset);
}

TimFriendGroupService::~TimFriendGroupService() = default;

// The pointer leads into m_friendsByGroup and must not be kept across a co_await or a change of
// that list. Null means nothing was stored under the name, which is also the case for a group that
// was empty from the start.
QList<FriendInfo> *TimFriendGroupService::_stored(const QString &groupName)
{
    for (auto &entry : m_friendsByGroup) {
        if (entry.first == groupName)
            return &entry.second;
    }
    return nullptr;
}

QList<FriendInfo> TimFriendGroupService::friendsOf(const QString &groupName) const
{
    for (const auto &entry : m_friendsByGroup) {
        if (entry.first == groupName)
            return entry.second;
    }
    return {};
}

QCoro::Task<void> TimFriendGroupService::getFriendGroups()
{
    QPointer<TimFriendGroupService> self(this);
    const int generation = m_generation;
    const QStringList all;
    const ImResultOf<QList<ImFriendGroup>> answer = co_await m_sdk.getFriendGroups(all);
    // The object may be destroyed while the request runs, so self is tested before m_generation is
    // read. On failure the published groups and stored friends stay as they were.
    if (!self || generation != m_generation || !answer.ok())
        co_return;
    QList<ImFriendGroup> groups;
    for (const ImFriendGroup &group : answer.data) {
        if (group.name.isEmpty())
            continue;
        groups.append(group);
        // Not awaited: the fetches overlap and may finish in any order, usually after the groups
        // are published below. The coroutine takes the group by value because this loop's data is
        // gone by then.
        _getFriendInfo(group);
    }
    m_groupList.buildFriendGroups(groups);
    qCInfo(lcIm).noquote() << u"groups = "_s + QString::number(groups.size());
}

QCoro::Task<void> TimFriendGroupService::_getFriendInfo(ImFriendGroup group)
{
    if (group.friendIDList.isEmpty()) {
        // An emptied group shows no one (its friends were moved or deleted).
        if (QList<FriendInfo> *stored = _stored(group.name))
            stored->clear();
        co_return;
    }
    QPointer<TimFriendGroupService> self(this);
    const int generation = m_generation;
    const ImResultOf<QList<ImFriendInfoResult>> answer = co_await m_sdk.getFriendsInfo(group.friendIDList);
    if (!self || generation != m_generation || !answer.ok())
        co_return; // a failed fetch leaves the group's list as it was
    QList<FriendInfo> friends;
    QStringList visible;
    for (const ImFriendInfoResult &result : answer.data) {
        const ImFriendInfo &info = result.friendInfo;
        // The request as a whole can succeed while single users fail, so each result carries its
        // own code.
        if (result.resultCode != 0 || info.userID.isEmpty())
            continue;
        const QString name = firstDisplayName({info.friendRemark, info.userProfile.nickName, info.userID});
        // Fresh entries start unticked, so reloading a group drops the ticks stored for its
        // friends. The index letter comes from the display name: a remark, when set, decides it
        // rather than the nickname.
        friends.append(FriendInfo{info, PinYinUtil::getFirstLetter(name), false, false});
        const auto status = info.userProfile.customInfo.constFind(ImProfileKey::OnlineStatus);
        // A friend whose profile lacks the status field is treated like an invisible one: no
        // presence is requested for them.
        if (status != info.userProfile.customInfo.constEnd() && *status != ProfileFieldValue::Invisible)
            visible.append(info.userID);
    }
    // Looked up only now, after the wait, because the store may have changed meanwhile.
    // Overwriting in place keeps the group's position.
    if (QList<FriendInfo> *stored = _stored(group.name))
        *stored = friends;
    else
        m_friendsByGroup.append({group.name, friends});
    if (!visible.isEmpty())
        getFriendStatus(visible);
}

QCoro::Task<void> TimFriendGroupService::getFriendStatus(QStringList userIDs)
{
    QPointer<TimFriendGroupService> self(this);
    const int generation = m_generation;
    const ImResultOf<QList<ImUserStatus>> answer = co_await m_sdk.getUserStatus(userIDs);
    if (!self || generation != m_generation || !answer.ok())
        co_return;
    // The conversation list's online dots follow the presence map.
    m_presence.merge(answer.data);
}

QCoro::Task<QStringList> TimFriendGroupService::getFriendGroupNames()
{
    QPointer<TimFriendGroupService> self(this);
    const int generation = m_generation;
    const QStringList all;
    const ImResultOf<QList<ImFriendGroup>> answer = co_await m_sdk.getFriendGroups(all);
    QStringList names;
    // After a reset the caller gets an empty list and nothing is published, so the next user's
    // names are not overwritten.
    if (!self || generation != m_generation)
        co_return names;
    for (const ImFriendGroup &group : answer.data) {
        if (!group.name.isEmpty())
            names.append(group.name);
    }
    m_groupNames.set(names);
    co_return names;
}

void TimFriendGroupService::getFriendGroupInfoList(const QString &name, bool isSelect)
{
    FriendGroupMemberNotifier &target = isSelect ? m_selectList : m_contactsList;
    // The target receives a copy. Later ticks or reloads do not reach it until this is called
    // again, and a group with nothing stored shows an empty list.
    const QList<FriendInfo> *stored = _stored(name);
    target.setFriendGroupInfos(stored ? std::optional<QList<FriendInfo>>(*stored) : std::nullopt);
}

QCoro::Task<bool> TimFriendGroupService::createFriendGroup(QString name)
{
    QPointer<TimFriendGroupService> self(this);
    const QStringList nobody;
    const ImResultOf<QList<ImFriendOperationResult>> answer = co_await m_sdk.createFriendGroup(name, nobody);
    // Reloads after a failure too, so the published groups follow what the service reports rather
    // than what was attempted.
    if (self)
        getFriendGroups();
    co_return answer.ok();
}

QCoro::Task<bool> TimFriendGroupService::renameFriendGroup(QString newName, QString oldName)
{
    QPointer<TimFriendGroupService> self(this);
    const ImResult answer = co_await m_sdk.renameFriendGroup(oldName, newName);
    if (self)
        getFriendGroups();
    co_return answer.ok();
}

QCoro::Task<bool> TimFriendGroupService::deleteFriendGroup(QStringList names)
{
    QPointer<TimFriendGroupService> self(this);
    const ImResult answer = co_await m_sdk.deleteFriendGroups(names);
    if (self) {
        // The reload only adds or replaces stored groups. Without this removal the deleted groups'
        // friends would stay, and their ticks would still count in the selection.
        if (answer.ok())
            m_friendsByGroup.removeIf([&names](const auto &entry) { return names.contains(entry.first); });
        getFriendGroups();
    }
    co_return answer.ok();
}

QCoro::Task<QStringList> TimFriendGroupService::addFriendToFriendGroup(QString groupName, QStringList userIDs)
{
    QPointer<TimFriendGroupService> self(this);
    const ImResultOf<QList<ImFriendOperationResult>> answer =
        co_await m_sdk.addFriendsToFriendGroup(groupName, userIDs);
    QStringList added;
    for (const ImFriendOperationResult &result : answer.data) {
        // Users are accepted one by one: with three IDs and one refused, the two others are
        // returned.
        if (result.resultCode == 0)
            added.append(result.userID);
    }
    if (self)
        getFriendGroups();
    co_return added;
}

// --- picker ticks -------------------------------------------------------------

void TimFriendGroupService::checkFriendGroupIsSelected(const QString &name)
{
    const QList<FriendInfo> friends = friendsOf(name);
    const bool all = std::all_of(friends.begin(), friends.end(), [](const FriendInfo &f) { return f.isSelected; });
    // all_of is true for an empty list, so the second test keeps an empty or unknown group from
    // showing as ticked.
    m_groupList.isSelected(name, all && !friends.isEmpty());
    // Needed even when the group flag stays the same: ticking one of three friends leaves the flag
    // false but adds a friend to the selection.
    _recount();
}

void TimFriendGroupService::selectedFriendGroup(const QString &name, bool selected, const QSet<QString> &fixed)
{
    if (QList<FriendInfo> *stored = _stored(name)) {
        for (FriendInfo &friendInfo : *stored) {
            // Fixed friends keep whatever tick they had, whichever way the group is switched.
            if (!fixed.contains(friendInfo.friendInfo.userID))
                friendInfo.isSelected = selected;
        }
    }
    checkFriendGroupIsSelected(name);
}

void TimFriendGroupService::selectFriend(const QString &groupName, const QString &userID, bool selected)
{
    if (QList<FriendInfo> *stored = _stored(groupName)) {
        for (FriendInfo &friendInfo : *stored) {
            // Only the entry under this group changes; the same user listed in another group keeps
            // a separate tick there.
            if (friendInfo.friendInfo.userID == userID)
                friendInfo.isSelected = selected;
        }
    }
    checkFriendGroupIsSelected(groupName);
}

void TimFriendGroupService::resetSelectedFriendCount()
{
    // The stored ticks have to be cleared as well as the published selection, since the next
    // _recount rebuilds the selection from them.
    for (auto &entry : m_friendsByGroup) {
        for (FriendInfo &friendInfo : entry.second)
            friendInfo.isSelected = false;
    }
    m_selected.set({});
    m_groupList.resetSelected();
}

void TimFriendGroupService::_recount()
{
    // A friend in two groups counts once per group.
    QList<FriendInfo> selected;
    for (const auto &entry : std::as_const(m_friendsByGroup)) {
        for (const FriendInfo &friendInfo : entry.second) {
            if (friendInfo.isSelected)
                selected.append(friendInfo);
        }
    }
    m_selected.set(selected);
}

void TimFriendGroupService::reset()
{
    // Makes loads that are still waiting give up when they resume. Clearing the lists alone would
    // let a late answer fill them again with the previous user's friends.
    ++m_generation;
    m_friendsByGroup.clear();
    m_groupList.reset();
    m_contactsList.reset();
    m_selectList.reset();
    m_selected.set({});
    m_groupNames.set({});
}

} // namespace zelko
