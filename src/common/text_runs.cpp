#include "common/text_runs.h"

#include "common/emoji_manager.h"
#include "common/url_marker.h"

namespace zelko {

namespace {

const QString &emojiStart()
{
    static const QString start = QStringLiteral("[TUIEmoji_");
    return start;
}

void appendPlain(QList<SpecialTextSpan> &spans, QStringView text)
{
    if (text.isEmpty())
        return;
    if (!spans.isEmpty() && spans.last().kind == SpecialTextSpan::Kind::Plain)
        spans.last().text += text;
    else
        spans.append({SpecialTextSpan::Kind::Plain, text.toString(), {}});
}

bool containsUrl(const QString &content)
{
    return UrlMarker::urlPattern().match(content).hasMatch();
}

} // namespace

QList<SpecialTextSpan> SpecialTextReader::read(const QString &text)
{
    const QString &marker = UrlMarker::marker();
    QList<SpecialTextSpan> spans;
    qsizetype plainFrom = 0;
    qsizetype position = 0;
    while (position < text.size()) {
        const QStringView rest = QStringView(text).sliced(position);
        if (rest.startsWith(marker)) {
            const qsizetype contentFrom = position + marker.size();
            const qsizetype close = text.indexOf(marker, contentFrom);
            if (close < 0)
                break; // never closed: the rest is plain text
            const QString content = text.sliced(contentFrom, close - contentFrom);
            const qsizetype end = close + marker.size();
            appendPlain(spans, QStringView(text).sliced(plainFrom, position - plainFrom));
            if (containsUrl(content))
                spans.append({SpecialTextSpan::Kind::Link, text.sliced(position, end - position), content});
            else
                appendPlain(spans, QStringView(text).sliced(position, end - position));
            plainFrom = position = end;
            continue;
        }
        if (rest.startsWith(emojiStart())) {
            const qsizetype close = text.indexOf(u']', position + emojiStart().size());
            if (close < 0)
                break;
            const QString code = text.sliced(position, close + 1 - position);
            const QString assetPath = EmojiManager::assetPathForCode(code);
            // A code outside the table is plain text (as a picture it would be
            // an empty box hiding what a peer wrote between the brackets), and
            // reading goes on from its next character, since a code or a link
            // may start inside the brackets.
            if (!assetPath.isEmpty()) {
                appendPlain(spans, QStringView(text).sliced(plainFrom, position - plainFrom));
                spans.append({SpecialTextSpan::Kind::Emoji, code, assetPath});
                plainFrom = position = close + 1;
                continue;
            }
        }
        ++position;
    }
    appendPlain(spans, QStringView(text).sliced(plainFrom));
    return spans;
}

} // namespace zelko
