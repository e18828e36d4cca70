/*
 * Stores friendships, applications, block lists and friend groups as SQL rows, reached through the
 * connection handed over by the service. Apart from the schema, statements go through the local
 * run(), which binds values by position, logs a failure and returns false. Readers then give the
 * same answer as for no row, while writers pass the false on. Writers made of several statements
 * stop at the first failure and open no transaction of their own, so a caller who needs all or
 * nothing wraps them in inTransaction(). The tables must exist first, through createSchema().
 */
#include "friend_store.h"

#include "common/logging.h"
#include "im_service.h"
#include "im_user_directory.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// Prepares and runs one statement with its values bound in order; a failure is logged.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    query.prepare(sql);
    // The nth value fills the nth question mark, so a list must follow the order in the SQL text,
    // not that of the method's parameters: setRemark() passes the remark first because SET stands
    // before WHERE.
    for (const QVariant &value : values) {
        // A null text would be stored as NULL: every text column holds '' instead.
        const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
        query.addBindValue(nullText ? QVariant(u""_s) : value);
    }
    if (query.exec())
        return true;
    qCWarning(lcDevServer) << "friendship query failed:" << query.lastError().text();
    return false;
}

// For statements whose rows nobody reads: the query ends with this call and only success comes
// back. A QSqlDatabase copy is a handle to the same connection, so the statement joins a
// transaction already open on it.
bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    return run(query, sql, values);
}

// Collects the first column of the result in the order the SQL asks for. A failed query gives an
// empty list, which a caller cannot tell from no rows.
QStringList texts(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QStringList found;
    QSqlQuery query(db);
    if (run(query, sql, values)) {
        while (query.next())
            found.append(query.value(0).toString());
    }
    return found;
}

} // namespace

// True needs both a query that ran and a row. The order of the arguments matters: the first is the
// one who blocked, and a block in the other direction is a separate row.
bool isBlocked(const QSqlDatabase &db, const QString &ownerId, const QString &senderId)
{
    QSqlQuery query(db);
    return run(query, u"SELECT 1 FROM im_blacklist WHERE owner_id = ? AND blocked_id = ?"_s, {ownerId, senderId}) &&
           query.next();
}

// The store keeps a reference to the service, which must therefore outlive it.
FriendStore::FriendStore(ImService &service) : m_service(service), m_db(service.database()) {}

void FriendStore::createSchema(ImService &service)
{
    ImUserDirectory::createSchema(service); // im_friends and the profiles it reads
    // The key is the ordered pair, so A to B and B to A can both be pending, while a second
    // application in the same direction meets the first one's row, which saveApplication() relies
    // on.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_friend_applications (
        from_id TEXT NOT NULL,
        to_id TEXT NOT NULL,
        wording TEXT NOT NULL DEFAULT '',
        source TEXT NOT NULL DEFAULT '',
        friend_group TEXT NOT NULL DEFAULT '',
        add_time INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (from_id, to_id)))"_s);
    // The primary key's index begins with from_id and cannot serve a search by to_id alone, which
    // applicationsOf() needs for the received ones.
    service.exec(u"CREATE INDEX IF NOT EXISTS im_friend_applications_to ON im_friend_applications (to_id)"_s);
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_blacklist (
        owner_id TEXT NOT NULL,
        blocked_id TEXT NOT NULL,
        add_time INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (owner_id, blocked_id)))"_s);
    // In SQLite this id is the rowid, normally one above the largest present, so sorting by id
    // gives creation order. The id of a deleted group can come back: with groups 1, 2 and 3,
    // deleting 3 makes the next one 3 again.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_friend_groups (
        id INTEGER PRIMARY KEY,
        owner_id TEXT NOT NULL,
        name TEXT NOT NULL,
        UNIQUE (owner_id, name)))"_s);
    // Members hang on the group's id, so a rename leaves them alone. No foreign key cleans up
    // here: deleteGroup() and endFriendship() have to delete these rows themselves.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_friend_group_members (
        group_id INTEGER NOT NULL,
        friend_id TEXT NOT NULL,
        PRIMARY KEY (group_id, friend_id)))"_s);
}

// --- friends ----------------------------------------------------------------

bool FriendStore::lists(const QString &ownerId, const QString &friendId) const
{
    QSqlQuery query(m_db);
    return run(query, u"SELECT 1 FROM im_friends WHERE owner_id = ? AND friend_id = ?"_s, {ownerId, friendId}) &&
           query.next();
}

// Combines two one-way lookups. If only the row owned by userId exists, the result is InMyList;
// swap the arguments and the same data gives InOtherList.
int FriendStore::relation(const QString &userId, const QString &otherId) const
{
    const bool mine = lists(userId, otherId);
    const bool theirs = lists(otherId, userId);
    if (mine && theirs)
        return ImFriendRelation::BothWay;
    if (mine)
        return ImFriendRelation::InMyList;
    return theirs ? ImFriendRelation::InOtherList : ImFriendRelation::None;
}

// The listing is checked first, so a profile is returned only for someone the owner lists. A
// listed friend without a profile in the directory also gives none.
std::optional<ImFriendInfo> FriendStore::friendInfo(const QString &ownerId, const QString &friendId) const
{
    if (!lists(ownerId, friendId))
        return std::nullopt;
    const std::optional<ImUserProfile> profile = ImUserDirectory(m_service).profile(friendId);
    if (!profile)
        return std::nullopt;
    ImFriendInfo info;
    info.userID = friendId;
    info.friendRemark = ImUserDirectory(m_service).friendRemark(ownerId, friendId);
    info.friendGroups = _groupsOf(ownerId, friendId);
    info.userProfile = *profile;
    return info;
}

QStringList FriendStore::friendsOf(const QString &ownerId) const
{
    // Friends added at the same moment are sorted by ID, which keeps the order the same from call
    // to call.
    return texts(m_db, u"SELECT friend_id FROM im_friends WHERE owner_id = ? ORDER BY add_time, friend_id"_s,
                 {ownerId});
}

// DO NOTHING leaves an existing row with its first add_time. If only one side is present, the call
// adds the missing one and still succeeds.
bool FriendStore::makeFriends(const QString &a, const QString &b, qint64 now)
{
    const QString sql = u"INSERT INTO im_friends (owner_id, friend_id, add_time) VALUES (?, ?, ?) "
                        u"ON CONFLICT (owner_id, friend_id) DO NOTHING"_s;
    return run(m_db, sql, {a, b, now}) && run(m_db, sql, {b, a, now});
}

bool FriendStore::endFriendship(const QString &a, const QString &b)
{
    const QString rows = u"DELETE FROM im_friends WHERE owner_id = ? AND friend_id = ?"_s;
    const QString members = u"DELETE FROM im_friend_group_members WHERE friend_id = ? AND group_id IN "
                            u"(SELECT id FROM im_friend_groups WHERE owner_id = ?)"_s;
    // The member statement takes the friend first and the owner second, so {b, a} removes b from
    // a's groups and {a, b} the reverse. Deleting rows that are not there counts as success, so
    // the call may be repeated.
    return run(m_db, rows, {a, b}) && run(m_db, rows, {b, a}) && run(m_db, members, {b, a}) &&
           run(m_db, members, {a, b});
}

bool FriendStore::setRemark(const QString &ownerId, const QString &friendId, const QString &remark)
{
    // True means the statement ran, not that a row changed: for a friend who is not listed nothing
    // is stored.
    return run(m_db, u"UPDATE im_friends SET remark = ? WHERE owner_id = ? AND friend_id = ?"_s,
               {remark, ownerId, friendId});
}

// --- applications -------------------------------------------------------------

std::optional<FriendStore::Application> FriendStore::application(const QString &fromId, const QString &toId) const
{
    QSqlQuery query(m_db);
    if (!run(query,
             u"SELECT wording, source, friend_group, add_time FROM im_friend_applications "
             u"WHERE from_id = ? AND to_id = ?"_s,
             {fromId, toId}) ||
        !query.next())
        return std::nullopt;
    // Both IDs come from the arguments, as the WHERE clause fixed them, so column 0 is the wording
    // here, while in applicationsOf() it is from_id.
    return Application{fromId, toId, query.value(0).toString(), query.value(1).toString(),
                       query.value(2).toString(), query.value(3).toLongLong()};
}

// Applying again overwrites the pending row instead of adding one. In the SQL, excluded names the
// values that could not be inserted, so wording, source, group and time all come from the latest
// call, and the new time moves the entry in applicationsOf().
bool FriendStore::saveApplication(const Application &a)
{
    return run(m_db,
               u"INSERT INTO im_friend_applications (from_id, to_id, wording, source, friend_group, add_time) "
               u"VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (from_id, to_id) DO UPDATE SET wording = excluded.wording, "
               u"source = excluded.source, friend_group = excluded.friend_group, add_time = excluded.add_time"_s,
               {a.fromId, a.toId, a.wording, a.source, a.friendGroup, a.addTime});
}

bool FriendStore::deleteApplications(const QString &a, const QString &b)
{
    return run(m_db,
               u"DELETE FROM im_friend_applications WHERE (from_id = ? AND to_id = ?) OR (from_id = ? AND to_id = ?)"_s,
               {a, b, b, a});
}

QList<FriendStore::Application> FriendStore::applicationsOf(const QString &userId) const
{
    QList<Application> found;
    QSqlQuery query(m_db);
    if (!run(query,
             u"SELECT from_id, to_id, wording, source, friend_group, add_time FROM im_friend_applications "
             u"WHERE from_id = ? OR to_id = ? ORDER BY add_time, rowid"_s,
             {userId, userId}))
        return found;
    while (query.next()) {
        found.append(Application{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                 query.value(3).toString(), query.value(4).toString(),
                                 query.value(5).toLongLong()});
    }
    return found;
}

// For an application from u1 to u2, u2 gets userID u1 with ComeIn and u1 gets userID u2 with
// SendOut. Whoever is not the receiver is treated as the sender, so viewerId must be one of the
// two. Without a profile, nickname and face keep their defaults; friendGroup is not passed on.
ImFriendApplication FriendStore::viewOf(const Application &application, const QString &viewerId) const
{
    const bool incoming = application.toId == viewerId;
    ImFriendApplication view;
    view.userID = incoming ? application.fromId : application.toId;
    if (const auto profile = ImUserDirectory(m_service).profile(view.userID)) {
        view.nickname = profile->nickName;
        view.faceUrl = profile->faceUrl;
    }
    view.addTime = application.addTime;
    view.addSource = application.source;
    view.addWording = application.wording;
    view.type = incoming ? ImFriendApplicationType::ComeIn : ImFriendApplicationType::SendOut;
    return view;
}

// --- block list -----------------------------------------------------------------

bool FriendStore::block(const QString &ownerId, const QString &userId, qint64 now)
{
    // Blocking someone twice succeeds and keeps the first add_time, so their place in blockedBy()
    // does not move.
    return run(m_db,
               u"INSERT INTO im_blacklist (owner_id, blocked_id, add_time) VALUES (?, ?, ?) "
               u"ON CONFLICT (owner_id, blocked_id) DO NOTHING"_s,
               {ownerId, userId, now});
}

bool FriendStore::unblock(const QString &ownerId, const QString &userId)
{
    return run(m_db, u"DELETE FROM im_blacklist WHERE owner_id = ? AND blocked_id = ?"_s, {ownerId, userId});
}

QStringList FriendStore::blockedBy(const QString &ownerId) const
{
    return texts(m_db, u"SELECT blocked_id FROM im_blacklist WHERE owner_id = ? ORDER BY add_time, rowid"_s,
                 {ownerId});
}

// --- friend groups --------------------------------------------------------------

QList<ImFriendGroup> FriendStore::groups(const QString &ownerId, const QStringList &names) const
{
    QList<ImFriendGroup> found;
    QSqlQuery query(m_db);
    if (!run(query, u"SELECT id, name FROM im_friend_groups WHERE owner_id = ? ORDER BY id"_s, {ownerId}))
        return found;
    while (query.next()) {
        ImFriendGroup group;
        group.name = query.value(1).toString();
        // An empty list of names selects all groups. Names the owner does not have are skipped
        // silently, and the result follows creation order, not the order of names.
        if (!names.isEmpty() && !names.contains(group.name))
            continue;
        // The inner lookup uses its own QSqlQuery, so the outer one keeps its position among the
        // groups.
        group.friendIDList = texts(m_db,
                                   u"SELECT friend_id FROM im_friend_group_members WHERE group_id = ? "
                                   u"ORDER BY rowid"_s,
                                   {query.value(0)});
        group.friendCount = int(group.friendIDList.size());
        found.append(group);
    }
    return found;
}

// UNIQUE (owner_id, name) allows at most one match, so reading a single row is enough.
std::optional<qint64> FriendStore::_groupId(const QString &ownerId, const QString &name) const
{
    QSqlQuery query(m_db);
    if (run(query, u"SELECT id FROM im_friend_groups WHERE owner_id = ? AND name = ?"_s, {ownerId, name}) &&
        query.next())
        return query.value(0).toLongLong();
    return std::nullopt;
}

QStringList FriendStore::_groupsOf(const QString &ownerId, const QString &friendId) const
{
    return texts(m_db,
                 u"SELECT g.name FROM im_friend_groups g JOIN im_friend_group_members m ON m.group_id = g.id "
                 u"WHERE g.owner_id = ? AND m.friend_id = ? ORDER BY g.id"_s,
                 {ownerId, friendId});
}

bool FriendStore::groupExists(const QString &ownerId, const QString &name) const
{
    return _groupId(ownerId, name).has_value();
}

// Unlike the other inserts this has no ON CONFLICT: a name the owner already uses breaks the
// UNIQUE rule, is logged and returns false. groupExists() can tell beforehand.
bool FriendStore::createGroup(const QString &ownerId, const QString &name)
{
    return run(m_db, u"INSERT INTO im_friend_groups (owner_id, name) VALUES (?, ?)"_s, {ownerId, name});
}

// False when newName is already taken by another group of the owner; an unknown oldName changes
// nothing and still returns true.
bool FriendStore::renameGroup(const QString &ownerId, const QString &oldName, const QString &newName)
{
    return run(m_db, u"UPDATE im_friend_groups SET name = ? WHERE owner_id = ? AND name = ?"_s,
               {newName, ownerId, oldName});
}

bool FriendStore::deleteGroup(const QString &ownerId, const QString &name)
{
    const std::optional<qint64> id = _groupId(ownerId, name);
    // A group that does not exist is already in the wanted state, so this is success.
    if (!id)
        return true;
    // Members go too because ids can be reused: rows left behind would turn up in a later group
    // given the same id.
    return run(m_db, u"DELETE FROM im_friend_group_members WHERE group_id = ?"_s, {*id}) &&
           run(m_db, u"DELETE FROM im_friend_groups WHERE id = ?"_s, {*id});
}

// An unknown group gives false, a friend already in the group true. Whether friendId is in the
// owner's friend list is not checked here.
bool FriendStore::addToGroup(const QString &ownerId, const QString &name, const QString &friendId)
{
    const std::optional<qint64> id = _groupId(ownerId, name);
    return id && run(m_db,
                     u"INSERT INTO im_friend_group_members (group_id, friend_id) VALUES (?, ?) "
                     u"ON CONFLICT (group_id, friend_id) DO NOTHING"_s,
                     {*id, friendId});
}

} // namespace zelko::devserver
