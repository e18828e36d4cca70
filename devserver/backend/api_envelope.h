#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace zelko::devserver {

// Result codes of the backend's envelope {"code","msg","data"}. 200 is the
// only success; the others follow the HTTP meaning of the same number. Every
// envelope travels with HTTP status 200 so the client reads its message.
enum class ApiCode : int {
    Ok = 200,
    BadRequest = 400,      // missing or malformed field
    Unauthorized = 401,    // no token, unknown token, token of a removed device
    Forbidden = 403,       // bad signature, stale TimeStamp, not allowed
    NotFound = 404,
    Conflict = 409,
    PayloadTooLarge = 413,
    UnsupportedType = 415,
    TooManyRequests = 429,
    Internal = 500,
    NotAvailable = 501,
};

// What an endpoint answers; turned into the envelope by the dispatcher.
struct ApiReply
{
    ApiCode code = ApiCode::Ok;
    QString msg;
    QJsonValue data = QJsonValue::Undefined; // left out of the envelope when undefined

    static ApiReply ok(QJsonValue data = QJsonObject{}, const QString &msg = QStringLiteral("success"))
    {
        return {ApiCode::Ok, msg, std::move(data)};
    }
    static ApiReply fail(ApiCode code, const QString &msg) { return {code, msg, QJsonValue::Undefined}; }

    QJsonObject envelope() const
    {
        QJsonObject body{{QStringLiteral("code"), int(code)}, {QStringLiteral("msg"), msg}};
        if (!data.isUndefined())
            body.insert(QStringLiteral("data"), data);
        return body;
    }
};

} // namespace zelko::devserver
