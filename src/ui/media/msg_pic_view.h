#pragma once

#include "ui/media/network_picture.h"

#include <QBasicTimer>
#include <QWidget>

namespace zelko {

class FileCache;

// A picture from the network inside a message preview: a 200 × 150 #EEEEEE
// box with a spinner while it loads, a #E0E0E0 box with a broken-picture mark
// over "图片加载失败" when it fails, else the picture covering the widget.
// Only web addresses are loaded; anything else shows the failure box.
class MsgPicView : public QWidget
{
    Q_OBJECT
public:
    MsgPicView(FileCache *cache, const QString &url, QWidget *parent = nullptr);

    NetworkPicture::Status status() const { return m_picture->status(); }
    QSize sizeHint() const override { return {200, 150}; }

    static const QString kFailureText;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    NetworkPicture *m_picture;
    QBasicTimer m_spin;
    int m_angle = 0;
};

} // namespace zelko
