/*
 * Turns the base64 files of one upload request into stored files and a message content that points
 * at them by URL. The caller first parses the arguments with filesArg; run then moves the work to
 * a pool thread, where pictures go through image and the other kinds through media. Both decode a
 * file, judge its type from its bytes, store it and fill one element, stopping at the first error.
 * The outcome returns as a queued call on the context object's thread, so the callback does not
 * run on the worker.
 */
#include "media_upload.h"

#include "backend/upload_store.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QPointer>
#include <QThreadPool>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// Either content is set and error is empty, or content stays empty and error says which step
// failed.
struct Outcome
{
    std::optional<ImMessage> content;
    QString error;
};

std::optional<QByteArray> decode(const MediaUpload::File &file, QString &error)
{
    // Without this option Qt skips characters that are not base64 and returns whatever is left, so
    // damaged data would pass as a shorter file.
    auto decoded = QByteArray::fromBase64Encoding(file.base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        error = u"a file's data is not base64"_s;
        return std::nullopt;
    }
    // An empty string is valid base64 and gets past the check above, so it has to be refused here.
    if (decoded.decoded.isEmpty()) {
        error = u"a file is empty"_s;
        return std::nullopt;
    }
    // The limit applies to the decoded bytes, not to the longer base64 text; a file of exactly the
    // limit passes.
    if (decoded.decoded.size() > MediaUpload::kMaxFileBytes) {
        error = u"a file is larger than 48 MiB"_s;
        return std::nullopt;
    }
    return std::move(decoded.decoded);
}

// The picture scaled to fit `side` (never enlarged), encoded as PNG when it has
// transparency and as JPEG otherwise.
std::pair<QByteArray, QString> variant(const QImage &image, int side, QSize &size)
{
    // With side 720, a 1440x1080 picture becomes 720x540, while a 600x400 one is passed on as it
    // is.
    const QImage scaled = image.width() > side || image.height() > side
        ? image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : image;
    size = scaled.size();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool alpha = scaled.hasAlphaChannel();
    // JPEG cannot hold transparency, hence the PNG branch; -1 leaves the setting to the PNG
    // writer's default.
    scaled.save(&buffer, alpha ? "PNG" : "JPEG", alpha ? -1 : 85);
    return {bytes, alpha ? u"png"_s : u"jpg"_s};
}

std::optional<QString> store(UploadStore *store, const QByteArray &bytes, const QString &extension, QString &error)
{
    auto url = store->store(bytes, extension);
    if (!url)
        error = u"the file could not be stored"_s;
    return url;
}

// The original is stored byte for byte as it was sent. The decoded picture only supplies the
// dimensions and the source for the two smaller variants.
Outcome image(const QList<MediaUpload::File> &files, UploadStore *uploads)
{
    Outcome out;
    const auto bytes = decode(files[0], out.error);
    if (!bytes)
        return out;
    const QString type = UploadStore::pictureType(*bytes);
    QBuffer buffer;
    buffer.setData(*bytes);
    QImageReader reader(&buffer);
    // Applies the orientation recorded in the photo, so the reported width and height match what a
    // viewer sees: 4032x3024 data marked as rotated by 90 degrees counts as 3024x4032. The
    // variants come out upright too.
    reader.setAutoTransform(true);
    const QImage picture = type.isEmpty() ? QImage() : reader.read();
    if (picture.isNull()) {
        out.error = u"the file is not a picture"_s;
        return out;
    }
    ImImageElem elem;
    elem.path = files[0].path;
    const auto original = store(uploads, *bytes, type, out.error);
    if (!original)
        return out;
    elem.imageList.append({ImImageType::Origin, *original, picture.width(), picture.height()});
    // Each variant is scaled from the full picture, not from the other variant. One that already
    // fits is encoded again at its own size, so both entries are present even for a tiny picture.
    for (const auto &[kind, side] : {std::pair{ImImageType::Thumb, MediaUpload::kThumbSide},
                                     std::pair{ImImageType::Large, MediaUpload::kLargeSide}}) {
        QSize size;
        const auto [encoded, extension] = variant(picture, side, size);
        const auto url = store(uploads, encoded, extension, out.error);
        if (!url)
            return out;
        elem.imageList.append({kind, *url, size.width(), size.height()});
    }
    ImMessage content;
    content.elemType = ImElemType::Image;
    content.imageElem = elem;
    out.content = content;
    return out;
}

// The first entry of files is the payload. A video also reads a second one, its snapshot, so the
// caller must have required two files from filesArg.
Outcome media(MediaUpload::Kind kind, const QList<MediaUpload::File> &files, const QJsonObject &args,
              UploadStore *uploads)
{
    Outcome out;
    const auto bytes = decode(files[0], out.error);
    if (!bytes)
        return out;
    // Files keep no type of their own on the server: they are served as downloads.
    const QString mediaType = UploadStore::mediaType(*bytes);
    // A sound or video whose type is not recognised is stored as bin instead of being refused.
    const QString extension = kind == MediaUpload::Kind::File || mediaType.isEmpty() ? u"bin"_s : mediaType;
    const auto url = store(uploads, *bytes, extension, out.error);
    if (!url)
        return out;
    // A missing or non-numeric duration becomes 0.
    const int duration = int(args.value("duration"_L1).toInteger());
    ImMessage content;
    switch (kind) {
    case MediaUpload::Kind::File:
        content.elemType = ImElemType::File;
        content.fileElem = ImFileElem{files[0].path, args.value("fileName"_L1).toString(), *url, bytes->size()};
        break;
    case MediaUpload::Kind::Sound:
        content.elemType = ImElemType::Sound;
        content.soundElem = ImSoundElem{files[0].path, *url, duration};
        break;
    case MediaUpload::Kind::Video: {
        const auto snapshot = decode(files[1], out.error);
        if (!snapshot)
            return out;
        const QString snapshotType = UploadStore::pictureType(*snapshot);
        QBuffer buffer;
        buffer.setData(*snapshot);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QImage picture = snapshotType.isEmpty() ? QImage() : reader.read();
        // The snapshot has to decode, because the video element carries its width and height.
        if (picture.isNull()) {
            out.error = u"the video snapshot is not a picture"_s;
            return out;
        }
        const auto snapshotUrl = store(uploads, *snapshot, snapshotType, out.error);
        if (!snapshotUrl)
            return out;
        content.elemType = ImElemType::Video;
        content.videoElem = ImVideoElem{files[0].path, *url,         duration,        files[1].path,
                                        *snapshotUrl,  picture.width(), picture.height()};
        break;
    }
    // run sends pictures to image, so this case only completes the switch over the enum.
    case MediaUpload::Kind::Image:
        break;
    }
    out.content = content;
    return out;
}

} // namespace

// The number of entries must match count exactly. Only "data" has to be a string: a missing path
// or name becomes empty, and an entry that is not an object fails the data check. Whether the data
// is real base64 is left to decode on the worker.
std::optional<QList<MediaUpload::File>> MediaUpload::filesArg(const QJsonObject &args, int count)
{
    const QJsonValue value = args.value("files"_L1);
    if (!value.isArray() || value.toArray().size() != count)
        return std::nullopt;
    QList<File> files;
    for (const QJsonValue &entry : value.toArray()) {
        const QJsonObject file = entry.toObject();
        if (!file.value("data"_L1).isString())
            return std::nullopt;
        files.append(File{file.value("path"_L1).toString(), file.value("name"_L1).toString(),
                          file.value("data"_L1).toString().toLatin1()});
    }
    return files;
}

// The job holds its own copies of files, args and done, but only a bare pointer to uploads, which
// must therefore outlive it.
void MediaUpload::run(Kind kind, QList<File> files, const QJsonObject &args, UploadStore *uploads, QObject *context,
                      std::function<void(std::optional<ImMessage>, QString)> done)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([kind, files = std::move(files), args, uploads, guard,
                                          done = std::move(done)]() mutable {
        Outcome outcome = kind == Kind::Image ? image(files, uploads) : media(kind, files, args, uploads);
        // When the context object is already gone the result is dropped and done is not called.
        QObject *target = guard.data();
        if (!target)
            return;
        // The call is posted to the target's thread, which needs a running event loop to carry it
        // out.
        QMetaObject::invokeMethod(
            target, [done = std::move(done), outcome = std::move(outcome)] { done(outcome.content, outcome.error); },
            Qt::QueuedConnection);
    });
}

} // namespace zelko::devserver
