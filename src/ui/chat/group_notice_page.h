#pragma once

#include <QString>

#include <functional>
#include <optional>

class QUrl;

namespace zelko {

// The group notice as a page the system's browser shows. The notice is HTML
// written by a group member (percent-encoded, as the backend keeps it), so the
// page carries only its rich text: it is re-read as a rich-text document and
// written out again, which drops scripts, frames, objects, forms, meta
// refreshes and event attributes; links keep only web and mail targets; and
// a Content-Security-Policy that allows no script, frame or plug-in heads the
// page.
class GroupNoticePage
{
public:
    // Opens `url` with the system's default application; true when it did.
    using Opener = std::function<bool(const QUrl &url)>;

    // The safe page for an encoded notice.
    static QString pageHtml(const QString &encodedNotice);

    // Writes the page to "<temp>/temp_page_<ms>.html" and has the system open
    // it. The path written, or none after a failure (a diagnostic line is
    // printed; the user is told nothing). `tempDir` empty = the system's.
    static std::optional<QString> openHtmlStringInExternalBrowser(const QString &encodedNotice, const Opener &opener,
                                                                  const QString &tempDir = {});
};

} // namespace zelko
