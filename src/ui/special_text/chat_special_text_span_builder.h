#pragma once

#include "common/text_runs.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <functional>

class QTextCursor;
class QTextDocument;

namespace zelko {

// Splits a message text, its URLs already marked by UrlMarker, into the runs
// that the message rows and the composer draw: plain text, links (blue; a
// click runs the link action with the URL) and emoji pictures of kEmojiSize.
// A bracketed code that EmojiManager has no picture for stays plain text, so
// a peer cannot hide words behind an empty picture.
class ChatSpecialTextSpanBuilder
{
public:
    using LinkAction = std::function<void(const QString &url)>;
    static constexpr int kEmojiSize = 40;
    // The image-format property that holds an emoji picture's code in a QTextDocument.
    static constexpr int kEmojiCodeProperty = QTextFormat::UserProperty + 1;

    explicit ChatSpecialTextSpanBuilder(LinkAction onLink = {}) : m_onLink(std::move(onLink)) {}

    // The runs of `markedText`, a text that UrlMarker::markUrls has marked.
    static QList<SpecialTextSpan> build(const QString &markedText);

    // What copying a run yields: its text, its URL without the markers, or its code.
    static QString copyTextOf(const SpecialTextSpan &span);

    // Inserts the runs of `markedText` at the cursor: plain text in `format`,
    // links in blue, emoji as images that keep their code in
    // kEmojiCodeProperty, so that textOf() returns the original text.
    static void insertInto(QTextCursor &cursor, const QString &markedText, const QTextCharFormat &format = {});
    // The text of a document filled by insertInto(), each emoji image read back as its code.
    static QString textOf(const QTextDocument &document);

    // Runs the link action that the view's owner gave, with `url`.
    void activateLink(const QString &url) const
    {
        if (m_onLink)
            m_onLink(url);
    }

private:
    LinkAction m_onLink;
};

} // namespace zelko
