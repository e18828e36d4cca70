/*
 * Gives requests and errors their text form. Field values pass through fieldText, encodeFields
 * joins the results, and url appends them to the base address, so a change in fieldText reaches
 * the sent query. An error's text is its kind name followed by its message.
 */
#include "backend/api_request.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

#include <cmath>

namespace zelko::backend {

std::optional<QString> fieldText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Below 2^53 a double holds every integer exactly, so 3.0 is written "3" without a
        // fraction.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.007199254740992e15)
            return QString::number(qint64(number));
        // 17 significant digits are enough to read the same double back.
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

QByteArray ApiRequest::encodeFields(const ApiFields &fields)
{
    QByteArray encoded;
    for (const ApiField &field : fields) {
        const std::optional<QString> text = fieldText(field.value);
        if (!text)
            continue;
        // Testing the output, not the position, avoids a stray separator after a skipped field:
        // a=1, b=null, c=3 gives "a=1&c=3". An empty text is still sent, as "name=".
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(field.name) + '=' + QUrl::toPercentEncoding(*text);
    }
    return encoded;
}

QUrl ApiRequest::url(const QUrl &baseUrl) const
{
    QUrl result = baseUrl;
    QString basePath = result.path();
    // A base path "/v1/" and the path "/api/x" join to "/v1/api/x", without a double slash.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    result.setPath(basePath + path);
    const QByteArray encoded = encodeFields(query);
    // A null string removes the query altogether, whereas an empty one would leave a bare "?".
    // Strict mode takes the text as already percent-encoded.
    result.setQuery(encoded.isEmpty() ? QString() : QString::fromLatin1(encoded), QUrl::StrictMode);
    return result;
}

QString ApiError::kindName() const
{
    switch (kind) {
    case Kind::ConnectionTimeout: return QStringLiteral("connectionTimeout");
    case Kind::ReceiveTimeout: return QStringLiteral("receiveTimeout");
    case Kind::BadResponse: return QStringLiteral("badResponse");
    case Kind::ConnectionError: return QStringLiteral("connectionError");
    case Kind::Cancelled: return QStringLiteral("cancel");
    case Kind::Unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString ApiError::toString() const
{
    return kindName() + QStringLiteral(": ") + message;
}

} // namespace zelko::backend
