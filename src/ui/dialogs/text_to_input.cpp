/*
 * Uses one line edit both as the resting text and as the input; whether it is enabled is the
 * editing state, with no separate flag. A press starts editing, and the field's focus events, seen
 * through an event filter, announce the start and trigger the end. The hover background is painted
 * by this widget behind the transparent field.
 */
#include "ui/dialogs/text_to_input.h"

#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace zelko {

namespace {
constexpr int kHeight = 30;
}

TextToInput::TextToInput(const QString &text, const QString &accessibleName, QWidget *parent)
    : QWidget(parent), m_inputText(text), m_field(new QLineEdit(text))
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    m_field->setObjectName(QStringLiteral("field"));
    m_field->setAccessibleName(accessibleName);
    m_field->setFrame(false);
    QFont font = m_field->font();
    font.setPixelSize(14);
    m_field->setFont(font);
    // Transparent over the hover background; the resting text keeps its colour.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Disabled, QPalette::Text, theme::textColor());
    m_field->setPalette(palette);
    m_field->setEnabled(false);
    // The focus events go to the field, not to this widget, so they have to be filtered.
    m_field->installEventFilter(this);
    row->addWidget(m_field);
}

void TextToInput::setInputText(const QString &text)
{
    // Changes only the value that finishEditing compares with; the field is left alone, even
    // during editing.
    m_inputText = text;
}

bool TextToInput::isEditing() const
{
    return m_field->isEnabled();
}

QSize TextToInput::sizeHint() const
{
    // 12 of the 24 are the row's side margins, the rest is slack for the field: text 80 wide gives
    // 104 × 30.
    return {m_field->fontMetrics().horizontalAdvance(m_field->text()) + 24, kHeight};
}

void TextToInput::mousePressEvent(QMouseEvent *event)
{
    // A disabled field does not take mouse presses, so a press on the text arrives here as well.
    QWidget::mousePressEvent(event);
    if (!isEditing())
        startEditing();
}

void TextToInput::startEditing()
{
    // Must come before setFocus, since a disabled widget cannot take the focus.
    m_field->setEnabled(true);
    m_field->setFocus(Qt::MouseFocusReason);
    update();
}

void TextToInput::finishEditing()
{
    // Cleared before the field is disabled: disabling can itself take the focus away, and the
    // filter would then finish a second time.
    m_hadFocus = false;
    m_field->setEnabled(false);
    update();
    // Emitted last, when editing is already over for the receiver. The input text is not updated
    // here; until setInputText is called, the same text counts as changed again next time.
    if (m_field->text() != m_inputText)
        emit edited(m_field->text());
}

bool TextToInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn) {
            m_hadFocus = true;
            emit focusGained();
        } else if (event->type() == QEvent::FocusOut && m_hadFocus
                   && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            finishEditing(); // the field's own context menu does not end editing
        }
    }
    // The events are only observed; the field still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void TextToInput::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    update();
}

void TextToInput::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    update();
}

void TextToInput::paintEvent(QPaintEvent *)
{
    if (isEditing() || !underMouse())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::cellHover());
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

} // namespace zelko
