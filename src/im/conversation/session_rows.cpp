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

qint64 rowKey(const std::unique_ptr<ZelkoConversation> &row)
{
    return rowKey(*row);
}

void stableSortRows(SessionRows::Rows &rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return rowKey(a) > rowKey(b); });
}

void removeRows(SessionRows::Rows &rows, const QString &conversationID)
{
    std::erase_if(rows, [&](const auto &row) { return row->conversation.conversationID == conversationID; });
}

SessionRows::Rows heldRows(QList<ZelkoConversation> rows)
{
    SessionRows::Rows held;
    held.reserve(size_t(rows.size()));
    for (ZelkoConversation &row : rows)
        held.push_back(std::make_unique<ZelkoConversation>(std::move(row)));
    return held;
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
    rows.reserve(qsizetype(m_pinned.size() + m_other.size()));
    for (const auto &row : m_pinned)
        rows.append(*row);
    for (const auto &row : m_other)
        rows.append(*row);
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
    m_pinned = heldRows(std::move(pinned));
    m_other = heldRows(std::move(other));
    stableSortRows(m_pinned);
    stableSortRows(m_other);
    m_otherUnsorted = false;
}

void SessionRows::updateOnlineStatuses(const QMap<QString, ImUserStatus> &statuses)
{
    for (Rows *rows : {&m_pinned, &m_other}) {
        for (auto &row : *rows) {
            if (!row->conversation.userID.isEmpty())
                row->onlineStatus = onlineStatusOf(statuses, row->conversation.userID);
        }
    }
}

void SessionRows::insertSorted(Rows &rows, ZelkoConversation row)
{
    // After the more recent rows, before those no more recent: of
    // conversations whose last messages share a second, the one that changed
    // last is on top.
    const qint64 key = rowKey(row);
    const auto at = std::partition_point(rows.begin(), rows.end(), [key](const auto &r) { return rowKey(r) > key; });
    rows.insert(at, std::make_unique<ZelkoConversation>(std::move(row)));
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
    if (m_otherUnsorted) // sorted by sortBoth, which keeps it before its ties
        m_other.insert(m_other.begin(), std::make_unique<ZelkoConversation>(std::move(row)));
    else
        insertSorted(m_other, std::move(row));
}

void SessionRows::putOnTop(ZelkoConversation row)
{
    m_other.insert(m_other.begin(), std::make_unique<ZelkoConversation>(std::move(row)));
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
    for (size_t i = 0; i < m_other.size(); ++i) {
        if (m_other[i]->folderName == name)
            return int(i);
    }
    return -1;
}

QList<int> SessionRows::folderIndexes(const QString &name) const
{
    QList<int> indexes;
    for (size_t i = 0; i < m_other.size(); ++i) {
        if (m_other[i]->folderName == name)
            indexes.append(int(i));
    }
    return indexes;
}

ZelkoConversation SessionRows::takeOther(int index)
{
    const auto at = m_other.begin() + index;
    ZelkoConversation row = std::move(**at);
    m_other.erase(at);
    return row;
}

void SessionRows::resortOther(int index)
{
    if (m_otherUnsorted)
        return; // sortBoth puts it in place
    insertSorted(m_other, takeOther(index));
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
    for (const Rows *rows : {&m_pinned, &m_other}) {
        for (const auto &held : *rows) {
            const ZelkoConversation &row = *held;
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
