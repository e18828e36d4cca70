#pragma once

#include "common/text_runs.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace zelko {

// Lines of SpecialTextSpans fitted to `maxWidth`, kept for repeated drawing
// and hit testing. Text wraps with QTextLayout (word boundaries, or anywhere
// for an over-long word); "\n" forces a break; a line holding an emoji is
// kEmojiSize tall. Offsets index the copy text, i.e. the concatenation of
// ChatSpecialTextSpanBuilder::copyTextOf() over the spans, so selections
// map straight to clipboard text.
class SpecialTextLayout
{
public:
    SpecialTextLayout(const QList<SpecialTextSpan> &spans, const QFont &font, qreal maxWidth);

    QSizeF size() const { return m_size; }
    int length() const { return m_length; }

    struct Colors
    {
        QColor text;
        QColor link;
        QColor selection;
    };
    // Draws at `origin`, the selection [from, to) (copy-text offsets) tinted.
    void draw(QPainter &painter, const QPointF &origin, const Colors &colors, int selectFrom = 0,
              int selectTo = 0) const;

    // The copy-text offset nearest to `point` (layout coordinates).
    int positionAt(const QPointF &point) const;
    // The URL of the link under `point`, if any.
    std::optional<QString> linkAt(const QPointF &point) const;
    // The copy text between two offsets (in any order).
    QString copyText(int from, int to) const;

    // Approximate heap size, for the benchmark's figures.
    qsizetype memoryBytes() const;

private:
    struct Piece
    {
        SpecialTextSpan::Kind kind;
        QString text;  // drawn (and copied) text; the code of an emoji
        QString extra; // link: its URL; emoji: its asset path
        int from;      // copy-text offset
        int line;
        qreal x;
        qreal width;
    };
    struct Line
    {
        qreal top;
        qreal height;
    };

    void place(SpecialTextSpan::Kind kind, const QString &text, const QString &extra, qreal width);
    void addText(SpecialTextSpan::Kind kind, const QString &text, const QString &extra);
    void newLine();
    qreal xOf(const Piece &piece, int offset) const;

    QFont m_font;
    qreal m_maxWidth;
    qreal m_lineHeight;
    qreal m_ascent;
    QList<Piece> m_pieces;
    QList<Line> m_lines;
    qreal m_x = 0;
    int m_length = 0;
    QSizeF m_size;
};

} // namespace zelko
