#pragma once

#include <QWidget>

namespace zelko {

// The full-width bar under the header of a group chat that has a notice:
// "群公告", "点击查看" and a small arrow. A click anywhere on it (or Enter /
// Space while it has the focus) asks for the notice page.
class GroupNoticeBar : public QWidget
{
    Q_OBJECT
public:
    explicit GroupNoticeBar(QWidget *parent = nullptr);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace zelko
