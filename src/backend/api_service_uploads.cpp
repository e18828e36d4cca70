// The upload and complaint wrappers of ApiServiceWithLogging.

#include "backend/api_service_with_logging.h"

#include "backend/api_log.h"
#include "backend/http_client.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace zelko {

using namespace backend;

namespace {

// The content type of a packaged picture by its extension; JPEG when unknown.
QString resourceContentType(const QString &fileName)
{
    // Takes the part after the last dot, so "A.PNG" gives "png". A name without a dot comes back
    // whole, matches nothing and ends as JPEG.
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

// The file part of one local path: a packaged resource (":/..." or
// "assets/...", read from ":/assets/...") or a file on disk. Nothing (and a
// log line) when there is no such file.
std::optional<MultipartPart> filePart(const QString &path)
{
    // Both packaged forms are recognised here, but only "assets/..." needs the ":/" prefix. The
    // flag also decides the content type further down.
    const bool packaged = path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("assets/"));
    const QString location = path.startsWith(QLatin1String("assets/")) ? QStringLiteral(":/") + path : path;
    QFile file(location);
    // isFile rules out directories, and open rules out files that cannot be read. Both cases log
    // the same line and give nothing.
    if (!QFileInfo(location).isFile() || !file.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("❌ 文件不存在：") + path);
        return std::nullopt;
    }
    MultipartPart part;
    part.name = QStringLiteral("file[]");
    // The name must not be empty, because MultipartPart::isFile tells a file from a text field by
    // it.
    part.fileName = QFileInfo(location).fileName();
    part.contentType = packaged ? resourceContentType(part.fileName) : QStringLiteral("application/octet-stream");
    // The whole file is read into memory, and the part owns the bytes after the QFile is gone.
    part.bytes = file.readAll();
    return part;
}

} // namespace

// Reads the file before asking for the call data, so a missing picture ends here without a
// request.
QCoro::Task<std::optional<QString>> ApiServiceWithLogging::uploadAvatar(QString path)
{
    logLine(QStringLiteral("🖼️ 上传头像: ") + path);
    const std::optional<MultipartPart> part = filePart(path);
    if (!part)
        co_return std::nullopt;
    const Call call = co_await _call();
    const Result<QJsonValue> result = co_await call.api->apiUploadUploadPost(call.headers, *part);
    _logResult(result);
    const std::optional<BodyEnvelope> envelope = _envelope(result, QStringLiteral("上传头像"), QStringLiteral("uploadAvatar"));
    if (!envelope || envelope->code != 200)
        co_return std::nullopt;
    // Three shapes of data are accepted: an object with "url_list", an object with "url", or a
    // plain text. The first entry of the list wins over "url"; a list that is missing, empty or
    // not an array reads as empty and lets "url" have its turn.
    if (envelope->data.isObject()) {
        const QJsonObject data = envelope->data.toObject();
        const QJsonArray urls = data.value(QLatin1String("url_list")).toArray();
        if (!urls.isEmpty())
            co_return jsonValueText(urls.first());
        if (data.value(QLatin1String("url")).isString())
            co_return data.value(QLatin1String("url")).toString();
        co_return std::nullopt;
    }
    if (envelope->data.isString())
        co_return envelope->data.toString();
    co_return std::nullopt;
}

// Files that cannot be read are skipped, so the result can be shorter than `paths` and must not be
// matched to it by position: with the second of three missing, two files are sent. An empty result
// stands for no input, a failure or an answer without URLs.
QCoro::Task<QStringList> ApiServiceWithLogging::uploadImages(QStringList paths)
{
    if (paths.isEmpty())
        co_return QStringList();
    logLine(QStringLiteral("🖼️ 批量上传图片: %1 个").arg(paths.size()));
    ApiRequest request;
    request.method = ApiRequest::Method::Post;
    request.path = QStringLiteral("/api/upload/upload");
    request.bodyKind = ApiRequest::BodyKind::Multipart;
    for (const QString &path : paths) {
        if (std::optional<MultipartPart> part = filePart(path))
            request.parts.append(std::move(*part));
    }
    // The values follow the member order of MultipartPart. The third, fileName, stays empty, which
    // makes this a text field.
    request.parts.append(MultipartPart{QStringLiteral("category"), QStringLiteral("moment"), {}, {}, {}});

    // This request is built by hand and goes through the upload client instead of DefaultApi. The
    // shared pointer keeps the client alive while the coroutine is suspended in send.
    const std::shared_ptr<HttpClient> client = co_await _uploadClient();
    const Result<ApiResponse> response = co_await client->send(std::move(request));
    // Reduces the response to its decoded data or its error, the form that _logResult and
    // _envelope take.
    const Result<QJsonValue> result = response.ok() ? Result<QJsonValue>(response.value().data)
                                                    : Result<QJsonValue>(response.error());
    _logResult(result);
    const std::optional<BodyEnvelope> envelope = _envelope(result, QStringLiteral("批量上传"), QStringLiteral("uploadImages"));
    if (!envelope)
        co_return QStringList();
    if (envelope->code == 200) {
        // The URLs may come as "url_list" inside an object or as the data itself. Any other type
        // leaves the array empty and ends at the warning below.
        QJsonArray urls;
        if (envelope->data.isObject())
            urls = envelope->data.toObject().value(QLatin1String("url_list")).toArray();
        else if (envelope->data.isArray())
            urls = envelope->data.toArray();
        if (!urls.isEmpty()) {
            QStringList texts;
            for (const QJsonValue &url : std::as_const(urls))
                texts.append(jsonValueText(url));
            co_return texts;
        }
    } else {
        logLine(QStringLiteral("❌ 批量上传失败：") + envelope->msg);
    }
    // Reached by a code other than 200, after its own line, and by a 200 without URLs.
    logLine(QStringLiteral("⚠️ 批量上传未返回有效数据"));
    co_return QStringList();
}

QCoro::Task<bool> ApiServiceWithLogging::saveComplaint(QString content, std::optional<QStringList> images,
                                                       QString chatId)
{
    logLine(QStringLiteral("📮 提交投诉"));
    // Stays unset for both absent and empty images, so the API gets no text instead of "[]".
    // Otherwise the list travels as one compact JSON text, such as ["a","b"].
    std::optional<QString> imagesText;
    if (images && !images->isEmpty())
        imagesText = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(*images)).toJson(QJsonDocument::Compact));
    const std::shared_ptr<DefaultApi> api = co_await _api();
    const Result<QJsonValue> result = co_await api->apiComplaintSavePost(content, imagesText, chatId);
    _logResult(result);
    const std::optional<BodyEnvelope> envelope = _envelope(result, QStringLiteral("提交投诉"), QStringLiteral("saveComplaint"));
    // The envelope is tested first, since reading the code of an empty optional is undefined.
    // False covers a failed request as well as a refusal by code.
    co_return envelope && envelope->code == 200;
}

} // namespace zelko
