/*
 * Keeps one row per user and conversation in SQLite and turns those rows into the view the client
 * receives. A change is a read-modify-write: row() or ensure() first, then save(), then
 * announce(), which reads the row again and pushes it to the owner if online. Rendering joins the
 * stored row with folder names, user or group data and the last message, either read singly or,
 * for the whole list, from lookups gathered beforehand. Deleting only marks a row, so code reading
 * through row() has to test the flag itself. Folders live in two tables linked by owner and name,
 * without foreign keys, so the methods here keep them in step.
 */
#include "conversation_store.h"

#include "group_store.h"
#include "im_service.h"
#include "im_sql.h"
#include "statement_cache.h"
#include "im_user_directory.h"
#include "message_store.h"

#include <QJsonDocument>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// rowFrom() reads these columns by position. Adding, removing or moving one means renumbering the
// indexes there.
const QString kColumns =
    u"owner_id, conv_id, conv_type, target_id, unread, last_row, pinned, recv_opt, mentions, cleared_row, deleted"_s;

// Expects a query that selected kColumns and stands on a row. Mentions are stored as JSON text;
// text that does not parse gives an empty list.
ConversationStore::Row rowFrom(const QSqlQuery &q)
{
    ConversationStore::Row r;
    r.owner = q.value(0).toString();
    r.conversationId = q.value(1).toString();
    r.type = q.value(2).toInt();
    r.target = q.value(3).toString();
    r.unread = q.value(4).toInt();
    r.lastRow = q.value(5).toLongLong();
    r.pinned = q.value(6).toBool();
    r.recvOpt = q.value(7).toInt();
    r.mentions = imListFromJson<ImGroupAtInfo>(QJsonDocument::fromJson(q.value(8).toString().toUtf8()).array());
    r.clearedRow = q.value(9).toLongLong();
    r.deleted = q.value(10).toBool();
    return r;
}

// The key the conversation's messages are stored under (see MessageStore).
QString conversationKey(const QString &owner, const ConversationRef &ref)
{
    // A group has one key for all its members, so the owner plays no part in it.
    if (ref.type == ImConversationType::Group)
        return u"group:"_s + ref.target;
    // The two IDs are put in order so that both sides get the same key: owner "bob" with "alice"
    // and owner "alice" with "bob" both give "alice", the separator, "bob". The control character
    // keeps pairs such as "ab"+"c" and "a"+"bc" apart.
    return owner < ref.target ? u"c2c:"_s + owner + QChar(0x1f) + ref.target
                              : u"c2c:"_s + ref.target + QChar(0x1f) + owner;
}

} // namespace

// A light handle over the service's database and statement cache. It caches no rows, so separate
// instances see the same data.
ConversationStore::ConversationStore(ImService &service)
    : m_db(service.database()), m_statements(service.statements()), m_service(service)
{
}

// Can run at every start, since existing tables are left alone. For the same reason, a column
// added to these statements does not reach a database that already has the table.
void ConversationStore::createSchema(ImService &service)
{
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_conversations (
        owner_id TEXT NOT NULL,
        conv_id TEXT NOT NULL,
        conv_key TEXT NOT NULL,
        conv_type INTEGER NOT NULL,
        target_id TEXT NOT NULL,
        unread INTEGER NOT NULL DEFAULT 0,
        last_row INTEGER NOT NULL DEFAULT 0,
        pinned INTEGER NOT NULL DEFAULT 0,
        recv_opt INTEGER NOT NULL DEFAULT 0,
        mentions TEXT NOT NULL DEFAULT '[]',
        cleared_row INTEGER NOT NULL DEFAULT 0,
        deleted INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (owner_id, conv_id)))"_s);
    // The primary key starts with the owner, so it does not help to find all owners of one thread.
    // This index does, through the shared key.
    service.exec(u"CREATE INDEX IF NOT EXISTS im_conversations_by_key ON im_conversations (conv_key, owner_id)"_s);
    // Position holds the creation order, which the name-based primary key cannot express.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_conv_folders (
        owner_id TEXT NOT NULL,
        name TEXT NOT NULL,
        position INTEGER NOT NULL,
        PRIMARY KEY (owner_id, name)))"_s);
    // The three-part key allows a conversation in several folders but just once in each;
    // addToFolder() relies on that.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_conv_folder_members (
        owner_id TEXT NOT NULL,
        name TEXT NOT NULL,
        conv_id TEXT NOT NULL,
        PRIMARY KEY (owner_id, name, conv_id)))"_s);
}

// Rows marked deleted are returned too. No value means either that there is no such row or that
// the query failed.
std::optional<ConversationStore::Row> ConversationStore::row(const QString &owner, const QString &conversationId) const
{
    PreparedQuery q(m_statements);
    if (!q.run(u"SELECT "_s + kColumns + u" FROM im_conversations WHERE owner_id = ? AND conv_id = ?"_s,
                {owner, conversationId}, "read a conversation") ||
        !q.next())
        return std::nullopt;
    return rowFrom(q);
}

// Three outcomes: true when the conversation newly enters the list, false when nothing became
// visible, and no value for an unparsable ID or a failed write. For example, a first call with
// listed false inserts a hidden row and answers false; a later call with listed true unhides it
// and answers true.
std::optional<bool> ConversationStore::ensure(const QString &owner, const QString &conversationId, bool listed)
{
    const auto ref = parseConversationId(conversationId);
    if (!ref)
        return std::nullopt;
    if (auto existing = row(owner, conversationId)) {
        // A visible row needs nothing, and a hidden one stays hidden unless the caller wants it
        // listed.
        if (!existing->deleted || !listed)
            return false;
        // Only the flag changes, so the pin and the receive option from before the deletion are
        // kept.
        existing->deleted = false;
        return save(*existing) ? std::optional<bool>(true) : std::nullopt;
    }
    PreparedQuery q(m_statements);
    // The columns not named here start from the schema defaults: nothing unread, not pinned, no
    // last message.
    if (!q.run(u"INSERT INTO im_conversations (owner_id, conv_id, conv_key, conv_type, target_id, deleted)"
                u" VALUES (?,?,?,?,?,?)"_s,
                {owner, conversationId, conversationKey(owner, *ref), ref->type, ref->target, !listed},
                "create a conversation"))
        return std::nullopt;
    return listed;
}

// Writes every mutable column, so pass a row that was just read, not one built from scratch. Type,
// target and key are fixed at creation and are not written. As a plain UPDATE it creates no row.
bool ConversationStore::save(const Row &r)
{
    PreparedQuery q(m_statements);
    return q.run(u"UPDATE im_conversations SET unread = ?, last_row = ?, pinned = ?, recv_opt = ?, mentions = ?,"
                  u" cleared_row = ?, deleted = ? WHERE owner_id = ? AND conv_id = ?"_s,
                  {r.unread, r.lastRow, r.pinned, r.recvOpt,
                   QString::fromUtf8(QJsonDocument(imToJsonArray(r.mentions)).toJson(QJsonDocument::Compact)),
                   r.clearedRow, r.deleted, r.owner, r.conversationId},
                  "update a conversation");
}

ImConversation ConversationStore::render(const Row &r) const
{
    return render(r, nullptr);
}

// Takes the rows because just the peers in them need profiles. Folder names and friend remarks are
// read for the owner as a whole.
ConversationStore::OwnerLookups ConversationStore::lookupsFor(const QString &owner, const QList<Row> &rows) const
{
    OwnerLookups lookups;
    PreparedQuery q(m_statements);
    // The join supplies the folder's position, so appending in result order leaves each
    // conversation's names in creation order.
    if (q.run(u"SELECT m.conv_id, m.name FROM im_conv_folder_members m JOIN im_conv_folders f"
               u" ON f.owner_id = m.owner_id AND f.name = m.name"
               u" WHERE m.owner_id = ? ORDER BY f.position"_s,
               {owner}, "list the folders' members")) {
        while (q.next())
            lookups.folders[q.value(0).toString()].append(q.value(1).toString());
    }
    QStringList peers;
    for (const Row &r : rows) {
        // Groups are left out because their target is a group ID, which has no user profile.
        if (r.type != ImConversationType::Group)
            peers.append(r.target);
    }
    ImUserDirectory directory(m_service);
    lookups.remarks = directory.friendRemarks(owner);
    for (const ImUserProfile &profile : directory.profiles(peers))
        lookups.profiles.insert(profile.userID, profile);
    return lookups;
}

// Both ways of rendering meet here, so the list and single events show a conversation alike. The
// lookups must have been built for this row's owner.
ImConversation ConversationStore::render(const Row &r, const OwnerLookups *lookups) const
{
    ImConversation c;
    c.conversationID = r.conversationId;
    c.type = r.type;
    c.unreadCount = r.unread;
    c.isPinned = r.pinned;
    c.recvOpt = r.recvOpt;
    c.groupAtInfoList = r.mentions;
    // A conversation in no folder has no entry in the hash, and value() then gives an empty list.
    c.conversationGroupList = lookups ? lookups->folders.value(r.conversationId)
                                      : foldersOf(r.owner, r.conversationId);
    if (r.type == ImConversationType::Group) {
        c.groupID = r.target;
        // If the group cannot be read, the conversation is still rendered, with its ID but without
        // name or picture.
        if (const auto group = GroupStore(m_service).group(r.target)) {
            c.showName = group->name;
            c.faceUrl = group->faceUrl;
            c.groupType = group->groupType;
        }
    } else {
        c.userID = r.target;
        ImUserDirectory directory(m_service);
        const QString remark = lookups ? lookups->remarks.value(r.target) : directory.friendRemark(r.owner, r.target);
        // With lookups, a missing profile means there is none, and no further query is made for
        // it.
        const auto profile = !lookups                            ? directory.profile(r.target)
                             : lookups->profiles.contains(r.target) ? std::optional(lookups->profiles.value(r.target))
                                                                    : std::nullopt;
        // The owner's own remark wins, then the nickname, then the bare user ID, so a conversation
        // with a user has a name even without a profile.
        c.showName = !remark.isEmpty() ? remark : profile && !profile->nickName.isEmpty() ? profile->nickName : r.target;
        c.faceUrl = profile ? profile->faceUrl : QString();
    }
    // Zero is the column's default and means there is no last message. When the row points to a
    // message that cannot be read, lastMessage stays at its default.
    if (r.lastRow > 0) {
        MessageStore messages(m_service);
        if (const auto last = messages.byRow(r.lastRow))
            c.lastMessage = messages.render(*last, r.owner);
    }
    return c;
}

// Hidden rows are filtered in SQL and no order is promised. A failed query looks like an empty
// list.
QList<ImConversation> ConversationStore::list(const QString &owner) const
{
    QList<Row> rows;
    PreparedQuery q(m_statements);
    if (q.run(u"SELECT "_s + kColumns + u" FROM im_conversations WHERE owner_id = ? AND deleted = 0"_s, {owner},
               "list conversations")) {
        while (q.next())
            rows.append(rowFrom(q));
    }
    const OwnerLookups lookups = lookupsFor(owner, rows);
    QList<ImConversation> list;
    list.reserve(rows.size()); // a conversation is a large value: no copies as the list grows
    for (const Row &r : std::as_const(rows))
        list.append(render(r, &lookups));
    return list;
}

// Returns early for an offline owner, which spares the rendering. Hidden conversations are
// dropped, and if none remain no event is sent.
void ConversationStore::announce(const QString &owner, const QStringList &conversationIds, bool asNew) const
{
    if (!m_service.isOnline(owner) || conversationIds.isEmpty())
        return;
    QJsonArray list;
    for (const QString &id : conversationIds) {
        if (const auto r = row(owner, id); r && !r->deleted)
            list.append(render(*r).toJson());
    }
    if (!list.isEmpty())
        m_service.pushToUser(owner, asNew ? u"newConversations"_s : u"conversationsChanged"_s,
                             {{u"conversationList"_s, list}});
}

// An empty list can mean no folders or a failed read.
QStringList ConversationStore::folders(const QString &owner) const
{
    QStringList names;
    PreparedQuery q(m_statements);
    if (q.run(u"SELECT name FROM im_conv_folders WHERE owner_id = ? ORDER BY position"_s, {owner},
               "list folders")) {
        while (q.next())
            names.append(q.value(0).toString());
    }
    return names;
}

// Joined with the folder table for its position, so a membership row without a folder does not
// show up.
QStringList ConversationStore::foldersOf(const QString &owner, const QString &conversationId) const
{
    QStringList names;
    PreparedQuery q(m_statements);
    if (q.run(u"SELECT m.name FROM im_conv_folder_members m JOIN im_conv_folders f"
               u" ON f.owner_id = m.owner_id AND f.name = m.name"
               u" WHERE m.owner_id = ? AND m.conv_id = ? ORDER BY f.position"_s,
               {owner, conversationId}, "list a conversation's folders")) {
        while (q.next())
            names.append(q.value(0).toString());
    }
    return names;
}

// Sorted by conversation ID, not by when each was added.
QStringList ConversationStore::folderMembers(const QString &owner, const QString &folder) const
{
    QStringList ids;
    PreparedQuery q(m_statements);
    if (q.run(u"SELECT conv_id FROM im_conv_folder_members WHERE owner_id = ? AND name = ? ORDER BY conv_id"_s,
               {owner, folder}, "list a folder")) {
        while (q.next())
            ids.append(q.value(0).toString());
    }
    return ids;
}

// MAX without GROUP BY yields one row even for an owner without folders, so COALESCE makes the
// first position 1. With positions 1, 2 and 5 taken, the next is 6: gaps are not filled. A name
// the owner already uses violates the primary key.
bool ConversationStore::createFolder(const QString &owner, const QString &folder)
{
    PreparedQuery q(m_statements);
    return q.run(u"INSERT INTO im_conv_folders (owner_id, name, position)"
                  u" SELECT ?, ?, COALESCE(MAX(position), 0) + 1 FROM im_conv_folders WHERE owner_id = ?"_s,
                  {owner, folder, owner}, "create a folder");
}

// Does not check that the folder exists; callers do. Repeated IDs are ignored thanks to the
// primary key, and an empty list succeeds.
bool ConversationStore::addToFolder(const QString &owner, const QString &folder, const QStringList &conversationIds)
{
    PreparedQuery q(m_statements);
    for (const QString &id : conversationIds) {
        if (!q.run(u"INSERT OR IGNORE INTO im_conv_folder_members (owner_id, name, conv_id) VALUES (?,?,?)"_s,
                    {owner, folder, id}, "add to a folder"))
            return false;
    }
    return true;
}

// Removing a conversation that is not in the folder succeeds without effect.
bool ConversationStore::removeFromFolder(const QString &owner, const QString &folder,
                                         const QStringList &conversationIds)
{
    PreparedQuery q(m_statements);
    for (const QString &id : conversationIds) {
        if (!q.run(u"DELETE FROM im_conv_folder_members WHERE owner_id = ? AND name = ? AND conv_id = ?"_s,
                    {owner, folder, id}, "remove from a folder"))
            return false;
    }
    return true;
}

// Members go first, and && skips the second statement if the first fails. The folder then remains
// listed and deleting it can be tried again.
bool ConversationStore::deleteFolder(const QString &owner, const QString &folder)
{
    PreparedQuery q(m_statements);
    return q.run(u"DELETE FROM im_conv_folder_members WHERE owner_id = ? AND name = ?"_s, {owner, folder},
                  "empty a folder") &&
           q.run(u"DELETE FROM im_conv_folders WHERE owner_id = ? AND name = ?"_s, {owner, folder},
                  "delete a folder");
}

// Position is not touched, so a renamed folder keeps its place. The new name must be free, since
// both tables have the name in their primary key.
bool ConversationStore::renameFolder(const QString &owner, const QString &oldName, const QString &newName)
{
    PreparedQuery q(m_statements);
    return q.run(u"UPDATE im_conv_folder_members SET name = ? WHERE owner_id = ? AND name = ?"_s,
                  {newName, owner, oldName}, "rename a folder's members") &&
           q.run(u"UPDATE im_conv_folders SET name = ? WHERE owner_id = ? AND name = ?"_s,
                  {newName, owner, oldName}, "rename a folder");
}

} // namespace zelko::devserver
