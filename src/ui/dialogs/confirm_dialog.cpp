/*
 * Asks a yes/no question in a modal dialog. The answer starts empty and becomes true only when the
 * action bar reports a confirmation, so ask returns true or nothing and callers never see false.
 */
#include "ui/dialogs/confirm_dialog.h"

#include "ui/dialogs/dialog_action_bar.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zelko {

// The labels and the bar are created without a parent; adding them to the dialog's layout gives
// them to the dialog.
ConfirmDialog::ConfirmDialog(const QString &message, QWidget *parent)
    : RoundedDialog(12, parent), m_message(new QLabel), m_actions(new DialogActionBar)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(QStringLiteral("提示"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);

    auto *title = new QLabel;
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setText(QStringLiteral("提示"));
    theme::setTextLook(*title, theme::textColor(), 16, true);
    column->addWidget(title);

    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText); // before the text: peers' names may be in it
    m_message->setText(message);
    m_message->setWordWrap(true);
    m_message->setFixedWidth(300);
    theme::setTextLook(*m_message, theme::textColor(), 14);
    column->addWidget(m_message);

    column->addWidget(m_actions);
    connect(m_actions, &DialogActionBar::confirmed, this, [this] {
        // Must be set before accept(), which ends exec() in ask, where the outcome is read next.
        m_outcome = true;
        accept();
    });
}

// Blocks in a nested event loop until the dialog closes.
std::optional<bool> ConfirmDialog::ask(QWidget *parent, const QString &message)
{
    ConfirmDialog dialog(message, parent);
    dialog.exec();
    return dialog.outcome();
}

} // namespace zelko
