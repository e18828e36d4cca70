/*
 * Answers who an IM user is by combining the account row, which decides whether the user exists,
 * with an optional im_profiles row holding what was set on the IM side. Lookups of many users run
 * in batches and are then put back in the caller's order. A profile update checks the whole change
 * before it writes, and creates the missing row first. Friend lookups read im_friends, where a row
 * belongs to one owner, so a friendship seen from both sides takes two rows.
 */
#include "im_user_directory.h"

#include "common/logging.h"
#include "im_limits.h"
#include "im_service.h"
#include "statement_cache.h"
#include "stored_field_caps.h"

#include <QJsonDocument>
#include <QSqlError>
#include <QSet>
#include <QSqlQuery>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// Friend-add permission of a profile: 0 anyone, 1 needs confirmation (the default), 2 nobody.
constexpr int kDefaultAllowType = 1;

QJsonObject parseObject(const QString &text)
{
    // Text that is not valid JSON, or not an object, gives an empty object, so a profile with
    // unreadable custom info still loads.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Runs `statement` (whose "%1" takes the placeholders) for `ids` in batches of
// kIdsPerQuery, calling `row` for every row of every batch.
template <typename RowFn>
void forEachBatch(StatementCache &statements, const QString &statement, const QStringList &ids, RowFn row)
{
    // 450 IDs, for example, run as three queries of 200, 200 and 50. A batch of three turns the
    // "%1" into "?,?,?", so the IDs are bound as values and never become part of the SQL.
    for (qsizetype start = 0; start < ids.size(); start += kIdsPerQuery) {
        const QStringList batch = ids.mid(start, kIdsPerQuery);
        QStringList marks(batch.size(), u"?"_s);
        PreparedQuery query(statements);
        // A failed batch is skipped and the others still run; to the caller its IDs look like
        // unknown users.
        if (!query.run(statement.arg(marks.join(u',')), QVariantList(batch.begin(), batch.end()), "look up IM users"))
            continue;
        while (query.next())
            row(query);
    }
}

} // namespace

ImUserDirectory::ImUserDirectory(ImService &service)
    : m_db(service.database()), m_statements(service.statements())
{
}

void ImUserDirectory::createSchema(ImService &service)
{
    // nickname and face_url may be NULL, which profiles() reads as "not set here, use the
    // account's". The default of allow_type has to stay equal to kDefaultAllowType, which stands
    // in for it when a user has no row.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_profiles (
        user_id TEXT PRIMARY KEY,
        nickname TEXT,
        face_url TEXT,
        self_signature TEXT NOT NULL DEFAULT '',
        gender INTEGER NOT NULL DEFAULT 0,
        birthday INTEGER NOT NULL DEFAULT 0,
        role INTEGER NOT NULL DEFAULT 0,
        level INTEGER NOT NULL DEFAULT 0,
        allow_type INTEGER NOT NULL DEFAULT 1,
        custom_info TEXT NOT NULL DEFAULT '{}'))"_s);
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_friends (
        owner_id TEXT NOT NULL,
        friend_id TEXT NOT NULL,
        remark TEXT NOT NULL DEFAULT '',
        add_time INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (owner_id, friend_id)))"_s);
    // The primary key starts with owner_id and does not help a search by friend_id alone, which is
    // what friendOwnersOf() does.
    service.exec(u"CREATE INDEX IF NOT EXISTS im_friends_by_friend ON im_friends (friend_id)"_s);
}

bool ImUserDirectory::exists(const QString &userId) const
{
    if (userId.isEmpty())
        return false;
    PreparedQuery query(m_statements);
    return query.run(u"SELECT 1 FROM accounts WHERE chat_id = ?"_s, {userId}, "look up an IM user") && query.next();
}

std::optional<ImUserProfile> ImUserDirectory::profile(const QString &userId) const
{
    const QList<ImUserProfile> found = profiles({userId});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QStringList ImUserDirectory::existing(const QStringList &userIds) const
{
    QSet<QString> known;
    forEachBatch(m_statements, u"SELECT chat_id FROM accounts WHERE chat_id IN (%1)"_s, userIds, [&known](QSqlQuery &query) {
        known.insert(query.value(0).toString());
    });
    QStringList found;
    // Walking the request and not the result keeps the given order and repeats: b, x, a, b with
    // only a and b known gives b, a, b.
    for (const QString &id : userIds) {
        if (!id.isEmpty() && known.contains(id))
            found.append(id);
    }
    return found;
}

QList<ImUserProfile> ImUserDirectory::profiles(const QStringList &userIds) const
{
    QHash<QString, ImUserProfile> byId;
    const QString select = uR"(SELECT a.nickname, a.avatar, p.nickname, p.face_url, p.self_signature, p.gender,
                                      p.birthday, p.role, p.level, p.allow_type, p.custom_info, p.user_id, a.chat_id
                               FROM accounts a LEFT JOIN im_profiles p ON p.user_id = a.chat_id
                               WHERE a.chat_id IN (%1))"_s;
    forEachBatch(m_statements, select, userIds, [&byId](QSqlQuery &query) {
        ImUserProfile p;
        p.userID = query.value(12).toString();
        // Only NULL falls back to the account. An empty nickname or picture stored in the IM row
        // is kept as empty.
        p.nickName = query.value(2).isNull() ? query.value(0).toString() : query.value(2).toString();
        p.faceUrl = query.value(3).isNull() ? query.value(1).toString() : query.value(3).toString();
        // Without an IM row the joined columns are NULL and would read as 0, which for allow_type
        // means anyone may add the user. The default of 1 is used in that case.
        const bool hasImRow = !query.value(11).isNull();
        p.selfSignature = query.value(4).toString();
        p.gender = query.value(5).toInt();
        p.birthday = query.value(6).toLongLong();
        p.role = query.value(7).toInt();
        p.level = query.value(8).toInt();
        p.allowType = hasImRow ? query.value(9).toInt() : kDefaultAllowType;
        const QJsonObject custom = parseObject(query.value(10).toString());
        for (auto it = custom.begin(); it != custom.end(); ++it)
            p.customInfo.insert(it.key(), it.value().toString());
        byId.insert(p.userID, p);
    });
    QList<ImUserProfile> found;
    for (const QString &id : userIds) {
        const auto it = byId.constFind(id);
        if (it != byId.constEnd())
            found.append(*it);
    }
    return found;
}

ImReply ImUserDirectory::updateProfile(const QString &userId, const QJsonObject &change)
{
    // Column of each text and integer field of the wire form; nothing else is accepted.
    static const QList<std::pair<QString, QString>> textFields = {
        {u"nickName"_s, u"nickname"_s}, {u"faceUrl"_s, u"face_url"_s}, {u"selfSignature"_s, u"self_signature"_s}};
    static const QList<std::pair<QString, QString>> intFields = {{u"gender"_s, u"gender"_s},
                                                                 {u"birthday"_s, u"birthday"_s},
                                                                 {u"role"_s, u"role"_s},
                                                                 {u"allowType"_s, u"allow_type"_s}};
    // Assignments and values grow in step, since the values are later bound by position. Any
    // refusal below returns before the first write, so a bad field leaves the profile as it was.
    QStringList assignments;
    QVariantList values;
    for (const auto &[key, column] : textFields) {
        if (!change.contains(key))
            continue;
        if (!change.value(key).isString())
            return ImReply::fail(ImCode::InvalidArguments, key + u" must be a text"_s);
        assignments.append(column + u" = ?"_s);
        values.append(change.value(key).toString());
    }
    for (const auto &[key, column] : intFields) {
        if (!change.contains(key))
            continue;
        const QJsonValue v = change.value(key);
        // toInteger() answers 0 for a number with a fraction, so 1.5 is compared with 0 and
        // refused, while 2.0 passes as 2.
        if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
            return ImReply::fail(ImCode::InvalidArguments, key + u" must be a whole number"_s);
        assignments.append(column + u" = ?"_s);
        values.append(v.toInteger());
    }
    const auto outOfRange = [&change](QLatin1StringView key) {
        return change.contains(key) && (change.value(key).toInteger() < 0 || change.value(key).toInteger() > 2);
    };
    if (outOfRange("gender"_L1))
        return ImReply::fail(ImCode::InvalidArguments, u"gender must be 0, 1 or 2"_s);
    if (outOfRange("allowType"_L1))
        return ImReply::fail(ImCode::InvalidArguments, u"allowType must be 0, 1 or 2"_s);

    std::optional<QJsonObject> custom;
    if (change.contains("customInfo"_L1)) {
        if (!change.value("customInfo"_L1).isObject())
            return ImReply::fail(ImCode::InvalidArguments, u"customInfo must be an object of texts"_s);
        const QJsonObject given = change.value("customInfo"_L1).toObject();
        // The given keys are laid over the stored ones: {"a":"1","b":"2"} changed by {"b":"3"}
        // becomes {"a":"1","b":"3"}. Keys left out survive, and the caps are checked on the merged
        // result, not just on the change.
        QJsonObject merged;
        const std::optional<ImUserProfile> current = profile(userId);
        if (current) {
            for (auto it = current->customInfo.begin(); it != current->customInfo.end(); ++it)
                merged.insert(it.key(), it.value());
        }
        for (auto it = given.begin(); it != given.end(); ++it) {
            if (!it.value().isString() || it.key().isEmpty())
                return ImReply::fail(ImCode::InvalidArguments, u"customInfo must be an object of texts"_s);
            merged.insert(it.key(), it.value());
        }
        if (auto refused = refuseMergedCustomFields(merged))
            return *refused;
        custom = merged;
    }
    if (custom) {
        assignments.append(u"custom_info = ?"_s);
        values.append(QString::fromUtf8(QJsonDocument(*custom).toJson(QJsonDocument::Compact)));
    }
    if (assignments.isEmpty())
        return ImReply::ok();

    // UPDATE changes nothing when the row is missing, so one is made first with the column
    // defaults. Its nickname and face_url start as NULL, so the account's values keep showing
    // until they are set here.
    QSqlQuery query(m_db);
    query.prepare(u"INSERT INTO im_profiles (user_id) VALUES (?) ON CONFLICT (user_id) DO NOTHING"_s);
    query.addBindValue(userId);
    if (!query.exec())
        return ImReply::fail(ImCode::InternalError, u"the profile could not be stored"_s);
    // The column names come from the fixed lists above, never from the request.
    query.prepare(u"UPDATE im_profiles SET "_s + assignments.join(u", "_s) + u" WHERE user_id = ?"_s);
    for (const QVariant &value : std::as_const(values))
        query.addBindValue(value);
    // Bound last because the placeholder in the WHERE clause follows all the assignments.
    query.addBindValue(userId);
    if (!query.exec()) {
        qCWarning(lcDevServer) << "IM profile update failed:" << query.lastError().text();
        return ImReply::fail(ImCode::InternalError, u"the profile could not be stored"_s);
    }
    return ImReply::ok();
}

// Finds the users who have userId in their friend list, not the friends userId has. A failed query
// gives an empty list, the same as having none.
QStringList ImUserDirectory::friendOwnersOf(const QString &userId) const
{
    QStringList owners;
    QSqlQuery query(m_db);
    query.prepare(u"SELECT owner_id FROM im_friends WHERE friend_id = ? ORDER BY owner_id"_s);
    query.addBindValue(userId);
    if (query.exec()) {
        while (query.next())
            owners.append(query.value(0).toString());
    }
    return owners;
}

QString ImUserDirectory::friendRemark(const QString &ownerId, const QString &friendId) const
{
    QSqlQuery query(m_db);
    query.prepare(u"SELECT remark FROM im_friends WHERE owner_id = ? AND friend_id = ?"_s);
    query.addBindValue(ownerId);
    query.addBindValue(friendId);
    if (query.exec() && query.next())
        return query.value(0).toString();
    // No such friend, no remark and a failed query all give an empty text.
    return {};
}

QHash<QString, QString> ImUserDirectory::friendRemarks(const QString &ownerId) const
{
    QHash<QString, QString> remarks;
    QSqlQuery query(m_db);
    // Friends without a remark are left out, so a missing key means the same as the empty text
    // from friendRemark().
    query.prepare(u"SELECT friend_id, remark FROM im_friends WHERE owner_id = ? AND remark <> ''"_s);
    query.addBindValue(ownerId);
    if (query.exec()) {
        while (query.next())
            remarks.insert(query.value(0).toString(), query.value(1).toString());
    }
    return remarks;
}

} // namespace zelko::devserver
