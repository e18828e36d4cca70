/*
 * Lays out a cancel and a confirm button at the right end of a row. Cancel is handled here by
 * rejecting the surrounding dialog, while confirm only emits a signal, so the dialog must connect
 * to it and close itself.
 */
#include "ui/dialogs/dialog_action_bar.h"

#include "ui/components/flat_button.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QDialog>
#include <QHBoxLayout>

namespace zelko {

namespace {

FlatButton::Look confirmLook()
{
    FlatButton::Look look;
    look.background = theme::successGreen();
    look.hoverBackground = theme::successGreen().lighter(115);
    look.pressedBackground = theme::successGreen().darker(115);
    // Both text colours are the same, so disabling the button does not change its label's colour.
    look.text = look.disabledText = theme::onAccent();
    look.pixelSize = 13;
    look.radius = 4;
    look.padding = 16;
    return look;
}

} // namespace

DialogActionBar::DialogActionBar(QWidget *parent)
    : QWidget(parent),
      m_cancel(new FlatButton(FlatButton::quiet(theme::textColor(), theme::subtitleColor(), 13),
                              QStringLiteral("取消"))),
      m_confirm(new FlatButton(confirmLook(), QStringLiteral("确定")))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    for (QPushButton *button : {m_cancel, m_confirm}) {
        button->setAccessibleName(button->text());
        // QDialog lets auto-default buttons answer the Enter key; this keeps either button from
        // doing so.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(32);
        row->addWidget(button);
    }
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_cancel->setMinimumWidth(64);
    m_confirm->setMinimumWidth(64);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Looked up at click time, because the bar has no dialog around it yet while it is being
        // built. In a window that isn't a QDialog the click does nothing.
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->reject();
    });
    connect(m_confirm, &QPushButton::clicked, this, &DialogActionBar::confirmed);
}

} // namespace zelko
