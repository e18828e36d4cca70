/*
 * Keeps group applications and what became of them, with a read mark for each user. An application
 * is pending while no handler is recorded: addPending() stores it, pending() finds it again and
 * markHandled() closes it by the id found, leaving the row as history. Listing and counting share
 * one SQL condition that limits them to live groups the viewer manages. The unread count compares
 * row ids with the mark that markRead() sets, so it depends on ids that grow and are not reused.
 */
#include "group_application_store.h"

#include "im_service.h"
#include "im_sql.h"
#include "im_user_directory.h"

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// applicationFrom() reads these by position, 0 to 9, so a column added or moved here must be
// changed there as well.
const QString kColumns = u"id, group_id, from_id, to_id, add_time, request_msg, type, handled_by, handle_result, "
                         u"handled_msg"_s;

// The query must already stand on a row, after a successful next().
GroupApplicationStore::Application applicationFrom(const QSqlQuery &q)
{
    GroupApplicationStore::Application a;
    a.id = q.value(0).toLongLong();
    a.groupID = q.value(1).toString();
    a.fromUser = q.value(2).toString();
    a.toUser = q.value(3).toString();
    a.addTime = q.value(4).toLongLong();
    a.requestMsg = q.value(5).toString();
    a.type = q.value(6).toInt();
    a.handledBy = q.value(7).toString();
    a.handleResult = q.value(8).toInt();
    a.handledMsg = q.value(9).toString();
    return a;
}

// The groups `viewer` manages, as an SQL condition on group_id.
const QString kManagedBy = u"group_id IN (SELECT m.group_id FROM im_group_members m JOIN im_groups g "
                           u"ON g.group_id = m.group_id WHERE m.user_id = ? AND m.role >= 300 AND g.dismissed = 0)"_s;

} // namespace

GroupApplicationStore::GroupApplicationStore(ImService &service) : m_db(service.database()), m_service(service) {}

void GroupApplicationStore::createSchema(ImService &service)
{
    // AUTOINCREMENT matters for the read marks, because addPending() deletes rows. With a mark at
    // 7 and row 7 replaced, the new row gets 8 and counts as unread; a plain key could hand out 7
    // again and hide it.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_group_applications (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        group_id TEXT NOT NULL,
        from_id TEXT NOT NULL,
        to_id TEXT NOT NULL DEFAULT '',
        add_time INTEGER NOT NULL,
        request_msg TEXT NOT NULL DEFAULT '',
        type INTEGER NOT NULL,
        handled_by TEXT NOT NULL DEFAULT '',
        handle_result INTEGER NOT NULL DEFAULT 0,
        handled_msg TEXT NOT NULL DEFAULT ''))"_s);
    service.exec(u"CREATE INDEX IF NOT EXISTS im_group_applications_by_group ON im_group_applications (group_id)"_s);
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_group_application_reads (
        user_id TEXT PRIMARY KEY,
        read_up_to INTEGER NOT NULL))"_s);
}

bool GroupApplicationStore::addPending(const Application &a)
{
    // Delete and insert belong together: if the insert fails, the method returns without
    // committing, so that the older application is not lost.
    SqlTransaction transaction(m_db);
    QSqlQuery q(m_db);
    // Only a pending row with the same group, people and type is replaced; handled ones stay. The
    // replacement has a higher id, so it moves to the top of listFor() and is unread again for
    // managers who had seen the old one.
    if (!runSql(q,
                u"DELETE FROM im_group_applications WHERE group_id = ? AND from_id = ? AND to_id = ? AND type = ? "
                u"AND handled_by = ''"_s,
                {a.groupID, a.fromUser, a.toUser, a.type}, "replace a group application") ||
        !runSql(q,
                u"INSERT INTO im_group_applications (group_id, from_id, to_id, add_time, request_msg, type) "
                u"VALUES (?,?,?,?,?,?)"_s,
                {a.groupID, a.fromUser, a.toUser, a.addTime, a.requestMsg, a.type}, "store a group application"))
        return false;
    return transaction.commit();
}

// The time is part of the lookup, so an answer to a replaced application finds nothing: if the one
// from 100 gave way to one from 200, asking with 100 returns none. Handled applications are not
// found either.
std::optional<GroupApplicationStore::Application> GroupApplicationStore::pending(const QString &groupId,
                                                                                 const QString &fromUser,
                                                                                 const QString &toUser, int type,
                                                                                 qint64 addTime) const
{
    QSqlQuery q(m_db);
    if (!runSql(q,
                u"SELECT "_s + kColumns +
                    u" FROM im_group_applications WHERE group_id = ? AND from_id = ? AND to_id = ? AND type = ? "
                    u"AND add_time = ? AND handled_by = ''"_s,
                {groupId, fromUser, toUser, type, addTime}, "find a group application") ||
        !q.next())
        return std::nullopt;
    return applicationFrom(q);
}

// The row is chosen by id alone, so the caller first makes sure through pending() that it is still
// open. Recording handledBy is what ends the pending state, for a refusal as much as for an
// acceptance.
bool GroupApplicationStore::markHandled(qint64 id, const QString &handledBy, bool accepted, const QString &message)
{
    QSqlQuery q(m_db);
    return runSql(q,
                  u"UPDATE im_group_applications SET handled_by = ?, handle_result = ?, handled_msg = ? WHERE id = ?"_s,
                  {handledBy,
                   accepted ? ImGroupApplicationHandleResult::Agree : ImGroupApplicationHandleResult::Refuse,
                   message, id},
                  "handle a group application");
}

// Returns handled and pending applications alike, newest first. Someone who manages no live group
// gets an empty list, as does a failed query.
QList<ImGroupApplication> GroupApplicationStore::listFor(const QString &viewer) const
{
    QList<ImGroupApplication> list;
    QSqlQuery q(m_db);
    if (!runSql(q, u"SELECT "_s + kColumns + u" FROM im_group_applications WHERE "_s + kManagedBy + u" ORDER BY id DESC"_s,
                {viewer}, "list group applications"))
        return list;
    // All rows are fetched before _view() runs, since it makes its own profile lookup for each of
    // them.
    QList<Application> rows;
    while (q.next())
        rows.append(applicationFrom(q));
    for (const Application &a : std::as_const(rows))
        list.append(_view(a, viewer));
    return list;
}

// The viewer is bound twice, first for the managed groups and then for the read mark. With the
// mark at 5 and pending ids 4, 6 and 7 the result is 2. A user who never marked anything counts
// from 0, and a failed query reports 0.
int GroupApplicationStore::unreadFor(const QString &viewer) const
{
    QSqlQuery q(m_db);
    if (!runSql(q,
                u"SELECT COUNT(*) FROM im_group_applications WHERE handled_by = '' AND "_s + kManagedBy +
                    u" AND id > COALESCE((SELECT read_up_to FROM im_group_application_reads WHERE user_id = ?), 0)"_s,
                {viewer, viewer}, "count unread group applications") ||
        !q.next())
        return 0;
    return q.value(0).toInt();
}

bool GroupApplicationStore::markRead(const QString &viewer)
{
    QSqlQuery q(m_db);
    // The mark is the highest id in the whole table, not just in the viewer's groups, so older
    // applications also count as read in a group they come to manage later. COALESCE supplies 0
    // for an empty table, where MAX gives NULL and the column forbids it.
    return runSql(q,
                  u"INSERT INTO im_group_application_reads (user_id, read_up_to) "
                  u"VALUES (?, (SELECT COALESCE(MAX(id), 0) FROM im_group_applications)) "
                  u"ON CONFLICT(user_id) DO UPDATE SET read_up_to = excluded.read_up_to"_s,
                  {viewer}, "mark group applications read");
}

ImGroupApplication GroupApplicationStore::_view(const Application &a, const QString &viewer) const
{
    ImGroupApplication view;
    view.groupID = a.groupID;
    view.fromUser = a.fromUser;
    view.toUser = a.toUser;
    view.addTime = a.addTime;
    view.requestMsg = a.requestMsg;
    view.handledMsg = a.handledMsg;
    view.type = a.type;
    // The status depends on who looks: an application handled by u1 is ByMe for u1 and ByOther for
    // another manager.
    view.handleStatus = a.handledBy.isEmpty() ? ImGroupApplicationHandleStatus::Unhandled
                        : a.handledBy == viewer ? ImGroupApplicationHandleStatus::ByMe
                                                : ImGroupApplicationHandleStatus::ByOther;
    view.handleResult = a.handleResult;
    // Only the sender's profile is looked up; toUser goes out as a bare ID. If there is no
    // profile, name and face keep their defaults and the entry is still listed.
    if (const auto profile = ImUserDirectory(m_service).profile(a.fromUser)) {
        view.fromUserNickName = profile->nickName;
        view.fromUserFaceUrl = profile->faceUrl;
    }
    return view;
}

} // namespace zelko::devserver
