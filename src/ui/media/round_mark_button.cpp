/*
 * Paints a round control by hand and keeps its accessible name in step with its mark. The
 * constructor and setMark both take the name from nameOf, and setMark also schedules a repaint.
 * paintEvent hands the cross to the shared media painting and draws play and pause itself, in
 * units of an eighth of the width so that they scale with the diameter.
 */
#include "ui/media/round_mark_button.h"

#include "ui/media/media_painting.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace zelko {

namespace {

QString nameOf(RoundMarkButton::Mark mark)
{
    switch (mark) {
    case RoundMarkButton::Mark::Close:
        return QStringLiteral("关闭");
    case RoundMarkButton::Mark::Play:
        return QStringLiteral("播放");
    case RoundMarkButton::Mark::Pause:
        return QStringLiteral("暂停");
    }
    return {};
}

} // namespace

RoundMarkButton::RoundMarkButton(Mark mark, int diameter, const QColor &fill, bool ring, QWidget *parent)
    : QAbstractButton(parent), m_mark(mark), m_fill(fill), m_ring(ring)
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(nameOf(mark));
}

void RoundMarkButton::setMark(Mark mark)
{
    m_mark = mark;
    setAccessibleName(nameOf(mark));
    update();
}

void RoundMarkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (m_mark == Mark::Close) {
        media::paintCloseMark(painter, centre, width(), m_fill, m_ring);
        return;
    }
    painter.setPen(m_ring ? QPen(theme::onAccent(), 1.5) : Qt::NoPen);
    painter.setBrush(m_fill);
    // The radius stays 1 short of the edge to leave room for the ring: at diameter 56 it is 27,
    // and half of the 1.5 pen reaches 27.75.
    painter.drawEllipse(centre, width() / 2.0 - 1, height() / 2.0 - 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::onAccent());
    const qreal unit = width() / 8.0;
    if (m_mark == Mark::Play) {
        // Reaches further right than left, 2 units against 1.2, which balances the triangle's
        // broad left side.
        QPainterPath arrow;
        arrow.moveTo(centre + QPointF(-unit * 1.2, -unit * 1.8));
        arrow.lineTo(centre + QPointF(unit * 2, 0));
        arrow.lineTo(centre + QPointF(-unit * 1.2, unit * 1.8));
        arrow.closeSubpath();
        painter.drawPath(arrow);
    } else {
        painter.drawRoundedRect(QRectF(centre.x() - unit * 1.5, centre.y() - unit * 1.8, unit, unit * 3.6), 1, 1);
        painter.drawRoundedRect(QRectF(centre.x() + unit * 0.5, centre.y() - unit * 1.8, unit, unit * 3.6), 1, 1);
    }
}

} // namespace zelko
