#pragma once

#include "common/state.h"

#include "ui/login/login_icons.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace zelko {

// One text field of the login screen: a grey label above an outlined box
// (4 px corners) holding a leading icon, the input and, for passwords, an eye
// button; the error text of its error holder shows below while not empty, on
// a line kept free for it, so that a message coming or going moves nothing.
// The input is named by the label for screen readers.
class AuthTextField : public QWidget
{
    Q_OBJECT
public:
    AuthTextField(const QString &label, login::Icon icon, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QLabel *errorLabel() const { return m_error; }
    QToolButton *eyeButton() const { return m_eye; }

    void setHint(const QString &hint);
    // Puts `widget` to the right of the box, level with it (the code button).
    void addBeside(QWidget *widget);
    // Two-way binding to `input`; every edit also calls `onEdit` (the clear
    // operation of the field's error). `error` may be null (no message shown).
    void bind(State<QString> &input, State<QString> *error, std::function<void()> onEdit);
    // Hides the text with "•" unless `visible` is true; the eye button calls `toggle`.
    void makePassword(State<bool> &visible, std::function<void()> toggle);

signals:
    void returnPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showFocus(bool focused);

    QWidget *m_box; // holds the icon, the input and the eye; drawn by paintEvent
    QHBoxLayout *m_boxRow;
    bool m_focused = false;
    QLineEdit *m_edit;
    QLabel *m_error;
    QToolButton *m_eye = nullptr;
};

} // namespace zelko
