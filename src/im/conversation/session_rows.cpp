/*
 * Keeps the conversation list as one run of rows: the first m_pinned are pinned, the others
 * follow, and both sections are ordered by last message, newest first. Rows are placed through
 * put(), which looks a row up by conversation ID, updates it and moves it. putOnTop may leave the
 * second section out of order; m_otherUnsorted records that until sortBoth, assign or clear, and
 * meanwhile sorted placement there is skipped. Folder rows carry member conversations and take
 * their head from the newest one. Indexes of the second section count from m_pinned.
 */
#include "im/conversation/session_rows.h"

#include <algorithm>

namespace zelko {

// A conversation without a last message gets 0 and so sorts behind dated ones.
qint64 sessionOrderKey(const ImConversation &conversation)
{
    return conversation.lastMessage ? conversation.lastMessage->timestamp : 0;
}

std::optional<int> onlineStatusOf(const QMap<QString, ImUserStatus> &statuses, const QString &userID)
{
    const auto it = statuses.constFind(userID);
    // None means the user is not in the map, which is kept apart from a status that was found.
    if (it == statuses.constEnd())
        return std::nullopt;
    return it->statusType;
}

void sortByRecency(QList<ImConversation> &conversations)
{
    std::stable_sort(conversations.begin(), conversations.end(),
                     [](const ImConversation &a, const ImConversation &b) {
                         return sessionOrderKey(a) > sessionOrderKey(b);
                     });
}

RowChanges changesBetween(const ZelkoConversation &before, const ZelkoConversation &after)
{
    const ImConversation &a = before.conversation;
    const ImConversation &b = after.conversation;
    RowChanges what;
    if (a.conversationID != b.conversationID)
        what |= RowAspect::Identity;
    // A group's name may be the local remark kept under its group ID.
    if (a.showName != b.showName || a.groupID != b.groupID)
        what |= RowAspect::Name;
    if (a.lastMessage != b.lastMessage || a.customData != b.customData)
        what |= RowAspect::Summary;
    if (a.unreadCount != b.unreadCount)
        what |= RowAspect::Unread;
    if (a.groupAtInfoList != b.groupAtInfoList)
        what |= RowAspect::Mention;
    if (a.recvOpt != b.recvOpt)
        what |= RowAspect::Muted;
    if (a.isPinned != b.isPinned)
        what |= RowAspect::Pinned;
    if (before.onlineStatus != after.onlineStatus)
        what |= RowAspect::Status;
    if (a.faceUrl != b.faceUrl)
        what |= RowAspect::Avatar;
    if (before.members != after.members || before.latestMemberName != after.latestMemberName
        || before.folderName != after.folderName)
        what |= RowAspect::Members;
    return what;
}

void SessionListNotifier::buildSessionList(QList<ZelkoConversation> rows)
{
    bool sameRows = rows.size() == size();
    // The same IDs in the same order let rows be replaced one by one; a different count or the
    // first differing ID ends the comparison and leads to a reset.
    for (qsizetype i = 0; sameRows && i < rows.size(); ++i)
        sameRows = rows.at(i).conversation.conversationID == at(i).conversation.conversationID;
    if (!sameRows) {
        reset(std::move(rows));
    } else {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!(rows.at(i) == at(i))) {
                const RowChanges what = changesBetween(at(i), rows.at(i));
                replace(i, std::move(rows[i]), what);
            }
        }
    }
    publish();
}

namespace {

qint64 rowKey(const ZelkoConversation &row)
{
    return sessionOrderKey(row.conversation);
}

bool moreRecent(const ZelkoConversation &a, const ZelkoConversation &b)
{
    return rowKey(a) > rowKey(b);
}

void refreshFolderHead(ZelkoConversation &folder)
{
    // Needs members to be set and already sorted, since the first is taken as the newest.
    const QList<ImConversation> &members = *folder.members;
    if (members.isEmpty()) {
        folder.latestMemberName.reset();
        folder.conversation.lastMessage.reset();
        return;
    }
    folder.latestMemberName = members.first().showName;
    folder.conversation.lastMessage = members.first().lastMessage;
}

} // namespace

void SessionRows::clear()
{
    m_pinned = 0;
    m_otherUnsorted = false;
    m_list.reset({});
}

void SessionRows::assign(QList<ZelkoConversation> pinned, QList<ZelkoConversation> other)
{
    std::stable_sort(pinned.begin(), pinned.end(), moreRecent);
    std::stable_sort(other.begin(), other.end(), moreRecent);
    // Counted before the other rows join the same list, as this number is the border between the
    // sections.
    m_pinned = pinned.size();
    m_otherUnsorted = false;
    pinned.append(std::move(other));
    m_list.reset(std::move(pinned));
}

void SessionRows::updateOnlineStatuses(const QMap<QString, ImUserStatus> &statuses)
{
    m_list.editEach(RowAspect::Status, [&](ZelkoConversation &row) {
        if (row.conversation.userID.isEmpty())
            return false;
        // A user missing from the map loses the status shown, so the map has to cover the listed
        // users and not just the changes.
        const std::optional<int> status = onlineStatusOf(statuses, row.conversation.userID);
        if (status == row.onlineStatus)
            return false;
        row.onlineStatus = status;
        return true;
    });
}

qsizetype SessionRows::sortedIndex(const ZelkoConversation &row, qsizetype first, qsizetype last,
                                   qsizetype skip) const
{
    // After the more recent rows, before those no more recent: of
    // conversations whose last messages share a second, the one that changed
    // last is on top.
    const qint64 key = rowKey(row);
    // Binary search over keys in descending order. Among 90, 70 and 50, a row with key 70 gets
    // index 1, in front of its equal.
    qsizetype low = first;
    qsizetype high = last;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        // The searched row may still be in the list. Positions are counted as if it were gone:
        // with skip 1, position 1 is read at index 2.
        const qsizetype index = skip >= 0 && middle >= skip ? middle + 1 : middle;
        if (rowKey(m_list.at(index)) > key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void SessionRows::removeAt(qsizetype index)
{
    // The pinned section shrinks with its row, or the border would take in one of the other rows.
    if (index < m_pinned)
        --m_pinned;
    m_list.remove(index);
}

void SessionRows::put(ZelkoConversation row, Where where)
{
    const QString id = row.conversation.conversationID;
    // The row showing it now (the first, when somehow there are more).
    qsizetype existing = -1;
    for (qsizetype i = m_list.size() - 1; i >= 0; --i) {
        if (m_list.at(i).conversation.conversationID != id)
            continue;
        // The walk runs from the end, so dropping the later duplicate does not shift the rows
        // still to be visited.
        if (existing >= 0)
            removeAt(existing);
        existing = i;
    }
    // sortedIndex needs an ordered section; while the second one is not, the row goes to its head
    // and waits for sortBoth.
    const bool onTop = where == Where::OnTop || (where == Where::Sorted && m_otherUnsorted);
    if (where == Where::OnTop)
        m_otherUnsorted = true;
    if (existing < 0) {
        qsizetype at = m_pinned;
        // The search covers the old pinned count, and m_pinned already includes the new row when
        // it is inserted.
        if (where == Where::Pinned)
            at = sortedIndex(row, 0, m_pinned++, -1);
        else if (!onTop)
            at = sortedIndex(row, m_pinned, m_list.size(), -1);
        m_list.insert(at, std::move(row));
        return;
    }
    if (!(m_list.at(existing) == row)) {
        const RowChanges what = changesBetween(m_list.at(existing), row);
        m_list.replace(existing, std::move(row), what);
    }
    // Its place in the list without it.
    const qsizetype pinnedWithout = m_pinned - (existing < m_pinned ? 1 : 0);
    // Read back from the list, since row may have been moved from.
    const ZelkoConversation &moving = m_list.at(existing);
    qsizetype to = pinnedWithout;
    if (where == Where::Pinned)
        to = sortedIndex(moving, 0, pinnedWithout, existing);
    else if (!onTop)
        to = sortedIndex(moving, pinnedWithout, m_list.size() - 1, existing);
    // With 3 pinned rows, pinning index 5 keeps pinnedWithout at 3 and makes m_pinned 4; unpinning
    // index 1 gives 2 for both.
    m_pinned = pinnedWithout + (where == Where::Pinned ? 1 : 0);
    m_list.move(existing, to);
}

void SessionRows::place(ZelkoConversation row)
{
    const bool pinned = row.conversation.isPinned;
    put(std::move(row), pinned ? Where::Pinned : Where::Sorted);
}

void SessionRows::placePinned(ZelkoConversation row)
{
    put(std::move(row), Where::Pinned);
}

void SessionRows::placeOther(ZelkoConversation row)
{
    put(std::move(row), Where::Sorted);
}

void SessionRows::putOnTop(ZelkoConversation row)
{
    put(std::move(row), Where::OnTop);
}

void SessionRows::removeEverywhere(const QString &conversationID)
{
    // From the end, so a removal does not make the loop skip a row. Folder members are not
    // searched.
    for (qsizetype i = m_list.size() - 1; i >= 0; --i) {
        if (m_list.at(i).conversation.conversationID == conversationID)
            removeAt(i);
    }
}

int SessionRows::folderIndex(const QString &name) const
{
    // Only the section after the pinned rows is searched, and the result counts from its start.
    for (qsizetype i = m_pinned; i < m_list.size(); ++i) {
        if (m_list.at(i).folderName == name)
            return int(i - m_pinned);
    }
    return -1;
}

QList<int> SessionRows::folderIndexes(const QString &name) const
{
    QList<int> indexes;
    for (qsizetype i = m_pinned; i < m_list.size(); ++i) {
        if (m_list.at(i).folderName == name)
            indexes.append(int(i - m_pinned));
    }
    return indexes;
}

void SessionRows::editOther(int index, const std::function<void(ZelkoConversation &)> &edit)
{
    const qsizetype at = m_pinned + index;
    // The edit works on a copy, so that one without effect replaces nothing. The row keeps its
    // place; resortOther moves it when its last message has changed.
    ZelkoConversation row = m_list.at(at);
    edit(row);
    if (row == m_list.at(at))
        return;
    const RowChanges what = changesBetween(m_list.at(at), row);
    m_list.replace(at, std::move(row), what);
}

void SessionRows::editFolders(const QString &name, const std::function<void(ZelkoConversation &)> &edit)
{
    QList<int> indexes = folderIndexes(name);
    for (qsizetype n = 0; n < indexes.size(); ++n) {
        const int from = indexes.at(n);
        editOther(from, edit);
        const int to = resortOther(from);
        // The folders still to go shift with the move.
        for (qsizetype m = n + 1; m < indexes.size(); ++m) {
            int &index = indexes[m];
            // If the folder at 2 moves to 6, the one at 5 is now at 4.
            if (from < to && index > from && index <= to)
                --index;
            else if (to < from && index >= to && index < from)
                ++index;
        }
    }
}

ZelkoConversation SessionRows::takeOther(int index)
{
    ZelkoConversation row = otherAt(index);
    removeAt(m_pinned + index);
    return row;
}

int SessionRows::resortOther(int index)
{
    if (m_otherUnsorted)
        return index; // sortBoth puts it in place
    const qsizetype at = m_pinned + index;
    // The end is one less than the size because the row itself is left out of the search.
    const qsizetype to = sortedIndex(m_list.at(at), m_pinned, m_list.size() - 1, at);
    m_list.move(at, to);
    return int(to - m_pinned);
}

void SessionRows::sortBoth()
{
    // The pinned rows only ever take rows in their sorted place.
    if (m_otherUnsorted) {
        m_list.sortRange(m_pinned, m_list.size(), moreRecent);
        m_otherUnsorted = false;
    }
}

std::optional<ImConversation> SessionRows::findConversation(const QString &conversationID) const
{
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        const ZelkoConversation &row = m_list.at(i);
        // A row's own ID is matched before its members, and the first match in list order wins.
        if (row.conversation.conversationID == conversationID)
            return row.conversation;
        if (!row.members)
            continue;
        for (const ImConversation &member : *row.members) {
            if (member.conversationID == conversationID)
                return member;
        }
    }
    return std::nullopt;
}

void putFolderMember(ZelkoConversation &folder, const ImConversation &conversation)
{
    if (!folder.members)
        folder.members = QList<ImConversation>{};
    QList<ImConversation> &members = *folder.members;
    // An older copy of the member is dropped first, so the conversation is not listed twice.
    members.removeIf([&](const ImConversation &m) { return m.conversationID == conversation.conversationID; });
    members.append(conversation);
    sortByRecency(members);
    refreshFolderHead(folder);
}

void removeFolderMember(ZelkoConversation &folder, const QString &conversationID)
{
    if (!folder.members)
        return;
    // The folder stays even when its last member goes; refreshFolderHead then clears its head, and
    // its sort key falls to 0.
    folder.members->removeIf([&](const ImConversation &m) { return m.conversationID == conversationID; });
    sortByRecency(*folder.members);
    refreshFolderHead(folder);
}

} // namespace zelko
