/*
 * Keeps messages in SQLite and decides who may see them. A created message waits in im_created for
 * its owner; insert() gives a message its place in im_messages, where the growing row number
 * orders history and marks what a user has cleared or missed. Lookups turn table rows into
 * StoredMessage, and render() turns that into what one viewer sees. Visibility is a shared SQL
 * condition over the viewer's im_conversations row, while byId(), byRow() and bySequence() do not
 * apply it. Merged forwards keep copies under a bundle ID that several messages can carry.
 * createSchema() must run before the queries.
 */
#include "message_store.h"

#include "group_store.h"
#include "im_service.h"
#include "im_sql.h"
#include "statement_cache.h"
#include "im_user_directory.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// Nesting depth up to which a merged forward inside a merged forward can be opened.
constexpr int kMaxMergeDepth = 8;

// messageFrom() reads these columns by position, so a change of order or a new column must be made
// in both places. The names need im_messages to be aliased as m.
const QString kColumns = u"m.row, m.msg_id, m.group_id, m.sender, m.receiver, m.seq, m.timestamp, m.body, "
                         u"m.status, m.revoker, m.local_owner, m.bundle_id"_s;

QString toText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Expects a query positioned on a row selected with kColumns. A body that does not parse as JSON
// becomes an empty object instead of an error.
StoredMessage messageFrom(const QSqlQuery &q)
{
    StoredMessage m;
    m.row = q.value(0).toLongLong();
    m.msgID = q.value(1).toString();
    m.groupID = q.value(2).toString();
    m.sender = q.value(3).toString();
    m.receiver = q.value(4).toString();
    m.seq = q.value(5).toLongLong();
    m.timestamp = q.value(6).toLongLong();
    m.content = ImMessage::fromJson(QJsonDocument::fromJson(q.value(7).toString().toUtf8()).object());
    m.status = q.value(8).toInt();
    m.revoker = q.value(9).toString();
    m.localOwner = q.value(10).toString();
    m.bundleId = q.value(11).toString();
    return m;
}

QList<StoredMessage> messagesFrom(QSqlQuery &q)
{
    QList<StoredMessage> list;
    while (q.next())
        list.append(messageFrom(q));
    return list;
}

// The key shared by both sides of a one-to-one conversation, and a group's.
QString c2cKey(const QString &a, const QString &b)
{
    // The smaller ID goes first, so bob to ann and ann to bob both give ann, the separator, then
    // bob. The control character keeps pairs apart that would otherwise run together, such as ab
    // with c and a with bc.
    return a < b ? u"c2c:"_s + a + QChar(0x1f) + b : u"c2c:"_s + b + QChar(0x1f) + a;
}

QString groupKey(const QString &groupId)
{
    return u"group:"_s + groupId;
}

QString keyOf(const StoredMessage &m)
{
    return m.isGroup() ? groupKey(m.groupID) : c2cKey(m.sender, m.receiver);
}

// A person named by a stored group tips message: the user ID and public
// profile only. Friend remarks are each viewer's own and name cards change;
// every client puts in its own names when it shows the tips.
ImGroupMemberBrief tipsPerson(const ImGroupMemberBrief &brief)
{
    ImGroupMemberBrief person;
    person.userID = brief.userID;
    person.nickName = brief.nickName;
    person.faceUrl = brief.faceUrl;
    return person;
}

// What insert() writes to the body column. Values that depend on the viewer or change over time,
// such as remarks and profiles, are left out here and filled in by render().
ImMessage storedContent(const ImMessage &message)
{
    ImMessage content = MessageStore::contentOf(message);
    if (content.groupTipsElem) {
        content.groupTipsElem->opMember = tipsPerson(content.groupTipsElem->opMember);
        for (ImGroupMemberBrief &person : content.groupTipsElem->memberList)
            person = tipsPerson(person);
    }
    return content;
}

// The text searched for a message: only text elements are searched.
QString searchTextOf(const ImMessage &content)
{
    return content.elemType == ImElemType::Text && content.textElem ? content.textElem->text : QString();
}

} // namespace

// Names the conversation from the viewer's side: for a message from ann to bob, ann gets the ID
// with bob and bob the ID with ann. Someone who is neither gets the sender's, so this is no test
// of membership.
QString StoredMessage::conversationIdFor(const QString &viewer) const
{
    if (isGroup())
        return ImConversationPrefix::Group + groupID;
    return ImConversationPrefix::C2C + (viewer == sender ? receiver : sender);
}

QStringList StoredMessage::participants(const QStringList &groupMembers) const
{
    // Comes first because a notice stored for one user can sit in a group, and must not reach the
    // other members.
    if (!localOwner.isEmpty())
        return {localOwner};
    if (isGroup())
        return groupMembers;
    // A message to oneself lists the person once, so that work done per participant is not done
    // twice.
    return sender == receiver ? QStringList{sender} : QStringList{sender, receiver};
}

// A prefix with nothing after it is refused, so a returned reference has a user or group ID in it.
std::optional<ConversationRef> parseConversationId(const QString &conversationId)
{
    if (conversationId.startsWith(ImConversationPrefix::C2C) && conversationId.size() > ImConversationPrefix::C2C.size())
        return ConversationRef{ImConversationType::C2C, conversationId.mid(ImConversationPrefix::C2C.size())};
    if (conversationId.startsWith(ImConversationPrefix::Group) &&
        conversationId.size() > ImConversationPrefix::Group.size())
        return ConversationRef{ImConversationType::Group, conversationId.mid(ImConversationPrefix::Group.size())};
    return std::nullopt;
}

MessageStore::MessageStore(ImService &service)
    : m_db(service.database()), m_statements(service.statements()), m_service(service)
{
}

void MessageStore::createSchema(ImService &service)
{
    // AUTOINCREMENT keeps SQLite from giving out the row number of a deleted message again.
    // Cleared positions, absences and history cursors are all compared with row, so a reused low
    // number would put a new message in the wrong place.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_messages (
        row INTEGER PRIMARY KEY AUTOINCREMENT,
        msg_id TEXT UNIQUE NOT NULL,
        conv_key TEXT NOT NULL,
        group_id TEXT NOT NULL DEFAULT '',
        sender TEXT NOT NULL,
        receiver TEXT NOT NULL DEFAULT '',
        seq INTEGER NOT NULL DEFAULT 0,
        timestamp INTEGER NOT NULL,
        elem_type INTEGER NOT NULL,
        search_text TEXT NOT NULL DEFAULT '',
        body TEXT NOT NULL,
        status INTEGER NOT NULL DEFAULT 2,
        revoker TEXT NOT NULL DEFAULT '',
        local_owner TEXT NOT NULL DEFAULT '',
        bundle_id TEXT NOT NULL DEFAULT ''))"_s);
    // Matches how history() reads: one conversation, ordered by row, from a given row downwards.
    service.exec(u"CREATE INDEX IF NOT EXISTS im_messages_by_conversation ON im_messages (conv_key, row)"_s);
    service.exec(u"CREATE INDEX IF NOT EXISTS im_messages_by_group_seq ON im_messages (group_id, seq)"_s);
    service.exec(u"CREATE INDEX IF NOT EXISTS im_messages_by_bundle ON im_messages (bundle_id)"_s);
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_created (
        msg_id TEXT PRIMARY KEY,
        owner_id TEXT NOT NULL,
        body TEXT NOT NULL,
        bundle_id TEXT NOT NULL DEFAULT '',
        created_at INTEGER NOT NULL DEFAULT 0))"_s);
    // Databases made before created messages expired lack their creation time
    // (their created messages count as expired).
    QSqlQuery columns(service.database());
    // The column is added just when the check itself ran and found none; if the check fails, the
    // table is left as it is.
    if (columns.exec(u"SELECT 1 FROM pragma_table_info('im_created') WHERE name = 'created_at'"_s) && !columns.next())
        service.exec(u"ALTER TABLE im_created ADD COLUMN created_at INTEGER NOT NULL DEFAULT 0"_s);
    // Has to follow the step above, since an older table has no created_at to index until then.
    service.exec(u"CREATE INDEX IF NOT EXISTS im_created_by_owner ON im_created (owner_id, created_at)"_s);
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_hidden_messages (
        user_id TEXT NOT NULL,
        msg_id TEXT NOT NULL,
        PRIMARY KEY (user_id, msg_id)))"_s);
    // item_bundle is filled when the copied message is itself a merged forward. It links an inner
    // bundle to the outer one, and _canOpen() follows that link outwards.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_merge_items (
        bundle_id TEXT NOT NULL,
        position INTEGER NOT NULL,
        msg_id TEXT NOT NULL,
        item_bundle TEXT NOT NULL DEFAULT '',
        body TEXT NOT NULL,
        PRIMARY KEY (bundle_id, position)))"_s);
    service.exec(u"CREATE INDEX IF NOT EXISTS im_merge_items_by_item_bundle ON im_merge_items (item_bundle)"_s);
}

QString MessageStore::newMessageId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Copies the parts that make up the content and drops ID, sender, profile, status and times. The
// list is explicit, so an element type added to ImMessage must be added here too, or it vanishes
// on storing and forwarding.
ImMessage MessageStore::contentOf(const ImMessage &message)
{
    ImMessage c;
    c.elemType = message.elemType;
    c.textElem = message.textElem;
    c.customElem = message.customElem;
    c.imageElem = message.imageElem;
    c.soundElem = message.soundElem;
    c.videoElem = message.videoElem;
    c.fileElem = message.fileElem;
    c.locationElem = message.locationElem;
    c.faceElem = message.faceElem;
    c.groupTipsElem = message.groupTipsElem;
    c.mergerElem = message.mergerElem;
    c.groupAtUserList = message.groupAtUserList;
    c.cloudCustomData = message.cloudCustomData;
    c.isOnlineUserOnly = message.isOnlineUserOnly;
    return c;
}

// Stores content under a new ID for its owner and tidies the table in the same step, so no
// separate cleanup job is needed. Returns nothing if a statement or the commit fails.
std::optional<QString> MessageStore::saveCreated(const QString &owner, const ImMessage &content,
                                                 const QString &bundleId)
{
    const QString id = newMessageId();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // One transaction: the three statements cost one write to disk, not three.
    SqlTransaction transaction(m_db);
    // The statements are chained with ||, so the first failure returns before commit(). The last
    // one breaks ties by rowid: with a limit of 2 and three messages made in the same second, the
    // one inserted first is dropped and the new one stays.
    PreparedQuery q(m_statements);
    // Expired ones go first; of the owner's, only the newest ones are kept.
    if (!q.run(u"DELETE FROM im_created WHERE created_at <= ?"_s, {_createdCutoff()}, "drop expired created messages") ||
        !q.run(u"INSERT INTO im_created (msg_id, owner_id, body, bundle_id, created_at) VALUES (?,?,?,?,?)"_s,
                {id, owner, toText(contentOf(content).toJson()), bundleId, now}, "store a created message") ||
        !q.run(u"DELETE FROM im_created WHERE owner_id = ? AND msg_id NOT IN (SELECT msg_id FROM im_created"
                u" WHERE owner_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ?)"_s,
                {owner, owner, m_service.config().createdMessagesPerUser()}, "keep the newest created messages") ||
        !transaction.commit())
        return std::nullopt;
    return id;
}

std::optional<CreatedMessage> MessageStore::created(const QString &owner, const QString &msgId) const
{
    // Expiry is checked on reading too, because expired rows are deleted only when somebody
    // creates a message and may still lie in the table.
    PreparedQuery q(m_statements);
    if (!q.run(u"SELECT body, bundle_id FROM im_created WHERE msg_id = ? AND owner_id = ? AND created_at > ?"_s,
                {msgId, owner, _createdCutoff()}, "read a created message") ||
        !q.next())
        return std::nullopt;
    return CreatedMessage{ImMessage::fromJson(QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object()),
                          q.value(1).toString()};
}

bool MessageStore::idInUse(const QString &msgId) const
{
    // Both tables are checked, because a message can be looked up by ID in either. A single row
    // from one of them settles it.
    PreparedQuery q(m_statements);
    // A failed read counts as taken: the caller then makes a new ID.
    return !q.run(u"SELECT 1 FROM im_messages WHERE msg_id = ? UNION ALL SELECT 1 FROM im_created WHERE msg_id = ?"_s,
                   {msgId, msgId}, "check a message ID") ||
           q.next();
}

// Changes the caller's record as well: content is cut down to what is stored, and row and seq are
// filled in. Group messages must arrive with their seq already set.
bool MessageStore::insert(StoredMessage &m)
{
    m.content = storedContent(m.content);
    PreparedQuery q(m_statements);
    if (!q.run(u"INSERT INTO im_messages (msg_id, conv_key, group_id, sender, receiver, seq, timestamp, elem_type, "
                u"search_text, body, status, local_owner, bundle_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"_s,
                {m.msgID, keyOf(m), m.groupID, m.sender, m.receiver, m.seq, m.timestamp, m.content.elemType,
                 searchTextOf(m.content), toText(m.content.toJson()), m.status, m.localOwner, m.bundleId},
                "store a message"))
        return false;
    m.row = q.lastInsertId().toLongLong();
    // The row number is known only after the insert, so numbering takes a second statement. A
    // message stored as row 42 gets sequence 42, in the record and in the table.
    if (!m.isGroup() && m.seq == 0) {
        // One-to-one messages take their row as sequence.
        m.seq = m.row;
        q.run(u"UPDATE im_messages SET seq = row WHERE row = ?"_s, {m.row}, "number a message");
    }
    return true;
}

// Finds the message whoever asks. Callers acting for a user have to add isVisibleTo() or a check
// of their own.
std::optional<StoredMessage> MessageStore::byId(const QString &msgId) const
{
    PreparedQuery q(m_statements);
    if (!q.run(u"SELECT "_s + kColumns + u" FROM im_messages m WHERE m.msg_id = ?"_s, {msgId}, "find a message") ||
        !q.next())
        return std::nullopt;
    return messageFrom(q);
}

std::optional<StoredMessage> MessageStore::bySequence(const QString &groupId, qint64 seq) const
{
    // Local notices are left out, so a sequence number leads to a message meant for the group and
    // not to one user's private notice.
    PreparedQuery q(m_statements);
    if (!q.run(u"SELECT "_s + kColumns +
                    u" FROM im_messages m WHERE m.group_id = ? AND m.seq = ? AND m.local_owner = ''"_s,
                {groupId, seq}, "find a message by sequence") ||
        !q.next())
        return std::nullopt;
    return messageFrom(q);
}

std::optional<StoredMessage> MessageStore::byRow(qint64 row) const
{
    PreparedQuery q(m_statements);
    if (!q.run(u"SELECT "_s + kColumns + u" FROM im_messages m WHERE m.row = ?"_s, {row}, "read a message") ||
        !q.next())
        return std::nullopt;
    return messageFrom(q);
}

ImMessage MessageStore::revokedContent(const ImMessage &content)
{
    // The same kind of message with every element emptied: no text, data, URL,
    // path or name is left, and no mentions or custom data.
    ImMessage blank;
    blank.elemType = content.elemType;
    // Passes on whether an element is present, never what it holds: emplace() builds a default
    // one. Viewers therefore still get an element that fits elemType.
    const auto empty = [](const auto &element, auto &into) {
        if (element)
            into.emplace();
    };
    empty(content.textElem, blank.textElem);
    empty(content.customElem, blank.customElem);
    empty(content.imageElem, blank.imageElem);
    empty(content.soundElem, blank.soundElem);
    empty(content.videoElem, blank.videoElem);
    empty(content.fileElem, blank.fileElem);
    empty(content.locationElem, blank.locationElem);
    empty(content.faceElem, blank.faceElem);
    empty(content.mergerElem, blank.mergerElem);
    return blank;
}

bool MessageStore::setRevoked(const StoredMessage &message, const QString &revoker)
{
    // Only who revoked it and when it was sent stay; the merged copies it
    // carried no longer open through it.
    PreparedQuery q(m_statements);
    // The row itself stays, so history still shows that a message was revoked. Emptying bundle_id
    // closes the merged copies through this message alone; a forwarded copy has its own row and
    // still opens them.
    return q.run(u"UPDATE im_messages SET status = ?, revoker = ?, body = ?, search_text = '', bundle_id = ''"
                  u" WHERE row = ?"_s,
                  {ImMessageStatus::Revoked, revoker, toText(revokedContent(message.content).toJson()), message.row},
                  "revoke a message");
}

// Starts with a space and expects the caller's SQL to end in AND, with im_messages as m and
// im_conversations as c. It has no placeholders of its own, so it can be inserted without shifting
// the caller's bound values.
QString MessageStore::_conversationCondition() const
{
    // Joined with the viewer's conversation row `c`: cleared rows, deletions, other users' notices
    // and a group's messages stored while the viewer was out of it are out.
    return u" m.row > c.cleared_row AND (m.local_owner = '' OR m.local_owner = c.owner_id)"
           u" AND NOT EXISTS (SELECT 1 FROM im_hidden_messages h WHERE h.user_id = c.owner_id AND h.msg_id = m.msg_id)"
           u" AND NOT "_s +
           _absentCondition(u"c.owner_id"_s);
}

// user is pasted in as SQL and must be a column name or a placeholder, not a user ID. With
// left_after_row 100 and back_after_row 150, rows 101 to 150 count as missed while 100 and 151 do
// not; without a return, everything from 101 on is missed.
QString MessageStore::_absentCondition(const QString &user)
{
    // The viewer's own local notices stay theirs.
    return u"(m.local_owner = '' AND EXISTS (SELECT 1 FROM im_group_absences a WHERE a.group_id = m.group_id"
           u" AND a.user_id = "_s +
           user + u" AND m.row > a.left_after_row AND (a.back_after_row IS NULL OR m.row <= a.back_after_row)))"_s;
}

bool MessageStore::storedWhileAbsent(const StoredMessage &message, const QString &user) const
{
    PreparedQuery q(m_statements);
    // The condition's placeholder comes after the one for the row, so the values are bound as row,
    // then user.
    return q.run(u"SELECT 1 FROM im_messages m WHERE m.row = ? AND "_s + _absentCondition(u"?"_s),
                  {message.row, user}, "check a member's absence") &&
           q.next();
}

// Joins on the user's own conversation row, so a user who has none for this conversation sees
// nothing of it. A failed query counts as not visible.
bool MessageStore::isVisibleTo(const StoredMessage &message, const QString &user) const
{
    PreparedQuery q(m_statements);
    return q.run(u"SELECT 1 FROM im_messages m JOIN im_conversations c ON c.conv_key = m.conv_key AND c.owner_id = ?"
                  u" WHERE m.row = ? AND"_s +
                      _conversationCondition(),
                  {user, message.row}, "check a message's visibility") &&
           q.next();
}

// Builds the message for one viewer from the stored content plus what is looked up now. Two
// viewers can get different userID, friendRemark, member details and paths, so a result must not
// be reused for another viewer.
ImMessage MessageStore::render(const StoredMessage &s, const QString &viewer) const
{
    ImMessage m = s.content;
    m.msgID = s.msgID;
    m.timestamp = s.timestamp;
    m.seq = s.seq;
    m.sender = s.sender;
    m.groupID = s.groupID;
    // The other side of the conversation: for a message from ann to bob, bob gets ann here and ann
    // gets bob.
    if (!s.isGroup())
        m.userID = viewer == s.receiver ? s.sender : s.receiver;
    m.status = s.status;
    m.displayStatus = s.status == ImMessageStatus::Revoked ? ImMessageStatus::Revoked : 0;
    ImUserDirectory directory(m_service);
    // Name and picture come from the profile at the time of rendering, so old messages follow a
    // later change. Without a profile the fields stay as the content left them.
    if (const auto profile = directory.profile(s.sender)) {
        m.senderProfile = profile;
        m.nickName = profile->nickName;
        m.faceUrl = profile->faceUrl;
    }
    if (viewer != s.sender)
        m.friendRemark = directory.friendRemark(viewer, s.sender);
    GroupStore groups(m_service);
    if (s.isGroup()) {
        m.groupMemberInfo = groups.brief(s.groupID, s.sender, viewer);
        m.nameCard = m.groupMemberInfo->nameCard;
    }
    if (!s.revoker.isEmpty())
        m.revoker = groups.brief(s.groupID, s.revoker, viewer);
    // The paths name files on the sender's device; the sender can use them, other viewers cannot.
    if (viewer != s.sender)
        clearLocalPaths(m);
    return m;
}

// Leaves URLs and other element data alone. A video has two paths, the clip and its snapshot, and
// both must go.
void MessageStore::clearLocalPaths(ImMessage &m)
{
    if (m.imageElem)
        m.imageElem->path.clear();
    if (m.soundElem)
        m.soundElem->path.clear();
    if (m.fileElem)
        m.fileElem->path.clear();
    if (m.videoElem) {
        m.videoElem->videoPath.clear();
        m.videoElem->snapshotPath.clear();
    }
}

QList<StoredMessage> MessageStore::history(const QString &viewer, const QString &conversationId, qint64 beforeRow,
                                           int count) const
{
    PreparedQuery q(m_statements);
    // The row limit is exclusive, so the oldest row of one page is the cursor for the next. With
    // rows 5, 8 and 9 and a count of 2, the first page is 9, 8 and the page before row 8 is 5. A
    // beforeRow of 0 becomes the largest number, so nothing is cut off.
    if (!q.run(u"SELECT "_s + kColumns +
                    u" FROM im_messages m JOIN im_conversations c ON c.conv_key = m.conv_key"
                    u" WHERE c.owner_id = ? AND c.conv_id = ? AND m.row < ? AND"_s +
                    _conversationCondition() + u" ORDER BY m.row DESC LIMIT ?"_s,
                {viewer, conversationId, beforeRow > 0 ? beforeRow : std::numeric_limits<qint64>::max(), count},
                "read history"))
        return {};
    return messagesFrom(q);
}

qint64 MessageStore::newestVisibleRow(const QString &viewer, const QString &conversationId) const
{
    const QList<StoredMessage> newest = history(viewer, conversationId, 0, 1);
    // 0 is free to mean that nothing is visible, because SQLite numbers these rows from 1.
    return newest.isEmpty() ? 0 : newest.first().row;
}

// Hides messages from one user and leaves the message rows alone, so the other participants keep
// them. Hiding the same message twice is harmless thanks to OR IGNORE.
bool MessageStore::hideFor(const QString &user, const QStringList &msgIds)
{
    PreparedQuery q(m_statements);
    for (const QString &id : msgIds) {
        if (!q.run(u"INSERT OR IGNORE INTO im_hidden_messages (user_id, msg_id) VALUES (?, ?)"_s, {user, id},
                    "delete a message for a user"))
            return false;
    }
    return true;
}

QList<StoredMessage> MessageStore::searchText(const QString &viewer, const QStringList &keywords,
                                              const std::optional<QString> &conversationId) const
{
    // Without keywords the parentheses in the query below would be empty, which is not valid SQL.
    if (keywords.isEmpty())
        return {};
    QStringList matches;
    QVariantList values{viewer};
    for (const QString &keyword : keywords) {
        // instr() takes the keyword literally, so % and _ are ordinary characters, unlike with
        // LIKE. It also distinguishes upper and lower case.
        matches.append(u"instr(m.search_text, ?) > 0"_s);
        values.append(keyword);
    }
    // Values must be bound in the order their placeholders appear: viewer in the join, then the
    // keywords, then the conversation if given. Keywords a and b in conversation X bind as viewer,
    // a, b, X. One matching keyword is enough.
    QString sql = u"SELECT "_s + kColumns +
                  u" FROM im_messages m JOIN im_conversations c ON c.conv_key = m.conv_key AND c.owner_id = ?"
                  u" WHERE m.elem_type = 1 AND m.status != 6 AND ("_s +
                  matches.join(u" OR "_s) + u") AND"_s + _conversationCondition();
    if (conversationId) {
        sql += u" AND c.conv_id = ?"_s;
        values.append(*conversationId);
    }
    sql += u" ORDER BY m.row DESC"_s;
    PreparedQuery q(m_statements);
    if (!q.run(sql, values, "search"))
        return {};
    return messagesFrom(q);
}

bool MessageStore::saveBundle(const QString &bundleId, const QList<ImMessage> &items)
{
    PreparedQuery q(m_statements);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A rendered item does not carry its bundle ID, so it is read from the stored original.
        // Without it, a merged forward nested in this one could not be opened through the outer
        // one.
        const auto original = byId(items[i].msgID);
        if (!q.run(u"INSERT INTO im_merge_items (bundle_id, position, msg_id, item_bundle, body) VALUES (?,?,?,?,?)"_s,
                    {bundleId, i, items[i].msgID, original ? original->bundleId : QString(), toText(items[i].toJson())},
                    "store a merged forward's copy"))
            return false;
    }
    return true;
}

// Makes no access check; the bundle ID should come from openableBundle(). Copies are returned in
// the order in which they were chosen, and a failed read gives an empty list.
QList<ImMessage> MessageStore::bundleItems(const QString &bundleId) const
{
    QList<ImMessage> items;
    PreparedQuery q(m_statements);
    if (q.run(u"SELECT body FROM im_merge_items WHERE bundle_id = ? ORDER BY position"_s, {bundleId},
               "read a merged forward")) {
        while (q.next())
            items.append(ImMessage::fromJson(QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object()));
    }
    return items;
}

std::optional<QString> MessageStore::openableBundle(const QString &user, const QString &msgId) const
{
    // The user's own created merged message, or a sent one.
    if (const auto own = created(user, msgId); own && !own->bundleId.isEmpty())
        return own->bundleId;
    // The message itself need not be visible to the user. An item inside a merged forward keeps
    // the ID of its original, which may come from a conversation the user is not in, so the bundle
    // decides.
    const auto stored = byId(msgId);
    if (!stored || stored->bundleId.isEmpty())
        return std::nullopt;
    QSet<QString> visited;
    if (_canOpen(user, stored->bundleId, visited, 0))
        return stored->bundleId;
    return std::nullopt;
}

// Created messages count as expired at or before this time. With a lifetime of 100 seconds and the
// clock at 1000 the cutoff is 900: a message from 900 is gone, one from 901 is still usable.
qint64 MessageStore::_createdCutoff() const
{
    return QDateTime::currentSecsSinceEpoch() - m_service.config().createdMessageTtlSecs();
}

// Searches outwards from a bundle. If bundle A is nested in B and the user sees a message carrying
// B, no message with A is found at first, then B turns up as the outer bundle and opens A.
bool MessageStore::_canOpen(const QString &user, const QString &bundleId, QSet<QString> &visited, int depth) const
{
    // visited is shared by the whole search, so a bundle reached along two ways is examined once
    // and a cycle ends. The first call has depth 0, so up to eight steps outwards are followed.
    if (depth > kMaxMergeDepth || visited.contains(bundleId))
        return false;
    visited.insert(bundleId);
    PreparedQuery q(m_statements);
    // A message carrying these copies that the user sees (any sent or forwarded copy) ...
    if (q.run(u"SELECT 1 FROM im_messages m JOIN im_conversations c ON c.conv_key = m.conv_key AND c.owner_id = ?"
               u" WHERE m.bundle_id = ? AND"_s +
                   _conversationCondition() + u" LIMIT 1"_s,
               {user, bundleId}, "find a visible merged forward") &&
        q.next())
        return true;
    // Covers the user's own merged message that has not been sent yet, with the same expiry as
    // created().
    if (q.run(u"SELECT 1 FROM im_created WHERE owner_id = ? AND bundle_id = ? AND created_at > ? LIMIT 1"_s,
               {user, bundleId, _createdCutoff()}, "find an own merged forward") &&
        q.next())
        return true;
    // ... or a merged forward holding one of them that the user can open.
    QStringList outers;
    if (q.run(u"SELECT DISTINCT bundle_id FROM im_merge_items WHERE item_bundle = ?"_s, {bundleId},
               "find nesting merged forwards")) {
        while (q.next())
            outers.append(q.value(0).toString());
    }
    // Stops at the first outer bundle that opens. With no outer bundle, or after a failed query,
    // the list is empty and the answer is no.
    return std::any_of(outers.cbegin(), outers.cend(),
                       [&](const QString &outer) { return _canOpen(user, outer, visited, depth + 1); });
}

} // namespace zelko::devserver
