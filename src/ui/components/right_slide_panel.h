#pragma once

#include <QWidget>

class QVariantAnimation;

namespace zelko {

// A white panel of a fixed width that slides in from the right edge of its
// parent (full height, soft shadow on its left). Opening and closing animate
// the horizontal position over 300 ms (ease-out-quart); the child stays
// built while the panel is closed. The parent keeps the panel's geometry by
// calling `place` from its resize handling (or the panel follows it itself
// through an event filter).
class RightSlidePanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDurationMs = 300;
    static constexpr int kShadowReach = 20; // room for the shadow left of the panel

    RightSlidePanel(QWidget *child, int width, QWidget *parent);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QWidget *child() const { return m_child; }
    int panelWidth() const { return m_width; }
    // 0 = in place, 1 = shifted right by its full width.
    qreal offset() const { return m_offset; }
    bool isAnimating() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QWidget *m_child;
    int m_width;
    bool m_open = false;
    qreal m_offset = 1.0;
    QVariantAnimation *m_animation;
};

} // namespace zelko
