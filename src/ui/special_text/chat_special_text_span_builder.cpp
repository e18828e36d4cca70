/*
 * Carries marked text into a QTextDocument and back. insertInto splits the text with build and
 * gives each span its own character format; an emoji becomes an image that keeps its code as a
 * format property, from which textOf restores it. Links come back as the bare URL that was
 * inserted, so the markers do not survive the round trip.
 */
#include "ui/special_text/chat_special_text_span_builder.h"

#include "common/emoji_manager.h"
#include "ui/theme/theme.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace zelko {

QList<SpecialTextSpan> ChatSpecialTextSpanBuilder::build(const QString &markedText)
{
    return SpecialTextReader::read(markedText);
}

QString ChatSpecialTextSpanBuilder::copyTextOf(const SpecialTextSpan &span)
{
    return span.kind == SpecialTextSpan::Kind::Link ? span.content : span.text;
}

void ChatSpecialTextSpanBuilder::insertInto(QTextCursor &cursor, const QString &markedText,
                                            const QTextCharFormat &format)
{
    for (const SpecialTextSpan &span : build(markedText)) {
        switch (span.kind) {
        case SpecialTextSpan::Kind::Plain:
            cursor.insertText(span.text, format);
            break;
        case SpecialTextSpan::Kind::Link: {
            // A copy, so the link keeps the caller's font while its colour and anchor do not
            // spread to the plain runs that follow.
            QTextCharFormat link = format;
            link.setForeground(theme::bubbleLink());
            link.setAnchor(true);
            link.setAnchorHref(span.content);
            cursor.insertText(span.content, link);
            break;
        }
        case SpecialTextSpan::Kind::Emoji: {
            QTextImageFormat image;
            image.setName(EmojiManager::resourcePath(span.content));
            image.setWidth(kEmojiSize);
            image.setHeight(kEmojiSize);
            // In the document an image is just a placeholder character, so the code would be lost
            // without this property.
            image.setProperty(kEmojiCodeProperty, span.text);
            cursor.insertImage(image);
            break;
        }
        }
    }
}

QString ChatSpecialTextSpanBuilder::textOf(const QTextDocument &document)
{
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // insertText turns a line feed into a new block, so one is put back between blocks and
        // none after the last: blocks "a" and "b" give "a\nb".
        if (block != document.begin())
            text += u'\n';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() && format.hasProperty(kEmojiCodeProperty)) {
                // QTextDocument merges equal images into one fragment:
                // its length is the number of pictures.
                const QString code = format.property(kEmojiCodeProperty).toString();
                // Three equal emoji in a row can form one fragment of length 3, which must yield
                // the code three times.
                for (int i = 0; i < fragment.length(); ++i)
                    text += code;
            } else {
                text += fragment.text();
            }
        }
    }
    return text;
}

} // namespace zelko
