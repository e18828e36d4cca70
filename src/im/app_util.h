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
    // holds it) with the system's default handler. False when the file is not
    // in `fileManager` or the system cannot open it.
    static bool openFile(FileCache &fileManager, const QString &url, bool openFolder);

    // "0.50K", "1.50K", "1.00M", "1.00G": two decimals, 1024 steps.
    static QString calculateFileSize(qint64 bytes);

    // The link pattern of message text (see UrlMarker).
    static const QRegularExpression &urlReg();
};

} // namespace zelko
