#pragma once

#include "im/records/im_types.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelko::devserver {

class ImService;
class StatementCache;

// IM groups and their members: `im_groups` holds a group's settings and its
// last message sequence, `im_group_members` one row per member with role,
// join time, mute end and name card. Members' profiles come from the user
// directory; everything viewer-specific (own role, receive option, friend
// remarks) is filled in for the asking user.
class GroupStore
{
public:
    explicit GroupStore(ImService &service);

    static void createSchema(ImService &service);

    struct Group
    {
        QString groupID;
        QString groupType;
        QString name;
        QString notification;
        QString introduction;
        QString faceUrl;
        QString owner;
        int addOpt = ImGroupAddOpt::Auth;
        int approveOpt = ImGroupAddOpt::Any;
        bool allMuted = false;
        QString customInfo = QStringLiteral("{}"); // JSON object of texts
        bool dismissed = false;
    };

    std::optional<Group> group(const QString &groupId) const;
    bool exists(const QString &groupId) const { return group(groupId).has_value(); }
    // A fresh group ID ("@TGS#" and digits) that no group has.
    QString newGroupId() const;
    // Stores the group and its first members (the owner among them). False on storage failure.
    bool create(const Group &group, const QList<ImGroupMember> &members, qint64 now);

    // Role of `userId` in the group, nullopt when not a member.
    std::optional<int> role(const QString &groupId, const QString &userId) const;
    QStringList memberIds(const QString &groupId) const;
    // Members in list order (owner, administrators, members; then by join time),
    // filtered by ImMemberFilter, `offset` and at most `limit`.
    QList<ImGroupMember> members(const QString &groupId, int filter, int offset, int limit,
                                 const QString &viewer) const;
    std::optional<ImGroupMember> member(const QString &groupId, const QString &userId, const QString &viewer) const;
    ImGroupMemberBrief brief(const QString &groupId, const QString &userId, const QString &viewer) const;
    // The group as `viewer` sees it (own role 0 when not a member).
    ImGroupInfo info(const Group &group, const QString &viewer) const;
    QList<Group> groupsOf(const QString &userId) const;

    // Next message sequence of the group (strictly increasing, from 1).
    std::optional<qint64> nextSequence(const QString &groupId);

    // --- changes (each false on storage failure)
    // A former member comes back: the group's messages stored while they were
    // out stay hidden from them (`im_group_absences`).
    bool addMember(const QString &groupId, const QString &userId, int role, qint64 now);
    // The member leaves (quit or removed): messages stored afterwards are hidden from them.
    bool removeMember(const QString &groupId, const QString &userId);
    bool setRole(const QString &groupId, const QString &userId, int role);
    // The owner becomes an ordinary member, `newOwner` the owner.
    bool transferOwner(const QString &groupId, const QString &oldOwner, const QString &newOwner);
    bool setMuteUntil(const QString &groupId, const QString &userId, qint64 muteUntil);
    bool setNameCard(const QString &groupId, const QString &userId, const QString &nameCard);
    // Writes the settings of `group` (name, texts, face, options, all-muted, custom fields).
    bool saveSettings(const Group &group);
    bool setDismissed(const QString &groupId);
    // Live groups whose ID or name contains `keyword` (as switched on) among
    // `userId`'s groups, plus a live group whose ID is exactly `keyword`; at most `limit`.
    QList<Group> search(const QString &userId, const QString &keyword, bool byId, bool byName, int limit) const;

private:
    QSqlDatabase m_db;
    StatementCache &m_statements;
    ImService &m_service;
};

} // namespace zelko::devserver
