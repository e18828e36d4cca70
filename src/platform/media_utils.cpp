/*
 * Has the media module write a size-limited JPEG thumbnail, then logs the outcome and reduces it
 * to a bool.
 */
#include "platform/media_utils.h"

#include "common/logging.h"
#include "media/media.h"

namespace zelko {

QCoro::Task<bool> MediaUtils::getThumbnail(QString videoPath, QString thumbnailPath,
                                           std::chrono::milliseconds timeout)
{
    const QString error = co_await media::module().writeThumbnail(
        std::move(videoPath), thumbnailPath, QSize(kMaxWidth, kMaxHeight), kJpegQuality, timeout);
    if (!error.isEmpty()) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("生成失败: ") + error;
        co_return false;
    }
    qCInfo(lcPlatform).noquote() << QStringLiteral("保存成功: ") + thumbnailPath;
    co_return true;
}

} // namespace zelko
