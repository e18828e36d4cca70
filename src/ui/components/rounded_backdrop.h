#pragma once

#include <QColor>
#include <QEvent>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

namespace zelko {

// Paints a rounded fill, and an outline if one is given, under a field or a
// list before the widget paints itself; the widget's own base is made
// transparent so that the fill shows round its corners. This gives such a
// widget the look of a card without a style sheet.
class RoundedBackdrop : public QObject
{
public:
    static void install(QWidget &widget, const QColor &fill, qreal radius, const QColor &outline = QColor())
    {
        QPalette palette = widget.palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Base, Qt::transparent);
        widget.setPalette(palette);
        widget.installEventFilter(new RoundedBackdrop(fill, radius, outline, &widget));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            QPainter painter(widget);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(widget->rect());
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_fill);
            painter.drawRoundedRect(box, m_radius, m_radius);
            if (m_outline.isValid()) {
                // A one-pixel ring between the outer and the inner rounded edge.
                QPainterPath ring;
                ring.addRoundedRect(box, m_radius, m_radius);
                ring.addRoundedRect(box.adjusted(1, 1, -1, -1), m_radius - 1, m_radius - 1);
                painter.fillPath(ring, m_outline);
            }
        }
        return false;
    }

private:
    RoundedBackdrop(const QColor &fill, qreal radius, const QColor &outline, QObject *parent)
        : QObject(parent), m_fill(fill), m_outline(outline), m_radius(radius)
    {
    }

    QColor m_fill;
    QColor m_outline;
    qreal m_radius;
};

} // namespace zelko
