#include "im/conversation/session_rows.h"

#include <algorithm>

namespace zelko {

qint64 sessionOrderKey(const ImConversation &conversation)
{
    return conversation.lastMessage ? conversation.lastMessage->timestamp : 0;
}

std::optional<int> onlineStatusOf(const QMap<QString, ImUserStatus> &statuses, const QString &userID)
{
    const auto it = statuses.constFind(userID);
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

namespace {

qint64 rowKey(const ZelkoConversation &row)
{
    return sessionOrderKey(row.conversation);
}

void stableSortRows(QList<ZelkoConversation> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const ZelkoConversation &a, const ZelkoConversation &b) {
        return rowKey(a) > rowKey(b);
    });
}

void removeRows(QList<ZelkoConversation> &rows, const QString &conversationID)
{
    rows.removeIf([&](const ZelkoConversation &row) { return row.conversation.conversationID == conversationID; });
}

void refreshFolderHead(ZelkoConversation &folder)
{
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

QList<ZelkoConversation> SessionRows::published() const
{
    QList<ZelkoConversation> rows;
    rows.reserve(m_pinned.size() + m_other.size());
    rows.append(m_pinned);
    rows.append(m_other);
    return rows;
}

void SessionRows::clear()
{
    m_pinned.clear();
    m_other.clear();
    m_otherUnsorted = false;
}

void SessionRows::assign(QList<ZelkoConversation> pinned, QList<ZelkoConversation> other)
{
    m_pinned = std::move(pinned);
    m_other = std::move(other);
    stableSortRows(m_pinned);
    stableSortRows(m_other);
    m_otherUnsorted = false;
}

void SessionRows::updateOnlineStatuses(const QMap<QString, ImUserStatus> &statuses)
{
    for (QList<ZelkoConversation> *rows : {&m_pinned, &m_other}) {
        for (ZelkoConversation &row : *rows) {
            if (!row.conversation.userID.isEmpty())
                row.onlineStatus = onlineStatusOf(statuses, row.conversation.userID);
        }
    }
}

void SessionRows::insertSorted(QList<ZelkoConversation> &rows, ZelkoConversation row)
{
    // After the rows at least as recent, before the older ones.
    const qint64 key = rowKey(row);
    const auto at = std::partition_point(rows.cbegin(), rows.cend(),
                                         [key](const ZelkoConversation &r) { return rowKey(r) >= key; });
    rows.insert(at - rows.cbegin(), std::move(row));
}

void SessionRows::place(ZelkoConversation row)
{
    if (row.conversation.isPinned)
        placePinned(std::move(row));
    else
        placeOther(std::move(row));
}

void SessionRows::placePinned(ZelkoConversation row)
{
    insertSorted(m_pinned, std::move(row));
}

void SessionRows::placeOther(ZelkoConversation row)
{
    if (m_otherUnsorted)
        m_other.append(std::move(row)); // sorted with the rest by sortBoth
    else
        insertSorted(m_other, std::move(row));
}

void SessionRows::putOnTop(ZelkoConversation row)
{
    m_other.prepend(std::move(row));
    m_otherUnsorted = true;
}

void SessionRows::removeEverywhere(const QString &conversationID)
{
    removeRows(m_pinned, conversationID);
    removeRows(m_other, conversationID);
}

void SessionRows::removeFromPinned(const QString &conversationID)
{
    removeRows(m_pinned, conversationID);
}

void SessionRows::removeFromOther(const QString &conversationID)
{
    removeRows(m_other, conversationID);
}

int SessionRows::folderIndex(const QString &name) const
{
    for (int i = 0; i < m_other.size(); ++i) {
        if (m_other.at(i).folderName == name)
            return i;
    }
    return -1;
}

QList<int> SessionRows::folderIndexes(const QString &name) const
{
    QList<int> indexes;
    for (int i = 0; i < m_other.size(); ++i) {
        if (m_other.at(i).folderName == name)
            indexes.append(i);
    }
    return indexes;
}

ZelkoConversation SessionRows::takeOther(int index)
{
    return m_other.takeAt(index);
}

void SessionRows::resortOther(int index)
{
    if (m_otherUnsorted)
        return; // sortBoth puts it in place
    ZelkoConversation row = m_other.takeAt(index);
    insertSorted(m_other, std::move(row));
}

void SessionRows::sortBoth()
{
    // The pinned rows only ever take rows in their sorted place.
    if (m_otherUnsorted) {
        stableSortRows(m_other);
        m_otherUnsorted = false;
    }
}

std::optional<ImConversation> SessionRows::findConversation(const QString &conversationID) const
{
    for (const QList<ZelkoConversation> *rows : {&m_pinned, &m_other}) {
        for (const ZelkoConversation &row : *rows) {
            if (row.conversation.conversationID == conversationID)
                return row.conversation;
            if (!row.members)
                continue;
            for (const ImConversation &member : *row.members) {
                if (member.conversationID == conversationID)
                    return member;
            }
        }
    }
    return std::nullopt;
}

void putFolderMember(ZelkoConversation &folder, const ImConversation &conversation)
{
    if (!folder.members)
        folder.members = QList<ImConversation>{};
    QList<ImConversation> &members = *folder.members;
    members.removeIf([&](const ImConversation &m) { return m.conversationID == conversation.conversationID; });
    members.append(conversation);
    sortByRecency(members);
    refreshFolderHead(folder);
}

void removeFolderMember(ZelkoConversation &folder, const QString &conversationID)
{
    if (!folder.members)
        return;
    folder.members->removeIf([&](const ImConversation &m) { return m.conversationID == conversationID; });
    sortByRecency(*folder.members);
    refreshFolderHead(folder);
}

} // namespace zelko
