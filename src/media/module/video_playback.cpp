/*
 * Plays one video without a window of its own and passes frames, position, duration and state on
 * to the handlers. The constructor wires the player's signals and sets the source; playback starts
 * by itself once the media is loaded. Position and state changes run checkEnd(), which rewinds a
 * finished video and pauses it at the start. Two flags carry that across asynchronous signals:
 * m_endReached says the rewind was done, m_pauseAfterSeek that its pause is still due.
 */
#include "media/module/video_playback.h"

#include "media/module/media_logging.h"

#include <QAudioOutput>
#include <QImage>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace zelko::media {

namespace {

// A video of 999 ms stays where it ended when EndOfMedia arrives; one of 1000 ms is rewound.
constexpr qint64 kMinRewindDurationMs = 1000;
// In checkEnd() this measures from the start of the video: position 199 counts as back at the
// beginning, 200 does not.
constexpr qint64 kEndWindowMs = 200;

bool isPlayable(const QUrl &source)
{
    const QString scheme = source.scheme().toLower();
    return source.isLocalFile() || ((scheme == u"http" || scheme == u"https") && !source.host().isEmpty());
}

} // namespace

QtVideoPlayback::QtVideoPlayback(const QUrl &source)
{
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_sink = new QVideoSink(this);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &QtVideoPlayback::frameArrived);
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        checkEnd();
        if (m_handlers.positionChanged)
            m_handlers.positionChanged(position);
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        if (m_handlers.durationChanged)
            m_handlers.durationChanged(duration);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] {
        checkEnd();
        // isPlaying() is read after checkEnd(), which can pause the player, so the handler gets
        // the state as it is by then.
        if (m_handlers.playingChanged)
            m_handlers.playingChanged(isPlaying());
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
                m_endReached = true;
                m_pauseAfterSeek = true;
                // The flags are set before the seek because its signals can run checkEnd() again
                // at once.
                m_player->setPosition(0);
                m_player->pause();
            }
            break;
        case QMediaPlayer::InvalidMedia:
            fail(m_player->errorString());
            break;
        default:
            break;
        }
    });
    // Only logged: InvalidMedia already calls fail(), and a file that raises both signals would
    // otherwise be reported twice.
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [](QMediaPlayer::Error, const QString &text) { qCWarning(lcMedia) << "video player error:" << text; });

    if (source.isEmpty()) {
        qCWarning(lcMedia) << "video player opened without a file";
    } else if (!isPlayable(source)) {
        // Reported from the event loop, once the caller has set its handlers.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("not a local file nor an http(s) address")); });
    } else {
        m_player->setSource(source);
    }
}

// The player is deleted while m_handlers still exists. The audio output and the sink are children
// and go later, with the QObject base.
QtVideoPlayback::~QtVideoPlayback()
{
    // The player (and its listeners) go first, before the sink it draws into.
    m_player->disconnect(this);
    m_player->stop();
    delete m_player;
    m_player = nullptr;
}

bool QtVideoPlayback::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 QtVideoPlayback::positionMs() const
{
    return m_player ? m_player->position() : 0;
}

qint64 QtVideoPlayback::durationMs() const
{
    return m_player ? m_player->duration() : 0;
}

void QtVideoPlayback::checkEnd()
{
    if (!m_player)
        return;
    // A seek may take effect late, so the pause waits for a position near the start. After a
    // rewind from 9850 ms, a late report of 9900 leaves the flag set; one of 40 clears it and
    // pauses. The flag is cleared first because pause() changes the state and so re-enters this
    // method.
    if (m_pauseAfterSeek && m_player->position() < kEndWindowMs) {
        m_pauseAfterSeek = false;
        m_player->pause();
    }
    if (!shouldRewind(isPlaying(), m_player->duration(), m_player->position(), m_endReached))
        return;
    m_endReached = true;
    m_pauseAfterSeek = true;
    m_player->setPosition(0);
}

void QtVideoPlayback::togglePlay()
{
    if (isPlaying()) {
        m_player->pause();
    } else {
        // Arms the end rule again for the new run. A leftover m_pauseAfterSeek would pause the
        // video at its next position report below 200 ms.
        m_endReached = false;
        m_pauseAfterSeek = false;
        m_player->play();
    }
}

void QtVideoPlayback::frameArrived(const QVideoFrame &frame)
{
    // Frames are converted only when a handler wants them. A frame that cannot be converted
    // arrives there as a null image.
    if (m_handlers.frameChanged)
        m_handlers.frameChanged(frame.toImage());
}

void QtVideoPlayback::fail(const QString &reason)
{
    qCWarning(lcMedia) << "video cannot be played:" << reason;
    if (m_handlers.failed)
        m_handlers.failed(reason);
}

} // namespace zelko::media
