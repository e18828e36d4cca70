/*
 * Draws small line icons with QPainter instead of loading image files. paint() sets up one pen for
 * all kinds and then strokes the chosen shape inside an inset box; icon() runs it on pixmaps to
 * make a QIcon, while painted rows can call it directly. Shapes are given as fractions of the box,
 * so they scale with it. The folder avatar is separate: a filled tile with its own colours.
 */
#include "ui/components/list_icons.h"

#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zelko::ListIcons {

namespace {

void bell(QPainter &painter, const QRectF &b)
{
    QPainterPath path;
    path.moveTo(b.left() + b.width() * 0.2, b.top() + b.height() * 0.72);
    path.lineTo(b.left() + b.width() * 0.26, b.top() + b.height() * 0.42);
    path.cubicTo(b.left() + b.width() * 0.3, b.top() + b.height() * 0.12, b.right() - b.width() * 0.3,
                 b.top() + b.height() * 0.12, b.right() - b.width() * 0.26, b.top() + b.height() * 0.42);
    path.lineTo(b.right() - b.width() * 0.2, b.top() + b.height() * 0.72);
    path.closeSubpath();
    painter.drawPath(path);
    painter.drawLine(QPointF(b.center().x() - b.width() * 0.08, b.top() + b.height() * 0.84),
                     QPointF(b.center().x() + b.width() * 0.08, b.top() + b.height() * 0.84));
}

} // namespace

// The box is taken as square: the inset and most offsets use its width, even vertically. The
// painter's state is saved and restored, so a case may change the brush freely. A new Kind needs
// its own case here, or nothing is drawn for it.
void paint(QPainter &painter, Kind kind, const QRectF &box, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = box.width();
    // The stroke is a twelfth of the width, 2 for a 24-pixel box, but at least 1.2 so that small
    // icons stay visible; a 12-pixel box would otherwise get 1.
    painter.setPen(QPen(colour, qMax(1.2, w / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The 10% inset leaves room for the stroke's width: a box 20 wide draws within 2 to 18. The
    // numbers in the cases below use this box.
    const QRectF b = box.adjusted(w * 0.1, w * 0.1, -w * 0.1, -w * 0.1);
    const QPointF c = b.center();
    switch (kind) {
    case Kind::PinTop:
    case Kind::PinBottom: {
        const bool top = kind == Kind::PinTop;
        const qreal barY = top ? b.top() : b.bottom();
        painter.drawLine(QPointF(b.left(), barY), QPointF(b.right(), barY));
        // The stem keeps a gap of 0.18 w from the bar. For PinTop the bar is at 2 and the stem
        // runs from 5.6 to 18; for PinBottom the stem runs from 2 to 14.4 and the bar is at 18.
        painter.drawRect(QRectF(c.x() - w * 0.12, top ? b.top() + w * 0.18 : b.top(), w * 0.24, b.height() - w * 0.18));
        break;
    }
    case Kind::Quote:
        // Only this kind is filled, as its two dots would otherwise be rings.
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(b.left(), c.y() - w * 0.2, w * 0.28, w * 0.28));
        painter.drawEllipse(QRectF(c.x() + w * 0.05, c.y() - w * 0.2, w * 0.28, w * 0.28));
        break;
    case Kind::NotificationsOff:
        bell(painter, b);
        // The slash is drawn after the bell so that it crosses it.
        painter.drawLine(b.topLeft(), b.bottomRight());
        break;
    case Kind::NotificationsOn:
        bell(painter, b);
        break;
    case Kind::Expand:
        painter.drawLine(QPointF(b.left(), c.y() - w * 0.15), QPointF(c.x(), c.y() + w * 0.15));
        painter.drawLine(QPointF(c.x(), c.y() + w * 0.15), QPointF(b.right(), c.y() - w * 0.15));
        break;
    case Kind::Delete:
        painter.drawLine(QPointF(b.left(), b.top() + w * 0.15), QPointF(b.right(), b.top() + w * 0.15));
        painter.drawRect(QRectF(b.left() + w * 0.12, b.top() + w * 0.15, b.width() - w * 0.24, b.height() - w * 0.15));
        break;
    case Kind::ReadAll:
        // Two ticks side by side: the first goes (2, 10), (7, 15), (10, 6), the second starts
        // lower, at (10, 12), and goes through (13, 15) to (18, 6).
        painter.drawLine(QPointF(b.left(), c.y()), QPointF(b.left() + w * 0.25, b.bottom() - w * 0.15));
        painter.drawLine(QPointF(b.left() + w * 0.25, b.bottom() - w * 0.15), QPointF(c.x(), b.top() + w * 0.2));
        painter.drawLine(QPointF(c.x(), c.y() + w * 0.1), QPointF(c.x() + w * 0.15, b.bottom() - w * 0.15));
        painter.drawLine(QPointF(c.x() + w * 0.15, b.bottom() - w * 0.15), QPointF(b.right(), b.top() + w * 0.2));
        break;
    case Kind::Rename:
        painter.drawLine(QPointF(b.left(), b.bottom()), QPointF(b.right(), b.top()));
        painter.drawLine(QPointF(b.left(), b.bottom()), QPointF(b.left() + w * 0.25, b.bottom()));
        break;
    case Kind::AddFriend:
        painter.drawEllipse(QRectF(b.left(), b.top(), w * 0.4, w * 0.4));
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle. It runs
        // from the right over the top, so just the upper half of the rectangle, y 10 to 17, is
        // drawn as shoulders.
        painter.drawArc(QRectF(b.left() - w * 0.1, c.y(), w * 0.6, w * 0.7), 0, 180 * 16);
        painter.drawLine(QPointF(b.right() - w * 0.2, c.y() - w * 0.2), QPointF(b.right() - w * 0.2, c.y() + w * 0.2));
        painter.drawLine(QPointF(b.right() - w * 0.4, c.y()), QPointF(b.right(), c.y()));
        break;
    case Kind::CreateGroup:
        painter.drawEllipse(QRectF(b.left(), b.top(), w * 0.35, w * 0.35));
        painter.drawEllipse(QRectF(c.x(), b.top(), w * 0.35, w * 0.35));
        // One wide arc serves as the shoulders of both heads.
        painter.drawArc(QRectF(b.left() - w * 0.05, c.y(), b.width() + w * 0.1, w * 0.7), 0, 180 * 16);
        break;
    case Kind::CreateFolder:
        painter.drawRoundedRect(QRectF(b.left(), b.top() + w * 0.15, b.width(), b.height() - w * 0.15), w * 0.08, w * 0.08);
        // The plus is centred at y 12, a little below the box's middle, because the folder itself
        // starts lower, at y 5.
        painter.drawLine(QPointF(c.x(), c.y() - w * 0.1), QPointF(c.x(), c.y() + w * 0.3));
        painter.drawLine(QPointF(c.x() - w * 0.2, c.y() + w * 0.1), QPointF(c.x() + w * 0.2, c.y() + w * 0.1));
        break;
    case Kind::Search:
        painter.drawEllipse(QRectF(b.left(), b.top(), w * 0.6, w * 0.6));
        // The circle has its centre at (8, 8) and radius 6, so its rim on the diagonal is near
        // 12.24; the handle starts at 12.4 and meets it without entering the lens.
        painter.drawLine(QPointF(b.left() + w * 0.52, b.top() + w * 0.52), b.bottomRight());
        break;
    case Kind::Plus:
        painter.drawLine(QPointF(c.x(), b.top()), QPointF(c.x(), b.bottom()));
        painter.drawLine(QPointF(b.left(), c.y()), QPointF(b.right(), c.y()));
        break;
    case Kind::Back:
        painter.drawLine(QPointF(b.left(), c.y()), QPointF(b.right(), c.y()));
        painter.drawLine(QPointF(b.left(), c.y()), QPointF(b.left() + w * 0.35, c.y() - w * 0.35));
        painter.drawLine(QPointF(b.left(), c.y()), QPointF(b.left() + w * 0.35, c.y() + w * 0.35));
        break;
    case Kind::Close:
        painter.drawLine(b.topLeft(), b.bottomRight());
        painter.drawLine(b.topRight(), b.bottomLeft());
        break;
    }
    painter.restore();
}

QIcon icon(Kind kind, int size, const QColor &colour)
{
    QIcon result;
    // Two pixmaps are made, so size 16 gives images of 16 and 32 pixels and QIcon can choose one
    // to suit the screen.
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * dpr);
        // With the ratio set before painting begins, the painter works in logical units, and the
        // same box of size by size fills both pixmaps.
        pixmap.setDevicePixelRatio(dpr);
        // A new pixmap's content is undefined, so it must be cleared before drawing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, kind, QRectF(0, 0, size, size), colour);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

void paintFolderAvatar(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::folderAvatar());
    painter.drawRoundedRect(rect, rect.width() / 10, rect.width() / 10);
    // In a 40-unit square the mark spans x 10 to 30 and y 12 to 28.8.
    const QRectF mark = rect.adjusted(rect.width() * 0.25, rect.height() * 0.3, -rect.width() * 0.25, -rect.height() * 0.28);
    QPainterPath folder;
    folder.moveTo(mark.left(), mark.bottom());
    folder.lineTo(mark.left(), mark.top());
    // The tab takes 0.4 of the mark's width, then slopes down to the lower top edge: from (18, 12)
    // to about (20, 15) in that square.
    folder.lineTo(mark.left() + mark.width() * 0.4, mark.top());
    folder.lineTo(mark.left() + mark.width() * 0.5, mark.top() + mark.height() * 0.18);
    folder.lineTo(mark.right(), mark.top() + mark.height() * 0.18);
    folder.lineTo(mark.right(), mark.bottom());
    folder.closeSubpath();
    painter.setBrush(theme::onAccent());
    painter.drawPath(folder);
    painter.restore();
}

void paintNotificationsOff(QPainter &painter, const QRectF &box, const QColor &colour)
{
    paint(painter, Kind::NotificationsOff, box, colour);
}

} // namespace zelko::ListIcons
