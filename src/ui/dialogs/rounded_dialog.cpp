/*
 * Gives a dialog a frameless, see-through window and paints the rounded panel onto it.
 */
#include "ui/dialogs/rounded_dialog.h"

#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QPainter>

namespace zelko {

RoundedDialog::RoundedDialog(int radius, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_radius(radius)
{
    // Without this the window's corners outside the radius would be filled.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
}

void RoundedDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::outlineGrey(), 1));
    painter.setBrush(theme::cardSurface());
    // Half a pixel inwards, the 1-pixel outline falls on whole pixels within the window.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace zelko
