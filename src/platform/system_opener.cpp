/*
 * Hands local files and web addresses to the desktop's default handlers, first giving a cached
 * download a copy with a readable name. openFile() looks the URL up in the cache, lets
 * downloadCopyOf() find or make the copy, and passes that copy or its folder to openInSystem().
 * Failure travels up as an empty path or false, and openFile() stops at the first one.
 */
#include "platform/system_opener.h"

#include "common/logging.h"
#include "platform/file_cache.h"
#include "platform/safe_file_name.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace zelko {

namespace {

// Same size and the same bytes.
bool sameContents(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    // Sizes are compared before anything is opened or read. A file that cannot be opened counts as
    // different, so the caller moves on to another name.
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 1024 * 1024;
    while (!first.atEnd()) {
        if (first.read(kChunk) != second.read(kChunk))
            return false;
    }
    return true;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The host test turns down an address such as "https:report", which has a scheme but names no
    // server.
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

} // namespace

bool openInSystem(const QUrl &url)
{
    if (!url.isLocalFile() && !isWebAddress(url)) {
        qCInfo(lcPlatform) << "an address that is neither a local file nor http(s) was not opened";
        return false;
    }
    return QDesktopServices::openUrl(url);
}

QString downloadFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Zelko"));
}

QString downloadCopyOf(const QString &cachedPath, const QString &fileName)
{
    const QString folder = downloadFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString name = safeFileName(fileName);
    // n = 0 tries the plain name, and 1 to 999 the numbered ones.
    for (int n = 0; n < kMaxNumberedCopies; ++n) {
        const QString candidate = QDir(folder).filePath(numberedFileName(name, n));
        const QFileInfo info(candidate);
        // Tested before exists(), which follows links: a link to a missing target would look like
        // a free name.
        if (info.isSymLink())
            continue; // never written, nor opened, through a link
        // QFile::copy does not overwrite, so a file that appears after the check makes the copy
        // fail instead of being replaced.
        if (!info.exists())
            return QFile::copy(cachedPath, candidate) ? candidate : QString();
        if (info.isFile() && sameContents(cachedPath, candidate))
            return candidate;
    }
    return {};
}

bool openFile(FileCache &fileManager, const QString &url, const QString &fileName, bool openFolder)
{
    const std::optional<FileCache::CachedFile> cached = fileManager.getFileFromCache(url);
    if (!cached)
        return false;
    const QString copy = downloadCopyOf(cached->path, fileName);
    if (copy.isEmpty()) {
        qCWarning(lcPlatform) << "a downloaded file could not be copied to the download folder";
        return false;
    }
    const QFileInfo file(copy);
    const QString target = openFolder ? file.absolutePath() : file.absoluteFilePath();
    // A proper file URL: spaces, "#" and backslashes in the path stay part of it.
    if (!openInSystem(QUrl::fromLocalFile(target))) {
        qCWarning(lcPlatform) << "the system could not open a downloaded file";
        return false;
    }
    return true;
}

} // namespace zelko
