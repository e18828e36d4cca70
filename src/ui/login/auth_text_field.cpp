#include "ui/login/auth_text_field.h"

#include "ui/login/login_icons.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelko {

namespace {
constexpr QSize kIconSize(18, 18);
}

AuthTextField::AuthTextField(const QString &label, const QString &iconName, QWidget *parent)
    : QWidget(parent), m_box(new QFrame), m_edit(new QLineEdit), m_error(new QLabel)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *caption = new QLabel(label);
    caption->setTextFormat(Qt::PlainText);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    caption->setStyleSheet(QStringLiteral("color: #8c8c8c; font-size: 13px;"));
    column->addWidget(caption);

    auto *box = m_box;
    box->setObjectName(QStringLiteral("fieldBox"));
    box->setFixedHeight(50);
    showFocus(false);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(login::svgPixmap(iconName, kIconSize, devicePixelRatioF()));
    icon->setFixedSize(kIconSize);
    row->addWidget(icon);
    m_edit->setFrame(false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; font-size: 14px; }"));
    row->addWidget(m_edit, 1);
    column->addWidget(box);

    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::failureRed().name()));
    m_error->hide();
    column->addWidget(m_error);

    connect(m_edit, &QLineEdit::returnPressed, this, &AuthTextField::returnPressed);
    m_edit->installEventFilter(this);
}

bool AuthTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        showFocus(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

void AuthTextField::showFocus(bool focused)
{
    // The outline turns brand blue while the input has the focus.
    m_box->setStyleSheet(QStringLiteral("QFrame#fieldBox { border: 1px solid %1; border-radius: 4px; background: white; }")
                             .arg(focused ? theme::brandBlue().name() : QStringLiteral("#d9d9d9")));
}

void AuthTextField::setHint(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
}

void AuthTextField::bind(State<QString> &input, State<QString> *error, std::function<void()> onEdit)
{
    m_edit->setText(input.value());
    connect(m_edit, &QLineEdit::textEdited, this, [&input, onEdit = std::move(onEdit)](const QString &text) {
        input.set(text);
        if (onEdit)
            onEdit();
    });
    connect(&input, &StateSignals::changed, this, [this, &input] {
        if (m_edit->text() != input.value())
            m_edit->setText(input.value());
    });
    if (!error)
        return;
    const auto showError = [this, error] {
        m_error->setText(error->value());
        m_error->setVisible(!error->value().isEmpty());
    };
    showError();
    connect(error, &StateSignals::changed, this, showError);
}

void AuthTextField::makePassword(State<bool> &visible, std::function<void()> toggle)
{
    m_eye = new QToolButton;
    m_eye->setObjectName(QStringLiteral("eyeButton"));
    m_eye->setAutoRaise(true);
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setIconSize(kIconSize);
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    static_cast<QHBoxLayout *>(m_box->layout())->addWidget(m_eye);
    // The bullet "•" (U+2022) hides each character.
    m_edit->setStyleSheet(m_edit->styleSheet() + QStringLiteral(" QLineEdit { lineedit-password-character: 8226; }"));
    const auto show = [this, &visible] {
        m_edit->setEchoMode(visible.value() ? QLineEdit::Normal : QLineEdit::Password);
        // An open eye while the text shows, a crossed-out eye otherwise.
        m_eye->setIcon(login::svgIcon(visible.value() ? QStringLiteral("eye") : QStringLiteral("eye_off"), kIconSize));
        m_eye->setToolTip(visible.value() ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
    };
    show();
    connect(&visible, &StateSignals::changed, this, show);
    connect(m_eye, &QToolButton::clicked, this, [toggle = std::move(toggle)] { toggle(); });
}

} // namespace zelko
