/*
 * Keeps groups, their members and members' absences in SQL tables and turns the rows into the
 * records sent to clients. Reads build on each other: a page of members first selects user IDs,
 * then loads each one through the single-member read, which adds profile, friend remark and online
 * state for the viewer. Nothing is cached in the store object, so short-lived instances on the
 * same service see the same data. Dismissing a group only sets a flag; its rows stay, and callers
 * of the plain group and role reads must check that flag themselves. Leaving and coming back write
 * absence rows that bound which messages a former member may read.
 */
#include "group_store.h"

#include "im_service.h"
#include "im_sql.h"
#include "statement_cache.h"
#include "im_user_directory.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// Text that is not a JSON object gives an empty map, and a value that is not a string becomes an
// empty text: {"a":"x","b":5} reads as a = "x", b = "".
QMap<QString, QString> textMap(const QString &json)
{
    QMap<QString, QString> map;
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

// The order is a contract with groupFrom(), which reads by position 0 to 11. Add a column at the
// end and extend both together.
const QString kGroupColumns = u"group_id, group_type, name, notification, introduction, face_url, owner_id, "
                              u"add_opt, approve_opt, all_muted, custom_info, dismissed"_s;

// Expects a query positioned on a row that was selected with kGroupColumns; group() and groupsOf()
// both do so.
GroupStore::Group groupFrom(const QSqlQuery &q)
{
    GroupStore::Group g;
    g.groupID = q.value(0).toString();
    g.groupType = q.value(1).toString();
    g.name = q.value(2).toString();
    g.notification = q.value(3).toString();
    g.introduction = q.value(4).toString();
    g.faceUrl = q.value(5).toString();
    g.owner = q.value(6).toString();
    g.addOpt = q.value(7).toInt();
    g.approveOpt = q.value(8).toInt();
    g.allMuted = q.value(9).toBool();
    g.customInfo = q.value(10).toString();
    g.dismissed = q.value(11).toBool();
    return g;
}

} // namespace

GroupStore::GroupStore(ImService &service)
    : m_db(service.database()), m_statements(service.statements()), m_service(service)
{
}

// Every statement is IF NOT EXISTS, so running it on an existing database is harmless, but a
// column added to the text here does not reach a table that already exists.
void GroupStore::createSchema(ImService &service)
{
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_groups (
        group_id TEXT PRIMARY KEY,
        group_type TEXT NOT NULL,
        name TEXT NOT NULL DEFAULT '',
        notification TEXT NOT NULL DEFAULT '',
        introduction TEXT NOT NULL DEFAULT '',
        face_url TEXT NOT NULL DEFAULT '',
        owner_id TEXT NOT NULL,
        add_opt INTEGER NOT NULL DEFAULT 1,
        approve_opt INTEGER NOT NULL DEFAULT 2,
        all_muted INTEGER NOT NULL DEFAULT 0,
        custom_info TEXT NOT NULL DEFAULT '{}',
        create_time INTEGER NOT NULL,
        last_seq INTEGER NOT NULL DEFAULT 0,
        dismissed INTEGER NOT NULL DEFAULT 0))"_s);
    // The primary key allows one row per user and group, and adding someone who is already in
    // fails on it. The default role 200 is the ordinary member; 300 and 400 are administrator and
    // owner in the queries below.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_group_members (
        group_id TEXT NOT NULL,
        user_id TEXT NOT NULL,
        role INTEGER NOT NULL DEFAULT 200,
        join_time INTEGER NOT NULL,
        mute_until INTEGER NOT NULL DEFAULT 0,
        name_card TEXT NOT NULL DEFAULT '',
        custom_info TEXT NOT NULL DEFAULT '{}',
        PRIMARY KEY (group_id, user_id)))"_s);
    // The primary key starts with group_id and does not help a lookup by user alone, which is what
    // groupsOf() does.
    service.exec(u"CREATE INDEX IF NOT EXISTS im_group_members_by_user ON im_group_members (user_id)"_s);
    // The times a user was out of a group after having been in it: the group's
    // messages stored after `left_after_row` and up to `back_after_row` (NULL
    // while still out) are not theirs to read.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_group_absences (
        group_id TEXT NOT NULL,
        user_id TEXT NOT NULL,
        left_after_row INTEGER NOT NULL,
        back_after_row INTEGER))"_s);
    service.exec(
        u"CREATE INDEX IF NOT EXISTS im_group_absences_by_member ON im_group_absences (group_id, user_id)"_s);
}

// An empty ID is answered without a query. A failed read also gives nullopt, so callers cannot
// tell it from a missing group. Dismissed groups are returned with `dismissed` set.
std::optional<GroupStore::Group> GroupStore::group(const QString &groupId) const
{
    PreparedQuery q(m_statements);
    if (groupId.isEmpty() ||
        !q.run(u"SELECT "_s + kGroupColumns + u" FROM im_groups WHERE group_id = ?"_s, {groupId}, "read a group") ||
        !q.next())
        return std::nullopt;
    return groupFrom(q);
}

QString GroupStore::newGroupId() const
{
    for (;;) {
        // The upper bound of bounded() is exclusive, so the number runs from 100000000 to
        // 999999998 and has nine digits throughout. A taken number is simply drawn again.
        const QString id = u"@TGS#"_s + QString::number(QRandomGenerator::global()->bounded(100000000, 999999999));
        if (!exists(id))
            return id;
    }
}

// The IDs in `members` must be distinct, and the owner must be among them with the owner role,
// because nothing here derives that row from `g.owner`. Mute end and custom fields of the members
// start at the column defaults.
bool GroupStore::create(const Group &g, const QList<ImGroupMember> &members, qint64 now)
{
    PreparedQuery q(m_statements);
    if (!q.run(u"INSERT INTO im_groups (group_id, group_type, name, notification, introduction, face_url, owner_id, "
                u"add_opt, approve_opt, all_muted, custom_info, create_time) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"_s,
                {g.groupID, g.groupType, g.name, g.notification, g.introduction, g.faceUrl, g.owner, g.addOpt,
                 g.approveOpt, g.allMuted, g.customInfo, now},
                "create a group"))
        return false;
    // All first members share one join time, so among equal roles the member list falls back to
    // the order of user IDs.
    for (const ImGroupMember &m : members) {
        if (!q.run(u"INSERT INTO im_group_members (group_id, user_id, role, join_time, name_card) VALUES (?,?,?,?,?)"_s,
                    {g.groupID, m.userID, m.role, now, m.nameCard}, "add a group member"))
            return false;
    }
    return true;
}

// Looks at the member row only, which stays after a dismissal; a caller that cares must check
// `dismissed` on the group as well.
std::optional<int> GroupStore::role(const QString &groupId, const QString &userId) const
{
    PreparedQuery q(m_statements);
    if (!q.run(u"SELECT role FROM im_group_members WHERE group_id = ? AND user_id = ?"_s, {groupId, userId},
                "read a member role") ||
        !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

// A failed query gives an empty list, the same as a group without members.
QStringList GroupStore::memberIds(const QString &groupId) const
{
    QStringList ids;
    PreparedQuery q(m_statements);
    if (q.run(u"SELECT user_id FROM im_group_members WHERE group_id = ? ORDER BY join_time, user_id"_s, {groupId},
               "list group members")) {
        while (q.next())
            ids.append(q.value(0).toString());
    }
    return ids;
}

QList<ImGroupMember> GroupStore::members(const QString &groupId, int filter, int offset, int limit,
                                         const QString &viewer) const
{
    QString where;
    // The conditions are fixed texts and the caller's values are bound, so no input enters the
    // SQL. All, like any unlisted value, adds no condition.
    switch (filter) {
    case ImMemberFilter::Owner:
        where = u" AND role = 400"_s;
        break;
    case ImMemberFilter::Admin:
        where = u" AND role = 300"_s;
        break;
    case ImMemberFilter::Common:
        where = u" AND role = 200"_s;
        break;
    default:
        break;
    }
    QList<ImGroupMember> list;
    PreparedQuery q(m_statements);
    // Descending role puts 400, 300 and 200 in that order. The user ID as last key makes the order
    // total; without it, members with equal join times could repeat or vanish between pages.
    if (!q.run(u"SELECT user_id FROM im_group_members WHERE group_id = ?"_s + where +
                    u" ORDER BY role DESC, join_time, user_id LIMIT ? OFFSET ?"_s,
                {groupId, limit, offset}, "page group members"))
        return list;
    QStringList ids;
    while (q.next())
        ids.append(q.value(0).toString());
    // The IDs are collected before this loop because member() runs queries of its own. An ID whose
    // row can no longer be read is skipped.
    for (const QString &id : std::as_const(ids)) {
        if (auto m = member(groupId, id, viewer))
            list.append(*m);
    }
    return list;
}

std::optional<ImGroupMember> GroupStore::member(const QString &groupId, const QString &userId,
                                                const QString &viewer) const
{
    PreparedQuery q(m_statements);
    if (!q.run(u"SELECT role, join_time, mute_until, name_card, custom_info FROM im_group_members "
                u"WHERE group_id = ? AND user_id = ?"_s,
                {groupId, userId}, "read a group member") ||
        !q.next())
        return std::nullopt;
    ImGroupMember m;
    m.userID = userId;
    m.role = q.value(0).toInt();
    m.joinTime = q.value(1).toLongLong();
    // An expired mute reads as none.
    const qint64 muteUntil = q.value(2).toLongLong();
    // A mute ending exactly now counts as over: at time 1000 a stored 1000 reads as 0 and 1001
    // stays 1001. The stored value itself is not cleared.
    m.muteUntil = muteUntil > QDateTime::currentSecsSinceEpoch() ? muteUntil : 0;
    m.nameCard = q.value(3).toString();
    m.customInfo = textMap(q.value(4).toString());
    ImUserDirectory directory(m_service);
    // Without a profile the nickname and face keep their defaults; the member is still returned.
    if (const auto profile = directory.profile(userId)) {
        m.nickName = profile->nickName;
        m.faceUrl = profile->faceUrl;
    }
    m.friendRemark = directory.friendRemark(viewer, userId);
    m.isOnline = m_service.isOnline(userId);
    return m;
}

ImGroupMemberBrief GroupStore::brief(const QString &groupId, const QString &userId, const QString &viewer) const
{
    if (const auto m = member(groupId, userId, viewer))
        return m->brief();
    // Someone who left the group: still named by their profile.
    ImGroupMemberBrief b;
    b.userID = userId;
    ImUserDirectory directory(m_service);
    if (const auto profile = directory.profile(userId)) {
        b.nickName = profile->nickName;
        b.faceUrl = profile->faceUrl;
    }
    b.friendRemark = directory.friendRemark(viewer, userId);
    return b;
}

// Joins the stored settings with what depends on the viewer. Each call runs three more queries,
// which counts when it is used over a list of groups.
ImGroupInfo GroupStore::info(const Group &g, const QString &viewer) const
{
    ImGroupInfo info;
    info.groupID = g.groupID;
    info.groupType = g.groupType;
    info.groupName = g.name;
    info.notification = g.notification;
    info.introduction = g.introduction;
    info.faceUrl = g.faceUrl;
    info.isAllMuted = g.allMuted;
    info.owner = g.owner;
    info.groupAddOpt = g.addOpt;
    info.approveOpt = g.approveOpt;
    info.customInfo = textMap(g.customInfo);
    info.role = role(g.groupID, viewer).value_or(ImMemberRole::None);
    PreparedQuery q(m_statements);
    // Counted from the member rows on each call, so no stored total has to be kept in step when
    // members come and go.
    if (q.run(u"SELECT COUNT(*) FROM im_group_members WHERE group_id = ?"_s, {g.groupID}, "count members") &&
        q.next())
        info.memberCount = q.value(0).toInt();
    // The option belongs to the viewer's conversation row. Without such a row `recvOpt` keeps its
    // default.
    if (q.run(u"SELECT recv_opt FROM im_conversations WHERE owner_id = ? AND conv_id = ?"_s,
               {viewer, ImConversationPrefix::Group + g.groupID}, "read a receive option") &&
        q.next())
        info.recvOpt = q.value(0).toInt();
    return info;
}

// Sorted by when the groups were created, not by when the user joined; search() inherits this
// order.
QList<GroupStore::Group> GroupStore::groupsOf(const QString &userId) const
{
    QList<Group> groups;
    PreparedQuery q(m_statements);
    if (q.run(u"SELECT "_s + kGroupColumns +
                   u" FROM im_groups WHERE group_id IN (SELECT group_id FROM im_group_members WHERE user_id = ?) "
                   u"AND dismissed = 0 ORDER BY create_time, group_id"_s,
               {userId}, "list joined groups")) {
        while (q.next())
            groups.append(groupFrom(q));
    }
    return groups;
}

// last_seq starts at 0, so the first call yields 1. For an unknown group the UPDATE changes no row
// and still succeeds; the SELECT then finds nothing and the result is nullopt.
std::optional<qint64> GroupStore::nextSequence(const QString &groupId)
{
    PreparedQuery q(m_statements);
    if (!q.run(u"UPDATE im_groups SET last_seq = last_seq + 1 WHERE group_id = ?"_s, {groupId}, "advance a sequence") ||
        !q.run(u"SELECT last_seq FROM im_groups WHERE group_id = ?"_s, {groupId}, "read a sequence") || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

bool GroupStore::addMember(const QString &groupId, const QString &userId, int role, qint64 now)
{
    // A former member who comes back reads the group again from the messages stored from now on.
    PreparedQuery q(m_statements);
    // Closes the open absence at the highest message row. If that was 40 on leaving and is 55 now,
    // rows 41 to 55 stay hidden and 56 is readable. For a first-time member no absence matches,
    // which is no error, and the insert follows.
    return q.run(u"UPDATE im_group_absences SET back_after_row = (SELECT COALESCE(MAX(row), 0) FROM im_messages)"
                  u" WHERE group_id = ? AND user_id = ? AND back_after_row IS NULL"_s,
                  {groupId, userId}, "end a member's absence") &&
           q.run(u"INSERT INTO im_group_members (group_id, user_id, role, join_time) VALUES (?,?,?,?)"_s,
                  {groupId, userId, role, now}, "add a group member");
}

bool GroupStore::removeMember(const QString &groupId, const QString &userId)
{
    // What is stored from now on is not the former member's to read.
    PreparedQuery q(m_statements);
    // Meant for a current member: deleting no row is no failure, and the absence is recorded
    // regardless. MAX without GROUP BY returns one row even for an empty im_messages, where
    // COALESCE makes it 0, so exactly one open absence is inserted.
    return q.run(u"DELETE FROM im_group_members WHERE group_id = ? AND user_id = ?"_s, {groupId, userId},
                  "remove a group member") &&
           q.run(u"INSERT INTO im_group_absences (group_id, user_id, left_after_row)"
                  u" SELECT ?, ?, COALESCE(MAX(row), 0) FROM im_messages"_s,
                  {groupId, userId}, "record a member's leaving");
}

// Changes the member row only. `owner_id` in im_groups stays as it is, so ownership has to move
// through transferOwner().
bool GroupStore::setRole(const QString &groupId, const QString &userId, int role)
{
    PreparedQuery q(m_statements);
    return q.run(u"UPDATE im_group_members SET role = ? WHERE group_id = ? AND user_id = ?"_s,
                  {role, groupId, userId}, "set a member role");
}

// Ownership is held twice, as the role of a member row and as owner_id, and both must change
// together; hence one transaction, committed only after all three updates succeeded. The old owner
// is demoted first, so passing the same user twice still ends with that user as owner.
bool GroupStore::transferOwner(const QString &groupId, const QString &oldOwner, const QString &newOwner)
{
    SqlTransaction transaction(m_db);
    PreparedQuery q(m_statements);
    if (!setRole(groupId, oldOwner, ImMemberRole::Member) || !setRole(groupId, newOwner, ImMemberRole::Owner) ||
        !q.run(u"UPDATE im_groups SET owner_id = ? WHERE group_id = ?"_s, {newOwner, groupId},
                "transfer a group"))
        return false;
    return transaction.commit();
}

// `muteUntil` is in seconds since the epoch, as member() compares it with the current time; 0 or a
// past time lifts the mute.
bool GroupStore::setMuteUntil(const QString &groupId, const QString &userId, qint64 muteUntil)
{
    PreparedQuery q(m_statements);
    return q.run(u"UPDATE im_group_members SET mute_until = ? WHERE group_id = ? AND user_id = ?"_s,
                  {muteUntil, groupId, userId}, "mute a member");
}

bool GroupStore::setNameCard(const QString &groupId, const QString &userId, const QString &nameCard)
{
    PreparedQuery q(m_statements);
    return q.run(u"UPDATE im_group_members SET name_card = ? WHERE group_id = ? AND user_id = ?"_s,
                  {nameCard, groupId, userId}, "set a name card");
}

// Overwrites all eight settings, so start from a Group just read with group() and change fields in
// it; a field left at its default would replace the stored text. Type, owner and the dismissed
// flag are not written.
bool GroupStore::saveSettings(const Group &g)
{
    PreparedQuery q(m_statements);
    return q.run(u"UPDATE im_groups SET name = ?, notification = ?, introduction = ?, face_url = ?, add_opt = ?, "
                  u"approve_opt = ?, all_muted = ?, custom_info = ? WHERE group_id = ?"_s,
                  {g.name, g.notification, g.introduction, g.faceUrl, g.addOpt, g.approveOpt, g.allMuted,
                   g.customInfo, g.groupID},
                  "save group settings");
}

// Members and absences are kept. The group disappears from groupsOf() and search(), while group()
// and role() go on answering for it.
bool GroupStore::setDismissed(const QString &groupId)
{
    PreparedQuery q(m_statements);
    return q.run(u"UPDATE im_groups SET dismissed = 1 WHERE group_id = ?"_s, {groupId}, "dismiss a group");
}

QList<GroupStore::Group> GroupStore::search(const QString &userId, const QString &keyword, bool byId, bool byName,
                                            int limit) const
{
    QList<Group> found;
    // The user's own groups first (in joining order), then a group found by its exact ID.
    for (const Group &g : groupsOf(userId)) {
        // Tested before each append, so the list never grows past `limit`, and a limit of 0
        // returns nothing.
        if (found.size() >= limit)
            return found;
        if ((byId && g.groupID.contains(keyword)) || (byName && g.name.contains(keyword)))
            found.append(g);
    }
    // This finds a group the user is not in, but only by its full ID; a part of the ID or a name
    // matches the user's own groups alone.
    if (byId && found.size() < limit) {
        const auto exact = group(keyword);
        // A group of the user with this very ID was already added by the loop, since an ID
        // contains itself; without the check it would appear twice.
        const bool listed = std::any_of(found.cbegin(), found.cend(),
                                        [&](const Group &g) { return g.groupID == keyword; });
        if (exact && !exact->dismissed && !listed)
            found.append(*exact);
    }
    return found;
}

} // namespace zelko::devserver
