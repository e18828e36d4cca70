#pragma once

#include "ui/media/media_source.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

namespace zelko {

class FileCache;

// Loads the picture of a media source: a web address through the file cache
// (downloaded once, then read from the cache), or a message's own local file.
// The file is decoded on a worker thread, scaled down to fit `boundingSize`
// (when given). A source of kind None fails at once without reading anything.
class NetworkPicture : public QObject
{
    Q_OBJECT
public:
    enum class Status { Idle, Loading, Ready, Failed };

    NetworkPicture(FileCache *cache, QObject *parent = nullptr);

    void load(const MediaSource &source, const QSize &boundingSize = {});

    Status status() const { return m_status; }
    const QImage &image() const { return m_image; }

signals:
    void statusChanged(NetworkPicture::Status status);

private:
    void decode(const QString &path, const QSize &boundingSize, int generation);
    void finish(int generation, QImage image);

    QPointer<FileCache> m_cache;
    Status m_status = Status::Idle;
    QImage m_image;
    int m_generation = 0;
};

} // namespace zelko
