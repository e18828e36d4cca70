#pragma once

#include <QAbstractButton>
#include <QColor>

namespace zelko {

// A round button drawn with a white mark (cross, play or pause) on a fill,
// optionally with a white ring: the close and play controls of the viewers.
class RoundMarkButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Mark { Close, Play, Pause };

    RoundMarkButton(Mark mark, int diameter, const QColor &fill, bool ring, QWidget *parent = nullptr);

    void setMark(Mark mark);
    Mark mark() const { return m_mark; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Mark m_mark;
    QColor m_fill;
    bool m_ring;
};

} // namespace zelko
