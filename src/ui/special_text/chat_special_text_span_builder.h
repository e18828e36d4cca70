#pragma once

#include "common/text_runs.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <functional>

class QTextCursor;
class QTextDocument;

namespace zelko {

// Cuts a UrlMarker-marked text into SpecialTextSpans (plain, link, emoji)
// for MessageRowDelegate and the composer's input. Links are drawn blue and
// hand their URL to the LinkAction on a click; emoji are kEmojiSize squares.
// Codes outside the emoji table stay plain text (SpecialTextReader).
class ChatSpecialTextSpanBuilder
{
public:
    using LinkAction = std::function<void(const QString &url)>;
    static constexpr int kEmojiSize = 40;
    // QTextImageFormat property carrying the emoji code, read back by textOf().
    static constexpr int kEmojiCodeProperty = QTextFormat::UserProperty + 1;

    explicit ChatSpecialTextSpanBuilder(LinkAction onLink = {}) : m_onLink(std::move(onLink)) {}

    // Spans of `markedText` (output of UrlMarker::markUrls); neighbouring
    // plain spans are joined.
    static QList<SpecialTextSpan> build(const QString &markedText);

    // Clipboard text of one span: the bare URL for a link, `text` otherwise.
    static QString copyTextOf(const SpecialTextSpan &span);

    // Writes the spans of `markedText` at `cursor`: plain spans in `format`,
    // links as blue anchors, emoji as images tagged with kEmojiCodeProperty.
    static void insertInto(QTextCursor &cursor, const QString &markedText, const QTextCharFormat &format = {});
    // Inverse of insertInto(): the document's text with each emoji image
    // replaced by its code.
    static QString textOf(const QTextDocument &document);

    // Calls the LinkAction given to the constructor, if any.
    void activateLink(const QString &url) const
    {
        if (m_onLink)
            m_onLink(url);
    }

private:
    LinkAction m_onLink;
};

} // namespace zelko
