/*
 * Draws an image from two values, a zoom factor over the fitted size and a pan offset from the
 * widget's centre. The wheel and drag handlers change them, pass the pan through clampPan and
 * repaint; pictureRect turns them into the rectangle used both for drawing and for telling clicks
 * on the picture from clicks beside it.
 */
#include "ui/media/zoomable_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace zelko {

namespace {

constexpr qreal kMinZoom = 1.0;
constexpr qreal kMaxZoom = 8.0;
constexpr qreal kDragSlop = 4.0;

} // namespace

ZoomablePicture::ZoomablePicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zoomablePicture"));
    setAccessibleName(QStringLiteral("图片"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void ZoomablePicture::setImage(const QImage &image)
{
    m_image = image;
    m_zoom = 1.0;
    m_pan = {};
    update();
}

QRectF ZoomablePicture::fittedRect() const
{
    if (m_image.isNull())
        return {};
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    return {QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

QRectF ZoomablePicture::pictureRect() const
{
    const QRectF fitted = fittedRect();
    if (fitted.isEmpty())
        return {};
    const QSizeF zoomed = fitted.size() * m_zoom;
    const QPointF centre = QRectF(rect()).center() + m_pan;
    return {centre - QPointF(zoomed.width() / 2, zoomed.height() / 2), zoomed};
}

void ZoomablePicture::clampPan()
{
    // The picture never leaves the widget entirely: at most half of it overhangs.
    const QSizeF zoomed = fittedRect().size() * m_zoom;
    // For a picture fitted at 720 × 360 in a 720 × 520 widget, zoom 2 gives 1440 × 720 and limits
    // of 360 and 100; at zoom 1 both are 0, which keeps it centred. The floor of 0 also keeps
    // clamp's bounds in order.
    const qreal limitX = std::max<qreal>(0, (zoomed.width() - width()) / 2);
    const qreal limitY = std::max<qreal>(0, (zoomed.height() - height()) / 2);
    m_pan.setX(std::clamp(m_pan.x(), -limitX, limitX));
    m_pan.setY(std::clamp(m_pan.y(), -limitY, limitY));
}

void ZoomablePicture::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), m_image);
}

void ZoomablePicture::wheelEvent(QWheelEvent *event)
{
    if (m_image.isNull())
        return;
    // A common wheel notch reports 120 and so scales by 1.2; smaller deltas give fractional steps.
    const qreal steps = event->angleDelta().y() / 120.0;
    const qreal next = std::clamp(m_zoom * std::pow(1.2, steps), kMinZoom, kMaxZoom);
    // Zoom about the pointer: the point under it stays under it.
    const QPointF pointer = event->position() - QRectF(rect()).center();
    // With the pointer 100 right of the centre, no pan and the zoom going from 1 to 1.2, the pan
    // becomes 100 - 120 = -20. It needs the old m_zoom, so it comes before the assignment.
    m_pan = pointer - (pointer - m_pan) * (next / m_zoom);
    m_zoom = next;
    clampPan();
    update();
    event->accept();
}

void ZoomablePicture::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position();
    m_panAtPress = m_pan;
    m_dragged = false;
}

void ZoomablePicture::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->position() - m_pressAt;
    if (!m_dragged && moved.manhattanLength() < kDragSlop)
        return;
    // Stays set until the next press, so a drag that returns to its start is not taken for a
    // click.
    m_dragged = true;
    m_pan = m_panAtPress + moved;
    clampPan();
    update();
}

void ZoomablePicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_dragged)
        return;
    if (!pictureRect().contains(event->position()))
        emit clickedBeside();
}

void ZoomablePicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!pictureRect().contains(event->position()))
        return;
    m_zoom = 1.0;
    m_pan = {};
    update();
}

} // namespace zelko
