#pragma once

#include "backend/account_records.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace zelko::backend {

// The backend's answer to every request: {"code", "msg", "data"}; code 200
// means success. `code` is -1 when the client could not read the answer.
template <typename T>
struct StandardApiResponse
{
    int code = -1;
    QString msg;
    std::optional<T> data;

    QString toString() const
    {
        const QString dataText = data ? QString::fromUtf8(QJsonDocument(data->toJson()).toJson(QJsonDocument::Compact))
                                      : QStringLiteral("null");
        return QStringLiteral("StandardApiResponse(code: %1, msg: %2, data: %3)").arg(code).arg(msg, dataText);
    }

    friend bool operator==(const StandardApiResponse &, const StandardApiResponse &) = default;
};

// "code" and "msg" read straight from a decoded body, as the endpoint
// wrappers read them: code absent -> -1, msg absent -> "" (with `hasMsg` false).
struct BodyEnvelope
{
    int code = -1;
    QString msg;
    bool hasMsg = false;
    QJsonValue data;
};

// Nothing (and why) when the body is not an object, "code" is not an integer
// or "msg" is not a text.
std::optional<BodyEnvelope> readBodyEnvelope(const QJsonObject &body, QString *error);
std::optional<BodyEnvelope> readBodyEnvelope(const QJsonValue &body, QString *error);

class ApiResponseConverter
{
public:
    // Nothing for no body (none / null). Otherwise an envelope with the
    // backend's code and msg; for code 200 with an object "data", `fromJson`
    // of it. A body that cannot be read (not an object, wrong types, `fromJson`
    // failing) gives code -1 and msg "数据解析失败: " + the reason.
    // `fromJson` has the signature std::optional<T>(const QJsonObject &, QString *error).
    template <typename T, typename FromJson>
    static std::optional<StandardApiResponse<T>> toStandardResponse(const QJsonValue &body, FromJson fromJson)
    {
        if (body.isNull() || body.isUndefined())
            return std::nullopt;
        QString error;
        if (!body.isObject())
            return failure<T>(QStringLiteral("响应不是 JSON 对象"));
        const std::optional<BodyEnvelope> envelope = readBodyEnvelope(body.toObject(), &error);
        if (!envelope)
            return failure<T>(error);
        StandardApiResponse<T> response{envelope->code, envelope->msg, std::nullopt};
        if (envelope->code == 200 && envelope->data.isObject()) {
            response.data = fromJson(envelope->data.toObject(), &error);
            if (!response.data)
                return failure<T>(error);
        }
        return response;
    }

private:
    template <typename T>
    static StandardApiResponse<T> failure(const QString &error)
    {
        return StandardApiResponse<T>{-1, conversionFailed(error), std::nullopt};
    }
    // Logs the failure and gives the envelope's message.
    static QString conversionFailed(const QString &error);
};

} // namespace zelko::backend
