/*
 * Checks the types of "code" and "msg" in a decoded body and hands "data" on unchecked. The
 * QJsonValue overload only adds the object test before it delegates, and conversionFailed logs a
 * reason and turns it into the message of a failed envelope.
 */
#include "backend/standard_api_response.h"

#include "common/logging.h"

#include <cmath>

namespace zelko::backend {

std::optional<BodyEnvelope> readBodyEnvelope(const QJsonObject &body, QString *error)
{
    BodyEnvelope envelope;
    const QJsonValue code = body.value(QLatin1String("code"));
    if (!code.isUndefined() && !code.isNull()) {
        const double number = code.toDouble(std::nan(""));
        // Text such as "200" and fractions such as 200.5 are refused, while 200.0 passes. The
        // bound keeps the cast to int in range; it also refuses -2147483648.
        if (!code.isDouble() || number != std::trunc(number) || std::fabs(number) > 2147483647.0) {
            if (error)
                *error = QStringLiteral("\"code\" 不是整数");
            return std::nullopt;
        }
        envelope.code = int(number);
    }
    const QJsonValue msg = body.value(QLatin1String("msg"));
    if (msg.isString()) {
        envelope.msg = msg.toString();
        envelope.hasMsg = true;
    } else if (!msg.isUndefined() && !msg.isNull()) {
        if (error)
            *error = QStringLiteral("\"msg\" 不是文本");
        return std::nullopt;
    }
    // An absent "data" arrives here as Undefined, not Null; toStandardResponse treats both as no
    // data.
    envelope.data = body.value(QLatin1String("data"));
    return envelope;
}

std::optional<BodyEnvelope> readBodyEnvelope(const QJsonValue &body, QString *error)
{
    if (!body.isObject()) {
        if (error)
            *error = QStringLiteral("响应不是 JSON 对象");
        return std::nullopt;
    }
    return readBodyEnvelope(body.toObject(), error);
}

QString ApiResponseConverter::conversionFailed(const QString &error)
{
    qCWarning(lcBackend).noquote() << QStringLiteral("❌ 标准响应转换失败: ") + error;
    qCWarning(lcBackend).noquote() << QStringLiteral("📋 错误堆栈: ApiResponseConverter.toStandardResponse");
    return QStringLiteral("数据解析失败: ") + error;
}

} // namespace zelko::backend
