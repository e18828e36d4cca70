#pragma once

#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>

#include <chrono>

namespace zelko::media {

// The first frame of a local video as a JPEG (see Module::writeThumbnail).
QCoro::Task<QString> writeThumbnail(QString videoPath, QString thumbnailPath, QSize maxSize, int quality,
                                    std::chrono::milliseconds timeout);

} // namespace zelko::media
