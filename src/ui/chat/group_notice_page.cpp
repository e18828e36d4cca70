/*
 * Turns a percent-encoded notice into an HTML page, writes it to a new temporary file and hands
 * that file to the caller's opener. pageHtml does the conversion without touching the disk;
 * openHtmlStringInExternalBrowser calls it once a file is open, and each failure ends in a log
 * line and an empty result.
 */
#include "ui/chat/group_notice_page.h"

#include "common/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace zelko {

namespace {

// Whatever is not listed falls under default-src 'none'. Inline styles must stay allowed, because
// QTextDocument writes its formatting as style attributes.
const QString kContentPolicy = QStringLiteral(
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src https: http: data:; "
    "style-src 'unsafe-inline'; font-src https: http: data:; form-action 'none'; base-uri 'none'\" />");

// Works as an allow list: a relative or empty target has no scheme and is refused too.
bool isSafeLink(const QString &href)
{
    const QString scheme = QUrl(href.trimmed()).scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// Unlinks every anchor whose target is not a web or mail address
// (javascript:, file:, data:, ...).
void dropUnsafeLinks(QTextDocument &document)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            // A copy of the fragment's format with just the anchor taken out, so the text keeps
            // its other formatting.
            QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || isSafeLink(format.anchorHref()))
                continue;
            format.setAnchor(false);
            format.setAnchorHref(QString());
            cursor.setPosition(fragment.position());
            // Selects the fragment: position 10 with length 4 covers 10 to 14.
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

} // namespace

QString GroupNoticePage::pageHtml(const QString &encodedNotice)
{
    const QString html = QUrl::fromPercentEncoding(encodedNotice.toUtf8());
    QTextDocument document;
    document.setHtml(html);
    dropUnsafeLinks(document);
    QString page = document.toHtml();
    // The policy goes right behind the opening tag, 6 characters long, so it stands ahead of the
    // rest of the head.
    const qsizetype head = page.indexOf(QLatin1String("<head>"));
    if (head >= 0)
        page.insert(head + 6, kContentPolicy);
    else
        page.prepend(kContentPolicy);
    return page;
}

std::optional<QString> GroupNoticePage::openHtmlStringInExternalBrowser(const QString &encodedNotice,
                                                                        const Opener &opener, const QString &tempDir)
{
    const QString dir = tempDir.isEmpty() ? QDir::tempPath() : tempDir;
    // NewOnly: an existing file (or a link planted at that name) is never
    // written through; two opens within one millisecond take the next one.
    QFile file;
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // The limit also ends the loop in a folder that cannot be written: starting at 1000, the last
    // name tried is 1049.
    for (int attempt = 0; attempt < 50 && !file.isOpen(); ++attempt, ++ms) {
        file.setFileName(dir + QStringLiteral("/temp_page_") + QString::number(ms) + QStringLiteral(".html"));
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!file.isOpen()) {
        qCWarning(lcUi) << "PC端外部浏览器打开失败: " << file.errorString();
        return std::nullopt;
    }
    const QString path = file.fileName();
    const QByteArray bytes = pageHtml(encodedNotice).toUtf8();
    // Catches a short write as well as the -1 of an error.
    if (file.write(bytes) != bytes.size()) {
        qCWarning(lcUi) << "PC端外部浏览器打开失败: " << file.errorString();
        return std::nullopt;
    }
    // Flushes the buffered bytes before another program reads the file.
    file.close();
    // An empty opener counts as a failure; calling it would throw.
    if (!opener || !opener(QUrl::fromLocalFile(path))) {
        qCWarning(lcUi) << "PC端外部浏览器打开失败: " << "the system could not open" << path;
        return std::nullopt;
    }
    return path;
}

} // namespace zelko
