/*
 * Shows the preview of a picture or video message in a box whose size is settled at construction.
 * The constructor takes one of three routes by the source's kind: a child MsgPicView for a web
 * address, an image decoded on the spot for a local file, or the failed state for the rest.
 * paintEvent fills in the picture itself only when there is no child view. The play mark is a
 * child made last, which puts it above either kind of picture.
 */
#include "ui/media/image_message_widget.h"

#include "ui/media/media_painting.h"
#include "ui/media/msg_pic_view.h"
#include "ui/theme/palette.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace zelko {

namespace {

constexpr qreal kRadius = 8;

// The play mark, above whatever shows the picture.
class PlayMarkOverlay : public QWidget
{
public:
    explicit PlayMarkOverlay(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Taken once and not followed afterwards, so the parent must already have its final size.
        setGeometry(parent->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        media::paintPlayMark(painter, QRectF(rect()).center());
    }
};

} // namespace

QSize ImageMessageWidget::previewSize(int width, int height, qreal maxWidth)
{
    const qreal ratio = height < 1 ? 1.0 : qreal(width) / qreal(height);
    // Every caller gives 300; the preview never exceeds it whatever is given.
    const qreal limit = std::min(maxWidth, kMaxWidth);
    // A 300 × 600 picture gives 200 × 0.5 = 100 wide; a 1000 × 400 one gives 500, which the limit
    // cuts to 300.
    const qreal boxWidth = std::min(kHeight * ratio, limit);
    return {qRound(boxWidth), kHeight};
}

ImageMessageWidget::ImageMessageWidget(FileCache *cache, const MediaSource &source, int width, int height,
                                       qreal maxWidth, bool video, QWidget *parent)
    : QWidget(parent), m_box(previewSize(width, height, maxWidth)), m_video(video)
{
    setObjectName(QStringLiteral("imageMessage"));
    setAccessibleName(video ? QStringLiteral("视频") : QStringLiteral("图片"));
    // Must come before the children are made: the view, its mask and the play mark all take their
    // geometry from rect().
    setFixedSize(m_box);
    if (source.kind == MediaSource::Kind::Network) {
        m_network = new MsgPicView(cache, source.location, this);
        m_network->setGeometry(rect());
        m_network->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPainterPath corners;
        corners.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        // The clip in paintEvent does not reach a child widget, so the view's corners are cut with
        // a mask of its own.
        m_network->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    } else if (source.kind == MediaSource::Kind::OwnLocalFile) {
        // The sender's own copy: small, read at the preview's size.
        QImageReader reader(source.location);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Decoding to twice the box keeps enough detail for a pixel ratio of 2 without holding the
        // full picture: 4000 × 3000 in a 267 × 200 box is read at 534 × 400.
        if (full.isValid())
            reader.setScaledSize(full.scaled(m_box * 2, Qt::KeepAspectRatioByExpanding));
        m_local = reader.read();
        m_localFailed = m_local.isNull();
    } else {
        m_localFailed = true; // not a source that is ever read
    }
    if (m_video)
        new PlayMarkOverlay(this);
}

void ImageMessageWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(clip);
    if (!m_network) {
        painter.fillRect(rect(), theme::pictureLoading());
        if (m_localFailed) {
            media::paintBrokenPicture(painter, QRectF(rect()).center(), 28, theme::brokenMark());
        } else {
            // The image covers the box and the clip cuts what sticks out: 1000 × 400 in a 300 ×
            // 200 box is drawn 500 × 200 from x = -100.
            const QSizeF scaled = QSizeF(m_local.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                                     scaled.width(), scaled.height()),
                              m_local);
        }
    }
}

} // namespace zelko
