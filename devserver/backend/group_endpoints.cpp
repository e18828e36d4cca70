/*
 * Answers the complaint, group notice, group ban and message revoke endpoints, keeping its data in
 * three tables of the server's database. registerEndpoints ties paths to handlers, which check the
 * form fields, ask the GroupAuthority about the caller's role where a group is involved, and then
 * run their SQL. createSchema has to succeed before the handlers can store or read anything. Bans
 * and revokes also act on the live group through the authority, which may be absent.
 */
#include "group_endpoints.h"

#include "backend_api.h"
#include "common/logging.h"
#include "dev_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace zelko::devserver {

namespace {

using Method = QHttpServerRequest::Method;

ApiReply badRequest(const QString &msg)
{
    return ApiReply::fail(ApiCode::BadRequest, msg);
}

ApiReply storageFailed()
{
    return ApiReply::fail(ApiCode::Internal, QStringLiteral("服务器繁忙，请稍后再试"));
}

// Expects a prepared query with its values bound. The label in what only goes to the log; clients
// get the general storage answer.
bool run(QSqlQuery &query, const char *what)
{
    if (query.exec())
        return true;
    qCWarning(lcDevServer) << "group store:" << what << "failed:" << query.lastError().text();
    return false;
}

// Group IDs and IM user IDs: printable, no separators, at most 128 characters.
bool isValidId(const QString &id)
{
    // An empty text does not match, so a missing ID is refused as well. The comma is not in the
    // set, which lets _setGroupBan split its list of IDs at commas.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_@#.:\\-]{1,128}$"));
    return pattern.match(id).hasMatch();
}

QString nowText()
{
    // Fields have a fixed width and run from year to second, so ordering the stored text also
    // orders it by clock reading. _groupBanList depends on this.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// The BackendApi is kept by reference and must outlive this object. The QSqlDatabase is a handle,
// so its copy works on the server's own connection.
GroupEndpoints::GroupEndpoints(BackendApi &api) : m_api(api), m_db(api.server().database()) {}

bool GroupEndpoints::createSchema()
{
    // Tables that exist are left as they are, so a column added here would not reach an older
    // database. The primary keys carry behaviour too: the notice upsert and the ignored repeat of
    // a ban both depend on them.
    const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS complaints ("
                       " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " uid INTEGER NOT NULL,"
                       " content TEXT NOT NULL,"
                       " images TEXT NOT NULL,"
                       " chat_id TEXT NOT NULL,"
                       " created_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS group_notices ("
                       " group_id TEXT PRIMARY KEY,"
                       " content TEXT NOT NULL,"
                       " uid INTEGER NOT NULL,"
                       " update_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS group_bans ("
                       " group_id TEXT NOT NULL,"
                       " chat_id TEXT NOT NULL,"
                       " uid INTEGER NOT NULL,"
                       " created_at TEXT NOT NULL,"
                       " PRIMARY KEY (group_id, chat_id))"),
    };
    for (const QString &sql : statements) {
        QSqlQuery query(m_db);
        query.prepare(sql);
        if (!run(query, "create schema"))
            return false;
    }
    return true;
}

void GroupEndpoints::registerEndpoints()
{
    // Wraps a member function in a callable and gives every endpoint the same login and form
    // settings. The callable holds this object's address, so the object must live as long as
    // requests can arrive.
    auto add = [this](const char *path, Method method, ApiReply (GroupEndpoints::*handler)(ApiRequest &)) {
        m_api.addEndpoint(QLatin1String(path), method, BackendApi::Access::LoggedIn, BackendApi::BodyKind::Form,
                          [this, handler](ApiRequest &request) { return (this->*handler)(request); });
    };
    add("/api/complaint/save", Method::Post, &GroupEndpoints::_saveComplaint);
    add("/api/chat/group-revoke-msg", Method::Post, &GroupEndpoints::_revokeGroupMessage);
    add("/api/chat/group-ban", Method::Post, &GroupEndpoints::_setGroupBan);
    add("/api/chat/group-ban-user-list", Method::Get, &GroupEndpoints::_groupBanList);
    add("/api/chat/save-group-notification", Method::Post, &GroupEndpoints::_saveGroupNotice);
    add("/api/chat/group-notification", Method::Get, &GroupEndpoints::_groupNotice);
}

std::optional<ApiReply> GroupEndpoints::_refuseUnlessInGroup(const ApiRequest &request, const QString &groupId,
                                                             bool needAdmin) const
{
    // Without an authority nobody is refused here. A handler that cannot work without one has to
    // test for it itself, as _revokeGroupMessage does.
    const GroupAuthority *authority = m_api.groupAuthority();
    if (!authority)
        return std::nullopt;
    const auto caller = m_api.accounts().byUid(request.callerUid);
    // An account that is not found gives no role, just like a user outside the group, so both get
    // the same refusal.
    const auto role = caller ? authority->memberRole(groupId, caller->chatId) : std::nullopt;
    if (!role)
        return ApiReply::fail(ApiCode::Forbidden, QStringLiteral("你不在该群中"));
    // Roles rise with their rights, so one comparison covers both managers: a member's 200 is
    // below 300 and is refused, while 300 and 400 pass.
    if (needAdmin && *role < GroupAuthority::kRoleAdmin)
        return ApiReply::fail(ApiCode::Forbidden, QStringLiteral("只有群主或管理员可以操作"));
    return std::nullopt;
}

ApiReply GroupEndpoints::_saveComplaint(ApiRequest &request)
{
    // Trimming first makes a text of nothing but spaces count as empty.
    const QString content = request.field(QStringLiteral("content")).trimmed();
    if (content.isEmpty())
        return badRequest(QStringLiteral("请填写投诉内容"));
    if (content.size() > kMaxComplaintLength)
        return badRequest(QStringLiteral("投诉内容过长"));

    // The images field is optional and holds a JSON array as text. When it is absent or empty, the
    // array stays empty and is stored as "[]".
    QJsonArray images;
    if (request.has(QStringLiteral("images")) && !request.field(QStringLiteral("images")).isEmpty()) {
        // Text that is not valid JSON gives a document that is not an array, so it is refused by
        // the same test.
        const QJsonDocument doc = QJsonDocument::fromJson(request.field(QStringLiteral("images")).toUtf8());
        if (!doc.isArray() || doc.array().size() > kMaxComplaintImages)
            return badRequest(QStringLiteral("图片列表无效"));
        for (const QJsonValue &value : doc.array()) {
            // One bad entry refuses the whole complaint. An entry that is not a string turns into
            // an empty URL here and is then caught by the isString test.
            const QUrl url(value.toString(), QUrl::StrictMode);
            if (!value.isString() || value.toString().size() > 2048 || !url.isValid() ||
                (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
                return badRequest(QStringLiteral("图片列表无效"));
            images.append(value);
        }
    }
    // A complaint need not name anyone. If it does, the ID must belong to an existing account.
    const QString chatId = request.field(QStringLiteral("chatId")).trimmed();
    if (!chatId.isEmpty() && (!isValidId(chatId) || !m_api.accounts().byChatId(chatId)))
        return badRequest(QStringLiteral("投诉对象不存在"));

    QSqlQuery insert(m_db);
    insert.prepare(QStringLiteral(
        "INSERT INTO complaints (uid, content, images, chat_id, created_at) VALUES (?, ?, ?, ?, ?)"));
    insert.addBindValue(request.callerUid);
    insert.addBindValue(content);
    insert.addBindValue(QString::fromUtf8(QJsonDocument(images).toJson(QJsonDocument::Compact)));
    insert.addBindValue(chatId);
    insert.addBindValue(nowText());
    if (!run(insert, "save complaint"))
        return storageFailed();
    qCInfo(lcDevServer).noquote() << "complaint from account" << request.callerUid << "about" << chatId;
    return ApiReply::ok(QJsonObject{}, QStringLiteral("投诉已提交"));
}

ApiReply GroupEndpoints::_revokeGroupMessage(ApiRequest &request)
{
    const QString groupId = request.field(QStringLiteral("group_id")).trimmed();
    const QString sequence = request.field(QStringLiteral("msg_seq")).trimmed();
    const QString chatId = request.field(QStringLiteral("chat_id")).trimmed();
    if (!isValidId(groupId))
        return badRequest(QStringLiteral("群ID无效"));
    // Twenty digits is the length of the largest unsigned 64-bit number, 18446744073709551615. The
    // pattern limits the length, not the value.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
    if (!digits.match(sequence).hasMatch())
        return badRequest(QStringLiteral("消息序号无效"));
    // The chat_id comes from the client, so it is compared with the signed-in account.
    // revokeBySequence expects that to have been done.
    const auto caller = m_api.accounts().byUid(request.callerUid);
    if (!caller || caller->chatId != chatId)
        return ApiReply::fail(ApiCode::Forbidden, QStringLiteral("只能以自己的身份撤回消息"));
    const QString reason = request.field(QStringLiteral("reason")).trimmed();
    if (reason.size() > 100)
        return badRequest(QStringLiteral("撤回原因过长"));
    // Revoking by sequence needs the IM service's group messages and roles.
    GroupAuthority *authority = m_api.groupAuthority();
    // This test must come before _refuseUnlessInGroup, which lets callers through when there is no
    // authority, and before the pointer is used below.
    if (!authority)
        return ApiReply::fail(ApiCode::NotAvailable, QStringLiteral("暂不支持撤回群成员消息"));
    if (auto refused = _refuseUnlessInGroup(request, groupId, true))
        return *refused;
    return authority->revokeBySequence(groupId, sequence.toULongLong(), chatId, reason);
}

// Works in three steps: check the whole list, change the ban rows in one transaction, then remove
// the newly banned from the group. No row is written until every ID has passed, so a bad ID at the
// end of the list changes nothing.
ApiReply GroupEndpoints::_setGroupBan(ApiRequest &request)
{
    const QString groupId = request.field(QStringLiteral("group_id")).trimmed();
    if (!isValidId(groupId))
        return badRequest(QStringLiteral("群ID无效"));
    // "type" 1 puts the members on the group's ban list, 2 takes them off it.
    const QString type = request.field(QStringLiteral("type"));
    if (type != QLatin1String("1") && type != QLatin1String("2"))
        return badRequest(QStringLiteral("操作类型不正确"));
    const bool ban = type == QLatin1String("1");
    if (auto refused = _refuseUnlessInGroup(request, groupId, true))
        return *refused;
    const auto caller = m_api.accounts().byUid(request.callerUid);
    if (!caller)
        return ApiReply::fail(ApiCode::Unauthorized, QStringLiteral("登录已失效，请重新登录"));

    // An administrator bans ordinary members only; the owner bans administrators too.
    GroupAuthority *authority = m_api.groupAuthority();
    // Role 0 stands for "no authority" or "not in the group". It is below every real role, so the
    // target checks in the loop let such users pass, and someone outside the group can be banned
    // ahead of joining.
    const int callerRole = authority ? authority->memberRole(groupId, caller->chatId).value_or(0) : 0;
    QStringList chatIds;
    // Empty parts are skipped, so "a, ,b," gives a and b. The checks on self and role apply to
    // bans only; lifting a ban skips them.
    for (const QString &part : request.field(QStringLiteral("chat_ids")).split(QLatin1Char(','))) {
        const QString chatId = part.trimmed();
        if (chatId.isEmpty())
            continue;
        if (!isValidId(chatId) || !m_api.accounts().byChatId(chatId))
            return badRequest(QStringLiteral("用户不存在"));
        if (ban && chatId == caller->chatId)
            return badRequest(QStringLiteral("不能将自己加入黑名单"));
        const int role = authority ? authority->memberRole(groupId, chatId).value_or(0) : 0;
        if (ban && role == GroupAuthority::kRoleOwner)
            return ApiReply::fail(ApiCode::Forbidden, QStringLiteral("不能将群主加入黑名单"));
        // An administrator (300) naming another administrator (300) is refused, while the owner
        // (400) passes.
        if (ban && role >= GroupAuthority::kRoleAdmin && callerRole < GroupAuthority::kRoleOwner)
            return ApiReply::fail(ApiCode::Forbidden, QStringLiteral("管理员只能将普通成员加入黑名单"));
        // Dropping repeats makes the limit of 100 count different members and keeps the removal
        // below to one attempt for each.
        if (!chatIds.contains(chatId))
            chatIds.append(chatId);
    }
    if (chatIds.isEmpty() || chatIds.size() > 100)
        return badRequest(QStringLiteral("请选择成员"));

    // Groups the changes, so a failure halfway rolls back the rows already changed for this
    // request.
    m_db.transaction();
    for (const QString &chatId : chatIds) {
        QSqlQuery change(m_db);
        // Both statements accept repeats. Banning someone again keeps the first row with its
        // author and time, and lifting a ban that does not exist deletes nothing and succeeds.
        if (ban) {
            change.prepare(QStringLiteral(
                "INSERT OR IGNORE INTO group_bans (group_id, chat_id, uid, created_at) VALUES (?, ?, ?, ?)"));
            change.addBindValue(groupId);
            change.addBindValue(chatId);
            change.addBindValue(request.callerUid);
            change.addBindValue(nowText());
        } else {
            change.prepare(QStringLiteral("DELETE FROM group_bans WHERE group_id = ? AND chat_id = ?"));
            change.addBindValue(groupId);
            change.addBindValue(chatId);
        }
        if (!run(change, ban ? "ban member" : "lift ban")) {
            m_db.rollback();
            return storageFailed();
        }
    }
    m_db.commit();
    // A banned member leaves the group at once, as if removed by the caller;
    // joining and invitations are refused by the IM half while the ban stands.
    for (const QString &chatId : std::as_const(chatIds)) {
        // The role is asked again so that users outside the group are skipped. The bans are
        // already committed at this point and stay even if a removal fails. Sending the request
        // again then tries only those who are still members.
        if (ban && authority && authority->memberRole(groupId, chatId) &&
            !authority->removeMember(groupId, chatId, caller->chatId))
            return storageFailed();
    }
    return ApiReply::ok(QJsonObject{}, QStringLiteral("操作成功"));
}

ApiReply GroupEndpoints::_groupBanList(ApiRequest &request)
{
    const QString groupId = request.field(QStringLiteral("group_id")).trimmed();
    if (!isValidId(groupId))
        return badRequest(QStringLiteral("群ID无效"));
    // Who is banned is the managers' business.
    if (auto refused = _refuseUnlessInGroup(request, groupId, true))
        return *refused;
    QSqlQuery query(m_db);
    // Members banned in one request often share the same second, so chat_id settles their order.
    query.prepare(QStringLiteral("SELECT chat_id FROM group_bans WHERE group_id = ? ORDER BY created_at, chat_id"));
    query.addBindValue(groupId);
    if (!run(query, "ban list"))
        return storageFailed();
    QJsonArray chatIds;
    while (query.next())
        chatIds.append(query.value(0).toString());
    return ApiReply::ok(QJsonObject{{QStringLiteral("chat_id_list"), chatIds}});
}

ApiReply GroupEndpoints::_saveGroupNotice(ApiRequest &request)
{
    const QString groupId = request.field(QStringLiteral("group_id")).trimmed();
    if (!isValidId(groupId))
        return badRequest(QStringLiteral("群ID无效"));
    if (auto refused = _refuseUnlessInGroup(request, groupId, true))
        return *refused;
    // The content is taken as sent, without trimming. An empty text is accepted and replaces the
    // old notice.
    const QString content = request.field(QStringLiteral("content"));
    if (content.size() > kMaxNoticeLength)
        return badRequest(QStringLiteral("公告内容过长"));
    QSqlQuery upsert(m_db);
    // A group has one notice at most. The word excluded refers to the row that could not be
    // inserted, so text, author and time are all taken from the new request.
    upsert.prepare(QStringLiteral(
        "INSERT INTO group_notices (group_id, content, uid, update_at) VALUES (?, ?, ?, ?)"
        " ON CONFLICT(group_id) DO UPDATE SET content = excluded.content, uid = excluded.uid,"
        " update_at = excluded.update_at"));
    upsert.addBindValue(groupId);
    upsert.addBindValue(content);
    upsert.addBindValue(request.callerUid);
    upsert.addBindValue(nowText());
    if (!run(upsert, "save notice"))
        return storageFailed();
    return ApiReply::ok(QJsonObject{}, QStringLiteral("公告已保存"));
}

ApiReply GroupEndpoints::_groupNotice(ApiRequest &request)
{
    const QString groupId = request.field(QStringLiteral("group_id")).trimmed();
    if (!isValidId(groupId))
        return badRequest(QStringLiteral("群ID无效"));
    // Reading is open to ordinary members, unlike saving.
    if (auto refused = _refuseUnlessInGroup(request, groupId, false))
        return *refused;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT content, update_at FROM group_notices WHERE group_id = ?"));
    query.addBindValue(groupId);
    if (!run(query, "read notice"))
        return storageFailed();
    // A group without a notice still gets a successful answer, with group_id but neither content
    // nor update_at.
    QJsonObject data{{QStringLiteral("group_id"), groupId}};
    if (query.next()) {
        data.insert(QStringLiteral("content"), query.value(0).toString());
        data.insert(QStringLiteral("update_at"), query.value(1).toString());
    }
    return ApiReply::ok(data);
}

} // namespace zelko::devserver
