#pragma once

#include "common/text_runs.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <functional>

class QTextCursor;
class QTextDocument;

namespace zelko {

// Turns a (URL-marked) message text into the runs the message views and the
// composer draw: plain text, links (blue, clicked -> the link action with the
// URL) and emoji pictures (40 × 40). An emoji code that is not in the table is
// plain text: its characters show as they are, so nothing can hide inside a
// bracket.
class ChatSpecialTextSpanBuilder
{
public:
    using LinkAction = std::function<void(const QString &url)>;
    static constexpr int kEmojiSize = 40;
    // The property of an emoji picture in a QTextDocument holding its code.
    static constexpr int kEmojiCodeProperty = QTextFormat::UserProperty + 1;

    explicit ChatSpecialTextSpanBuilder(LinkAction onLink = {}) : m_onLink(std::move(onLink)) {}

    // The runs of `markedText` (already passed through UrlMarker::markUrls).
    static QList<SpecialTextSpan> build(const QString &markedText);

    // What a run gives on copy: the text, the URL (never the markers) or the code.
    static QString copyTextOf(const SpecialTextSpan &span);

    // Writes the runs of `markedText` at the cursor: plain text in `format`,
    // links in blue, emoji as 40 × 40 images whose code is kept on the image
    // format (kEmojiCodeProperty), so that textOf() gives the text back.
    static void insertInto(QTextCursor &cursor, const QString &markedText, const QTextCharFormat &format = {});
    // The text of a document filled by insertInto(): emoji pictures give their codes.
    static QString textOf(const QTextDocument &document);

    // Runs the link action (set by the owner of the view) with `url`.
    void activateLink(const QString &url) const
    {
        if (m_onLink)
            m_onLink(url);
    }

private:
    LinkAction m_onLink;
};

} // namespace zelko
