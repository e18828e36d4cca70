/*
 * Converts login answers and device entries between JSON and records. Most user fields are read
 * leniently through jsonValueText, while the required and optional text helpers reject a wrong
 * type; the first rejection ends the parse, fills the caller's error text and yields no record.
 * Writing goes through toJson, and the login record's text form is then assembled by hand to keep
 * a fixed member order.
 */
#include "backend/account_records.h"

#include "backend/api_request.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace zelko::backend {

namespace {

// Always returns false, so a reader can set the error and fail in one statement. The error pointer
// may be null when the caller doesn't want the text.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A required text: the key must be present with a text value.
bool readRequiredText(const QJsonObject &json, const QString &key, QString &out, QString *error)
{
    const QJsonValue value = json.value(key);
    // Absent and null are both reported as missing, but an empty string passes: only presence and
    // type are checked. On failure the output keeps its old value.
    if (value.isUndefined() || value.isNull())
        return fail(error, QStringLiteral("缺少必填字段 \"%1\"").arg(key));
    if (!value.isString())
        return fail(error, QStringLiteral("字段 \"%1\" 不是文本").arg(key));
    out = value.toString();
    return true;
}

// An optional text: absent or null gives none, a text itself, anything else fails.
bool readOptionalText(const QJsonObject &json, const QString &key, std::optional<QString> &out, QString *error)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return fail(error, QStringLiteral("字段 \"%1\" 不是文本").arg(key));
    out = value.toString();
    return true;
}

QJsonValue nullable(const std::optional<QString> &text)
{
    // None is written as an explicit JSON null, so the key stays in the object and reads back as
    // none. An undefined value would drop the key.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString jsonValueText(const QJsonValue &value)
{
    return fieldText(value).value_or(QString());
}

const QStringList &UserInfo::keys()
{
    // This order is the member order of toJsonText. The names must match those in toJson: a name
    // found only there would be left out of the text, and one found only here would have no value
    // to write.
    static const QStringList list = {
        QStringLiteral("id"),          QStringLiteral("name"),          QStringLiteral("nickname"),
        QStringLiteral("gender"),      QStringLiteral("birthday"),      QStringLiteral("avatar"),
        QStringLiteral("phone"),       QStringLiteral("signature"),     QStringLiteral("chat_no"),
        QStringLiteral("password"),    QStringLiteral("invite_code"),   QStringLiteral("invite_uid"),
        QStringLiteral("channel"),     QStringLiteral("province"),      QStringLiteral("city"),
        QStringLiteral("status"),      QStringLiteral("kick_end_at"),   QStringLiteral("delete_status"),
        QStringLiteral("uid"),         QStringLiteral("userSig"),       QStringLiteral("iss"),
        QStringLiteral("token"),       QStringLiteral("login_num"),     QStringLiteral("chat_id")};
    return list;
}

QString UserInfo::_parseString(const QJsonValue &value)
{
    return jsonValueText(value);
}

std::optional<QString> UserInfo::_parseStringNullable(const QJsonValue &value)
{
    // Keeps "no value" apart from empty text, which _parseString cannot do because it returns a
    // plain string.
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return jsonValueText(value);
}

qint64 UserInfo::_parseInt(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Only whole numbers below 2^53 in size are taken, the range in which a double holds each
        // integer exactly. So 3.0 gives 3, while 3.5 falls back to 1.
        if (number == std::trunc(number) && std::fabs(number) < 9.007199254740992e15)
            return qint64(number);
        return 1;
    }
    if (value.isString()) {
        bool ok = false;
        // Surrounding spaces are allowed: " 12 " gives 12. Text that is not a whole decimal
        // number, such as "abc" or "", or that overflows 64 bits gives 1.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? number : 1;
    }
    // Null, booleans, arrays and objects also count as 1, so this parser never reports an error.
    return 1;
}

std::optional<UserInfo> UserInfo::fromJson(const QJsonObject &json, QString *error)
{
    UserInfo info;
    const auto text = [&json](const char *key) { return _parseString(json.value(QLatin1String(key))); };
    info.id = text("id");
    info.name = text("name");
    info.nickname = text("nickname");
    info.gender = text("gender");
    info.birthday = text("birthday");
    info.avatar = text("avatar");
    info.phone = text("phone");
    info.signature = text("signature");
    info.chatNo = _parseStringNullable(json.value(QLatin1String("chat_no")));
    // Unlike the lenient fields around it, a password that is present but not text rejects the
    // whole record; absent or null is accepted as none.
    if (!readOptionalText(json, QStringLiteral("password"), info.password, error))
        return std::nullopt;
    info.inviteCode = text("invite_code");
    info.inviteUid = text("invite_uid");
    info.channel = text("channel");
    info.province = text("province");
    info.city = text("city");
    info.status = text("status");
    info.kickEndAt = text("kick_end_at");
    info.deleteStatus = text("delete_status");
    info.uid = text("uid");
    // The checks stop at the first failure, so the error names one field even when several are
    // bad.
    if (!readRequiredText(json, QStringLiteral("userSig"), info.userSig, error) ||
        !readRequiredText(json, QStringLiteral("iss"), info.iss, error) ||
        !readRequiredText(json, QStringLiteral("token"), info.token, error))
        return std::nullopt;
    const QJsonValue loginNum = json.value(QLatin1String("login_num"));
    info.loginNum = loginNum.isUndefined() ? 1 : _parseInt(loginNum);
    info.chatId = text("chat_id");
    return info;
}

QJsonObject UserInfo::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("nickname"), nickname},
        {QStringLiteral("gender"), gender},
        {QStringLiteral("birthday"), birthday},
        {QStringLiteral("avatar"), avatar},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("signature"), signature},
        {QStringLiteral("chat_no"), nullable(chatNo)},
        {QStringLiteral("password"), nullable(password)},
        {QStringLiteral("invite_code"), inviteCode},
        {QStringLiteral("invite_uid"), inviteUid},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("province"), province},
        {QStringLiteral("city"), city},
        {QStringLiteral("status"), status},
        {QStringLiteral("kick_end_at"), kickEndAt},
        {QStringLiteral("delete_status"), deleteStatus},
        {QStringLiteral("uid"), uid},
        {QStringLiteral("userSig"), userSig},
        {QStringLiteral("iss"), iss},
        {QStringLiteral("token"), token},
        {QStringLiteral("login_num"), double(loginNum)},
        {QStringLiteral("chat_id"), chatId},
    };
}

QByteArray UserInfo::toJsonText() const
{
    // QJsonObject keeps its keys sorted: write the members one by one.
    const QJsonObject object = toJson();
    // The opening brace is the only byte at first, so a size above 1 in the loop means a member
    // has been written and a comma is due.
    QByteArray text = "{";
    for (const QString &key : keys()) {
        if (text.size() > 1)
            text += ',';
        // Each member is serialised as an object of its own, which leaves quoting and escaping to
        // Qt, and then loses its outer braces: {"id":"7"} becomes "id":"7".
        const QByteArray pair = QJsonDocument(QJsonObject{{key, object.value(key)}}).toJson(QJsonDocument::Compact);
        text += pair.mid(1, pair.size() - 2);
    }
    return text + '}';
}

QByteArray LoginRsp::toJsonText() const
{
    // Wrapped as text, not through a QJsonObject, which would sort the user's members again. The
    // result has the shape that fromJson reads.
    return "{\"user_info\":" + userInfo.toJsonText() + '}';
}

std::optional<LoginRsp> LoginRsp::fromJson(const QJsonObject &json, QString *error)
{
    const QJsonValue userInfo = json.value(QLatin1String("user_info"));
    if (!userInfo.isObject()) {
        fail(error, QStringLiteral("\"user_info\" 缺失或不是对象"));
        return std::nullopt;
    }
    std::optional<UserInfo> info = UserInfo::fromJson(userInfo.toObject(), error);
    if (!info)
        return std::nullopt;
    return LoginRsp{std::move(*info)};
}

std::optional<LoginDevice> LoginDevice::fromJson(const QJsonObject &json, QString *error)
{
    LoginDevice device;
    // The token must be present as text for the entry to be accepted, but it goes into a local and
    // is not kept in the record.
    QString token;
    if (!readRequiredText(json, QStringLiteral("id"), device.id, error) ||
        !readRequiredText(json, QStringLiteral("device_name"), device.deviceName, error) ||
        !readRequiredText(json, QStringLiteral("device_id"), device.deviceId, error) ||
        !readRequiredText(json, QStringLiteral("ip"), device.ip, error) ||
        !readRequiredText(json, QStringLiteral("token"), token, error) ||
        !readOptionalText(json, QStringLiteral("update_at"), device.updateAt, error))
        return std::nullopt;
    return device;
}

std::optional<QList<LoginDevice>> LoginDevice::listFromJson(const QList<QJsonObject> &entries, QString *error)
{
    QList<LoginDevice> devices;
    devices.reserve(entries.size());
    for (const QJsonObject &entry : entries) {
        std::optional<LoginDevice> device = fromJson(entry, error);
        // One bad entry discards the whole list, including the devices already read. An empty
        // input gives an empty list, which is distinct from the failure result.
        if (!device)
            return std::nullopt;
        devices.append(std::move(*device));
    }
    return devices;
}

QJsonObject LoginDevice::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("device_name"), deviceName},
                       {QStringLiteral("device_id"), deviceId},
                       {QStringLiteral("ip"), ip},
                       {QStringLiteral("update_at"), nullable(updateAt)}};
}

} // namespace zelko::backend
