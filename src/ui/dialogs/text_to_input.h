#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

namespace zelko {

// A text that turns into an input on click: a borderless field, disabled
// while not editing (a translucent grey background marks it on hover). A click
// enables the field and gives it the focus; when the focus leaves it again,
// editing ends and `edited` reports the text if it differs from the input
// text. The field starts with the input text and keeps its content when the
// input text changes later.
class TextToInput : public QWidget
{
    Q_OBJECT
public:
    // `accessibleName` names the field (its label on the screen that shows it).
    TextToInput(const QString &text, const QString &accessibleName, QWidget *parent = nullptr);

    QString inputText() const { return m_inputText; }
    void setInputText(const QString &text);

    QLineEdit *field() const { return m_field; }
    bool isEditing() const;

    QSize sizeHint() const override;

signals:
    void focusGained();
    void edited(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startEditing();
    void finishEditing();

    QString m_inputText;
    QLineEdit *m_field;
    bool m_hadFocus = false;
};

} // namespace zelko
