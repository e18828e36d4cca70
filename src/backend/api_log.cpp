/*
 * Turns requests, responses and errors of the backend chain into log text with the secrets masked.
 * The block builders for a request, a response and an error return one multi-line string and write
 * nothing themselves, while the line, body and wrapper helpers write to the lcBackend category.
 * Field names are judged by isSecretField in queries, forms, multipart parts and JSON bodies, and
 * the Authorization header is matched separately. JSON is masked on a copy before it becomes text,
 * so the values the caller holds stay unchanged.
 */
#include "backend/api_log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>

#include "common/logging.h"

namespace zelko::backend {

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

// QJsonDocument writes only objects and arrays, so each kind takes its own path; a missing value
// and a JSON null both read as "null".
QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    default: {
        // A scalar: wrap it to reuse the JSON writer's quoting.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Cuts the two brackets off again: 5 is written as "[5]", and taking size 3 - 2 = 1 byte
        // from index 1 leaves "5". Strings keep their quotes and escapes this way.
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    }
    }
}

// A URL for a log line: the values of secret query fields masked.
QString maskedUrl(const QUrl &url)
{
    QUrlQuery query(url);
    // The loop runs over a copy of the items because the query is changed inside it. A masked
    // field moves to the end, and repeats collapse into one: "token=a&x=1&token=b" becomes
    // "x=1&token=******".
    const auto items = query.queryItems(QUrl::FullyEncoded);
    for (const auto &item : items) {
        if (isSecretField(QUrl::fromPercentEncoding(item.first.toUtf8()))) {
            query.removeAllQueryItems(item.first);
            query.addQueryItem(item.first, QString::fromLatin1(kLogMask));
        }
    }
    QUrl masked = url;
    masked.setQuery(query);
    return masked.toString();
}

QString headersText(const QMap<QString, QString> &headers)
{
    QJsonObject object;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        // HTTP header names ignore case, so "authorization" has to match as well.
        const bool secret = it.key().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0;
        object.insert(it.key(), secret ? QString::fromLatin1(kLogMask) : it.value());
    }
    return jsonText(object);
}

// Shows the fields as a JSON object, so names come out sorted and a repeated name keeps its last
// value. Null fields still appear here, although encodeFields leaves them out of what is sent.
QString fieldsText(const ApiFields &fields)
{
    QJsonObject object;
    for (const ApiField &field : fields)
        object.insert(field.name, isSecretField(field.name) ? QJsonValue(QString::fromLatin1(kLogMask)) : field.value);
    return jsonText(object);
}

QString bodyText(const ApiRequest &request)
{
    switch (request.bodyKind) {
    case ApiRequest::BodyKind::None:
        return QStringLiteral("null");
    case ApiRequest::BodyKind::Form:
        return fieldsText(request.form);
    case ApiRequest::BodyKind::Multipart: {
        // One single-key object per part keeps the sending order and lets repeated names such as
        // "file[]" stand side by side; one merged object would keep only the last. Of a file, only
        // name, type and size are logged.
        QJsonArray parts;
        for (const MultipartPart &part : request.parts) {
            if (part.isFile())
                parts.append(QJsonObject{{part.name, QStringLiteral("<file %1, %2, %3 bytes>")
                                                         .arg(part.fileName, part.contentType)
                                                         .arg(part.bytes.size())}});
            else
                parts.append(QJsonObject{{part.name, isSecretField(part.name) ? QString::fromLatin1(kLogMask) : part.text}});
        }
        return QStringLiteral("multipart ") + jsonText(parts);
    }
    }
    return QStringLiteral("null");
}

} // namespace

// The match is exact, case included. A new secret field has to be added to this set in its sent
// spelling, and the masking of queries, forms, multipart parts and JSON bodies then follows.
bool isSecretField(const QString &name)
{
    static const QSet<QString> names = {QStringLiteral("token"),        QStringLiteral("userSig"),
                                        QStringLiteral("password"),     QStringLiteral("old_password"),
                                        QStringLiteral("password_confirm"), QStringLiteral("verify_code")};
    return names.contains(name);
}

// Recursion follows objects and arrays. The name is tested before the nesting, so an object under
// a secret key is replaced whole instead of being searched: {"a":[{"token":{"x":1}}]} becomes
// {"a":[{"token":"******"}]}. A bare scalar has no name and comes back as it is.
QJsonValue maskSecrets(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (isSecretField(it.key()))
                it.value() = QString::fromLatin1(kLogMask);
            else if (it.value().isObject() || it.value().isArray())
                it.value() = maskSecrets(it.value());
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it) {
            if ((*it).isObject() || (*it).isArray())
                *it = maskSecrets(*it);
        }
        return array;
    }
    return value;
}

QString maskedJsonText(const QJsonValue &value)
{
    return jsonText(maskSecrets(value));
}

QString maskedBodyText(const QByteArray &body)
{
    // Empty input would count as a parse error below and be reported as 0 bytes of non-JSON, so it
    // is answered first.
    if (body.isEmpty())
        return QStringLiteral("null");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A body that is not JSON (an HTML error page of a proxy, a cut-off
    // answer) can echo anything the request carried, the Authorization header
    // included, and has no fields to mask: only its size is logged.
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("<%1 bytes, not JSON: withheld>").arg(body.size());
    return document.isArray() ? jsonText(maskSecrets(document.array())) : jsonText(maskSecrets(document.object()));
}

QString _logRequest(const ApiRequest &request, const QUrl &baseUrl)
{
    QStringList lines;
    // The empty string after the closing rule makes join end the block with a line break. The
    // query is shown twice, encoded in the URL and as plain fields, and each form is masked on its
    // own.
    lines << QStringLiteral("=== 📤 API REQUEST ===")
          << QStringLiteral("📋 Method: ") + request.methodName()
          << QStringLiteral("🌐 URL: ") + maskedUrl(request.url(baseUrl))
          << QStringLiteral("🔑 Headers: ") + headersText(request.headers)
          << QStringLiteral("🔍 Query Params: ") + fieldsText(request.query)
          << QStringLiteral("📄 Body Data: ") + bodyText(request)
          << QStringLiteral("⏰ Timestamp: ") + now()
          << QString(20, QLatin1Char('=')) << QString();
    return lines.join(QLatin1Char('\n'));
}

// Works from the raw bytes, not the decoded data, so the log can still give the size of a body
// that is not JSON.
QString _logResponse(const ApiResponse &response)
{
    QStringList lines;
    lines << QStringLiteral("=== 📥 API RESPONSE ===")
          << QStringLiteral("🔢 Status Code: ") + QString::number(response.status)
          << QStringLiteral("🌐 URL: ") + maskedUrl(response.url)
          << QStringLiteral("📄 Response Data: ") + maskedBodyText(response.raw)
          << QStringLiteral("⏱️  Response Time: ") + now()
          << QString(21, QLatin1Char('=')) << QString();
    return lines.join(QLatin1Char('\n'));
}

QString _logError(const ApiRequest &request, const ApiError &error)
{
    QStringList lines;
    // A status or body of "null" means that the error carries none, as when no HTTP answer
    // arrived. Headers and body of the request are repeated so that the block can be read without
    // its request block.
    lines << QStringLiteral("=== ❌ API ERROR ===")
          << QStringLiteral("💥 Error Type: ") + error.kindName()
          << QStringLiteral("📝 Error Message: ") + error.message
          << QStringLiteral("🌐 URL: ") + maskedUrl(error.url)
          << QStringLiteral("🔢 Status Code: ") + (error.status ? QString::number(*error.status) : QStringLiteral("null"))
          << QStringLiteral("📄 Error Data: ") + (error.body ? maskedBodyText(*error.body) : QStringLiteral("null"))
          << QStringLiteral("📋 Request Headers: ") + headersText(request.headers)
          << QStringLiteral("📄 Request Data: ") + bodyText(request)
          << QStringLiteral("⏰ Timestamp: ") + now()
          << QString(18, QLatin1Char('=')) << QString();
    return lines.join(QLatin1Char('\n'));
}

void logLine(const QString &line)
{
    // Without noquote, QDebug would put the text in quotes and escape its line breaks, which would
    // squeeze a block into one line.
    qCInfo(lcBackend).noquote() << line;
}

void logBody(const QJsonValue &body)
{
    static const char *const typeNames[] = {"Null", "Bool", "Double", "String", "Array", "Object"};
    // The type's number is the index into typeNames. Undefined is 128 in Qt, and the clamp alone
    // would turn it into 5, "Object", so it is mapped to 0, "Null", first.
    const int type = body.type() == QJsonValue::Undefined ? 0 : qBound(0, int(body.type()), 5);
    qCInfo(lcBackend).noquote() << QStringLiteral("📦 响应类型: ") + QString::fromLatin1(typeNames[type]);
    qCInfo(lcBackend).noquote() << QStringLiteral("📦 响应内容: ") + maskedJsonText(body);
}

// `fails` changes only the colon, not the level or the content. The trace line is put together
// from the wrapper's name and the masked URL; no real call stack is read.
void logWrapperError(const QString &operation, const QString &wrapper, const ApiError &error, bool fails)
{
    const QString colon = fails ? QStringLiteral(": ") : QStringLiteral("：");
    qCWarning(lcBackend).noquote() << QStringLiteral("❌ ") + operation + QStringLiteral("异常:");
    qCWarning(lcBackend).noquote() << QStringLiteral("📝 错误信息") + colon + error.toString();
    qCWarning(lcBackend).noquote() << QStringLiteral("📋 栈追踪") + colon + QStringLiteral("ApiServiceWithLogging.")
            + wrapper + QStringLiteral(" <- ") + maskedUrl(error.url);
}

} // namespace zelko::backend
