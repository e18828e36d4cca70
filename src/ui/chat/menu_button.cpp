/*
 * Paints a menu entry as icon, gap and text over an optional tint, with sizeHint and paintEvent
 * built on the same constants so that the text fits the size asked for. Mouse and keyboard clicks
 * come from QAbstractButton and run the action given to the constructor.
 */
#include "ui/chat/menu_button.h"

#include "ui/theme/palette.h"

#include <QPainter>

namespace zelko {

namespace {

constexpr int kTextPixels = 12;
constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kGap = 8;

QFont entryFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(kTextPixels);
    return font;
}

} // namespace

MenuButton::MenuButton(const QString &text, const QIcon &icon, std::function<void()> action, const Look &look,
                       QWidget *parent)
    : QAbstractButton(parent), m_look(look)
{
    setText(text);
    setIcon(icon);
    setAccessibleName(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // An empty action leaves the button without a handler, as calling it would throw.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize MenuButton::sizeHint() const
{
    const QFontMetrics metrics(entryFont(font()));
    // The taller of icon and text sets the height: icon 14, text 15 high and 48 wide give 94 x 31.
    const int content = std::max(m_look.iconSize, metrics.height());
    return {kPadX * 2 + m_look.iconSize + kGap + metrics.horizontalAdvance(text()), kPadY * 2 + content};
}

void MenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_hovered || hasFocus())
        painter.fillRect(rect(), theme::menuHover());
    int x = kPadX;
    if (!icon().isNull()) {
        // The icon is drawn as a mask in the entry's icon colour.
        QPixmap glyph = icon().pixmap(QSize(m_look.iconSize, m_look.iconSize), devicePixelRatioF());
        QPainter tint(&glyph);
        // SourceIn keeps the glyph's alpha and replaces its colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(glyph.rect(), m_look.iconColor);
        // Painting must end before the pixmap is drawn from.
        tint.end();
        painter.drawPixmap(QRect(x, (height() - m_look.iconSize) / 2, m_look.iconSize, m_look.iconSize), glyph);
    }
    // Moves on even without an icon, so the texts of stacked entries line up.
    x += m_look.iconSize + kGap;
    painter.setFont(entryFont(font()));
    painter.setPen(m_look.textColor);
    painter.drawText(QRect(x, 0, width() - x - kPadX, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void MenuButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace zelko
