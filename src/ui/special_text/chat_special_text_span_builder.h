#pragma once

#include "common/text_runs.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <functional>

class QTextCursor;
class QTextDocument;

namespace zelko {

// Spans of a text whose URLs carry UrlMarker's markers: plain runs, links and
// emoji pictures. Also writes them into a QTextDocument, reads such a
// document back, and forwards clicked links to its LinkAction.
class ChatSpecialTextSpanBuilder
{
public:
    using LinkAction = std::function<void(const QString &url)>;
    static constexpr int kEmojiSize = 40;
    // The image-format property that holds an emoji picture's code, read by
    // textOf().
    static constexpr int kEmojiCodeProperty = QTextFormat::UserProperty + 1;

    explicit ChatSpecialTextSpanBuilder(LinkAction onLink = {}) : m_onLink(std::move(onLink)) {}

    // The spans of `markedText`; consecutive plain characters form one span,
    // and a bracketed code without a picture stays plain.
    static QList<SpecialTextSpan> build(const QString &markedText);

    // The text a span copies as: the URL of a link (markers removed), the
    // code of an emoji, the characters of a plain run.
    static QString copyTextOf(const SpecialTextSpan &span);

    // Inserts the spans of `markedText` at `cursor`: plain runs in `format`,
    // links as anchors in the theme's link ink, emoji as images carrying
    // kEmojiCodeProperty.
    static void insertInto(QTextCursor &cursor, const QString &markedText, const QTextCharFormat &format = {});
    // The plain text of `document`, with each emoji image replaced by its
    // code.
    static QString textOf(const QTextDocument &document);

    // Runs the LinkAction (if any) with `url`.
    void activateLink(const QString &url) const
    {
        if (m_onLink)
            m_onLink(url);
    }

private:
    LinkAction m_onLink;
};

} // namespace zelko
