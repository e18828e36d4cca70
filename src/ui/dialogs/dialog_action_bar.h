#pragma once

#include <QWidget>

class QPushButton;

namespace zelko {

// The "取消" / "确定" pair at the bottom of the choice and confirm dialogs:
// a text button that closes its dialog with nothing, and a filled green
// button that runs the dialog's own confirm action.
class DialogActionBar : public QWidget
{
    Q_OBJECT
public:
    explicit DialogActionBar(QWidget *parent = nullptr);

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

signals:
    void confirmed();

private:
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};

} // namespace zelko
