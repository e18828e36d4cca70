#pragma once

#include "im/records/im_types.h"

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

namespace zelko {

class FileCache;

// Message summaries, clipboard copy, opening downloaded files, file sizes and
// the link pattern, shared by the screens.
class AppUtil
{
public:
    // Shows a notice on the caller's screen (ToastUtil::notifier gives one).
    using NoticeSink = std::function<void(const QString &text, bool success)>;

    // The one-line summary of a message ("" for none): the text with emoji
    // codes turned into their names, "[图片]", "[语音]", "[名片]", ...
    static QString messageToText(const std::optional<ImMessage> &message);
    static QString messageToText(const ImMessage &message);

    // Puts the text on the system clipboard, then notices "复制成功".
    static void copyTextToClipboard(const QString &text, const NoticeSink &notice);

    // Opens the cached download of `url` (or, with openFolder, the folder that
    // holds it) with the system's default handler. The cache names files by a
    // hash, so what opens is a copy in downloadFolder() named by the file's
    // own name, made safe (`fileName`, as the peer sent it). False when the
    // file is not in `fileManager`, cannot be copied, or the system cannot
    // open it.
    static bool openFile(FileCache &fileManager, const QString &url, const QString &fileName, bool openFolder);

    // "Zelko" in the user's download folder (empty when the system has none).
    static QString downloadFolder();
    // A copy of `cachedPath` in downloadFolder() named safeFileName(`fileName`),
    // numbered ("name (1).pdf") past names taken by other files; a copy with
    // the same contents is reused. Empty when it cannot be made.
    static QString downloadCopyOf(const QString &cachedPath, const QString &fileName);
    static constexpr int kMaxNumberedCopies = 1000;

    // "0.50K", "1.50K", "1.00M", "1.00G": two decimals, 1024 steps.
    static QString calculateFileSize(qint64 bytes);

    // The link pattern of message text (see UrlMarker).
    static const QRegularExpression &urlReg();
};

} // namespace zelko
