/*
 * Draws an on/off switch whose look follows one number, m_knob, from 0 to 1. A click runs
 * nextCheckState, which reports and stores the new value and animates m_knob; paintEvent turns
 * that number into the knob's position and the track's colour. Until the first toggle, setValue
 * moves the knob at once, without a slide.
 */
#include "ui/components/my_switch_view.h"

#include "ui/theme/palette.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zelko {

MySwitchView::MySwitchView(bool value, QColor activeColor, QWidget *parent)
    : QAbstractButton(parent), m_value(value), m_activeColor(activeColor), m_knob(value ? 1 : 0),
      m_animation(new QVariantAnimation(this))
{
    setCheckable(true);
    setChecked(value);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    m_animation->setDuration(200);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_knob = v.toReal();
        update();
    });
}

QSize MySwitchView::sizeHint() const
{
    return QSize(40, 20);
}

void MySwitchView::setValue(bool value)
{
    m_value = value;
    if (m_own)
        return; // once toggled, the switch shows its own value
    setChecked(value);
    m_knob = value ? 1 : 0;
    update();
}

void MySwitchView::nextCheckState()
{
    const bool next = !shownValue();
    emit toggledTo(next);
    m_own = next;
    setChecked(next);
    m_animation->stop();
    // Starts from where the knob is now, so a click in mid-slide turns it back without a jump.
    m_animation->setStartValue(m_knob);
    m_animation->setEndValue(next ? 1.0 : 0.0);
    m_animation->start();
}

bool MySwitchView::hitButton(const QPoint &pos) const
{
    // The whole 40 × 20 rectangle takes clicks, including the corners outside the rounded track.
    return rect().contains(pos);
}

void MySwitchView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor off = theme::switchOffTrack();
    const QColor track = QColor::fromRgbF(off.redF() + (m_activeColor.redF() - off.redF()) * m_knob,
                                          off.greenF() + (m_activeColor.greenF() - off.greenF()) * m_knob,
                                          off.blueF() + (m_activeColor.blueF() - off.blueF()) * m_knob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(rect(), 10, 10);
    const qreal knob = 12, inset = 4;
    // The knob travels 40 - 8 - 12 = 20 px: x is 4 when off, 14 halfway and 24 when on.
    const qreal x = inset + (width() - 2 * inset - knob) * m_knob;
    painter.setBrush(theme::onAccent());
    painter.drawEllipse(QRectF(x, (height() - knob) / 2, knob, knob));
}

} // namespace zelko
