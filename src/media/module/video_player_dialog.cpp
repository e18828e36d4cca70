/*
 * Shows a local video in a frameless modal dialog laid over the parent's window, with the picture
 * centred and a close and a play button on top of it. Decoded frames are kept in m_frame and drawn
 * by paintEvent(); videoRect() is the one source of geometry for painting, button placement and
 * mouse hits. Playback starts once the media is loaded, and checkEnd(), run on position and state
 * changes, rewinds a finished video through m_endReached and m_pauseAfterSeek. Pointer moves show
 * or hide the buttons, and a left click beside the video closes the dialog.
 */
#include "media/module/video_player_dialog.h"

#include "media/module/media_logging.h"
#include "ui/media/round_mark_button.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVideoFrame>
#include <QVideoSink>

namespace zelko::media {

namespace {

constexpr int kRadius = 16;
constexpr int kControlInset = 10;
constexpr int kMargin = 24; // around the video when there is no window to cover
constexpr qint64 kMinRewindDurationMs = 1000;
constexpr qint64 kEndWindowMs = 200;
const QColor kControlFill(0, 0, 0, 97); // black at 38 %

} // namespace

VideoPlayerDialog::VideoPlayerDialog(const QString &localFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_file(localFile),
      m_close(new RoundMarkButton(RoundMarkButton::Mark::Close, 32, kControlFill, false, this)),
      m_play(new RoundMarkButton(RoundMarkButton::Mark::Play, 56, kControlFill, false, this))
{
    setObjectName(QStringLiteral("videoPlayerDialog"));
    setAccessibleName(QStringLiteral("视频播放"));
    // paintEvent() fills only the rounded video area, so whatever lies behind the dialog stays
    // visible around it.
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, move events come only while a mouse button is held, and hovering would not
    // bring up the controls.
    setMouseTracking(true);
    setModal(true);
    // The size for a dialog without a parent: videoRect() then leaves exactly 24 pixels free on
    // each side. With a parent, showEvent() replaces it.
    resize(kVideoSize + QSize(2 * kMargin, 2 * kMargin));
    // Hidden explicitly, since children otherwise appear with the dialog. This must match
    // m_controlsShown, which starts false: setControlsShown() does nothing when the value is
    // unchanged.
    m_close->hide();
    m_play->hide();
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_play, &QAbstractButton::clicked, this, &VideoPlayerDialog::togglePlay);

    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_sink = new QVideoSink(this);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoPlayerDialog::frameArrived);
    connect(m_player, &QMediaPlayer::positionChanged, this, &VideoPlayerDialog::checkEnd);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] {
        checkEnd();
        // The mark shows what a click will do, not the current state. It is chosen after
        // checkEnd(), which may just have paused the player.
        m_play->setMark(m_player->playbackState() == QMediaPlayer::PlayingState ? RoundMarkButton::Mark::Pause
                                                                                 : RoundMarkButton::Mark::Play);
        update();
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
            m_player->play();
            break;
        case QMediaPlayer::EndOfMedia:
            // The player stopped on the last frame before the rule could
            // see the final 200 ms: rewind now, the same way.
            if (!m_endReached && m_player->duration() >= kMinRewindDurationMs) {
                // Set before the seek and the pause, whose signals can run checkEnd() while this
                // case is still executing.
                m_endReached = true;
                m_pauseAfterSeek = true;
                m_player->setPosition(0);
                m_player->pause();
            }
            break;
        case QMediaPlayer::InvalidMedia:
            qCWarning(lcMedia) << "video cannot be played:" << m_player->errorString();
            break;
        default:
            break;
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [](QMediaPlayer::Error, const QString &text) { qCWarning(lcMedia) << "video player error:" << text; });

    if (m_file.isEmpty())
        qCWarning(lcMedia) << "video player opened without a file";
    else
        m_player->setSource(QUrl::fromLocalFile(m_file));
}

// Stopping can still emit state changes, and their listener uses m_play and repaints, so the
// listeners are cut off before stop().
VideoPlayerDialog::~VideoPlayerDialog()
{
    // The player (and its listeners) go first, before the sink it draws into.
    m_player->disconnect(this);
    m_player->stop();
    delete m_player;
    m_player = nullptr;
}

bool VideoPlayerDialog::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

QAbstractButton *VideoPlayerDialog::closeButton() const
{
    return m_close;
}

QAbstractButton *VideoPlayerDialog::playButton() const
{
    return m_play;
}

void VideoPlayerDialog::checkEnd()
{
    if (!m_player)
        return;
    // Second half of a rewind: the seek to 0 may finish late, so the pause is held back until the
    // position is below 200 ms. Pausing at once could leave the last picture on screen. The flag
    // goes down first, as pause() leads back here through the state change.
    if (m_pauseAfterSeek && m_player->position() < kEndWindowMs) {
        m_pauseAfterSeek = false;
        m_player->pause();
    }
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    if (!shouldRewind(playing, m_player->duration(), m_player->position(), m_endReached))
        return;
    // Both flags go up before setPosition(), which can report the new position, and so call this
    // method again, before it returns.
    m_endReached = true;
    m_pauseAfterSeek = true;
    m_player->setPosition(0);
}

void VideoPlayerDialog::togglePlay()
{
    if (m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_player->pause();
    } else {
        // Playing on from the rewound start is a new run: the end rule is armed again, and a pause
        // still pending must not stop it.
        m_endReached = false;
        m_pauseAfterSeek = false;
        m_player->play();
    }
    update();
}

void VideoPlayerDialog::frameArrived(const QVideoFrame &frame)
{
    // Kept as a member because a repaint can come at any time, also while paused, when no new
    // frame follows.
    m_frame = frame.toImage();
    update(videoRect());
}

QRect VideoPlayerDialog::videoRect() const
{
    // Each side is capped by the dialog: in a host narrower than kVideoSize the area takes the
    // host's full width and its left edge is 0.
    const QSize area = kVideoSize.boundedTo(size());
    return {QPoint((width() - area.width()) / 2, (height() - area.height()) / 2), area};
}

void VideoPlayerDialog::showEvent(QShowEvent *event)
{
    // The dialog is a window of its own, so the host's corner is mapped to screen coordinates.
    // Doing it at each show follows a host that was moved or resized in between.
    if (QWidget *host = parentWidget() ? parentWidget()->window() : nullptr)
        setGeometry(QRect(host->mapToGlobal(QPoint(0, 0)), host->size()));
    QDialog::showEvent(event);
}

void VideoPlayerDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const QRect video = videoRect();
    // QRect::right() is the last pixel inside, hence the + 1. For a video from x = 100, 400 wide,
    // right() is 499; a button 32 wide goes to 458 and covers 458 to 489, leaving 10 pixels.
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
    // The white plate is drawn even without a picture; it fills the area until the first frame and
    // shows as bars beside a frame of another shape.
    painter.fillPath(clip, Qt::white);
    if (m_frame.isNull())
        return;
    painter.setClipPath(clip);
    // Scaled to fit, never cropped: a 1920 x 1080 frame in a 400 x 400 area becomes 400 x 225,
    // with 87.5 left above and below.
    const QSizeF fitted = QSizeF(m_frame.size()).scaled(video.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(video.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), m_frame);
}

void VideoPlayerDialog::setControlsShown(bool shown)
{
    // Called for every mouse move, so an unchanged state returns before touching the buttons.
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
    // Qt sends no leave event to the dialog when the pointer moves onto a child, so the controls
    // stay while a button is hovered.
    setControlsShown(false);
    QDialog::leaveEvent(event);
}

void VideoPlayerDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click on the picture only brings up the controls; it neither pauses nor closes. Any other
    // left click falls through to reject().
    if (videoRect().contains(event->position().toPoint())) {
        qCDebug(lcMedia) << "click on the video";
        setControlsShown(true);
        return;
    }
    reject();
}

} // namespace zelko::media
