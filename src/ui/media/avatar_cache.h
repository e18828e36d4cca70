#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace zelko {

class FileCache;

// The avatar pictures of painted rows and cards: fetched through the avatar
// file cache (`headManager`; only http(s) URLs, anything else is never read),
// decoded on a worker thread at the size shown, kept in memory by URL and
// size. `avatar` answers at once: the picture, or a null pixmap while it is
// on its way (`avatarReady` follows) or when it cannot be had (`hasFailed`).
class AvatarCache : public QObject
{
    Q_OBJECT
public:
    explicit AvatarCache(FileCache &files, QObject *parent = nullptr);
    ~AvatarCache() override;

    // The avatar cache of a file cache (made on first use, owned by it).
    static AvatarCache &of(FileCache &files);

    // Where the member face URLs of a group avatar come from (the group
    // service's head members). Without one, groups without a face show the
    // packaged group picture.
    using GroupHeadLoader = std::function<QCoro::Task<QStringList>(QString groupID)>;
    void setGroupHeadLoader(GroupHeadLoader loader) { m_groupHeadLoader = std::move(loader); }
    // The member face URLs of `groupID` once loaded (the load starts on the
    // first call; `groupHeadsReady` follows); none before.
    std::optional<QStringList> groupHeads(const QString &groupID);

    // The picture of `url` cropped to a square of `side` device pixels.
    QPixmap avatar(const QString &url, int side);
    // True when `url` is refused or its download or decoding failed.
    bool hasFailed(const QString &url) const { return m_failed.contains(url); }

    // Decodes `path` on the calling thread, cropped to a square of `side` (a
    // null image when it is no picture).
    static QImage decodeSquare(const QString &path, int side);

signals:
    void avatarReady(const QString &url);
    void groupHeadsReady(const QString &groupID);

private:
    static QString keyOf(const QString &url, int side);
    QCoro::Task<void> _load(QString url, int side);
    QCoro::Task<void> _loadGroupHeads(QString groupID);
    void _decoded(const QString &url, int side, const QImage &image);

    FileCache &m_files;
    QCache<QString, QPixmap> m_pictures; // cost: kilobytes
    QSet<QString> m_pending;             // keys on their way
    QSet<QString> m_failed;              // URLs
    GroupHeadLoader m_groupHeadLoader;
    QHash<QString, QStringList> m_groupHeads;
    QSet<QString> m_groupHeadsPending;
};

} // namespace zelko
