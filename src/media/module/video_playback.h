#pragma once

#include "media/media.h"

#include <QObject>
#include <QUrl>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace zelko::media {

// Video playback on Qt Multimedia (see VideoPlayback in media.h): the frames
// of a video sink, converted to images, and the end-of-video rule (videos
// shorter than a second are left alone).
class QtVideoPlayback final : public QObject, public VideoPlayback
{
    Q_OBJECT
public:
    explicit QtVideoPlayback(const QUrl &source);
    ~QtVideoPlayback() override;

    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void togglePlay() override;
    bool isPlaying() const override;
    bool endReached() const override { return m_endReached; }
    qint64 positionMs() const override;
    qint64 durationMs() const override;

private:
    void checkEnd();
    void frameArrived(const QVideoFrame &frame);
    void fail(const QString &reason);

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    QVideoSink *m_sink = nullptr;
    Handlers m_handlers;
    bool m_endReached = false;
    bool m_pauseAfterSeek = false;
};

} // namespace zelko::media
