#pragma once

#include "media/video_player.h"

#include <QDialog>

#include <memory>

class QAbstractButton;

namespace zelko {

class RoundMarkButton;

// The video player: a modal, frameless dialog over the parent's window
// showing a white 260 x 420 area with corners of radius 16 that paints the
// frames of its player. While the pointer is over the video, a close button
// and a play/pause button show. A click on the video does nothing; a click
// beside it, the close button or Esc closes the dialog. The dialog owns the
// player and releases it when it goes.
class VideoPlayerDialog final : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize kVideoSize{260, 420};

    VideoPlayerDialog(std::unique_ptr<media::VideoPlayer> player, QWidget *parent);
    ~VideoPlayerDialog() override;

    media::VideoPlayer &player() const { return *m_player; }
    // The local video file; "" when none (the area stays white).
    QString file() const;
    // Play/pause: pauses while playing, else plays (clearing the end flag).
    void togglePlay();
    bool isPlaying() const { return m_player->isPlaying(); }
    bool controlsShown() const { return m_controlsShown; }
    // The video ran to its end and was rewound.
    bool endReached() const { return m_player->endReached(); }
    QRect videoRect() const;
    QAbstractButton *closeButton() const;
    QAbstractButton *playButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setControlsShown(bool shown);

    std::unique_ptr<media::VideoPlayer> m_player;
    bool m_controlsShown = false;
    RoundMarkButton *m_close;
    RoundMarkButton *m_play;
};

} // namespace zelko
