/*
 * Builds a captioned input whose text and error message follow shared state holders. The
 * constructor lays out the parts, then bind connects the input and its error line to their
 * holders, and makePassword adds the eye button where the text is to be hidden. Edits flow from
 * the input into the holder, and changes of the holder flow back into the input. The outline is
 * painted by the field itself, which watches the input's focus through an event filter. The
 * holders are kept by reference or pointer, so they must outlive the field.
 */
#include "ui/login/auth_text_field.h"

#include "ui/login/login_icons.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelko {

namespace {

constexpr QSize kIconSize(18, 18);

QLabel *plainLabel(const QString &text, const QColor &color, int pixelSize)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText); // before the text: never read as rich text
    label->setText(text);
    theme::setTextLook(*label, color, pixelSize);
    return label;
}

} // namespace

// The parts start without a parent; the layouts they are added to hand them over to this widget or
// to the box, which then own them.
AuthTextField::AuthTextField(const QString &label, login::Icon icon, QWidget *parent)
    : QWidget(parent), m_box(new QWidget), m_boxRow(new QHBoxLayout), m_edit(new QLineEdit),
      m_error(plainLabel({}, theme::failureRed(), 12))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *caption = plainLabel(label, theme::hintGrey(), 13);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    caption->setBuddy(m_edit);
    column->addWidget(caption);
    m_edit->setAccessibleName(label);

    auto *box = m_box;
    box->setObjectName(QStringLiteral("fieldBox"));
    box->setFixedHeight(50);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(8);
    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(login::iconPixmap(icon, kIconSize, devicePixelRatioF()));
    iconLabel->setFixedSize(kIconSize);
    row->addWidget(iconLabel);
    m_edit->setFrame(false);
    QFont editFont = m_edit->font();
    editFont.setPixelSize(14);
    m_edit->setFont(editFont);
    row->addWidget(m_edit, 1);
    m_boxRow->setSpacing(12);
    m_boxRow->addWidget(box, 1);
    column->addLayout(m_boxRow);

    m_error->setObjectName(QStringLiteral("fieldError"));
    // The message's line stays reserved while it is empty.
    m_error->setFixedHeight(m_error->fontMetrics().height());
    QSizePolicy keepLine = m_error->sizePolicy();
    // A hidden widget normally gives up its place in the layout; this keeps the line's height
    // while no error shows.
    keepLine.setRetainSizeWhenHidden(true);
    m_error->setSizePolicy(keepLine);
    m_error->hide();
    column->addWidget(m_error);

    connect(m_edit, &QLineEdit::returnPressed, this, &AuthTextField::returnPressed);
    // The focus goes to the input, not to this widget, so its focus events have to be watched from
    // here.
    m_edit->installEventFilter(this);
}

bool AuthTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        showFocus(event->type() == QEvent::FocusIn);
    // The event is passed on, so the input still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

void AuthTextField::showFocus(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    // Only the box's rectangle is repainted, since nothing else depends on the focus.
    update(m_box->geometry());
}

void AuthTextField::paintEvent(QPaintEvent *)
{
    // The box: white with a 1 px outline and 4 px corners; the outline turns
    // brand blue while the input has the focus.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_focused ? theme::brandBlue() : theme::outlineGrey(), 1));
    painter.setBrush(theme::cardSurface());
    // The inset of half a pixel puts the 1 px line on whole pixels: for the 50 px high box it is
    // centred at 0.5 and 49.5 and covers 0 to 1 and 49 to 50.
    painter.drawRoundedRect(QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

void AuthTextField::setHint(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
}

void AuthTextField::addBeside(QWidget *widget)
{
    m_boxRow->addWidget(widget, 0, Qt::AlignVCenter);
}

void AuthTextField::bind(State<QString> &input, State<QString> *error, std::function<void()> onEdit)
{
    m_edit->setText(input.value());
    // textEdited fires for the user's edits but not for setText, so text coming from the holder
    // does not call onEdit. The holder is updated first, so onEdit already sees the new text.
    connect(m_edit, &QLineEdit::textEdited, this, [&input, onEdit = std::move(onEdit)](const QString &text) {
        input.set(text);
        if (onEdit)
            onEdit();
    });
    connect(&input, &StateSignals::changed, this, [this, &input] {
        // After a keystroke both texts are equal and nothing is set. Setting the text anyway would
        // move the cursor to the end while the user edits in the middle.
        if (m_edit->text() != input.value())
            m_edit->setText(input.value());
    });
    if (!error)
        return;
    const auto showError = [this, error] {
        m_error->setText(error->value());
        m_error->setVisible(!error->value().isEmpty());
        m_edit->setAccessibleDescription(error->value());
    };
    // The signal reports later changes only, so a message that is already there is shown by this
    // first call.
    showError();
    connect(error, &StateSignals::changed, this, showError);
}

// Call this at most once for a field, as each call adds another eye button.
void AuthTextField::makePassword(State<bool> &visible, std::function<void()> toggle)
{
    m_eye = new QToolButton;
    m_eye->setObjectName(QStringLiteral("eyeButton"));
    m_eye->setAutoRaise(true);
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setIconSize(kIconSize);
    // The cast relies on the constructor giving the box a QHBoxLayout. The button lands at the
    // right end because the input takes the stretch.
    static_cast<QHBoxLayout *>(m_box->layout())->addWidget(m_eye);
    // The application style hides each character with the bullet "•".
    const auto show = [this, &visible] {
        m_edit->setEchoMode(visible.value() ? QLineEdit::Normal : QLineEdit::Password);
        // An open eye while the text shows, a crossed-out eye otherwise.
        m_eye->setIcon(login::iconOf(visible.value() ? login::Icon::Eye : login::Icon::EyeOff, kIconSize));
        // The text names what a click will do, so it is the opposite of the current state: "隐藏密码"
        // while the password is visible.
        const QString action = visible.value() ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码");
        m_eye->setToolTip(action);
        m_eye->setAccessibleName(action);
    };
    show();
    connect(&visible, &StateSignals::changed, this, show);
    // The click changes nothing here itself; the echo mode and icon follow once the toggle has
    // changed the holder.
    connect(m_eye, &QToolButton::clicked, this, [toggle = std::move(toggle)] { toggle(); });
}

} // namespace zelko
