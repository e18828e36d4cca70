/*
 * Draws a push button by hand from a Look, a plain set of colours and measures that the factory
 * functions fill in. The constructor copies the Look, sizeHint() measures text, icon and padding,
 * and paintEvent() picks the colours for the current state and lays out the same parts. Both use
 * the same icon gap and padding, so a button at its hinted width shows its text whole.
 */
#include "ui/components/flat_button.h"

#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QtMath>

namespace zelko {

namespace {
constexpr int kIconSpacing = 4;
}

FlatButton::Look FlatButton::primary()
{
    Look look;
    look.background = theme::brandBlue();
    look.hoverBackground = theme::primaryHover();
    look.pressedBackground = theme::primaryPressed();
    look.disabledBackground = theme::primaryDisabled();
    look.text = theme::onAccent();
    look.disabledText = theme::onAccent();
    look.bold = true;
    look.padding = 16;
    return look;
}

FlatButton::Look FlatButton::outlined()
{
    Look look;
    // The three fills are the same, so hover and press show only in the outline.
    look.background = look.hoverBackground = look.pressedBackground = theme::cardSurface();
    look.disabledBackground = theme::disabledFill();
    look.border = theme::outlineGrey();
    look.hoverBorder = theme::brandBlue();
    look.text = theme::brandBlue();
    look.disabledText = theme::disabledText();
    look.padding = 12;
    return look;
}

FlatButton::Look FlatButton::link(const QColor &color, int pixelSize)
{
    Look look;
    // A disabled link keeps its colour; only the hover underline is lost.
    look.text = look.disabledText = color;
    look.pixelSize = pixelSize;
    look.underlineOnHover = true;
    return look;
}

FlatButton::Look FlatButton::quiet(const QColor &color, const QColor &disabledColor, int pixelSize)
{
    Look look;
    look.text = color;
    look.disabledText = disabledColor;
    look.pixelSize = pixelSize;
    return look;
}

FlatButton::FlatButton(const Look &look, const QString &text, QWidget *parent)
    : QPushButton(text, parent), m_look(look)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // repaint on enter and leave
    theme::setTextLook(*this, m_look.text, m_look.pixelSize, m_look.bold);
}

// Text 50 wide with a 16-pixel icon and padding 12 gives 50 + 16 + 4 + 24 = 94. The gap counts
// only when there is both an icon and text, and the padding is horizontal only, so the height is
// that of the taller part.
QSize FlatButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    int width = qCeil(metrics.horizontalAdvance(text()));
    int height = qCeil(metrics.height());
    if (!icon().isNull()) {
        width += iconSize().width() + (text().isEmpty() ? 0 : kIconSpacing);
        height = qMax(height, iconSize().height());
    }
    return QSize(width + 2 * m_look.padding, height);
}

QSize FlatButton::minimumSizeHint() const
{
    return sizeHint();
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // Hover and press are masked by the enabled state, so a disabled button under the mouse keeps
    // its disabled fill and normal outline.
    const bool hovered = enabled && underMouse();
    const bool pressed = enabled && isDown();

    const QColor fill = !enabled ? m_look.disabledBackground
                        : pressed ? m_look.pressedBackground
                        : hovered ? m_look.hoverBackground
                                  : m_look.background;
    const QColor outline = hovered || pressed ? m_look.hoverBorder : m_look.border;
    // A Look that leaves fill and outline transparent, as link() and quiet() do, skips the
    // rectangle.
    if (fill.alpha() > 0 || outline.alpha() > 0) {
        painter.setPen(outline.alpha() > 0 ? QPen(outline, 1) : QPen(Qt::NoPen));
        painter.setBrush(fill);
        // The half-pixel inset centres the 1-wide pen on the edge pixels, so the outline is sharp
        // and not cut off by the widget's border.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_look.radius, m_look.radius);
    }

    QFont font = this->font();
    font.setUnderline(m_look.underlineOnHover && hovered);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const int textWidth = text().isEmpty() ? 0 : qCeil(metrics.horizontalAdvance(text()));
    const bool hasIcon = !icon().isNull();
    const int iconWidth = hasIcon ? iconSize().width() + (textWidth ? kIconSpacing : 0) : 0;
    const QRect content = rect().adjusted(m_look.padding, 0, -m_look.padding, 0);
    // Icon and text are centred as one block: with content 100 wide, an icon part of 20 and text
    // of 50, x starts (100 - 20 - 50) / 2 = 15 in. If they do not fit, the offset is 0 and the
    // text is elided.
    int x = content.left() + (m_look.alignLeft ? 0 : qMax(0, (content.width() - iconWidth - textWidth) / 2));
    const auto paintIcon = [&](int left) {
        const QRect iconRect(QPoint(left, (height() - iconSize().height()) / 2), iconSize());
        icon().paint(&painter, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    };
    if (hasIcon && !m_look.iconAfterText) {
        paintIcon(x);
        x += iconWidth;
    }
    if (textWidth) {
        painter.setPen(enabled ? m_look.text : m_look.disabledText);
        // QRect::right() is the last pixel inside, so the + 1 gives the true edge. A trailing
        // icon's room is taken off first, so long text is elided before it instead of running
        // under it.
        const int textRight = content.right() + 1 - (hasIcon && m_look.iconAfterText ? iconWidth : 0);
        const QRect textRect(x, rect().top(), qMax(0, textRight - x), rect().height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         textRect.width() >= textWidth ? text()
                                                       : metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
        // Advances by what the text really occupies, so the trailing icon follows it closely,
        // elided or not.
        x += qMin(textWidth, textRect.width());
    }
    if (hasIcon && m_look.iconAfterText)
        paintIcon(x + (textWidth ? kIconSpacing : 0));
}

} // namespace zelko
