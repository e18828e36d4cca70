#pragma once

#include "media/media.h"

#include <QImage>
#include <QObject>
#include <QUrl>

#include <memory>

namespace zelko::media {

// A video playing, as a QObject for the screens: it plays a local file or an
// http(s) address through the sound and video module and emits each decoded
// frame with the position, duration and play state. It shows nothing itself:
// the screen that holds it paints frame().
class VideoPlayer : public QObject
{
    Q_OBJECT
public:
    // The player of `source` from `module`, starting to play it once loaded
    // ("" plays nothing). Null when the module has no player (it is missing).
    static std::unique_ptr<VideoPlayer> create(Module &module, const QUrl &source, QObject *parent = nullptr);
    ~VideoPlayer() override;

    QUrl source() const { return m_source; }
    // The latest frame; null before the first.
    QImage frame() const { return m_frame; }
    // Pauses while playing, else plays (clearing the end flag).
    void togglePlay();
    bool isPlaying() const;
    // The video ran to its end and was rewound.
    bool endReached() const;
    qint64 positionMs() const;
    qint64 durationMs() const;

signals:
    void frameChanged(const QImage &frame);
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void playingChanged(bool playing);
    // The video cannot be played.
    void failed(const QString &reason);

private:
    VideoPlayer(std::unique_ptr<VideoPlayback> playback, const QUrl &source, QObject *parent);

    std::unique_ptr<VideoPlayback> m_playback;
    QUrl m_source;
    QImage m_frame;
};

} // namespace zelko::media
