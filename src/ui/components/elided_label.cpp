/*
 * Keeps the full text apart from the text QLabel shows. Setting the text, a resize and a font
 * change all lead to elide(), which starts from the full text again, so a label that grows gets
 * its letters back.
 */
#include "ui/components/elided_label.h"

#include <QEvent>

namespace zelko {

namespace {

// The width the label asks for, in average characters, whatever its text.
constexpr int kHintChars = 8;

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setAccessibleName(text);
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return {kHintChars * metrics.averageCharWidth() + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout shrink the label as far as it needs; only the height is held.
    return {0, sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // Margins wider than the label would make the width negative, so it is clamped to zero.
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(0, contentsRect().width()));
    if (shown != text())
        setText(shown);
}

} // namespace zelko
