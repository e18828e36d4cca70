#pragma once

#include "media/media.h"

#include <QDialog>
#include <QImage>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace zelko {
class RoundMarkButton;
}

namespace zelko::media {

// The video player dialog on Qt Multimedia (see VideoPlayer in media.h). A
// video that runs to its end is rewound and paused on its first frame
// (videos shorter than a second are left alone).
class VideoPlayerDialog final : public QDialog, public VideoPlayer
{
    Q_OBJECT
public:
    VideoPlayerDialog(const QString &localFile, QWidget *parent);
    ~VideoPlayerDialog() override;

    QDialog *dialog() override { return this; }
    QString file() const override { return m_file; }
    void togglePlay() override;
    bool isPlaying() const override;
    bool controlsShown() const override { return m_controlsShown; }
    bool endReached() const override { return m_endReached; }
    QRect videoRect() const override;
    QAbstractButton *closeButton() const override;
    QAbstractButton *playButton() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void checkEnd();
    void setControlsShown(bool shown);
    void frameArrived(const QVideoFrame &frame);

    QString m_file;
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

} // namespace zelko::media
