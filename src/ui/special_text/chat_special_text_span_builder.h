#pragma once

#include "common/text_runs.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <functional>

class QTextCursor;
class QTextDocument;

namespace zelko {

// Splits a text marked by UrlMarker::markUrls into spans (plain text, links,
// emoji pictures), reads them into a QTextDocument and back, and runs the
// LinkAction given at construction for activateLink().
class ChatSpecialTextSpanBuilder
{
public:
    using LinkAction = std::function<void(const QString &url)>;
    static constexpr int kEmojiSize = 40;
    // Where an emoji picture in a QTextDocument keeps its code, so that the
    // text can be read back (textOf(), the composer's input).
    static constexpr int kEmojiCodeProperty = QTextFormat::UserProperty + 1;

    explicit ChatSpecialTextSpanBuilder(LinkAction onLink = {}) : m_onLink(std::move(onLink)) {}

    // The spans of `markedText`. Neighbouring plain text comes as one span,
    // and a bracketed code with no picture is plain text.
    static QList<SpecialTextSpan> build(const QString &markedText);

    // What copying a span gives: a link's URL without its markers, otherwise
    // the span's text (for an emoji, its code).
    static QString copyTextOf(const SpecialTextSpan &span);

    // Writes the spans of `markedText` at `cursor`: plain text in `format`,
    // links as anchors coloured by the theme, emoji as pictures that keep
    // their code.
    static void insertInto(QTextCursor &cursor, const QString &markedText, const QTextCharFormat &format = {});
    // The text of a document that insertInto() filled, each picture read
    // back as its code.
    static QString textOf(const QTextDocument &document);

    // Hands `url` to the LinkAction, if there is one.
    void activateLink(const QString &url) const
    {
        if (m_onLink)
            m_onLink(url);
    }

private:
    LinkAction m_onLink;
};

} // namespace zelko
