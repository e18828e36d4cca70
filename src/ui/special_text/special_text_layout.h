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

// One message text laid out at a width, built once and then used for every
// paint and hit test. Text wraps between words, and inside a word only when
// the word is wider than the line; "\n" starts a new line; a line with an
// emoji picture is as tall as the picture. Positions count characters of the
// copy text (plain text, link URLs, emoji codes; see
// ChatSpecialTextSpanBuilder::copyTextOf()), so a selection copies what it
// covers and never a link marker.
//
// A text of any length costs a bounded layout: only its first kMaxChars
// characters and kMaxLines lines are laid out, and a cut text ends with a
// line holding the "…" mark. length() then counts the laid-out part, a prefix
// of the whole copy text; the owner copies the rest from the message itself.
class SpecialTextLayout
{
public:
    static constexpr int kMaxChars = 4000;
    static constexpr int kMaxLines = 80;
    static constexpr QChar kMoreMark = u'\u2026';

    SpecialTextLayout(const QList<SpecialTextSpan> &spans, const QFont &font, qreal maxWidth);

    QSizeF size() const { return m_size; }
    int length() const { return m_length; }
    // Laid out in part: the text goes on past length().
    bool isCut() const { return m_cut; }
    // The lines laid out, the "…" line of a cut text included.
    int lineCount() const { return int(m_lines.size()); }

    struct Colors
    {
        QColor text;
        QColor link; // links are also underlined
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
    bool m_cut = false;
    QSizeF m_size;
};

} // namespace zelko
