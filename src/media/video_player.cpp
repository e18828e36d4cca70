/*
 * Turns the callbacks of a module's playback into Qt signals and forwards control and queries
 * straight to that playback. Only the source and the latest frame are kept here; position,
 * duration and play state are always read from the playback.
 */
#include "media/video_player.h"

namespace zelko::media {

std::unique_ptr<VideoPlayer> VideoPlayer::create(Module &module, const QUrl &source, QObject *parent)
{
    std::unique_ptr<VideoPlayback> playback = module.createVideoPlayback(source);
    if (!playback)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<VideoPlayer>(new VideoPlayer(std::move(playback), source, parent));
}

VideoPlayer::VideoPlayer(std::unique_ptr<VideoPlayback> playback, const QUrl &source, QObject *parent)
    : QObject(parent), m_playback(std::move(playback)), m_source(source)
{
    VideoPlayback::Handlers handlers;
    handlers.frameChanged = [this](const QImage &frame) {
        // Stored before the signal, so a slot that calls frame() gets this same image.
        m_frame = frame;
        emit frameChanged(m_frame);
    };
    handlers.positionChanged = [this](qint64 position) { emit positionChanged(position); };
    handlers.durationChanged = [this](qint64 duration) { emit durationChanged(duration); };
    handlers.playingChanged = [this](bool playing) { emit playingChanged(playing); };
    handlers.failed = [this](const QString &reason) { emit failed(reason); };
    // The handlers capture `this`, so they must not outlive the player; the destructor replaces
    // them before it releases the playback.
    m_playback->setHandlers(std::move(handlers));
}

VideoPlayer::~VideoPlayer()
{
    // Stopping the playback may still report a frame or a state: it goes
    // while the player's members are whole, to handlers that do nothing.
    m_playback->setHandlers({});
    m_playback.reset();
}

void VideoPlayer::togglePlay()
{
    m_playback->togglePlay();
}

bool VideoPlayer::isPlaying() const
{
    return m_playback->isPlaying();
}

bool VideoPlayer::endReached() const
{
    return m_playback->endReached();
}

qint64 VideoPlayer::positionMs() const
{
    return m_playback->positionMs();
}

qint64 VideoPlayer::durationMs() const
{
    return m_playback->durationMs();
}

} // namespace zelko::media
