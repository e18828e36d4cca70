#pragma once

#include "im/conversation/session_list_notifier.h"
#include "im/records/conversation_rows.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace zelko {

// The order key of the conversation list: the timestamp of the last message
// (0 when there is none); larger = more recent = higher up.
qint64 sessionOrderKey(const ImConversation &conversation);

// The online status type a row shows for `userID`: none when the map has no
// entry for it.
std::optional<int> onlineStatusOf(const QMap<QString, ImUserStatus> &statuses, const QString &userID);

// Sorts conversations most recent first (stable: ties keep their order).
void sortByRecency(QList<ImConversation> &conversations);

// The rows of the conversation list, kept in the list holder they are shown
// from: pinned rows, then the other rows (plain conversations and one row
// per folder), each part most recent first.
//
// One conversation event changes one or a few rows, so each is changed where
// it is and moved to its place (a binary search in the sorted part), and the
// holder publishes just that: a row changed (with what changed) and moved,
// inserted or removed. The other part is re-sorted only after rows were put
// on top without sorting (a new conversation, a chat just started); the
// re-sort moves only the rows out of order.
class SessionRows
{
public:
    explicit SessionRows(SessionListNotifier &list) : m_list(list) {}

    // Pinned rows (the first `pinnedCount`) followed by the other rows.
    qsizetype size() const { return m_list.size(); }
    const ZelkoConversation &at(qsizetype index) const { return m_list.at(index); }
    qsizetype pinnedCount() const { return m_pinned; }

    void clear();
    // Replaces every row (sorting both parts).
    void assign(QList<ZelkoConversation> pinned, QList<ZelkoConversation> other);
    // Every row with a peer user ID takes the status stored under it.
    void updateOnlineStatuses(const QMap<QString, ImUserStatus> &statuses);

    // Puts a row in its sorted place among the pinned rows (when its
    // conversation is pinned) or the other rows. A row already showing that
    // conversation is changed and moved there instead (one row per
    // conversation).
    void place(ZelkoConversation row);
    void placePinned(ZelkoConversation row);
    void placeOther(ZelkoConversation row);
    // Puts a row in front of the other rows without sorting (the same way).
    void putOnTop(ZelkoConversation row);

    // Removes every row with that conversation ID from both parts.
    void removeEverywhere(const QString &conversationID);

    // The index in the other rows of the first folder row named `name`, or -1.
    int folderIndex(const QString &name) const;
    // Every index in the other rows of folder rows named `name`.
    QList<int> folderIndexes(const QString &name) const;
    const ZelkoConversation &otherAt(int index) const { return m_list.at(m_pinned + index); }
    // Changes the other row at `index` with `edit`; publishes what it changed.
    void editOther(int index, const std::function<void(ZelkoConversation &)> &edit);
    // Changes every folder row named `name` with `edit` and moves each to its
    // sorted place.
    void editFolders(const QString &name, const std::function<void(ZelkoConversation &)> &edit);
    // Takes the row at `index` out of the other rows.
    ZelkoConversation takeOther(int index);
    // After a row's order key changed: moves it to its sorted place and
    // returns its index in the other rows.
    int resortOther(int index);

    // Sorts the parts that are out of order (after putOnTop).
    void sortBoth();

    // The conversation a row stands for when some row (or a folder's member)
    // has that ID; none otherwise.
    std::optional<ImConversation> findConversation(const QString &conversationID) const;

private:
    enum class Where { Pinned, Sorted, OnTop };
    void put(ZelkoConversation row, Where where);
    // The index `row` goes to among the rows [first, last) of the list
    // without its row `skip` (-1: none), by its order key.
    qsizetype sortedIndex(const ZelkoConversation &row, qsizetype first, qsizetype last, qsizetype skip) const;
    void removeAt(qsizetype index);

    SessionListNotifier &m_list;
    qsizetype m_pinned = 0; // the pinned rows come first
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
