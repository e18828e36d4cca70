#pragma once

#include <QLabel>

namespace zelko {

// A one-line plain-text label for a text of any length, such as a title that
// shows a peer's name: the text is shown elided with "…" at the label's
// width, and the label never asks for more room because of its text (its size
// hints are those of a short text), so a long name cannot widen the window.
// The full text is the label's accessible name, kept in step with every
// change; text() gives what is shown.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace zelko
