#pragma once

#include "common/upload_limits.h"
#include "im/records/im_types.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zelko::devserver {

class UploadStore;

// The files of a picture, file, video or voice message: they travel base64
// encoded in the request ("files": [{"path", "name", "data"}]) and are
// decoded, checked, scaled (pictures) and stored on a worker thread, so the
// service keeps answering other users meanwhile. The peer's "path" and
// "name" are only echoed back in the element, never used as a path here.
class MediaUpload
{
public:
    enum class Kind { Image, File, Video, Sound };

    // Largest file of one upload (the request itself is capped by the frame limit).
    static constexpr qsizetype kMaxFileBytes = kMaxUploadBytes;
    // Longest side of the thumbnail (type 1) and large (type 2) picture variants.
    static constexpr int kThumbSide = 198;
    static constexpr int kLargeSide = 720;

    struct File
    {
        QString path; // the sender's local path, echoed back
        QString name;
        QByteArray base64;
    };

    // Reads the "files" argument: `count` entries of {path, name, data}; nullopt when malformed.
    static std::optional<QList<File>> filesArg(const QJsonObject &args, int count);

    // Decodes, checks and stores the files on a worker thread; `done` runs on the
    // thread of `context` with the content of the created message, or an error text.
    static void run(Kind kind, QList<File> files, const QJsonObject &args, UploadStore *store, QObject *context,
                    std::function<void(std::optional<ImMessage> content, QString error)> done);
};

} // namespace zelko::devserver
