#pragma once

#include "common/state.h"
#include "im/records/contact_records.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace zelko {

// One row of a shown friend list: an index-letter header or a friend.
using FriendListEntry = std::variant<QString, FriendInfo>;

// A friend list as shown (contacts middle column, user picker, block list):
// the friends it was last given, filtered by a keyword and sorted by index
// letter, with a letter header before each run of the same letter.
class FriendGroupMemberNotifier : public State<QList<FriendListEntry>>
{
public:
    using State::State;

    // Keeps `list` as the full list (none: an empty list, and an empty list is published).
    void setFriendGroupInfos(const std::optional<QList<FriendInfo>> &list);
    // Filters the full list by `text` (all friends when empty) and publishes.
    void keyword(const QString &text);
    // Removes every friend with that user ID from the full list.
    void deleteFriend(const QString &userID);
    // The friend with that user ID in the full list.
    std::optional<FriendInfo> findFriendInfo(const QString &userID) const;

    const QList<FriendInfo> &fullList() const { return m_all; }
    QString currentKeyword() const { return m_keyword; }

    // Forgets the list and the keyword (another user signed in).
    void reset();

    // A friend's display name (remark, else nickname, else user ID) or its
    // remark contains `keyword`; plain, case-sensitive.
    static bool matches(const FriendInfo &friendInfo, const QString &keyword);
    // `friends` sorted by index letter, a header before each new letter.
    static QList<FriendListEntry> withHeaders(QList<FriendInfo> friends);

private:
    void _publish();

    QString m_keyword;
    QList<FriendInfo> m_all;
};

// The friend groups of the contacts column and the picker.
class FriendGroupListNotifier : public State<QList<FriendGroup>>
{
public:
    using State::State;

    // One unselected entry per group (name and friend count), published.
    void buildFriendGroups(const QList<ImFriendGroup> &groups);
    // Changes and republishes the entry `name` only when its flag differs.
    void isSelected(const QString &name, bool selected);
    // Publishes the entries as they are now.
    void update() { set(m_groups); }
    // Unselects every entry without publishing.
    void resetSelected();
    void reset();

private:
    QList<FriendGroup> m_groups;
};

} // namespace zelko
