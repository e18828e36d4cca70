#pragma once

#include "ui/dialogs/rounded_dialog.h"

#include <optional>

class QLabel;

namespace zelko {

class DialogActionBar;

// A yes/no question titled "提示": "确定" closes it with true; "取消", Escape
// or closing the window give nothing. The message is shown as plain text.
class ConfirmDialog : public RoundedDialog
{
    Q_OBJECT
public:
    explicit ConfirmDialog(const QString &message, QWidget *parent = nullptr);

    // Shows the dialog modally over `parent`: true when confirmed, else none.
    static std::optional<bool> ask(QWidget *parent, const QString &message);

    std::optional<bool> outcome() const { return m_outcome; }

    QLabel *messageLabel() const { return m_message; }
    DialogActionBar *actionBar() const { return m_actions; }

private:
    QLabel *m_message;
    DialogActionBar *m_actions;
    std::optional<bool> m_outcome;
};

} // namespace zelko
