#pragma once

#include "ui/media/media_source.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>

namespace zelko {

class FileCache;
class NetworkPicture;

// The pictures of image and video previews in the painted message list:
// fetched and decoded off the paint path (NetworkPicture: web pictures through
// the media file cache, or a message's own local file; nothing else is read),
// scaled to the preview box, kept by source in a bounded cache. `picture`
// answers at once: the picture, or a null image while it loads (`ready`
// follows) or when it failed (`hasFailed`).
class PreviewPictures : public QObject
{
    Q_OBJECT
public:
    explicit PreviewPictures(FileCache *cache, QObject *parent = nullptr);

    QImage picture(const MediaSource &source, const QSize &box);
    bool hasFailed(const MediaSource &source) const { return m_failed.contains(source.location); }

signals:
    void ready();

private:
    QPointer<FileCache> m_cache;
    QCache<QString, QImage> m_pictures; // cost: kilobytes
    QHash<QString, NetworkPicture *> m_loading;
    QSet<QString> m_failed;
};

} // namespace zelko
