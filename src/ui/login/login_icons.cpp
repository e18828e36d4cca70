/*
 * Draws the login screen's icons as vector shapes into transparent pixmaps. iconPixmap allocates
 * the pixmap in device pixels, scales the painter so that 24 units span it, sets the common pen
 * and hands over to draw, which picks the shapes by icon. The arrow replaces that pen with a plain
 * fill. iconOf wraps the result in a QIcon.
 */
#include "ui/login/login_icons.h"

#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace zelko::login {

namespace {

// The outline of an eye: two arcs meeting at the corners.
QPainterPath eyeOutline()
{
    QPainterPath path({2, 12});
    // A control point placed on the corner itself, (2, 12) or (22, 12), keeps the two corners
    // pointed, while the paired ones at y = 5 and y = 19 make the lids level at x = 12.
    path.cubicTo({2, 12}, {5.6, 5}, {12, 5});
    path.cubicTo({18.4, 5}, {22, 12}, {22, 12});
    path.cubicTo({22, 12}, {18.4, 19}, {12, 19});
    path.cubicTo({5.6, 19}, {2, 12}, {2, 12});
    path.closeSubpath();
    return path;
}

void draw(QPainter &painter, Icon icon)
{
    switch (icon) {
    case Icon::Phone:
        painter.drawRoundedRect(QRectF(6, 2.5, 12, 19), 2.5, 2.5);
        painter.drawLine(QPointF(10.5, 18), QPointF(13.5, 18));
        break;
    case Icon::Person: {
        painter.drawEllipse(QPointF(12, 8), 4, 4);
        QPainterPath shoulders({4, 21});
        shoulders.cubicTo({4, 16.6}, {7.6, 14}, {12, 14});
        shoulders.cubicTo({16.4, 14}, {20, 16.6}, {20, 21});
        painter.drawPath(shoulders);
        break;
    }
    case Icon::Lock: {
        painter.drawRoundedRect(QRectF(4.5, 10.5, 15, 10.5), 2, 2);
        QPainterPath shackle({8, 10.5});
        shackle.lineTo(8, 7.5);
        // Angles run anticlockwise from three o'clock: the arc starts at 180, the point (8, 7.5)
        // where the line ended, and the negative sweep takes it over the top to (16, 7.5).
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
        painter.drawPath(shackle);
        painter.drawLine(QPointF(12, 14.5), QPointF(12, 17));
        break;
    }
    case Icon::Eye:
    case Icon::EyeOff:
        painter.drawPath(eyeOutline());
        painter.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == Icon::EyeOff)
            painter.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case Icon::Network:
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawEllipse(QPointF(12, 12), 4, 9);
        painter.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case Icon::Arrow: {
        // A heavy shaft and a wide head, filled.
        QPainterPath arrow({2, 9.5});
        arrow.lineTo(12, 9.5);
        arrow.lineTo(12, 4);
        arrow.lineTo(22, 12);
        arrow.lineTo(12, 20);
        arrow.lineTo(12, 14.5);
        arrow.lineTo(2, 14.5);
        arrow.closeSubpath();
        // These settings are not restored; iconPixmap makes a new painter for each icon, so they
        // reach no other drawing.
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::brandBlue());
        painter.drawPath(arrow);
        break;
    }
    }
}

} // namespace

QPixmap iconPixmap(Icon icon, const QSize &size, qreal devicePixelRatio)
{
    // A 20 × 20 icon at ratio 1.5 gets 30 × 30 pixels, the scale below becomes 30 / 24 = 1.25, and
    // the 1.8-unit pen comes out 2.25 pixels wide.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixmap.width() / 24.0, pixmap.height() / 24.0);
    // The network test's globe is darker: it sits beside its text, not in a field.
    const QColor ink = icon == Icon::Network ? theme::networkInk() : theme::fieldIconInk();
    painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter, icon);
    painter.end();
    // Set after painting, because a painter opened on a pixmap with a ratio already applies it,
    // and the scale above would then count it twice.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon iconOf(Icon icon, const QSize &size)
{
    return QIcon(iconPixmap(icon, size, qApp ? qApp->devicePixelRatio() : 1.0));
}

} // namespace zelko::login
