/*
 * Uploaded bytes are kept in one folder under names made from their SHA-256 and served back by
 * that name. start() has to run first, because it sets the folder that both store() and the GET
 * route read. An upload request is checked as a whole in _upload(), which then hands each file to
 * store() with an extension found from the bytes. That extension alone decides the content type
 * when the file is served. Since the name depends just on content and extension, equal uploads
 * share one file.
 */
#include "upload_store.h"

#include "backend_api.h"
#include "common/logging.h"
#include "dev_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSaveFile>

namespace zelko::devserver {

namespace {

// Works from the extension in the stored name, not from the content. "bin" has no case of its own
// and takes the last return. A new extension must be added both here and to the name pattern in
// start(), or its files are answered with 404.
QByteArray mimeTypeOf(const QString &extension)
{
    if (extension == QLatin1String("png"))
        return "image/png";
    if (extension == QLatin1String("jpg"))
        return "image/jpeg";
    if (extension == QLatin1String("gif"))
        return "image/gif";
    if (extension == QLatin1String("webp"))
        return "image/webp";
    if (extension == QLatin1String("bmp"))
        return "image/bmp";
    if (extension == QLatin1String("mp4"))
        return "video/mp4";
    if (extension == QLatin1String("avi"))
        return "video/x-msvideo";
    if (extension == QLatin1String("m4a"))
        return "audio/mp4";
    if (extension == QLatin1String("wav"))
        return "audio/wav";
    if (extension == QLatin1String("mp3"))
        return "audio/mpeg";
    if (extension == QLatin1String("ogg"))
        return "audio/ogg";
    return "application/octet-stream";
}

} // namespace

UploadStore::UploadStore(BackendApi &api) : m_api(api) {}

bool UploadStore::start()
{
    // The folder comes before the routes, so a failure here registers neither of them.
    m_folder = QDir(m_api.server().dataDir()).filePath(QStringLiteral("uploads"));
    if (!QDir().mkpath(m_folder)) {
        qCCritical(lcDevServer) << "cannot create the uploads folder" << m_folder;
        return false;
    }
    m_api.addEndpoint(QStringLiteral("/api/upload/upload"), QHttpServerRequest::Method::Post,
                      BackendApi::Access::LoggedIn, BackendApi::BodyKind::Multipart,
                      [this](ApiRequest &request) { return _upload(request); });

    m_api.server().http().route(
        QStringLiteral("/uploads/<arg>"), QHttpServerRequest::Method::Get, [this](const QString &name) {
            // Accepts the form of name that store() makes: 64 lowercase hex digits (a 32-byte
            // digest), a dot and a known extension. A name with a slash or ".." does not match,
            // and the test below stops at the failed match before it opens the file.
            static const QRegularExpression valid(
                QStringLiteral("^[0-9a-f]{64}\\.(png|jpg|gif|webp|bmp|mp4|avi|m4a|wav|mp3|ogg|bin)$"));
            const auto match = valid.match(name);
            QFile file(QDir(m_folder).filePath(name));
            if (!match.hasMatch() || !file.open(QIODevice::ReadOnly))
                return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
            const QString extension = match.captured(1);
            QHttpServerResponse response(mimeTypeOf(extension), file.readAll());
            // Keeps a browser to the type sent here, instead of guessing another one from the
            // content.
            response.addHeader("X-Content-Type-Options", "nosniff");
            // The bytes behind a name do not change, as the name is their hash, so a client may
            // keep them for 365 days (365 * 86400 = 31536000 seconds) without asking again.
            response.addHeader("Cache-Control", "public, max-age=31536000, immutable");
            // Content of no recognised type is offered as a download rather than shown in the
            // browser.
            if (extension == QLatin1String("bin"))
                response.addHeader("Content-Disposition", "attachment");
            return response;
        });
    return true;
}

QString UploadStore::pictureType(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("gif");
    // RIFF is a container that WAV and AVI use too. Bytes 0 to 3 say "RIFF", 4 to 7 hold a size
    // and 8 to 11 name the content, hence the minimum of 12 bytes.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    // Two letters can easily begin some other file, so a minimum length is asked as well: a text
    // of just "BM" is not a picture.
    if (bytes.size() >= 26 && bytes.startsWith("BM"))
        return QStringLiteral("bmp");
    return {};
}

QString UploadStore::mediaType(const QByteArray &bytes)
{
    // The first four bytes are the size of the box and vary, so the match starts at byte 4. The
    // brand follows at byte 8: "M4A " gives "m4a", while another such as "isom" gives "mp4".
    if (bytes.size() >= 12 && bytes.mid(4, 4) == "ftyp")
        return bytes.mid(8, 3) == "M4A" ? QStringLiteral("m4a") : QStringLiteral("mp4");
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "AVI ")
        return QStringLiteral("avi");
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE")
        return QStringLiteral("wav");
    if (bytes.startsWith("ID3") || bytes.startsWith("\xFF\xFB") || bytes.startsWith("\xFF\xF3"))
        return QStringLiteral("mp3");
    if (bytes.startsWith("OggS"))
        return QStringLiteral("ogg");
    return {};
}

std::optional<QString> UploadStore::store(const QByteArray &bytes, const QString &extension)
{
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) +
                         QLatin1Char('.') + extension;
    const QString path = QDir(m_folder).filePath(name);
    // A file of this name already holds the same bytes, so writing is skipped. QSaveFile writes to
    // a temporary file and moves it into place in commit(), so a failed write leaves no partial
    // file that this test would later take for a complete one.
    if (!QFile::exists(path)) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            qCWarning(lcDevServer) << "cannot store the upload" << name;
            return std::nullopt;
        }
    }
    return m_api.server().baseUrl() + QStringLiteral("/uploads/") + name;
}

ApiReply UploadStore::_upload(ApiRequest &request)
{
    const QString category = request.body.value(QStringLiteral("category"));
    if (category != QLatin1String("avatar") && category != QLatin1String("moment"))
        return ApiReply::fail(ApiCode::BadRequest, QStringLiteral("上传类型不正确"));
    // These point into request.files, which must not change while they are in use.
    QList<const UploadedFile *> files;
    for (const UploadedFile &file : request.files) {
        if (file.fieldName == QLatin1String("file[]"))
            files.append(&file);
    }
    if (files.isEmpty())
        return ApiReply::fail(ApiCode::BadRequest, QStringLiteral("请选择文件"));
    if (files.size() > kMaxFiles)
        return ApiReply::fail(ApiCode::BadRequest, QStringLiteral("一次最多上传9个文件"));

    // Check every file before storing any, so a refused request stores nothing.
    QStringList extensions;
    for (const UploadedFile *file : files) {
        if (file->bytes.isEmpty())
            return ApiReply::fail(ApiCode::BadRequest, QStringLiteral("文件为空"));
        if (file->bytes.size() > kMaxFileBytes)
            return ApiReply::fail(ApiCode::PayloadTooLarge, QStringLiteral("文件不能超过10MB"));
        QString extension = pictureType(file->bytes);
        // An avatar has to be a picture. For "moment" other content is kept as "bin", and that
        // includes video and sound, since mediaType() is not asked here.
        if (extension.isEmpty()) {
            if (category == QLatin1String("avatar"))
                return ApiReply::fail(ApiCode::UnsupportedType, QStringLiteral("只能上传图片"));
            extension = QStringLiteral("bin");
        }
        extensions.append(extension);
    }
    QJsonArray urls;
    // extensions[i] belongs to files[i], as the loop above adds one for each file in the same
    // order. If writing fails at the third file, the first two stay in the folder, and a repeated
    // request finds them by their hash.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto url = store(files[i]->bytes, extensions[i]);
        if (!url)
            return ApiReply::fail(ApiCode::Internal, QStringLiteral("文件保存失败"));
        urls.append(*url);
    }
    // "url" repeats the first entry of "url_list"; there is one, because an empty list of files
    // was refused above.
    return ApiReply::ok(QJsonObject{{QStringLiteral("url_list"), urls}, {QStringLiteral("url"), urls.first()}},
                        QStringLiteral("上传成功"));
}

} // namespace zelko::devserver
