/*
 * Gives messages, files and sizes the form in which a user meets them. A message becomes a
 * one-line summary, with fixed labels for media and decoded text for custom payloads. Opening a
 * received file goes from the cache to a copy in the download folder, and the system is then asked
 * to open that copy or its folder. Failures come back as an empty string or false, not as
 * exceptions.
 */
#include "im/app_util.h"

#include "common/emoji_manager.h"
#include "common/logging.h"
#include "common/url_marker.h"
#include "im/records/custom_payloads.h"
#include "im/records/message_rows.h"
#include "platform/file_cache.h"
#include "platform/safe_file_name.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>

namespace zelko {

namespace {

QString customSummary(const std::optional<ImCustomElem> &elem)
{
    // A missing element is treated like empty data, so the payload check below needs no case of
    // its own for it.
    const QString data = elem ? elem->data : QString();
    switch (customPayloadKind(data)) {
    case CustomPayloadKind::ContactCard:
        return ContactCard::kDescription;
    case CustomPayloadKind::CallRecord:
        // A call record whose inner data does not decode is a voice call.
        return CallRecord::fromData(data).value_or(CallRecord{}).summary();
    case CustomPayloadKind::Typing:
    case CustomPayloadKind::Unknown:
        // Typing signals and unknown payloads have no summary and give an empty string.
        break;
    }
    return {};
}

// Same size and the same bytes.
bool sameContents(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    // The cheap size test comes first and spares reading files that cannot be equal. It also lets
    // the loop watch the end of the first file only.
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 1024 * 1024;
    // Reads 1 MiB at a time so that large files are not held in memory whole: a 2.5 MiB pair takes
    // three rounds. Two empty files skip the loop and count as equal.
    while (!first.atEnd()) {
        if (first.read(kChunk) != second.read(kChunk))
            return false;
    }
    return true;
}

} // namespace

QString AppUtil::downloadFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Zelko"));
}

// Tries numbered names until one is free or already holds the same bytes, so opening a file again
// reuses its earlier copy. An empty result means that there is no folder, the copy failed or every
// name was taken.
QString AppUtil::downloadCopyOf(const QString &cachedPath, const QString &fileName)
{
    const QString folder = downloadFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString name = safeFileName(fileName);
    for (int n = 0; n < kMaxNumberedCopies; ++n) {
        const QString candidate = QDir(folder).filePath(numberedFileName(name, n));
        const QFileInfo info(candidate);
        // Tested before exists(), which follows links and reports a dangling one as missing.
        if (info.isSymLink())
            continue; // never written, nor opened, through a link
        // QFile::copy does not overwrite an existing file. A failed copy ends the search instead
        // of trying the next number.
        if (!info.exists())
            return QFile::copy(cachedPath, candidate) ? candidate : QString();
        // A folder or a different file under this name is left untouched, and the next number is
        // tried.
        if (info.isFile() && sameContents(cachedPath, candidate))
            return candidate;
    }
    return {};
}

QString AppUtil::messageToText(const std::optional<ImMessage> &message)
{
    return message ? messageToText(*message) : QString();
}

QString AppUtil::messageToText(const ImMessage &message)
{
    // A revoked message is never quoted, summarised or copied by its content.
    if (isRevoked(message))
        return QStringLiteral("消息已撤回");
    // This switch is reached only by messages that are not revoked. A text message without its
    // text element gives an empty string, while types without a case share the last label.
    switch (message.elemType) {
    case ImElemType::Text:
        return message.textElem ? EmojiManager::createLocalizedStringFromEmojiCodes(message.textElem->text)
                                : QString();
    case ImElemType::Custom:
        return customSummary(message.customElem);
    case ImElemType::Image:
        return QStringLiteral("[图片]");
    case ImElemType::Sound:
        return QStringLiteral("[语音]");
    case ImElemType::Video:
        return QStringLiteral("[视频]");
    case ImElemType::File:
        return QStringLiteral("[文件]");
    case ImElemType::Location:
        return QStringLiteral("[位置消息]");
    case ImElemType::GroupTips:
        return QStringLiteral("[群系统消息]");
    case ImElemType::Merger:
        return QStringLiteral("[聊天记录]");
    default:
        return QStringLiteral("[系统消息]");
    }
}

void AppUtil::copyTextToClipboard(const QString &text, const NoticeSink &notice)
{
    QGuiApplication::clipboard()->setText(text);
    // The sink is optional; the text is on the clipboard before it is told.
    if (notice)
        notice(QStringLiteral("复制成功"), true);
}

// Returns false before anything is copied if the cache has no file for the url. True means that
// the system accepted the request, not that a program has shown the file.
bool AppUtil::openFile(FileCache &fileManager, const QString &url, const QString &fileName, bool openFolder)
{
    const std::optional<FileCache::CachedFile> cached = fileManager.getFileFromCache(url);
    if (!cached)
        return false;
    const QString copy = downloadCopyOf(cached->path, fileName);
    if (copy.isEmpty()) {
        qCWarning(lcIm) << "a downloaded file could not be copied to the download folder";
        return false;
    }
    const QFileInfo file(copy);
    // absolutePath() is the folder that holds the copy, absoluteFilePath() the copy itself.
    const QString target = openFolder ? file.absolutePath() : file.absoluteFilePath();
    // A proper file URL: spaces, "#" and backslashes in the path stay part of it.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(target))) {
        qCWarning(lcIm) << "the system could not open a downloaded file";
        return false;
    }
    return true;
}

QString AppUtil::calculateFileSize(qint64 bytes)
{
    // The unit is chosen before rounding to two decimals: 1536 bytes give "1.50K", 1048576 give
    // "1.00M" and 1073741824 give "1.00G", but 1048575 still give "1024.00K". Zero gives "0.00K".
    const double megabytes = double(bytes) / 1024 / 1024;
    if (megabytes < 1)
        return QString::number(double(bytes) / 1024, 'f', 2) + QLatin1Char('K');
    if (megabytes / 1024 >= 1)
        return QString::number(megabytes / 1024, 'f', 2) + QLatin1Char('G');
    return QString::number(megabytes, 'f', 2) + QLatin1Char('M');
}

const QRegularExpression &AppUtil::urlReg()
{
    // Shares the pattern that marks links, so both find the same ones.
    return UrlMarker::urlPattern();
}

} // namespace zelko
