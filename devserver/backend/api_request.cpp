/*
 * Turns a raw HTTP request into the decoded ApiRequest that the endpoints work on.
 * parseApiRequest() fills in path, client address and headers first, then the query, then the
 * body, whose media type picks decodeFormFields() or parseMultipart(). Field and header text must
 * be valid UTF-8, while uploaded file bytes are kept as they came. Both parse functions return
 * nullopt on success and a reason on failure, after which the output may be partly filled and must
 * not be used.
 */
#include "api_request.h"

#include <QHttpServerRequest>
#include <QStringDecoder>
#include <QStringList>

namespace zelko::devserver {

namespace {

// Counted per decodeFormFields() call, so the query and a form body may hold 64 pairs each.
// Repeated names count too, and the 65th pair fails the whole decode.
constexpr int kMaxFields = 64;
constexpr int kMaxParts = 20;

std::optional<QString> utf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the input an error instead of state kept
    // for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to QString runs the lazy conversion, so hasError() has a meaning only after this
    // line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool hasHeader(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &header : request.headers()) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// `name="value"` or `name=value` inside a header value such as Content-Disposition.
QByteArray headerParameter(const QByteArray &headerText, const QByteArray &name)
{
    const QList<QByteArray> pieces = headerText.split(';');
    for (const QByteArray &piece : pieces) {
        const QByteArray trimmed = piece.trimmed();
        const qsizetype eq = trimmed.indexOf('=');
        // Compares the whole parameter name, so filename is not taken for name; pieces without '='
        // such as form-data are skipped. Only the header side is lowercased, so callers must pass
        // name in lower case.
        if (eq <= 0 || trimmed.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = trimmed.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

std::optional<QString> parseMultipart(const QByteArray &body, const QByteArray &boundary, ApiRequest &out)
{
    if (boundary.isEmpty() || boundary.size() > 200)
        return QStringLiteral("multipart body without a boundary");
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return QStringLiteral("multipart body without parts");
    int parts = 0;
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return std::nullopt; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return QStringLiteral("malformed multipart delimiter");
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            return QStringLiteral("malformed multipart part headers");
        // The line break before a delimiter belongs to the delimiter, not to the content. With
        // headersEnd 6 and next 12, the content is the 2 bytes from offset 10.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            return QStringLiteral("multipart body is not closed");
        if (++parts > kMaxParts)
            return QStringLiteral("too many multipart parts");

        QByteArray disposition;
        for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-disposition")
                disposition = line.mid(colon + 1).trimmed();
        }
        const QByteArray content = body.mid(headersEnd + 4, next - headersEnd - 4);
        const auto name = utf8(headerParameter(disposition, "name"));
        if (!name || name->isEmpty())
            return QStringLiteral("multipart part without a valid name");
        if (disposition.contains("filename=")) {
            out.files.append({*name, content});
        } else {
            const auto value = utf8(content);
            if (!value)
                return QStringLiteral("multipart field is not valid UTF-8");
            out.body.insert(*name, *value);
        }
        // Steps over the line break so that pos is again at a delimiter, as the top of the loop
        // expects.
        pos = next + 2;
    }
}

} // namespace

std::optional<QMap<QString, QString>> decodeFormFields(const QByteArray &encoded)
{
    QMap<QString, QString> fields;
    int count = 0;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        if (++count > kMaxFields)
            return std::nullopt;
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Plus signs become spaces before percent-decoding, so that an encoded %2B survives as a
        // real plus.
        name.replace('+', ' ');
        value.replace('+', ' ');
        const auto decodedName = utf8(QByteArray::fromPercentEncoding(name));
        const auto decodedValue = utf8(QByteArray::fromPercentEncoding(value));
        if (!decodedName || !decodedValue)
            return std::nullopt;
        fields.insert(*decodedName, *decodedValue);
    }
    return fields;
}

std::optional<QString> parseApiRequest(const QHttpServerRequest &request, ApiRequest &out)
{
    out.path = request.url().path();
    out.isPost = request.method() == QHttpServerRequest::Method::Post;
    QString ip = request.remoteAddress().toString();
    if (ip.startsWith(QStringLiteral("::ffff:")))
        ip = ip.mid(7);
    out.clientIp = ip;

    // Values are stored under the spelling used in this list, whatever casing the client sent. A
    // header that was not sent stays out of the map.
    for (const char *name : {"Authorization", "TimeStamp", "App-Version", "Channel", "Device", "sign"}) {
        if (!hasHeader(request, name))
            continue;
        const auto value = utf8(headerValue(request, name));
        if (!value)
            return QStringLiteral("header %1 is not valid UTF-8").arg(QLatin1String(name));
        out.headers.insert(QLatin1String(name), *value);
    }

    // Still encoded at this point, so a %26 or %3D inside a value is not taken for a separator.
    const auto query = decodeFormFields(request.url().query(QUrl::FullyEncoded).toLatin1());
    if (!query)
        return QStringLiteral("malformed query");
    out.query = *query;

    const QByteArray body = request.body();
    const QByteArray contentType = headerValue(request, "Content-Type").trimmed();
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    if (mediaType == "application/x-www-form-urlencoded") {
        const auto fields = decodeFormFields(body);
        if (!fields)
            return QStringLiteral("malformed form body");
        out.body = *fields;
        out.formBody = true;
    } else if (mediaType == "multipart/form-data") {
        out.multipart = true;
        // The boundary is case-sensitive, so it is read from contentType and not from the
        // lowercased mediaType.
        return parseMultipart(body, headerParameter(contentType, "boundary"), out);
    } else if (!body.isEmpty()) {
        return QStringLiteral("unsupported content type");
    }
    return std::nullopt;
}

} // namespace zelko::devserver
