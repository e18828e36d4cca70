/*
 * Paints the notice bar by hand and emits clicked() for a left click or for Enter and Space. The
 * painting runs from left to right, each text starting where the one before it ends, with the
 * arrow fixed to the right edge.
 */
#include "ui/chat/group_notice_bar.h"

#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zelko {

namespace {

const QString kTitle = QStringLiteral("群公告");
const QString kAction = QStringLiteral("点击查看");

} // namespace

GroupNoticeBar::GroupNoticeBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupNoticeBar"));
    setAccessibleName(kTitle + u' ' + kAction);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
}

QSize GroupNoticeBar::sizeHint() const
{
    return {400, 40};
}

void GroupNoticeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme::cardSurface());
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme::barDivider());

    QFont font = this->font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(theme::strongText());
    // Leaves 36 free on the right, so the text stops short of the arrow, which spans 24 to 20 from
    // the edge.
    QRect text = rect().adjusted(20, 0, -36, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, kTitle);
    // Must be measured while the font is still bold: a title 42 wide puts the second text at 20 +
    // 42 + 12 = 74.
    text.setLeft(text.left() + QFontMetrics(font).horizontalAdvance(kTitle) + 12);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(theme::noticeBody());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, kAction);

    // The small right arrow.
    const QPointF tip(width() - 20, height() / 2.0);
    QPainterPath arrow;
    arrow.moveTo(tip + QPointF(-4, -5));
    arrow.lineTo(tip);
    arrow.lineTo(tip + QPointF(-4, 5));
    painter.setPen(QPen(theme::noticeClose(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arrow);
    if (hasFocus()) {
        painter.setPen(QPen(theme::brandBlue(), 1));
        // The half-pixel inset puts the one-pixel pen on whole pixels; the extra 1 below keeps the
        // divider visible under the frame.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5));
    }
}

void GroupNoticeBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the bar calls the click off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void GroupNoticeBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zelko
