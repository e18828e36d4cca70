#pragma once

#include "im/records/conversation_rows.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

namespace zelko {

// The order key of the conversation list: the timestamp of the last message
// (0 when there is none); larger = more recent = higher up.
qint64 sessionOrderKey(const ImConversation &conversation);

// The online status type a row shows for `userID`: none when the map has no
// entry for it.
std::optional<int> onlineStatusOf(const QMap<QString, ImUserStatus> &statuses, const QString &userID);

// Sorts conversations most recent first (stable: ties keep their order).
void sortByRecency(QList<ImConversation> &conversations);

// The rows of the conversation list: pinned rows, then the other rows (plain
// conversations and one row per folder), each part most recent first.
//
// One conversation event changes one or a few rows, so rows are moved to
// their place (a binary search in the sorted part) instead of re-sorting the
// whole list; the parts are re-sorted only after rows were put on top
// without sorting (a new conversation, a chat just started). Rows are held
// by pointer, so moving one shifts pointers, not records: an event costs
// little more than publishing the new list (one copy of every row).
class SessionRows
{
public:
    using Rows = std::vector<std::unique_ptr<ZelkoConversation>>;

    const Rows &pinned() const { return m_pinned; }
    const Rows &other() const { return m_other; }
    // Pinned rows followed by the other rows.
    QList<ZelkoConversation> published() const;

    void clear();
    // Replaces every row (sorting both parts).
    void assign(QList<ZelkoConversation> pinned, QList<ZelkoConversation> other);
    // Every row with a peer user ID takes the status stored under it.
    void updateOnlineStatuses(const QMap<QString, ImUserStatus> &statuses);

    // Puts a row in its sorted place among the pinned rows (when its
    // conversation is pinned) or the other rows.
    void place(ZelkoConversation row);
    void placePinned(ZelkoConversation row);
    void placeOther(ZelkoConversation row);
    // Puts a row in front of the other rows without sorting.
    void putOnTop(ZelkoConversation row);

    // Removes every row with that conversation ID from both parts.
    void removeEverywhere(const QString &conversationID);
    void removeFromPinned(const QString &conversationID);
    void removeFromOther(const QString &conversationID);

    // The index in the other rows of the first folder row named `name`, or -1.
    int folderIndex(const QString &name) const;
    // Every index in the other rows of folder rows named `name`.
    QList<int> folderIndexes(const QString &name) const;
    ZelkoConversation &otherAt(int index) { return *m_other[size_t(index)]; }
    // Takes the row at `index` out of the other rows.
    ZelkoConversation takeOther(int index);
    // After a row's order key changed: moves it to its sorted place.
    void resortOther(int index);

    // Sorts the parts that are out of order (after putOnTop).
    void sortBoth();

    // The conversation a row stands for when some row (or a folder's member)
    // has that ID; none otherwise.
    std::optional<ImConversation> findConversation(const QString &conversationID) const;

private:
    static void insertSorted(Rows &rows, ZelkoConversation row);

    Rows m_pinned;
    Rows m_other;
    bool m_otherUnsorted = false;
};

// Replaces (or adds) `conversation` among a folder row's members, re-sorts
// them and takes the folder's last message and latest member name from the
// most recent one.
void putFolderMember(ZelkoConversation &folder, const ImConversation &conversation);
// Removes the member with that ID (if any) and refreshes the folder's last
// message and latest member name (none when the folder is now empty).
void removeFolderMember(ZelkoConversation &folder, const QString &conversationID);

} // namespace zelko
