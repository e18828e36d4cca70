#pragma once

#include <QString>
#include <QUrl>

namespace zelko {

class FileCache;

// Handing files and addresses to the system's default handlers (browser, file
// manager, the application a file type opens with).

// Opens a local file or folder, or an http(s) address; any other URL
// (mailto:, ftp:, javascript:, an application's own scheme, a relative URL)
// is refused: false, and nothing is handed to the system.
bool openInSystem(const QUrl &url);

// "Zelko" in the user's download folder (empty when the system has none).
QString downloadFolder();

// A copy of `cachedPath` in downloadFolder() named safeFileName(`fileName`),
// numbered ("name (1).pdf") past names taken by other files; a copy with the
// same contents is reused. Empty when it cannot be made.
QString downloadCopyOf(const QString &cachedPath, const QString &fileName);
inline constexpr int kMaxNumberedCopies = 1000;

// Opens the cached download of `url` (or, with openFolder, the folder that
// holds it) with the system's default handler. The cache names files by a
// hash, so what opens is a copy in downloadFolder() named by the file's own
// name, made safe (`fileName`, as the peer sent it). False when the file is
// not in `fileManager`, cannot be copied, or the system cannot open it.
bool openFile(FileCache &fileManager, const QString &url, const QString &fileName, bool openFolder);

} // namespace zelko
