#pragma once

#include "ui/media/media_source.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace zelko {

class FileCache;
class RoundMarkButton;

// The video player: a white 260 × 420 area with corners of radius 16,
// centred on a transparent layer over the window, playing a video file. While
// the pointer is over it, a close button (top-right, 10 in) and a centred
// play/pause button show. A video that runs to its end is rewound and paused
// on its first frame (videos shorter than a second are left alone). A click
// on the video does nothing; a click beside it, the close button or Esc
// closes the dialog, which releases the player.
//
// The file is the message's own local copy, or the web address downloaded
// through the file cache; any other source plays nothing (the area stays
// white, closing works).
//
// Built in its own library on Qt Multimedia: only what opens a video links it.
class VideoPlayerDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize kVideoSize{260, 420};

    VideoPlayerDialog(FileCache *cache, const MediaSource &source, QWidget *parent = nullptr);
    ~VideoPlayerDialog() override;

    // The end-of-video rule: while playing, a video of at least one second
    // with less than 200 ms left is rewound once (until played again).
    static bool shouldRewind(bool playing, qint64 durationMs, qint64 positionMs, bool endReached);

    QMediaPlayer *player() const { return m_player; }
    bool controlsShown() const { return m_controlsShown; }
    bool endReached() const { return m_endReached; }
    QRect videoRect() const;
    RoundMarkButton *closeButton() const { return m_close; }
    RoundMarkButton *playButton() const { return m_play; }

    // Play/pause: pauses while playing, else plays (clearing the end flag).
    void togglePlay();

signals:
    // The player has its file and is ready to play (or failed to get it: false).
    void sourceReady(bool ok);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void openFile(const QString &path);
    void checkEnd();
    void setControlsShown(bool shown);
    void frameArrived(const QVideoFrame &frame);

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    QVideoSink *m_sink = nullptr;
    QImage m_frame;
    bool m_controlsShown = false;
    bool m_endReached = false;
    bool m_pauseAfterSeek = false;
    RoundMarkButton *m_close;
    RoundMarkButton *m_play;
};

} // namespace zelko
