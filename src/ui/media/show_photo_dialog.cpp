/*
 * Lays a modal picture viewer over its window. The dialog owns the loader, the zoomable view and
 * the close mark; the loader's status changes run the spinner, hand the image to the view and show
 * the view only when Ready. The dialog itself paints the panel, spinner and failure mark beneath
 * its children. Geometry flows from panelRect: showEvent sizes the dialog, and resizeEvent places
 * the view and the mark.
 */
#include "ui/media/show_photo_dialog.h"

#include "ui/media/media_painting.h"
#include "ui/media/round_mark_button.h"
#include "ui/media/zoomable_picture.h"
#include "ui/theme/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

namespace zelko {

namespace {

constexpr int kRadius = 16;
constexpr int kMargin = 24; // room around the panel for the close mark when there is no window to cover

} // namespace

const QString ShowPhotoDialog::kFailureText = QStringLiteral("图片加载失败");

ShowPhotoDialog::ShowPhotoDialog(FileCache *cache, const QString &url, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_picture(new NetworkPicture(cache, this)),
      m_view(new ZoomablePicture(this)),
      m_close(new RoundMarkButton(RoundMarkButton::Mark::Close, kCloseDiameter, theme::viewerCloseFill(), true, this))
{
    setObjectName(QStringLiteral("showPhotoDialog"));
    setAccessibleName(QStringLiteral("查看图片"));
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    resize(kPanelSize + QSize(2 * kMargin, 2 * kMargin));
    connect(m_view, &ZoomablePicture::clickedBeside, this, &QDialog::reject);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_picture, &NetworkPicture::statusChanged, this, [this](NetworkPicture::Status status) {
        if (status == NetworkPicture::Status::Loading)
            m_spin.start(50, this);
        else
            m_spin.stop();
        // load clears the image before it emits Loading, so this also empties the view, and
        // setImage resets its zoom and pan.
        m_view->setImage(m_picture->image());
        m_view->setVisible(status == NetworkPicture::Status::Ready);
        update();
    });
    m_view->hide();
    m_picture->load(MediaSource::fromUrl(url), QSize(2560, 2560));
}

void ShowPhotoDialog::showEvent(QShowEvent *event)
{
    // Over the whole window it belongs to.
    if (QWidget *host = parentWidget() ? parentWidget()->window() : nullptr)
        setGeometry(QRect(host->mapToGlobal(QPoint(0, 0)), host->size()));
    QDialog::showEvent(event);
}

QRect ShowPhotoDialog::panelRect() const
{
    // In a 1000 × 500 window 952 × 452 remain inside the margins, so the panel is 720 × 452 at
    // (140, 24).
    const QSize panel = kPanelSize.boundedTo(size() - QSize(2 * kMargin, 2 * kMargin));
    return {QPoint((width() - panel.width()) / 2, (height() - panel.height()) / 2), panel};
}

QRect ShowPhotoDialog::closeMarkRect() const
{
    // The mark is centred on this corner: with the panel's right edge at 859 and its top at 24 it
    // starts at (841, 6), within the margin of 24 since it overhangs by only 18.
    const QPoint corner = panelRect().topRight();
    return {corner - QPoint(kCloseDiameter / 2, kCloseDiameter / 2), QSize(kCloseDiameter, kCloseDiameter)};
}

void ShowPhotoDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_view->setGeometry(panelRect());
    m_close->move(closeMarkRect().topLeft());
    // The view covers part of the mark's square, so the mark must stay on top to be seen and
    // clicked.
    m_close->raise();
}

void ShowPhotoDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();
    QPainterPath path;
    path.addRoundedRect(panel, kRadius, kRadius);
    painter.fillPath(path, theme::viewerBackdrop());
    if (m_picture->status() == NetworkPicture::Status::Loading) {
        media::paintSpinner(painter, panel.center(), 24, m_angle);
    } else if (m_picture->status() == NetworkPicture::Status::Failed) {
        media::paintBrokenPicture(painter, panel.center() - QPointF(0, 12), 28, theme::viewerBrokenMark());
        QFont font = this->font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(theme::viewerBrokenMark());
        painter.drawText(QRectF(panel.left(), panel.center().y() + 12, panel.width(), 20), Qt::AlignHCenter,
                         kFailureText);
    }
}

// While the view is hidden, during loading and after a failure, clicks on the panel land here too
// and close the dialog.
void ShowPhotoDialog::mouseReleaseEvent(QMouseEvent *event)
{
    // Everything but the picture (which takes its own clicks) closes.
    if (event->button() == Qt::LeftButton)
        reject();
}

void ShowPhotoDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spin.timerId())
        return QDialog::timerEvent(event);
    m_angle = (m_angle + 30) % 360;
    update();
}

} // namespace zelko
