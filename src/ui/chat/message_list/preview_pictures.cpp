/*
 * Serves preview images to painting code without waiting: a location is either cached, loading or
 * failed, and an unknown one starts a loader whose end emits ready, on failure too.
 */
#include "ui/chat/message_list/preview_pictures.h"

#include "platform/file_cache.h"
#include "ui/media/network_picture.h"

namespace zelko {

namespace {

constexpr int kCacheKilobytes = 48 * 1024;

} // namespace

PreviewPictures::PreviewPictures(FileCache *cache, QObject *parent) : QObject(parent), m_cache(cache)
{
    m_pictures.setMaxCost(kCacheKilobytes);
}

QImage PreviewPictures::picture(const MediaSource &source, const QSize &box)
{
    if (source.isNone())
        return {};
    // The box is not part of the key, so the first request sets the decoded size.
    const QString key = source.location;
    if (const QImage *cached = m_pictures.object(key))
        return *cached;
    // Failed locations are not tried again.
    if (m_failed.contains(key) || m_loading.contains(key))
        return {};
    auto *loader = new NetworkPicture(m_cache, this);
    m_loading.insert(key, loader);
    connect(loader, &NetworkPicture::statusChanged, this, [this, key, loader](NetworkPicture::Status status) {
        if (status == NetworkPicture::Status::Loading || status == NetworkPicture::Status::Idle)
            return;
        if (status == NetworkPicture::Status::Ready && !loader->image().isNull()) {
            const QImage &image = loader->image();
            // Costs round down to kilobytes, so tiny images are charged 1.
            m_pictures.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        } else {
            m_failed.insert(key);
        }
        m_loading.remove(key);
        // The loader is still emitting its signal here, so deletion must wait.
        loader->deleteLater();
        emit ready();
    });
    // Decoded at twice the box at most: enough for a high-density screen.
    loader->load(source, box * 2);
    return {};
}

} // namespace zelko
