#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace zelko {

// Video thumbnails for video messages.
class MediaUtils
{
public:
    static constexpr int kMaxWidth = 400;
    static constexpr int kMaxHeight = 300;
    static constexpr int kJpegQuality = 80;

    // Decodes the first frame of the local video `videoPath`, shrinks it to
    // fit 400 x 300 keeping its aspect, and writes it to `thumbnailPath` as a
    // JPEG of quality 80. False on any failure (no such file, not a video, no
    // frame within `timeout`, unwritable target). Logs "保存成功: " + path
    // or "生成失败: " + the error.
    static QCoro::Task<bool> getThumbnail(QString videoPath, QString thumbnailPath,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
};

} // namespace zelko
