#pragma once

#include <QDialog>

namespace zelko {

// A modal dialog drawn as a white panel with rounded corners on a window
// without system frame. Escape, like every close without an answer, rejects it.
class RoundedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RoundedDialog(int radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
};

} // namespace zelko
