#pragma once

#include "ui/theme/palette.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

#include <functional>

namespace zelko {

// One entry of a right-click menu: the icon (given size and colour), a gap of
// 8 and the text at 12 pixels, with 12 of padding left and right and 8 above
// and below; hovering tints it light grey, and there is no press splash. A click
// runs the action.
class MenuButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        int iconSize = 14;
        QColor iconColor = theme::inkText();
        int fontSize = 12; // taken for the API's sake: the text is drawn at 12
        QColor textColor = theme::inkText();
    };

    MenuButton(const QString &text, const QIcon &icon, std::function<void()> action, const Look &look,
               QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Look m_look;
    bool m_hovered = false;
};

} // namespace zelko
