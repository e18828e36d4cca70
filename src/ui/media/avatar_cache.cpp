/*
 * Serves square avatars and the face URLs of group avatars from memory, and loads what is absent
 * in the background. A miss in avatar queues _load, which awaits the file from FileCache, has it
 * decoded on a pool thread and returns through _decoded to store the picture and signal. m_pending
 * keeps repeated paints from starting the same load twice, and m_failed keeps refused or broken
 * URLs from being tried again. The worker handles captured copies, and members are touched only
 * after the hop back to the application's thread.
 */
#include "ui/media/avatar_cache.h"

#include "common/logging.h"
#include "platform/file_cache.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

namespace zelko {

AvatarCache::AvatarCache(FileCache &files, QObject *parent) : QObject(parent), m_files(files)
{
    m_pictures.setMaxCost(32 * 1024); // 32 MB of decoded avatars
}

AvatarCache::~AvatarCache() = default;

AvatarCache &AvatarCache::of(FileCache &files)
{
    // The cache is a direct child of the file cache, so this lookup finds the one made earlier,
    // and Qt deletes it along with its parent.
    if (auto *existing = files.findChild<AvatarCache *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new AvatarCache(files, &files);
}

std::optional<QStringList> AvatarCache::groupHeads(const QString &groupID)
{
    if (groupID.isEmpty())
        return std::nullopt;
    if (auto it = m_groupHeads.constFind(groupID); it != m_groupHeads.constEnd())
        return *it;
    // Without a loader nothing is marked pending, so a loader set later is still asked on the next
    // call. The mark is set before the coroutine starts, since that runs at once up to its first
    // suspension and may even finish there.
    if (m_groupHeadLoader && !m_groupHeadsPending.contains(groupID)) {
        m_groupHeadsPending.insert(groupID);
        _loadGroupHeads(groupID);
    }
    return std::nullopt;
}

QCoro::Task<void> AvatarCache::_loadGroupHeads(QString groupID)
{
    // The cache may be deleted during the wait, so the guard is tested before a member is used
    // again. The ID is taken by value because a reference could dangle once the caller has
    // returned.
    QPointer<AvatarCache> self(this);
    const QStringList urls = co_await m_groupHeadLoader(groupID);
    if (!self)
        co_return;
    m_groupHeadsPending.remove(groupID);
    // An empty list is stored as well, so a group that has no faces is not asked for again.
    m_groupHeads.insert(groupID, urls);
    emit groupHeadsReady(groupID);
}

QString AvatarCache::keyOf(const QString &url, int side)
{
    return QString::number(side) + u'|' + url;
}

QPixmap AvatarCache::avatar(const QString &url, int side)
{
    if (url.isEmpty() || side <= 0 || m_failed.contains(url))
        return {};
    const QString key = keyOf(url, side);
    // Returned by value: QCache owns the object and may delete it at a later insert, so the
    // pointer must not leave this method.
    if (const QPixmap *picture = m_pictures.object(key))
        return *picture;
    if (!FileCache::isFetchableUrl(url)) {
        m_failed.insert(url);
        return {};
    }
    if (!m_pending.contains(key)) {
        m_pending.insert(key);
        // Started after the paint that asked: the first download sets up the
        // network stack, which a painting row must not wait for.
        QMetaObject::invokeMethod(this, [this, url, side] { _load(url, side); }, Qt::QueuedConnection);
    }
    return {};
}

QImage AvatarCache::decodeSquare(const QString &path, int side)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (original.isValid() && !original.isEmpty()) {
        // Scale so that the shorter edge fills the square, then crop the middle.
        const QSize scaled = original.scaled(side, side, Qt::KeepAspectRatioByExpanding);
        // For a 400 × 200 picture and side 100 the scaled size is 200 × 100, and the clip starts
        // at x = (200 - 100) / 2 = 50.
        reader.setScaledSize(scaled);
        reader.setScaledClipRect(QRect((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // When the reader could not tell the size beforehand, the picture arrives uncropped and is
    // brought to the square here, keeping its left or top part.
    if (image.width() != side || image.height() != side)
        image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                    .copy(0, 0, side, side);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QCoro::Task<void> AvatarCache::_load(QString url, int side)
{
    QPointer<AvatarCache> self(this);
    std::optional<FileCache::CachedFile> file = co_await m_files.getSingleFile(url);
    if (!self)
        co_return;
    if (!file) {
        m_pending.remove(keyOf(url, side));
        m_failed.insert(url);
        qCInfo(lcUi) << "avatar download failed";
        co_return;
    }
    const QString path = file->path;
    // Decoded on a worker; the result comes back to the UI thread (dropped
    // when the cache is gone by then).
    QThreadPool::globalInstance()->start([self, url, side, path] {
        const QImage image = decodeSquare(path, side);
        QMetaObject::invokeMethod(
            qApp, [self, url, side, image] {
                if (self)
                    self->_decoded(url, side, image);
            },
            Qt::QueuedConnection);
    });
}

void AvatarCache::_decoded(const QString &url, int side, const QImage &image)
{
    const QString key = keyOf(url, side);
    // Cleared on success and failure alike, so a picture that m_pictures later evicts can be
    // loaded again.
    m_pending.remove(key);
    if (image.isNull()) {
        m_failed.insert(url);
    } else {
        // At 4 bytes a pixel a 96 × 96 avatar is 36864 bytes and costs 36; a 15 × 15 one would
        // round down to 0, so the cost is raised to 1 to keep it counted.
        m_pictures.insert(key, new QPixmap(QPixmap::fromImage(image)), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    emit avatarReady(url);
}

} // namespace zelko
