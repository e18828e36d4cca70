#pragma once

#include "common/upload_limits.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace zelko::transport {
class HttpSession;
}

namespace zelko {

// A cache of downloaded files in one folder: look up by URL, download a URL
// into it, entry limit with least-recently-used eviction, entries stale 30
// days after they were fetched. Files are named by a SHA-256 of the URL plus
// the URL path's extension (letters and digits only), so a peer's name never
// reaches the disk. The index ("<store name>.json" in the folder) survives
// restarts. Only http and https URLs are fetched; anything else fails at once
// and is never read from disk. Concurrent downloads of one URL share one
// request. A failed download leaves no file behind. The folder must be this
// user's own (no link, no other owner; made owner-only): on a shared temporary
// directory that is not so, the cache moves to the user's cache location.
// A peer chooses the URLs, so no download may fill the disk: each one stops
// (and leaves no file) once it passes its size cap, and the cache evicts
// least recently used files beyond its total size.
class FileCache : public QObject
{
    Q_OBJECT
public:
    // (Coroutines take their texts by value: a caller's temporary may be gone
    // before they resume.)
    struct Settings
    {
        QString folder;    // relative to the base folder (the temporary directory)
        QString storeName; // name of the index
        int maxEntries;
        qint64 maxFileBytes = kMaxUploadBytes;        // largest download
        qint64 maxTotalBytes = 1024LL * 1024 * 1024; // the files together
        qint64 maxAgeDays = 30;
    };
    // Size caps of one download by what it is. A picture and its variants
    // (thumbnail, large, origin); an avatar; a file, video or voice clip is
    // capped by the upload limit (or the size its message declares, when
    // smaller).
    static constexpr qint64 kMaxAvatarBytes = 4LL * 1024 * 1024;
    static constexpr qint64 kMaxPictureBytes = 32LL * 1024 * 1024;
    static qint64 maxMediaBytes(qint64 declaredBytes);
    // The three caches of the client (AppContext owns one of each).
    static const Settings kFileManager;  // files received in messages
    static const Settings kCacheManager; // videos and media of messages
    static const Settings kHeadManager;  // avatars

    struct CachedFile
    {
        QString url;
        QString path; // absolute path of the file
        QDateTime fetchedAt;
    };

    using Clock = std::function<QDateTime()>;

    // `baseFolder` empty = QDir::tempPath(); `clock` empty = the system clock (UTC).
    explicit FileCache(const Settings &settings, const QString &baseFolder = {}, Clock clock = {},
                       QObject *parent = nullptr);
    ~FileCache() override;

    QString folder() const { return m_folder; }
    int count() const { return int(m_entries.size()); }

    // The cached file of `url`, or nothing when it is not cached, is stale or
    // its file has gone. A hit counts as a use for the eviction order.
    std::optional<CachedFile> getFileFromCache(const QString &url);

    // Downloads `url` (again, if cached) into the cache and returns the file;
    // nothing on a refused URL, a network or HTTP error, or an answer larger
    // than `maxBytes` (zero: the cache's maxFileBytes; never above it).
    QCoro::Task<std::optional<CachedFile>> downloadFile(QString url, qint64 maxBytes = 0);

    // The cached file, or a download when there is none.
    QCoro::Task<std::optional<CachedFile>> getSingleFile(QString url, qint64 maxBytes = 0);

    // The size of the cached files together.
    qint64 totalBytes() const;

    // The path the file of `url` has (or would have) in the cache.
    QString filePathFor(const QString &url) const;

    static bool isFetchableUrl(const QString &url);

private:
    struct Entry
    {
        qint64 fetchedMs = 0;
        qint64 usedMs = 0;
        qint64 bytes = 0;
    };
    struct PendingDownload;

    QCoro::Task<std::optional<CachedFile>> _fetch(QString url, qint64 maxBytes);
    qint64 capOf(qint64 maxBytes) const;
    void loadIndex();
    void saveIndex();
    void scheduleSave();
    void removeEntry(QString url); // by value: callers may pass a key the removal frees
    void evictPastLimit();
    void sweepOrphans();
    qint64 nowMs() const;
    CachedFile cachedFile(const QString &url, const Entry &entry) const;

    Settings m_settings;
    QString m_folder;
    Clock m_clock;
    QHash<QString, Entry> m_entries;
    QHash<QString, std::shared_ptr<PendingDownload>> m_pending;
    QTimer m_saveTimer;
    std::unique_ptr<transport::HttpSession> m_http; // made by the first download
    bool m_closing = false;
};

} // namespace zelko
