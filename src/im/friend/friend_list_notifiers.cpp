/*
 * Holds friend lists and group entries privately and publishes derived copies through the
 * inherited set(). A new list or keyword filters the full list again and rebuilds the letter
 * headers, so an earlier keyword still applies to a later list until reset clears it. Group flags
 * are edited in the private entries and reach watchers with the next update().
 */
#include "im/friend/friend_list_notifiers.h"

#include "common/display_name.h"

#include <algorithm>

namespace zelko {

bool FriendGroupMemberNotifier::matches(const FriendInfo &friendInfo, const QString &keyword)
{
    const ImFriendInfo &info = friendInfo.friendInfo;
    const QString shown = firstDisplayName({info.friendRemark, info.userProfile.nickName, info.userID});
    return shown.contains(keyword) || info.friendRemark.contains(keyword);
}

QList<FriendListEntry> FriendGroupMemberNotifier::withHeaders(QList<FriendInfo> friends)
{
    // The stable sort keeps friends of one letter in the order given. Letters B, A, B come out as
    // header A, one friend, header B, two friends.
    std::stable_sort(friends.begin(), friends.end(),
                     [](const FriendInfo &a, const FriendInfo &b) { return a.firstLetter < b.firstLetter; });
    QList<FriendListEntry> entries;
    entries.reserve(friends.size() * 2);
    // Starts empty, so friends without an index letter sort first and get no header.
    QString header;
    for (FriendInfo &friendInfo : friends) {
        if (friendInfo.firstLetter != header) {
            header = friendInfo.firstLetter;
            entries.append(header);
        }
        entries.append(std::move(friendInfo));
    }
    return entries;
}

void FriendGroupMemberNotifier::_publish()
{
    QList<FriendInfo> shown;
    for (const FriendInfo &friendInfo : std::as_const(m_all)) {
        if (m_keyword.isEmpty() || matches(friendInfo, m_keyword))
            shown.append(friendInfo);
    }
    set(withHeaders(std::move(shown)));
}

void FriendGroupMemberNotifier::setFriendGroupInfos(const std::optional<QList<FriendInfo>> &list)
{
    m_all = list.value_or(QList<FriendInfo>());
    if (!list) {
        set({});
        return;
    }
    _publish();
}

void FriendGroupMemberNotifier::keyword(const QString &text)
{
    m_keyword = text;
    _publish();
}

void FriendGroupMemberNotifier::deleteFriend(const QString &userID)
{
    // Works on a copy and goes back through the setter, so the shown rows are rebuilt under the
    // current keyword.
    QList<FriendInfo> rest = m_all;
    rest.removeIf([&userID](const FriendInfo &f) { return f.friendInfo.userID == userID; });
    setFriendGroupInfos(rest);
}

std::optional<FriendInfo> FriendGroupMemberNotifier::findFriendInfo(const QString &userID) const
{
    for (const FriendInfo &friendInfo : m_all) {
        if (friendInfo.friendInfo.userID == userID)
            return friendInfo;
    }
    return std::nullopt;
}

void FriendGroupMemberNotifier::reset()
{
    m_keyword.clear();
    m_all.clear();
    set({});
}

void FriendGroupListNotifier::buildFriendGroups(const QList<ImFriendGroup> &groups)
{
    m_groups.clear();
    for (const ImFriendGroup &group : groups)
        m_groups.append(FriendGroup::fromIm(group));
    update();
}

void FriendGroupListNotifier::isSelected(const QString &name, bool selected)
{
    for (FriendGroup &group : m_groups) {
        // An unknown name or an unchanged flag publishes nothing, which spares watchers needless
        // rebuilds.
        if (group.name == name && group.isSelected != selected) {
            group.isSelected = selected;
            update();
            return;
        }
    }
}

void FriendGroupListNotifier::resetSelected()
{
    for (FriendGroup &group : m_groups)
        group.isSelected = false;
}

void FriendGroupListNotifier::reset()
{
    m_groups.clear();
    update();
}

} // namespace zelko
