/*
 * Paints the marks laid over pictures or shown in their place: a torn frame, a spinner, a play
 * button and a close button. Each function draws around the caller's centre in the painter's
 * current coordinates, between save and restore, so that its pen, brush and hints do not leak out.
 * Nothing is kept between calls: the spinner turns only when the caller passes a new angle.
 */
#include "ui/media/media_painting.h"

#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace zelko::media {

void paintBrokenPicture(QPainter &painter, const QPointF &centre, qreal size, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QRectF frame(centre.x() - size / 2, centre.y() - size / 2, size, size * 0.8);
    // A picture frame with a mountain, torn by a zig-zag.
    QPainterPath left;
    // Both halves stay open towards the middle, which leaves the gap that the tear runs through.
    left.moveTo(frame.center().x() - size * 0.05, frame.top());
    left.lineTo(frame.topLeft());
    left.lineTo(frame.bottomLeft());
    left.lineTo(frame.center().x() - size * 0.1, frame.bottom());
    painter.drawPath(left);
    QPainterPath right;
    right.moveTo(frame.center().x() + size * 0.05, frame.top());
    right.lineTo(frame.topRight());
    right.lineTo(frame.bottomRight());
    right.lineTo(frame.center().x() + size * 0.05, frame.bottom());
    painter.drawPath(right);
    QPainterPath tear;
    // Starts at the upper end of the left half, swings right and then left, and ends on the lower
    // edge between the two halves.
    tear.moveTo(frame.center().x() - size * 0.05, frame.top());
    tear.lineTo(frame.center().x() + size * 0.05, frame.top() + frame.height() * 0.35);
    tear.lineTo(frame.center().x() - size * 0.1, frame.top() + frame.height() * 0.65);
    tear.lineTo(frame.center().x(), frame.bottom());
    painter.drawPath(tear);
    painter.drawEllipse(QPointF(frame.left() + size * 0.22, frame.top() + size * 0.2), size * 0.07, size * 0.07);
    painter.restore();
}

void paintSpinner(QPainter &painter, const QPointF &centre, qreal size, int angle)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::spinnerGrey(), 2, Qt::SolidLine, Qt::RoundCap));
    // Inset by 1, half the stroke, so that the arc's outer edge stays inside the square.
    const QRectF box(centre.x() - size / 2 + 1, centre.y() - size / 2 + 1, size - 2, size - 2);
    // drawArc counts sixteenths of a degree, anticlockwise. The minus sign makes a growing angle
    // turn clockwise: 90 gives -1440, a start at six o'clock. The span of 270 degrees leaves a
    // quarter open.
    painter.drawArc(box, -angle * 16, 270 * 16);
    painter.restore();
}

void paintPlayMark(QPainter &painter, const QPointF &centre)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::onAccent(), 2));
    painter.setBrush(theme::playMarkShade());
    // Radius 19 plus half of the border of 2 makes 20, hence 40 across.
    painter.drawEllipse(centre, 19, 19);
    QPainterPath arrow;
    // The corners' x offsets average (-6 + 10 - 6) / 3, about -0.7, so the arrow looks centred
    // although its box lies 2 to the right.
    arrow.moveTo(centre + QPointF(-6, -9));
    arrow.lineTo(centre + QPointF(10, 0));
    arrow.lineTo(centre + QPointF(-6, 9));
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::onAccent());
    painter.drawPath(arrow);
    painter.restore();
}

void paintCloseMark(QPainter &painter, const QPointF &centre, qreal diameter, const QColor &fill, bool ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(ring ? QPen(theme::onAccent(), 1.5) : Qt::NoPen);
    painter.setBrush(fill);
    // The radius is 1 short of the edge to make room for the ring: at diameter 24 it is 11, and
    // half the 1.5 stroke takes it to 11.75.
    painter.drawEllipse(centre, diameter / 2 - 1, diameter / 2 - 1);
    const qreal arm = diameter * 0.18;
    painter.setPen(QPen(theme::onAccent(), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(arm, -arm), centre + QPointF(-arm, arm));
    painter.restore();
}

} // namespace zelko::media
