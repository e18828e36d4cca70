#include "platform/file_cache.h"

#include "common/logging.h"
#include "transport/transport.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zelko {

namespace {
constexpr qint64 kMiB = 1024 * 1024;
} // namespace

const FileCache::Settings FileCache::kFileManager{QStringLiteral("zelko/file_cache"),
                                                  QStringLiteral("file_cache"), 100, kMaxUploadBytes, 1024 * kMiB};
const FileCache::Settings FileCache::kCacheManager{QStringLiteral("zelko/video_cache"),
                                                   QStringLiteral("video_cache"), 2000, kMaxUploadBytes, 1024 * kMiB};
const FileCache::Settings FileCache::kHeadManager{QStringLiteral("zelko/head_cache"),
                                                  QStringLiteral("head_cache"), 2000, kMaxAvatarBytes, 128 * kMiB};

qint64 FileCache::maxMediaBytes(qint64 declaredBytes)
{
    return declaredBytes > 0 ? qMin(declaredBytes, kMaxUploadBytes) : kMaxUploadBytes;
}

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
// A download that receives nothing for this long fails.
constexpr int kTransferTimeoutMs = 60 * 1000;
// The index is written at most this long after a lookup changed the use order.
constexpr int kSaveDelayMs = 500;

// Waiters on a download that is already running.
class DownloadSignal : public QObject
{
    Q_OBJECT
signals:
    void finished();
};

// The URL path's extension when it is 1-10 ASCII letters or digits.
QString safeExtension(const QString &url)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    const QString path = QUrl(url).path();
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString extension = name.mid(dot + 1);
    return pattern.match(extension).hasMatch() ? extension : QString();
}

QString hashedName(const QString &url)
{
    QString name = QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString extension = safeExtension(url);
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return name;
}

// The URL without query and fragment, for the log (queries may carry signatures).
QString loggable(const QString &url)
{
    return QUrl(url).toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

// Creates `base`/`relative` one level at a time, checking that every folder
// below `base` is a real folder of this user (never following a link), and
// makes each readable by nobody else.
bool makePrivateFolder(const QString &base, const QString &relative)
{
    if (!QDir().mkpath(base))
        return false;
    QString path = base;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = QDir(path).filePath(part);
        QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) {
            if (!QDir().mkdir(path))
                return false;
            info.refresh();
        }
        if (info.isSymLink() || !info.isDir())
            return false;
#ifdef Q_OS_UNIX
        if (info.ownerId() != ::getuid())
            return false;
#endif
        if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return false;
    }
    return true;
}

} // namespace

struct FileCache::PendingDownload
{
    DownloadSignal signal;
    std::optional<CachedFile> result;
};

FileCache::FileCache(const Settings &settings, const QString &baseFolder, Clock clock, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(std::move(clock))
{
    const QString base = baseFolder.isEmpty() ? QDir::tempPath() : baseFolder;
    m_folder = QDir(base).filePath(settings.folder);
    if (!makePrivateFolder(base, settings.folder)) {
        // On a shared temporary directory (Unix /tmp) another user could own
        // or redirect the folder and read or plant cached files.
        const QString own = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        qCWarning(lcPlatform).noquote() << "The cache folder" << m_folder
                                        << "is not private to this user; using" << own << "instead";
        m_folder = QDir(own).filePath(settings.folder);
        if (!makePrivateFolder(own, settings.folder))
            qCWarning(lcPlatform).noquote() << "Cannot create a private cache folder" << m_folder;
    }
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &FileCache::saveIndex);
    loadIndex();
    sweepOrphans();
}

FileCache::~FileCache()
{
    // Running downloads end: their coroutines resume (now or from the event
    // loop), see the cache gone and leave no file; their waiters get nothing.
    m_closing = true;
    if (m_http)
        m_http->abortAll();
    if (m_saveTimer.isActive())
        saveIndex();
}

bool FileCache::isFetchableUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString FileCache::filePathFor(const QString &url) const
{
    return QDir(m_folder).filePath(hashedName(url));
}

qint64 FileCache::nowMs() const
{
    return (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
}

FileCache::CachedFile FileCache::cachedFile(const QString &url, const Entry &entry) const
{
    return {url, filePathFor(url), QDateTime::fromMSecsSinceEpoch(entry.fetchedMs, Qt::UTC)};
}

std::optional<FileCache::CachedFile> FileCache::getFileFromCache(const QString &url)
{
    const auto it = m_entries.find(url);
    if (it == m_entries.end())
        return std::nullopt;
    const qint64 now = nowMs();
    if (now - it->fetchedMs > m_settings.maxAgeDays * kDayMs || !QFileInfo::exists(filePathFor(url))) {
        removeEntry(url);
        saveIndex();
        return std::nullopt;
    }
    it->usedMs = now;
    scheduleSave();
    return cachedFile(url, *it);
}

QCoro::Task<std::optional<FileCache::CachedFile>> FileCache::getSingleFile(QString url, qint64 maxBytes)
{
    std::optional<CachedFile> cached = getFileFromCache(url);
    if (cached && QFileInfo(cached->path).size() <= capOf(maxBytes))
        co_return cached;
    if (cached)
        co_return std::nullopt; // fetched for a caller that allowed more
    co_return co_await downloadFile(url, maxBytes);
}

qint64 FileCache::capOf(qint64 maxBytes) const
{
    return maxBytes > 0 ? qMin(maxBytes, m_settings.maxFileBytes) : m_settings.maxFileBytes;
}

qint64 FileCache::totalBytes() const
{
    qint64 total = 0;
    for (const Entry &entry : m_entries)
        total += entry.bytes;
    return total;
}

QCoro::Task<std::optional<FileCache::CachedFile>> FileCache::downloadFile(QString url, qint64 maxBytes)
{
    const qint64 cap = capOf(maxBytes);
    if (!isFetchableUrl(url)) {
        qCWarning(lcPlatform).noquote() << "Refusing to download a non-http(s) URL";
        co_return std::nullopt;
    }
    // (Plain locals only: GCC miscompiles variables declared in conditions of coroutines.)
    std::shared_ptr<PendingDownload> running = m_pending.value(url);
    if (running) {
        co_await qCoro(&running->signal, &DownloadSignal::finished);
        // A copy: this QCoro moves from an lvalue given to co_return, and
        // every waiter of the merged download reads the same result.
        std::optional<CachedFile> shared = running->result;
        // The running download may have allowed more than this caller does.
        if (shared && QFileInfo(shared->path).size() > cap)
            shared.reset();
        co_return shared;
    }
    std::shared_ptr<PendingDownload> pending = std::make_shared<PendingDownload>();
    m_pending.insert(url, pending);
    QPointer<FileCache> self(this);
    std::optional<CachedFile> result = co_await _fetch(url, cap);
    pending->result = result;
    if (self && !m_closing)
        m_pending.remove(url);
    emit pending->signal.finished();
    co_return result;
}

QCoro::Task<std::optional<FileCache::CachedFile>> FileCache::_fetch(QString url, qint64 maxBytes)
{
    const QString target = filePathFor(url);
    auto file = std::make_unique<QSaveFile>(target);
    if (!file->open(QIODevice::WriteOnly)) {
        qCWarning(lcPlatform).noquote() << "Cannot write" << target << ":" << file->errorString();
        co_return std::nullopt;
    }
    transport::HttpCall call;
    call.url = QUrl(url);
    call.transferTimeoutMs = kTransferTimeoutMs;
    call.maxBodyBytes = maxBytes;
    QSaveFile *sink = file.get();
    call.onData = [sink](const QByteArray &chunk) { sink->write(chunk); };
    if (!m_http)
        m_http = transport::module().createHttpSession();

    QPointer<FileCache> self(this);
    const transport::HttpOutcome outcome = co_await m_http->exchange(std::move(call));
    if (!self || m_closing)
        co_return std::nullopt; // the QSaveFile discards its temporary file

    QString failure;
    if (outcome.failure != transport::HttpOutcome::Failure::None)
        failure = outcome.errorText.isEmpty() ? QStringLiteral("no data within %1 ms").arg(kTransferTimeoutMs)
                                              : outcome.errorText;
    else if (outcome.status < 200 || outcome.status > 299)
        failure = QStringLiteral("HTTP status %1").arg(outcome.status);
    else if (outcome.truncated)
        failure = QStringLiteral("the connection closed before the announced length");
    if (!failure.isEmpty()) {
        qCWarning(lcPlatform).noquote() << "Download failed:" << loggable(url) << ":" << failure;
        file->cancelWriting();
        co_return std::nullopt;
    }
    if (!file->commit()) {
        qCWarning(lcPlatform).noquote() << "Cannot store" << target << ":" << file->errorString();
        co_return std::nullopt;
    }
    const qint64 now = nowMs();
    const Entry entry{now, now, QFileInfo(target).size()};
    m_entries.insert(url, entry);
    evictPastLimit();
    saveIndex();
    co_return cachedFile(url, entry);
}

void FileCache::removeEntry(QString url)
{
    // `url` is a copy: a caller may pass the key of the very entry that
    // remove() frees (the eviction does), and the file path needs it after.
    m_entries.remove(url);
    QFile::remove(filePathFor(url));
}

void FileCache::evictPastLimit()
{
    // The newest file stays even when it alone passes the total.
    qint64 total = totalBytes();
    while (m_entries.size() > qMax(1, m_settings.maxEntries)
           || (m_entries.size() > 1 && total > m_settings.maxTotalBytes)) {
        auto oldest = m_entries.cbegin();
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
            if (it->usedMs < oldest->usedMs)
                oldest = it;
        total -= oldest->bytes;
        removeEntry(oldest.key());
    }
}

void FileCache::scheduleSave()
{
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
}

void FileCache::loadIndex()
{
    QFile file(QDir(m_folder).filePath(m_settings.storeName + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("entries")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject object = value.toObject();
        const QString url = object.value(QLatin1String("url")).toString();
        if (!isFetchableUrl(url))
            continue;
        const qint64 fetched = qint64(object.value(QLatin1String("fetched")).toDouble());
        const qint64 used = qint64(object.value(QLatin1String("used")).toDouble());
        // The size on disk, not the index's word: the index is only a file.
        m_entries.insert(url, {fetched, qMax(used, fetched), QFileInfo(filePathFor(url)).size()});
    }
    evictPastLimit();
}

void FileCache::saveIndex()
{
    m_saveTimer.stop();
    QJsonArray entries;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        entries.append(QJsonObject{{QLatin1String("url"), it.key()},
                                   {QLatin1String("fetched"), double(it->fetchedMs)},
                                   {QLatin1String("used"), double(it->usedMs)}});
    QSaveFile file(QDir(m_folder).filePath(m_settings.storeName + QStringLiteral(".json")));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(QJsonObject{{QLatin1String("entries"), entries}}).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        qCWarning(lcPlatform).noquote() << "Cannot save the cache index in" << m_folder << ":" << file.errorString();
}

// Files that no entry names are left by a crash in the middle of a download.
// Those older than a day go (younger ones may belong to another running client).
void FileCache::sweepOrphans()
{
    QSet<QString> known;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        known.insert(hashedName(it.key()));
    const QString index = m_settings.storeName + QStringLiteral(".json");
    const qint64 cutoff = nowMs() - kDayMs;
    QDirIterator files(m_folder, QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        files.next();
        const QString name = files.fileName();
        if (name == index || name.startsWith(index) || known.contains(name))
            continue;
        if (files.fileInfo().lastModified().toMSecsSinceEpoch() < cutoff)
            QFile::remove(files.filePath());
    }
}

} // namespace zelko

#include "file_cache.moc"
