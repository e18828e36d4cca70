#pragma once

#include "api_envelope.h"
#include "api_request.h"

#include <QString>

#include <optional>

namespace zelko::devserver {

class BackendApi;

// Uploads: "POST /api/upload/upload" (multipart, field "file[]", "category"
// "avatar" or "moment") stores each file under <data>/uploads named by the
// SHA-256 of its bytes; "GET /uploads/<name>" serves it back (also the IM
// half's pictures, videos, voice and files). Files are at
// most 10 MiB; "avatar" takes only pictures, recognised by their bytes.
class UploadStore
{
public:
    static constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;
    static constexpr int kMaxFiles = 9;

    explicit UploadStore(BackendApi &api);

    // Creates the folder and registers the two routes.
    bool start();

    // Stores `bytes` and answers their URL; nullopt when writing fails.
    // `extension` is the stored file's type ("png", ..., "mp4", ..., "bin").
    // Safe to call from worker threads (the IM half stores uploads off its event loop).
    std::optional<QString> store(const QByteArray &bytes, const QString &extension);

    // "png", "jpg", "gif", "webp" or "bmp" from the leading bytes; empty when not a picture.
    static QString pictureType(const QByteArray &bytes);
    // "mp4", "avi", "m4a", "wav", "mp3" or "ogg" from the leading bytes; empty when none of them.
    static QString mediaType(const QByteArray &bytes);

private:
    ApiReply _upload(ApiRequest &request);

    BackendApi &m_api;
    QString m_folder;
};

} // namespace zelko::devserver
