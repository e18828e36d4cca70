#pragma once

#include "ui/media/network_picture.h"

#include <QBasicTimer>
#include <QDialog>

namespace zelko {

class FileCache;
class RoundMarkButton;
class ZoomablePicture;

// The picture viewer: a 720 × 520 panel with corners of radius 16, centred on
// a transparent layer over the window, holding the zoomable, pannable picture
// at a web address, and a round close mark on the panel's top-right corner. A
// click on the picture does nothing; a click anywhere else, the close mark or
// Esc closes the viewer. A source that is not a web address is not read: the
// panel shows the failure box.
class ShowPhotoDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize kPanelSize{720, 520};
    static constexpr int kCloseDiameter = 36;
    static const QString kFailureText; // under the broken-picture mark

    ShowPhotoDialog(FileCache *cache, const QString &url, QWidget *parent = nullptr);

    NetworkPicture::Status status() const { return m_picture->status(); }
    ZoomablePicture *picture() const { return m_view; }
    RoundMarkButton *closeButton() const { return m_close; }
    QRect panelRect() const;
    QRect closeMarkRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    NetworkPicture *m_picture;
    ZoomablePicture *m_view;
    RoundMarkButton *m_close;
    QBasicTimer m_spin;
    int m_angle = 0;
};

} // namespace zelko
