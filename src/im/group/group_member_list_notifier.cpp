/*
 * Keeps the members sorted by index letter and derives the shown rows from them in a single pass,
 * so both change together; reset empties both.
 */
#include "im/group/group_member_list_notifier.h"

#include <algorithm>

namespace zelko {

void GroupMemberListNotifier::setGroupMemberList(QList<GroupMemberInfo> list)
{
    // The header loop below compares each member only with the one before, so equal letters must
    // stand together: unsorted A, B, A would give two A headers.
    std::stable_sort(list.begin(), list.end(),
                     [](const GroupMemberInfo &a, const GroupMemberInfo &b) { return a.firstLetter < b.firstLetter; });
    m_members = std::move(list);
    QList<GroupMemberListEntry> entries;
    // Upper bound: when every member has a letter of its own, each brings one header row.
    entries.reserve(m_members.size() * 2);
    // Starts empty, so members with an empty letter, which sort first, get no header.
    QString header;
    for (const GroupMemberInfo &member : std::as_const(m_members)) {
        if (member.firstLetter != header) {
            header = member.firstLetter;
            entries.append(header);
        }
        entries.append(member);
    }
    set(std::move(entries));
}

void GroupMemberListNotifier::update(const std::optional<QList<GroupMemberInfo>> &list)
{
    if (list) {
        setGroupMemberList(*list);
        return;
    }
    // The same entries again: watchers are told to redraw them.
    emit changed();
}

QStringList GroupMemberListNotifier::getAllMemberId() const
{
    QStringList ids;
    ids.reserve(m_members.size());
    for (const GroupMemberInfo &member : m_members)
        ids.append(member.member.userID);
    return ids;
}

void GroupMemberListNotifier::reset()
{
    m_members.clear();
    set({});
}

} // namespace zelko
