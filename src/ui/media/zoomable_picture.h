#pragma once

#include <QImage>
#include <QWidget>

namespace zelko {

// A picture that fits the widget at first and can then be zoomed with the
// wheel (about the pointer, 1× to 8× of the fitted size) and panned by
// dragging; a double click fits it again.
class ZoomablePicture : public QWidget
{
    Q_OBJECT
public:
    explicit ZoomablePicture(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    qreal zoom() const { return m_zoom; }
    // Where the picture is drawn, in widget coordinates (empty without one).
    QRectF pictureRect() const;

signals:
    // A click that did not land on the picture.
    void clickedBeside();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QRectF fittedRect() const;
    void clampPan();

    QImage m_image;
    qreal m_zoom = 1.0;
    QPointF m_pan; // offset of the picture's centre from the widget's centre
    QPointF m_pressAt;
    QPointF m_panAtPress;
    bool m_dragged = false;
};

} // namespace zelko
