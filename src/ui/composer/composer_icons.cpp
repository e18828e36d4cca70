/*
 * Builds icons from line strokes, without image files. For each of two pixel ratios, icon makes a
 * transparent pixmap, sets a round pen and has paint draw the shape on it. No brush is set, so the
 * shapes stay outlines.
 */
#include "ui/composer/composer_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zelko::ComposerIcons {

namespace {

void paint(QPainter &p, Kind kind, const QRectF &b)
{
    // Lengths are fractions of the width, vertical ones too, which suits the square box that icon
    // passes.
    const qreal w = b.width();
    const QPointF c = b.center();
    switch (kind) {
    case Kind::Smiley:
        p.drawEllipse(b.adjusted(w * 0.1, w * 0.1, -w * 0.1, -w * 0.1));
        // With the round pen a point comes out as a dot as wide as the line.
        p.drawPoint(QPointF(c.x() - w * 0.14, c.y() - w * 0.1));
        p.drawPoint(QPointF(c.x() + w * 0.14, c.y() - w * 0.1));
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: from 200°
        // over 140° the arc passes the bottom at 270° and makes a smile.
        p.drawArc(QRectF(c.x() - w * 0.2, c.y() - w * 0.12, w * 0.4, w * 0.32), 200 * 16, 140 * 16);
        break;
    case Kind::Folder: {
        QPainterPath path;
        path.moveTo(b.left() + w * 0.1, b.top() + w * 0.25);
        path.lineTo(b.left() + w * 0.4, b.top() + w * 0.25);
        path.lineTo(b.left() + w * 0.48, b.top() + w * 0.33);
        path.lineTo(b.right() - w * 0.1, b.top() + w * 0.33);
        path.lineTo(b.right() - w * 0.1, b.bottom() - w * 0.2);
        path.lineTo(b.left() + w * 0.1, b.bottom() - w * 0.2);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Kind::History:
        p.drawEllipse(b.adjusted(w * 0.12, w * 0.12, -w * 0.12, -w * 0.12));
        p.drawLine(c, QPointF(c.x(), c.y() - w * 0.24));
        p.drawLine(c, QPointF(c.x() + w * 0.18, c.y() + w * 0.1));
        break;
    case Kind::Card:
        p.drawRoundedRect(b.adjusted(w * 0.1, w * 0.2, -w * 0.1, -w * 0.2), w * 0.06, w * 0.06);
        p.drawEllipse(QPointF(b.left() + w * 0.34, c.y() - w * 0.04), w * 0.08, w * 0.08);
        p.drawLine(QPointF(b.left() + w * 0.54, c.y() - w * 0.06), QPointF(b.right() - w * 0.2, c.y() - w * 0.06));
        p.drawLine(QPointF(b.left() + w * 0.54, c.y() + w * 0.1), QPointF(b.right() - w * 0.2, c.y() + w * 0.1));
        break;
    case Kind::Microphone:
        p.drawRoundedRect(QRectF(c.x() - w * 0.12, b.top() + w * 0.12, w * 0.24, w * 0.42), w * 0.12, w * 0.12);
        p.drawArc(QRectF(c.x() - w * 0.24, b.top() + w * 0.26, w * 0.48, w * 0.42), 180 * 16, 180 * 16);
        // The arc's box ends at 0.26 + 0.42 = 0.68 of the width, which is where the stem starts.
        p.drawLine(QPointF(c.x(), b.top() + w * 0.68), QPointF(c.x(), b.bottom() - w * 0.12));
        break;
    case Kind::Check:
        p.drawPolyline(QPolygonF{QPointF(b.left() + w * 0.2, c.y()), QPointF(c.x() - w * 0.06, b.bottom() - w * 0.28),
                                 QPointF(b.right() - w * 0.18, b.top() + w * 0.28)});
        break;
    case Kind::Cross:
        p.drawLine(b.topLeft() + QPointF(w * 0.25, w * 0.25), b.bottomRight() - QPointF(w * 0.25, w * 0.25));
        p.drawLine(b.topRight() + QPointF(-w * 0.25, w * 0.25), b.bottomLeft() + QPointF(w * 0.25, -w * 0.25));
        break;
    }
}

} // namespace

QIcon icon(Kind kind, int size, const QColor &colour)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0}) {
        // Ratio 2 gives twice the pixels each way, but the device pixel ratio keeps the painter's
        // coordinates at size × size, so both pixmaps take the same drawing calls.
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The line is a fourteenth of the size but at least 1.5 wide: size 28 gives 2, while 16
        // would give 1.14 and gets 1.5.
        QPen pen(colour, qMax(1.5, size / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        paint(painter, kind, QRectF(0, 0, size, size));
        // Ends the painting before the pixmap is handed to the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace zelko::ComposerIcons
