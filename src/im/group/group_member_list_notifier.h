#pragma once

#include "common/state.h"
#include "im/records/contact_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace zelko {

// One row of the shown member list: an index-letter header or a member.
using GroupMemberListEntry = std::variant<QString, GroupMemberInfo>;

// All members of the open group as the member list shows them: sorted by
// index letter, with the letter as a header entry before each run of it.
// It also keeps the plain (sorted) member list it was built from.
class GroupMemberListNotifier : public State<QList<GroupMemberListEntry>>
{
public:
    using State::State;

    // Keeps `list` sorted by index letter (plain string order, stable) and publishes the entries.
    void setGroupMemberList(QList<GroupMemberInfo> list);
    // With `list`: rebuilds from it. Without: publishes the current entries again.
    void update(const std::optional<QList<GroupMemberInfo>> &list = std::nullopt);
    // User IDs of the kept members, in their order.
    QStringList getAllMemberId() const;

    const QList<GroupMemberInfo> &members() const { return m_members; }
    void reset();

private:
    QList<GroupMemberInfo> m_members;
};

} // namespace zelko
