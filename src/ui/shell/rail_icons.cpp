/*
 * Draws the module icons from vector paths and renders them into a fresh pixmap on each call.
 * railIconPixmap prepares the surface and the scale, then hands over to drawFilled or
 * drawOutlined; both use the same shape helpers, so editing a shape changes both forms. The filled
 * form erases some details with the Clear composition mode, which works because the icon has a
 * transparent pixmap to itself; painted straight onto a widget, it would erase the background as
 * well.
 */
#include "ui/shell/rail_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace zelko::shell {

namespace {

// A speech bubble: a rounded body with a tail at the lower left.
QPainterPath chatBubble()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(3, 4, 18, 13), 3.5, 3.5);
    // The tail starts at y 16, inside the body that ends at y 17. The overlap lets united() merge
    // both into one outline, with no line across the joint in the outlined form.
    QPainterPath tail({7, 16});
    tail.lineTo(6, 21);
    tail.lineTo(12, 16.5);
    tail.closeSubpath();
    return path.united(tail);
}

// Head and shoulders.
QPainterPath person()
{
    // The head ends at y 12 and the shoulders begin at y 14, so the two remain separate shapes
    // with a gap.
    QPainterPath path;
    path.addEllipse(QPointF(12, 8), 4, 4);
    QPainterPath shoulders({4, 21});
    shoulders.cubicTo({4, 16.6}, {7.6, 14}, {12, 14});
    shoulders.cubicTo({16.4, 14}, {20, 16.6}, {20, 21});
    shoulders.closeSubpath();
    return path.united(shoulders);
}

// A sheet on a clipboard, with its clip at the top.
QPainterPath clipboard()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(4.5, 4, 15, 18), 2, 2);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(8.5, 2, 7, 4), 1.2, 1.2);
    // The clip spans y 2 to 6 across the sheet's top edge at y 4; uniting them removes the edges
    // inside the overlap.
    return path.united(clip);
}

// Eight teeth around a ring.
QPainterPath gearOutline()
{
    constexpr int kTeeth = 8;
    constexpr qreal kOuter = 10.0;
    constexpr qreal kInner = 7.8;
    constexpr qreal kHalfTooth = 0.22; // radians, half a tooth's width at the rim
    QPolygonF points;
    for (int i = 0; i < kTeeth; ++i) {
        const qreal centre = 2 * M_PI * i / kTeeth;
        const qreal next = 2 * M_PI * (i + 1) / kTeeth;
        // Five points per tooth: up the flank, across the rim, down the flank, then the middle of
        // the gap. Tooth 0 is centred at angle 0 and tooth 1 at 45 degrees, with the gap point
        // between them at 22.5.
        for (const auto &[angle, radius] : {std::pair{centre - kHalfTooth * 1.3, kInner},
                                            std::pair{centre - kHalfTooth, kOuter},
                                            std::pair{centre + kHalfTooth, kOuter},
                                            std::pair{centre + kHalfTooth * 1.3, kInner},
                                            std::pair{(centre + next) / 2, kInner}})
            points << QPointF(12 + radius * qCos(angle), 12 + radius * qSin(angle));
    }
    QPainterPath path;
    path.addPolygon(points);
    // addPolygon leaves the shape open; without this the outlined gear would lack its last edge.
    path.closeSubpath();
    return path;
}

void drawFilled(QPainter &painter, RailIcon icon, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    switch (icon) {
    case RailIcon::Chat:
        painter.drawPath(chatBubble());
        // Three dots cut out of the bubble.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        for (const qreal x : {8.0, 12.0, 16.0})
            painter.drawEllipse(QPointF(x, 10.5), 1.3, 1.3);
        break;
    case RailIcon::Person:
        painter.drawPath(person());
        break;
    case RailIcon::Assignment:
        painter.drawPath(clipboard());
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // Clear ignores the colour, so only the pen's width and round caps matter here.
        painter.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap));
        // The last line is cut short: y 17.5 ends at x 13, the others at 15.5.
        for (const qreal y : {10.5, 14.0, 17.5})
            painter.drawLine(QPointF(8.5, y), QPointF(y > 17 ? 13 : 15.5, y));
        break;
    case RailIcon::Settings: {
        QPainterPath gear = gearOutline();
        gear.addEllipse(QPointF(12, 12), 3.2, 3.2); // the hole (odd-even fill)
        painter.drawPath(gear);
        break;
    }
    }
}

void drawOutlined(QPainter &painter, RailIcon icon, const QColor &color)
{
    // The width is in grid units and scales with the icon: at 28 pixels it is 1.8 * 28 / 24 = 2.1
    // pixels.
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case RailIcon::Chat:
        painter.drawPath(chatBubble());
        break;
    case RailIcon::Person:
        painter.drawPath(person());
        break;
    case RailIcon::Assignment:
        painter.drawPath(clipboard());
        for (const qreal y : {11.0, 14.5, 18.0})
            painter.drawLine(QPointF(8.5, y), QPointF(y > 17 ? 13 : 15.5, y));
        break;
    case RailIcon::Settings:
        painter.drawPath(gearOutline());
        painter.drawEllipse(QPointF(12, 12), 3.2, 3.2);
        break;
    }
}

} // namespace

QPixmap railIconPixmap(RailIcon icon, bool filled, const QColor &color, const QSize &size, qreal devicePixelRatio)
{
    QPixmap pixmap(size * devicePixelRatio);
    // A new pixmap's contents are undefined, so it must be filled before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling from the pixmap's actual size, and not from size times ratio, makes the grid fill it
    // even when that product was rounded.
    painter.scale(pixmap.width() / 24.0, pixmap.height() / 24.0);
    if (filled)
        drawFilled(painter, icon, color);
    else
        drawOutlined(painter, icon, color);
    painter.end();
    // Set only after painting: a painter opened on a pixmap that already has a ratio would apply
    // it on top of the scale above.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace zelko::shell
