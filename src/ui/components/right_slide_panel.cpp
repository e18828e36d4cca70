/*
 * Slides a child widget in and out at the right edge of its parent by animating m_offset between 1
 * and 0. setOpen starts the animation, whose steps store the offset and call place; place derives
 * the geometry of panel and child from it and the parent's current size. An event filter on the
 * parent calls place again on a resize.
 */
#include "ui/components/right_slide_panel.h"

#include "ui/theme/palette.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace zelko {

RightSlidePanel::RightSlidePanel(QWidget *child, int width, QWidget *parent)
    : QWidget(parent), m_child(child), m_width(width), m_animation(new QVariantAnimation(this))
{
    m_child->setParent(this);
    m_animation->setDuration(kDurationMs);
    m_animation->setEasingCurve(QEasingCurve::OutQuart);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = value.toReal();
        place();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // An opening slide ends here too, so m_open tells the two apart. Hiding matters because
        // even at offset 1 the 20 px shadow strip still lies inside the parent.
        if (!m_open)
            hide(); // out of view: no longer hit-tested or painted
    });
    parent->installEventFilter(this);
    hide();
    place();
}

bool RightSlidePanel::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void RightSlidePanel::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    m_animation->stop();
    // Starts from the current offset, so reversing halfway does not jump.
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(open ? 0.0 : 1.0);
    if (open) {
        show();
        raise();
    }
    m_animation->start();
}

bool RightSlidePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void RightSlidePanel::place()
{
    const QWidget *host = parentWidget();
    // For a 1000 px host and a 300 px panel, offset 0.5 gives x = 700 + 150 = 850, and the widget
    // starts at 830 with its shadow strip.
    const int x = host->width() - m_width + qRound(m_offset * m_width);
    setGeometry(x - kShadowReach, 0, m_width + kShadowReach, host->height());
    m_child->setGeometry(kShadowReach, 0, m_width, height());
}

void RightSlidePanel::paintEvent(QPaintEvent *)
{
    // The soft shadow to the left: black at 8 % fading out over the blur.
    QPainter painter(this);
    QLinearGradient shade(kShadowReach, 0, 0, 0);
    QColor edge = theme::softShadow();
    shade.setColorAt(0, edge);
    edge.setAlpha(0);
    shade.setColorAt(1, edge);
    painter.fillRect(QRect(0, 0, kShadowReach, height()), shade);
    painter.fillRect(QRect(kShadowReach, 0, m_width, height()), theme::cardSurface());
}

} // namespace zelko
