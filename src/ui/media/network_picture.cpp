/*
 * Turns a media source into a decoded image. Control passes from load, through the file cache for
 * web addresses, to decode on a pool thread, and comes back to finish on the main thread. A
 * generation number travels along the whole path so that finish can drop the result of a load that
 * has been replaced. Listeners see Loading first, then Ready or Failed for the load that is still
 * current.
 */
#include "ui/media/network_picture.h"

#include "common/logging.h"
#include "platform/file_cache.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QImageReader>
#include <QThreadPool>

namespace zelko {

NetworkPicture::NetworkPicture(FileCache *cache, QObject *parent) : QObject(parent), m_cache(cache) {}

void NetworkPicture::load(const MediaSource &source, const QSize &boundingSize)
{
    // Two quick loads get the numbers 1 and 2; whichever ends first, only the result carrying 2 is
    // kept.
    const int generation = ++m_generation;
    m_image = {};
    m_status = Status::Loading;
    emit statusChanged(m_status);
    switch (source.kind) {
    case MediaSource::Kind::None:
        finish(generation, {});
        return;
    case MediaSource::Kind::OwnLocalFile:
        decode(source.location, boundingSize, generation);
        return;
    case MediaSource::Kind::Network:
        break;
    }
    if (!m_cache) {
        finish(generation, {});
        return;
    }
    QPointer<NetworkPicture> self(this);
    const QString url = source.location;
    QCoro::Task<std::optional<FileCache::CachedFile>> fetch = m_cache->getSingleFile(url, FileCache::kMaxPictureBytes);
    QCoro::connect(std::move(fetch), this,
                   [self, boundingSize, generation](const std::optional<FileCache::CachedFile> &file) {
                       if (!self)
                           return;
                       if (!file) {
                           self->finish(generation, {});
                           return;
                       }
                       self->decode(file->path, boundingSize, generation);
                   });
}

void NetworkPicture::decode(const QString &path, const QSize &boundingSize, int generation)
{
    QPointer<NetworkPicture> self(this);
    QThreadPool::globalInstance()->start([self, path, boundingSize, generation] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // The size must be known before read(), as scaling is part of decoding: 1200 × 400 within
        // 600 × 400 is read at 600 × 200. An unknown size skips the scaling.
        const QSize size = reader.size();
        if (boundingSize.isValid() && size.isValid()
            && (size.width() > boundingSize.width() || size.height() > boundingSize.height()))
            reader.setScaledSize(size.scaled(boundingSize, Qt::KeepAspectRatio));
        QImage image = reader.read();
        if (image.isNull())
            qCInfo(lcUi) << "picture not readable:" << reader.errorString();
        // Goes through qApp because this object may already be gone; self is tested in the posted
        // call, on the main thread.
        QMetaObject::invokeMethod(
            qApp, [self, generation, image = std::move(image)]() mutable {
                if (self)
                    self->finish(generation, std::move(image));
            },
            Qt::QueuedConnection);
    });
}

void NetworkPicture::finish(int generation, QImage image)
{
    if (generation != m_generation)
        return; // a later load replaced this one
    m_image = std::move(image);
    m_status = m_image.isNull() ? Status::Failed : Status::Ready;
    emit statusChanged(m_status);
}

} // namespace zelko
