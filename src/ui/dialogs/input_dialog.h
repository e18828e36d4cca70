#pragma once

#include "ui/dialogs/rounded_dialog.h"

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelko {

// A one-line text input dialog: the title, an outlined field with a
// character counter and an error line, and "取消" (when cancellable) and
// "完成". Submitting closes it with the text; "取消", Escape or closing the
// window give nothing.
class InputDialog : public RoundedDialog
{
    Q_OBJECT
public:
    struct Options
    {
        QString title;
        QString hint;        // grey placeholder in the field
        QString initialText; // the field's starting content
        int maxLength = 100; // characters
        bool cancellable = true; // a "取消" button shows and empty text is accepted
    };

    // Shown when a dialog that is not cancellable is submitted empty.
    static inline const QString kEmptyError = QStringLiteral("请输入昵称");

    explicit InputDialog(const Options &options, QWidget *parent = nullptr);

    // Shows the dialog modally over `parent`: the submitted text, or none.
    static std::optional<QString> ask(QWidget *parent, const Options &options);

    std::optional<QString> outcome() const { return m_outcome; }

    QLineEdit *field() const { return m_field; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *cancelButton() const { return m_cancel; } // null when not cancellable
    QPushButton *doneButton() const { return m_done; }

    // "完成" and Enter: closes with the text when cancellable or not empty,
    // else shows the error and stays open.
    void submit();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setError(const QString &text);

    bool m_cancellable;
    QWidget *m_box; // the field's outline, drawn by the event filter
    QLineEdit *m_field;
    QLabel *m_counter;
    QLabel *m_error;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_done;
    std::optional<QString> m_outcome;
};

} // namespace zelko
