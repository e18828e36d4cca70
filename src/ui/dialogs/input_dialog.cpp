/*
 * Asks for one line of text and returns it, or nothing when the dialog is dismissed. Enter in the
 * field and the done button both lead to submit, which either shows an error or stores the text
 * and closes. The box around the field is painted by the event filter, since its outline depends
 * on the focus of the field inside it.
 */
#include "ui/dialogs/input_dialog.h"

#include "ui/components/flat_button.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelko {

namespace {

// The label has no parent yet; the layout it is added to hands it to the dialog.
QLabel *plainLabel(const QString &text, const QColor &color, int pixelSize, bool bold = false)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText); // before the text: never read as rich text
    label->setText(text);
    theme::setTextLook(*label, color, pixelSize, bold);
    return label;
}

} // namespace

InputDialog::InputDialog(const Options &options, QWidget *parent)
    : RoundedDialog(12, parent), m_cancellable(options.cancellable), m_box(new QWidget),
      m_field(new QLineEdit), m_counter(plainLabel({}, theme::hintGrey(), 12)),
      m_error(plainLabel({}, theme::failureRed(), 12)),
      m_done(new FlatButton(FlatButton::primary(), QStringLiteral("完成")))
{
    setObjectName(QStringLiteral("inputDialog"));
    setWindowTitle(options.title);
    setMinimumWidth(320);
    setMaximumWidth(480);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    QLabel *title = plainLabel(options.title, theme::textColor(), 18, true);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    column->addWidget(title);

    m_box->setObjectName(QStringLiteral("fieldBox"));
    m_box->setFixedHeight(40);
    auto *boxRow = new QHBoxLayout(m_box);
    boxRow->setContentsMargins(12, 0, 12, 0);
    m_field->setObjectName(QStringLiteral("field"));
    m_field->setAccessibleName(options.title);
    m_field->setFrame(false);
    m_field->setMaxLength(options.maxLength);
    m_field->setPlaceholderText(options.hint);
    // QLineEdit cuts the text to maxLength: 25 initial characters with a limit of 20 leave the
    // first 20, and the counter starts at 20/20.
    m_field->setText(options.initialText);
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(14);
    m_field->setFont(fieldFont);
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::PlaceholderText, theme::outlineGrey().darker(120));
    m_field->setPalette(fieldPalette);
    boxRow->addWidget(m_field);
    column->addWidget(m_box);
    // The box is watched for its paint events, the field for its focus changes.
    m_box->installEventFilter(this);
    m_field->installEventFilter(this);

    auto *under = new QHBoxLayout;
    m_error->setObjectName(QStringLiteral("error"));
    m_error->hide();
    under->addWidget(m_error, 1);
    // Takes up the free width while the error label is hidden, so the counter stays at the right
    // edge.
    under->addStretch(0);
    m_counter->setObjectName(QStringLiteral("counter"));
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    under->addWidget(m_counter);
    column->addLayout(under);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    if (m_cancellable) {
        m_cancel = new FlatButton(FlatButton::outlined(), QStringLiteral("取消"));
        m_cancel->setObjectName(QStringLiteral("cancelButton"));
        buttons->addWidget(m_cancel);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    m_done->setObjectName(QStringLiteral("doneButton"));
    buttons->addWidget(m_done);
    // m_cancel is null when the dialog can't be cancelled, hence the check in the loop.
    for (QPushButton *button : {m_cancel, m_done}) {
        if (!button)
            continue;
        button->setAccessibleName(button->text());
        // Enter belongs to the field (submit), never to a default button.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumSize(72, 34);
    }
    column->addLayout(buttons);

    // The limit is captured by value because `options` is only a reference and these calls come
    // later. size() counts UTF-16 units, as maxLength does, so an emoji outside the basic plane
    // adds 2.
    const auto count = [this, max = options.maxLength] {
        m_counter->setText(QStringLiteral("%1/%2").arg(m_field->text().size()).arg(max));
    };
    count();
    connect(m_field, &QLineEdit::textChanged, this, count);
    // textEdited fires for the user's edits but not for setText, so an error stays visible until
    // the user changes the text.
    connect(m_field, &QLineEdit::textEdited, this, [this] { setError({}); });
    connect(m_field, &QLineEdit::returnPressed, this, &InputDialog::submit);
    connect(m_done, &QPushButton::clicked, this, &InputDialog::submit);
}

std::optional<QString> InputDialog::ask(QWidget *parent, const Options &options)
{
    InputDialog dialog(options, parent);
    dialog.exec();
    return dialog.outcome();
}

// Empty text is refused only when the dialog can't be cancelled. Otherwise it is a valid answer:
// the outcome is then an empty string, which callers must tell apart from no value at all. The
// outcome is set before accept() because ask reads it as soon as exec() returns.
void InputDialog::submit()
{
    const QString text = m_field->text();
    if (!m_cancellable && text.isEmpty()) {
        setError(kEmptyError);
        return;
    }
    m_outcome = text;
    accept();
}

// An empty text hides the label, so setError({}) clears the error.
void InputDialog::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void InputDialog::showEvent(QShowEvent *event)
{
    RoundedDialog::showEvent(event);
    // Lets the user type at once, without clicking the field first.
    m_field->setFocus(Qt::OtherFocusReason);
}

bool InputDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // A focus change repaints the field, not the box around it, so the box is told to redraw
        // its outline. The event still goes on to the field.
        m_box->update();
    } else if (watched == m_box && event->type() == QEvent::Paint) {
        // The outline: 8 px corners, brand blue while the field has the focus.
        QPainter painter(m_box);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_field->hasFocus() ? theme::brandBlue() : theme::outlineGrey(), 1));
        painter.setBrush(theme::cardSurface());
        // The half-pixel inset centres the 1 px pen on whole pixels; a box 40 high gets its lines
        // at 0.5 and 39.5, and without the inset half of the line would be clipped.
        painter.drawRoundedRect(QRectF(m_box->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // The box is fully drawn here, so its own paint handler is skipped.
        return true;
    }
    return RoundedDialog::eventFilter(watched, event);
}

} // namespace zelko
