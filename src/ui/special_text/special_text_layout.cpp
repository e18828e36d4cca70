/*
 * Turns spans into positioned pieces on lines, then answers painting, hit tests and copying from
 * those pieces alone. The constructor does all the layout: it feeds each span to addText() or
 * place(), which share the pen position m_x, the running offset m_length and the stop flag m_cut.
 * Pieces are appended in text order, so their offsets rise and their texts joined give the
 * laid-out copy text. Once m_cut is set nothing more is placed, which keeps m_length equal to what
 * the pieces hold. The const methods afterwards only read this state.
 */
#include "ui/special_text/special_text_layout.h"

#include "common/emoji_manager.h"
#include "ui/special_text/chat_special_text_span_builder.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace zelko {

namespace {

constexpr qreal kEmoji = ChatSpecialTextSpanBuilder::kEmojiSize;

// Emoji pictures scaled to kEmoji pixels, cached by asset and pixel ratio
// for the whole process.
const QPixmap &emojiPicture(const QString &assetPath, qreal dpr)
{
    // Holds pixmaps, so it belongs to the GUI thread. The returned reference points into the hash
    // and may dangle after a later insertion; use it at once, as draw() does.
    static QHash<QString, QPixmap> pictures;
    const QString key = assetPath + QString::number(dpr);
    auto it = pictures.find(key);
    if (it == pictures.end()) {
        QPixmap picture(EmojiManager::resourcePath(assetPath));
        const int side = qRound(kEmoji * dpr);
        // A picture that fails to load stays null and is cached as such, so it is not read again
        // at every paint.
        if (!picture.isNull())
            picture = picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
        // At ratio 2 the pixmap is 2 * kEmoji device pixels wide; setting the ratio makes it cover
        // kEmoji logical pixels when drawn.
        picture.setDevicePixelRatio(dpr);
        it = pictures.insert(key, picture);
    }
    return *it;
}

} // namespace

// The width is raised to at least kEmoji so that a picture always fits on an empty line.
SpecialTextLayout::SpecialTextLayout(const QList<SpecialTextSpan> &spans, const QFont &font, qreal maxWidth)
    : m_font(font), m_maxWidth(std::max<qreal>(maxWidth, kEmoji))
{
    const QFontMetricsF metrics(font);
    m_lineHeight = metrics.height();
    m_ascent = metrics.ascent();
    // The first line exists before any span is placed, because place() and newLine() both read
    // m_lines.last().
    m_lines.append({0, m_lineHeight});
    for (const SpecialTextSpan &span : spans) {
        if (m_cut)
            break;
        const QString copy = ChatSpecialTextSpanBuilder::copyTextOf(span);
        const int room = kMaxChars - m_length;
        if (copy.size() > room) {
            // Only a plain run is shortened (never inside a surrogate
            // pair); a link or picture that does not fit is left out.
            if (span.kind == SpecialTextSpan::Kind::Plain && room > 0)
                addText(span.kind, copy.first(copy.at(room - 1).isHighSurrogate() ? room - 1 : room), {});
            // Set only after addText(), which would place nothing if the flag were already true.
            m_cut = true;
            break;
        }
        switch (span.kind) {
        case SpecialTextSpan::Kind::Emoji:
            // A picture at the start of a line never wraps, as that would only leave an empty
            // line. If newLine() reaches the line limit instead, place() drops the picture.
            if (m_x > 0 && m_x + kEmoji > m_maxWidth)
                newLine();
            place(span.kind, span.text, span.content, kEmoji);
            break;
        case SpecialTextSpan::Kind::Link:
            addText(span.kind, span.content, span.content);
            break;
        case SpecialTextSpan::Kind::Plain:
            addText(span.kind, span.text, {});
            break;
        }
    }
    if (m_cut) {
        // An extra line below the last holds kMoreMark.
        const Line &last = m_lines.last();
        // Appended directly because newLine() refuses a line beyond kMaxLines; a cut text can
        // therefore have kMaxLines + 1 lines. No piece is ever placed on this one.
        m_lines.append({last.top + last.height, m_lineHeight});
        m_x = 0;
    }
    qreal width = 0;
    for (const Piece &piece : std::as_const(m_pieces))
        width = std::max(width, piece.x + piece.width);
    m_size = QSizeF(std::ceil(width), std::ceil(m_lines.last().top + m_lines.last().height));
    m_pieces.squeeze();
    m_lines.squeeze();
}

void SpecialTextLayout::newLine()
{
    // At the limit the pen stays where it is and only m_cut changes, so callers may go on to
    // place(), which then does nothing.
    if (m_lines.size() >= kMaxLines) {
        m_cut = true;
        return;
    }
    // The top is fixed from the height the last line has now. This holds because place() raises
    // the height of the last line only, never of an earlier one.
    const Line &last = m_lines.last();
    m_lines.append({last.top + last.height, m_lineHeight});
    m_x = 0;
}

// Appends text at the pen and advances m_x and m_length together. The caller has already chosen
// the line and measured the width; nothing is wrapped here.
void SpecialTextLayout::place(SpecialTextSpan::Kind kind, const QString &text, const QString &extra, qreal width)
{
    if (m_cut)
        return;
    const int line = int(m_lines.size()) - 1;
    if (kind == SpecialTextSpan::Kind::Emoji)
        m_lines.last().height = std::max(m_lines.last().height, kEmoji);
    // Words of one run on one line make one piece.
    if (kind != SpecialTextSpan::Kind::Emoji && !m_pieces.isEmpty()) {
        Piece &previous = m_pieces.last();
        // Links merge only with the same URL, so two different links side by side stay apart. A
        // line break merges too: "abc" and then "\n" become one piece "abc\n". The 1 added to both
        // sides is there because qFuzzyCompare() compares relatively and is unreliable near zero.
        if (previous.kind == kind && previous.line == line && previous.extra == extra
            && previous.from + previous.text.size() == m_length && qFuzzyCompare(previous.x + previous.width + 1, m_x + 1)) {
            previous.text += text;
            previous.width += width;
            m_x += width;
            m_length += int(text.size());
            return;
        }
    }
    m_pieces.append({kind, text, extra, m_length, line, m_x, width});
    m_x += width;
    m_length += int(text.size());
}

void SpecialTextLayout::addText(SpecialTextSpan::Kind kind, const QString &text, const QString &extra)
{
    // Callers never pass more than kMaxChars characters.
    const QStringList hardLines = text.split(u'\n');
    // For "a\n\nb" this gives "a\n" on the first line, "\n" alone on the second and "b" on the
    // third, so a blank line still owns an offset.
    for (qsizetype l = 0; l < hardLines.size() && !m_cut; ++l) {
        if (l > 0) {
            // A zero-width piece so that copying keeps the line break.
            place(kind, QStringLiteral("\n"), extra, 0);
            newLine();
        }
        const QString &segment = hardLines.at(l);
        if (segment.isEmpty())
            continue;
        // After earlier pieces on this line, a first word that does not fit
        // the remaining width starts a new line rather than being split.
        if (m_x > 0) {
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, segment);
            qsizetype end = breaks.toNextBoundary();
            if (end < 0)
                end = segment.size();
            // Trailing blanks do not count against the width. With m_x at 180, a limit of 200 and
            // a word 30 wide, 210 exceeds 200 and the word moves down.
            const QString firstWord = segment.first(end).trimmed();
            if (m_x + QFontMetricsF(m_font).horizontalAdvance(firstWord) > m_maxWidth)
                newLine();
        }
        // One QTextLayout pass per segment: it breaks at word boundaries, and
        // inside a word only when the word alone exceeds the line.
        QTextLayout lines(segment, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        lines.setTextOption(option);
        lines.setCacheEnabled(false);
        lines.beginLayout();
        for (QTextLine line = lines.createLine(); line.isValid() && !m_cut; line = lines.createLine()) {
            // The new line comes before setLineWidth(), since the width left depends on m_x: the
            // first line gets what earlier pieces leave, later ones the full width.
            if (line.lineNumber() > 0)
                newLine();
            line.setLineWidth(m_maxWidth - m_x);
            place(kind, segment.sliced(line.textStart(), line.textLength()), extra, line.horizontalAdvance());
        }
        lines.endLayout();
    }
}

void SpecialTextLayout::draw(QPainter &painter, const QPointF &origin, const Colors &colors, int selectFrom,
                             int selectTo) const
{
    if (selectFrom > selectTo)
        std::swap(selectFrom, selectTo);
    // Without clipping the painter reports an empty rectangle; the null clip then means that every
    // piece is drawn.
    const QRectF clip = painter.clipBoundingRect().isEmpty() ? QRectF() : painter.clipBoundingRect();
    painter.save();
    QFont linkFont = m_font;
    linkFont.setUnderline(true);
    for (const Piece &piece : m_pieces) {
        const Line &line = m_lines.at(piece.line);
        const qreal top = origin.y() + line.top;
        if (!clip.isNull() && (top > clip.bottom() || top + line.height < clip.top()))
            continue;
        const int end = piece.from + int(piece.text.size());
        // Both ranges are half-open, so the default selection of 0 to 0 tints nothing. For a piece
        // at 10 holding "hello" and a selection from 12 to 20, the offsets inside the piece are 2
        // and 5.
        if (selectFrom < end && selectTo > piece.from) {
            const qreal left = xOf(piece, std::max(selectFrom, piece.from) - piece.from);
            const qreal right = xOf(piece, std::min(selectTo, end) - piece.from);
            painter.fillRect(QRectF(origin.x() + left, top, right - left, line.height), colors.selection);
        }
        if (piece.kind == SpecialTextSpan::Kind::Emoji) {
            const qreal y = top + (line.height - kEmoji) / 2;
            painter.drawPixmap(QPointF(origin.x() + piece.x, y), emojiPicture(piece.extra, painter.device()->devicePixelRatioF()));
            continue;
        }
        // Text sits on the line's baseline (lines with a picture centre it).
        const qreal baseline = top + (line.height - m_lineHeight) / 2 + m_ascent;
        const bool link = piece.kind == SpecialTextSpan::Kind::Link;
        painter.setFont(link ? linkFont : m_font);
        painter.setPen(link ? colors.link : colors.text);
        painter.drawText(QPointF(origin.x() + piece.x, baseline), piece.text);
    }
    if (m_cut) {
        painter.setFont(m_font);
        painter.setPen(colors.text);
        painter.drawText(QPointF(origin.x(), origin.y() + m_lines.last().top + m_ascent), QString(kMoreMark));
    }
    painter.restore();
}

qreal SpecialTextLayout::xOf(const Piece &piece, int offset) const
{
    // Both ends use the stored position and width instead of measuring again, so the tints of
    // adjoining pieces meet.
    if (offset <= 0)
        return piece.x;
    if (offset >= piece.text.size())
        return piece.x + piece.width;
    return piece.x + QFontMetricsF(m_font).horizontalAdvance(piece.text.left(offset));
}

int SpecialTextLayout::positionAt(const QPointF &point) const
{
    if (m_pieces.isEmpty())
        return 0;
    int line = 0;
    // A point below the text ends up on the last line. On the "…" line, or an empty line after a
    // final "\n", no piece matches and the result is m_length.
    while (line + 1 < m_lines.size() && point.y() >= m_lines.at(line + 1).top)
        ++line;
    if (point.y() < 0)
        return 0;
    const Piece *last = nullptr;
    for (const Piece &piece : m_pieces) {
        if (piece.line != line)
            continue;
        last = &piece;
        if (point.x() >= piece.x + piece.width)
            continue;
        // Either side of the whole code is returned, never an offset within it.
        if (piece.kind == SpecialTextSpan::Kind::Emoji)
            return point.x() < piece.x + piece.width / 2 ? piece.from : piece.from + int(piece.text.size());
        // The nearest character boundary inside the piece.
        const QFontMetricsF metrics(m_font);
        qreal previous = piece.x;
        for (int i = 1; i <= piece.text.size(); ++i) {
            const qreal x = piece.x + metrics.horizontalAdvance(piece.text.left(i));
            // With boundaries at 0, 8 and 20, a point at 12 is 4 from the second and 8 from the
            // third, so the offset is 1. A point left of the piece gives its first offset.
            if (point.x() < x)
                return piece.from + (point.x() - previous < x - point.x() ? i - 1 : i);
            previous = x;
        }
        return piece.from + int(piece.text.size());
    }
    if (!last)
        return m_length;
    // Past the end of the line: before its line break, if any.
    const int end = last->from + int(last->text.size());
    // For "abc\n" at offset 0 this gives 3, since offset 4 already belongs to the next line.
    return last->text.endsWith(u'\n') ? end - 1 : end;
}

std::optional<QString> SpecialTextLayout::linkAt(const QPointF &point) const
{
    // A wrapped link has a piece on each of its lines, and each carries the full URL, so a hit on
    // any part returns all of it.
    for (const Piece &piece : m_pieces) {
        if (piece.kind != SpecialTextSpan::Kind::Link)
            continue;
        const Line &line = m_lines.at(piece.line);
        if (QRectF(piece.x, line.top, piece.width, line.height).contains(point))
            return piece.extra;
    }
    return std::nullopt;
}

QString SpecialTextLayout::copyText(int from, int to) const
{
    if (from > to)
        std::swap(from, to);
    QString text;
    for (const Piece &piece : m_pieces) {
        const int end = piece.from + int(piece.text.size());
        if (end <= from || piece.from >= to)
            continue;
        if (piece.kind == SpecialTextSpan::Kind::Emoji) {
            text += piece.text; // a picture is copied whole
            continue;
        }
        // For a piece at 5 holding "hello" and a range from 7 to 20, a is 2 and b is 5, which
        // copies "llo".
        const int a = std::max(from, piece.from) - piece.from;
        const int b = std::min(to, end) - piece.from;
        text += piece.text.sliced(a, b - a);
    }
    return text;
}

qsizetype SpecialTextLayout::memoryBytes() const
{
    // Counts capacity rather than size, as that is what the lists really allocate; the constructor
    // squeezes both lists beforehand.
    qsizetype bytes = sizeof(*this) + m_lines.capacity() * qsizetype(sizeof(Line))
                      + m_pieces.capacity() * qsizetype(sizeof(Piece));
    for (const Piece &piece : m_pieces)
        bytes += piece.text.capacity() * 2;
    return bytes;
}

} // namespace zelko
