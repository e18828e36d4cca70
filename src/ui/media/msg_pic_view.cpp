/*
 * Draws a message's picture from the state of a NetworkPicture child. The constructor subscribes
 * to the child's status and then starts the load; each status change starts or stops the spinner
 * timer, updates the accessible name and asks for a repaint. paintEvent reads status and image
 * afresh each time and draws the matching box or the picture.
 */
#include "ui/media/msg_pic_view.h"

#include "ui/media/media_painting.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QTimerEvent>

namespace zelko {

const QString MsgPicView::kFailureText = QStringLiteral("图片加载失败");

MsgPicView::MsgPicView(FileCache *cache, const QString &url, QWidget *parent)
    : QWidget(parent), m_picture(new NetworkPicture(cache, this))
{
    setObjectName(QStringLiteral("msgPicView"));
    setAccessibleName(QStringLiteral("图片"));
    // Connected before load is called, because load emits Loading before it returns; connected
    // later, the spinner would not start.
    connect(m_picture, &NetworkPicture::statusChanged, this, [this](NetworkPicture::Status status) {
        if (status == NetworkPicture::Status::Loading)
            m_spin.start(50, this);
        else
            m_spin.stop();
        setAccessibleName(status == NetworkPicture::Status::Failed ? kFailureText : QStringLiteral("图片"));
        update();
    });
    // At most the preview's size on screen, at the screen's pixel ratio.
    m_picture->load(MediaSource::fromUrl(url), QSize(300, 200) * 2);
}

void MsgPicView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spin.timerId())
        return QWidget::timerEvent(event);
    // A step of 30 degrees every 50 ms makes a full turn in 12 ticks, about 600 ms.
    m_angle = (m_angle + 30) % 360;
    update();
}

void MsgPicView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(QPointF((width() - 200) / 2.0, (height() - 150) / 2.0), QSizeF(200, 150));
    switch (m_picture->status()) {
    case NetworkPicture::Status::Idle:
    case NetworkPicture::Status::Loading:
        painter.fillRect(box, theme::pictureLoading());
        media::paintSpinner(painter, box.center(), 24, m_angle);
        return;
    case NetworkPicture::Status::Failed: {
        painter.fillRect(box, theme::pictureFailed());
        media::paintBrokenPicture(painter, box.center() - QPointF(0, 10), 28, theme::brokenMark());
        QFont font = this->font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(theme::brokenMark());
        painter.drawText(QRectF(box.left(), box.center().y() + 10, box.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                         kFailureText);
        return;
    }
    case NetworkPicture::Status::Ready: {
        // Cover: fill the widget, cropping what overflows.
        const QImage &image = m_picture->image();
        // A 400 × 400 picture in a 200 × 150 widget scales to 200 × 200, so the target starts at y
        // = -25 and 25 pixels are cut off above and below.
        const QSizeF scaled = QSizeF(image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        painter.drawImage(target, image);
        return;
    }
    }
}

} // namespace zelko
