/*
 * Shows a player's frames in a rounded area of a modal dialog. The player drives the painting:
 * frameChanged repaints the video area, and paintEvent fetches the current frame each time;
 * playingChanged switches the mark on the play button. Pointer moves, leaving and clicks decide
 * through setControlsShown whether the buttons are visible. videoRect is the common basis for
 * painting, button placement and hit tests.
 */
#include "ui/media/video_player_dialog.h"

#include "common/logging.h"
#include "ui/media/round_mark_button.h"
#include "ui/theme/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zelko {

namespace {

constexpr int kRadius = 16;
constexpr int kControlInset = 10;
constexpr int kMargin = 24; // around the video when there is no window to cover

} // namespace

// Takes over the player, which must not be null: paintEvent and togglePlay use it unchecked.
VideoPlayerDialog::VideoPlayerDialog(std::unique_ptr<media::VideoPlayer> player, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_player(std::move(player)),
      m_close(new RoundMarkButton(RoundMarkButton::Mark::Close, 32, theme::videoControlFill(), false, this)),
      m_play(new RoundMarkButton(RoundMarkButton::Mark::Play, 56, theme::videoControlFill(), false, this))
{
    setObjectName(QStringLiteral("videoPlayerDialog"));
    setAccessibleName(QStringLiteral("视频播放"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, moves arrive only while a button is held, and hovering would not bring up
    // the controls.
    setMouseTracking(true);
    setModal(true);
    resize(kVideoSize + QSize(2 * kMargin, 2 * kMargin));
    m_close->hide();
    m_play->hide();
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_play, &QAbstractButton::clicked, this, &VideoPlayerDialog::togglePlay);
    connect(m_player.get(), &media::VideoPlayer::frameChanged, this, [this] { update(videoRect()); });
    connect(m_player.get(), &media::VideoPlayer::playingChanged, this, [this](bool playing) {
        // Set from the player's signal, not from the click, so the mark follows each change of
        // playback the player reports.
        m_play->setMark(playing ? RoundMarkButton::Mark::Pause : RoundMarkButton::Mark::Play);
        update();
    });
}

VideoPlayerDialog::~VideoPlayerDialog()
{
    // The player stops and its listeners go before the buttons they update.
    m_player->disconnect(this);
    m_player.reset();
}

QString VideoPlayerDialog::file() const
{
    return m_player->source().toLocalFile();
}

QAbstractButton *VideoPlayerDialog::closeButton() const
{
    return m_close;
}

QAbstractButton *VideoPlayerDialog::playButton() const
{
    return m_play;
}

void VideoPlayerDialog::togglePlay()
{
    m_player->togglePlay();
    update();
}

QRect VideoPlayerDialog::videoRect() const
{
    const QSize area = kVideoSize.boundedTo(size());
    return {QPoint((width() - area.width()) / 2, (height() - area.height()) / 2), area};
}

void VideoPlayerDialog::showEvent(QShowEvent *event)
{
    if (QWidget *host = parentWidget() ? parentWidget()->window() : nullptr)
        setGeometry(QRect(host->mapToGlobal(QPoint(0, 0)), host->size()));
    QDialog::showEvent(event);
}

void VideoPlayerDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const QRect video = videoRect();
    // right() is the last pixel inside, hence the + 1: with the video at x 270 to 529 the 32 wide
    // button starts at 488 and ends at 519, leaving 10 pixels.
    m_close->move(video.right() - kControlInset - m_close->width() + 1, video.top() + kControlInset);
    m_play->move(video.center() - QPoint(m_play->width() / 2, m_play->height() / 2));
}

void VideoPlayerDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF video = videoRect();
    QPainterPath clip;
    clip.addRoundedRect(video, kRadius, kRadius);
    painter.fillPath(clip, theme::cardSurface());
    const QImage frame = m_player->frame();
    if (frame.isNull())
        return;
    painter.setClipPath(clip);
    // A 1920 × 1080 frame fits as 260 × 146.25, so the filled area shows as bands above and below.
    const QSizeF fitted = QSizeF(frame.size()).scaled(video.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(video.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), frame);
}

void VideoPlayerDialog::setControlsShown(bool shown)
{
    if (shown == m_controlsShown)
        return;
    m_controlsShown = shown;
    m_close->setVisible(shown);
    m_play->setVisible(shown);
}

void VideoPlayerDialog::mouseMoveEvent(QMouseEvent *event)
{
    setControlsShown(videoRect().contains(event->position().toPoint()));
    QDialog::mouseMoveEvent(event);
}

void VideoPlayerDialog::leaveEvent(QEvent *event)
{
    // Moving onto one of the buttons sends the dialog no leave event, as they are its children, so
    // the controls stay.
    setControlsShown(false);
    QDialog::leaveEvent(event);
}

void VideoPlayerDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (videoRect().contains(event->position().toPoint())) {
        qCDebug(lcUi) << "click on the video";
        // Also covers a pointer that has not moved since the dialog opened beneath it.
        setControlsShown(true);
        return;
    }
    reject();
}

} // namespace zelko
