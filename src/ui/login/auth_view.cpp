/*
 * Lays out the login screen and connects it to the authentication service and the network test.
 * User actions call the service, or set its mode holder, and the screen then follows the holders'
 * change signals rather than updating itself directly. Forms are built on demand and kept, and
 * their fields are bound to the service's inputs, so what was typed in one mode is still there in
 * another. Login and recovery run as coroutines that may finish after the screen is gone. Notices
 * from all of these paths go through one method that shows a toast and emits a signal.
 */
#include "ui/login/auth_view.h"

#include "account/auth_service.h"
#include "account/network_test_notifier.h"
#include "context/app_context.h"
#include "ui/components/flat_button.h"
#include "ui/components/toast_util.h"
#include "ui/login/auth_text_field.h"
#include "ui/login/brand_panel.h"
#include "ui/login/login_icons.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zelko {

namespace {

constexpr QSize kNetworkIconSize(14, 14);
constexpr QSize kArrowIconSize(12, 12); // the "➔" after the mode switch's text
// Between two fields of a form; each field has its message line below it.
constexpr int kFieldSpacing = 6;
constexpr int kFormMargin = 60;
constexpr int kFormMaxWidth = 400;

QLabel *plainLabel(const QString &objectName, int pixelSize, bool bold, const QColor &color)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    theme::setTextLook(*label, color, pixelSize, bold);
    return label;
}

QPushButton *linkButton(const QString &text, const QString &objectName, const QColor &color, int pixelSize)
{
    auto *link = new FlatButton(FlatButton::link(color, pixelSize), text);
    link->setObjectName(objectName);
    return link;
}

// One frame of the small progress spinner: an arc turned by `angle` degrees.
QIcon spinnerFrame(int angle, qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels, 28 × 28 at a ratio of 2; with the ratio set on it, the
    // drawing below can use logical coordinates from 0 to 14.
    QPixmap pixmap(kNetworkIconSize * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::brandBlue(), 1.8, Qt::SolidLine, Qt::RoundCap));
    // The inset leaves room for the pen: half of its 1.8 width reaches 0.9 beyond the box, so the
    // arc spans 0.6 to 13.4 of the 14 pixels.
    const QRectF box(1.5, 1.5, kNetworkIconSize.width() - 3, kNetworkIconSize.height() - 3);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign makes a
    // growing angle turn the arc clockwise. Angle 30 starts at -480, and the span of 4320 is three
    // quarters of a circle.
    painter.drawArc(box, -angle * 16, 270 * 16);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The context and the services taken from it are held by reference and must outlive this view.
AuthView::AuthView(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_auth(context.authService()), m_network(context.networkTestProvider())
{
    setObjectName(QStringLiteral("/login"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new BrandPanel(context.config().brandName(), context.config().brandSlogan()), 3);
    // This creates the labels, buttons and spinner timer that showMode and showNetworkStatus use,
    // so it has to come before both calls below.
    row->addWidget(buildFormPanel(), 4);

    connect(&m_auth.authModeProvider(), &StateSignals::changed, this, &AuthView::showMode);
    connect(&m_network, &StateSignals::changed, this, [this] { showNetworkStatus(true); });
    connect(&m_auth, &AuthService::failureNotice, this, [this](const QString &text) { notify(text, false); });
    showMode();
    // The notifier exists apart from this view and may already hold the outcome of an earlier
    // test; passing false shows its state without a notice about it.
    showNetworkStatus(false);

    // A session that the services stopped accepting brought the user here:
    // say why once the screen is in its window.
    const QString sessionNotice = context.loginProvider().takeSessionNotice();
    if (!sessionNotice.isEmpty())
        QTimer::singleShot(0, this, [this, sessionNotice] { notify(sessionNotice, false); });
}

AuthView::~AuthView() = default;

QWidget *AuthView::buildFormPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("formPanel"));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, theme::cardSurface());
    panel->setPalette(palette);

    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(kFormMargin, 24, kFormMargin, 24);
    outer->addStretch(1);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("formColumn"));
    content->setMaximumWidth(kFormMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = plainLabel(QStringLiteral("title"), 24, true, theme::textColor());
    m_subtitle = plainLabel(QStringLiteral("subtitle"), 13, false, theme::hintGrey());
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    column->addSpacing(20);

    // The form of each mode is built when the mode first shows; the first
    // one before the bottom row, so that its first field takes the focus.
    m_forms = new QStackedWidget;
    column->addWidget(m_forms);
    // showForm is called here instead of showMode because the mode link that showMode writes to is
    // only created with the bottom row. The constructor's later showMode call finds this form
    // already built and reuses it.
    showForm(m_auth.authModeProvider().value());
    column->addSpacing(16);
    column->addWidget(buildBottomRow());

    // The content takes the panel's width up to its 400 px, one width for
    // every mode, and is centred: two equal stretches share what is left.
    auto *centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    // With 600 px to share, the content stops at 400 and each side gets 100. In a narrower panel
    // the factor of 1000 against 1 and 1 leaves the sides next to nothing.
    centred->addWidget(content, 1000);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    return panel;
}

// Each of the three forms gets its own phone field, all bound to the same input and error holders.
// A number typed for one mode therefore appears in the others, and so does its error message.
AuthTextField *AuthView::phoneField(const QString &label, login::Icon icon, const QString &hint)
{
    auto *field = new AuthTextField(label, icon);
    field->setObjectName(QStringLiteral("phoneField"));
    field->setHint(hint);
    field->bind(m_auth.phoneInput(), &m_auth.phoneErrorProvider(), [this] { m_auth.clearPhoneError(); });
    return field;
}

// Used by the SMS and the recovery form, which share one code input; each caller adds its own code
// button beside the field.
AuthTextField *AuthView::codeField()
{
    auto *field = new AuthTextField(QStringLiteral("短信验证码"), login::Icon::Lock);
    field->setObjectName(QStringLiteral("codeField"));
    field->bind(m_auth.codeInput(), &m_auth.codeErrorProvider(), [this] { m_auth.clearCodeError(); });
    return field;
}

AuthTextField *AuthView::passwordField(const QString &label, const QString &hint)
{
    auto *field = new AuthTextField(label, login::Icon::Lock);
    field->setObjectName(QStringLiteral("passwordField"));
    field->setHint(hint);
    field->bind(m_auth.passwordInput(), &m_auth.passwordErrorProvider(), [this] { m_auth.clearPasswordError(); });
    // One flag for every password field of the screen.
    field->makePassword(m_auth.passwordVisibleProvider(), [this] {
        // Only the flag is flipped; every field given this flag through makePassword reacts to its
        // change signal.
        m_auth.passwordVisibleProvider().set(!m_auth.passwordVisibleProvider().value());
    });
    return field;
}

AuthTextField *AuthView::confirmField()
{
    auto *field = new AuthTextField(QStringLiteral("确认新密码"), login::Icon::Lock);
    field->setObjectName(QStringLiteral("confirmField"));
    field->setHint(QStringLiteral("输入新密码"));
    field->bind(m_auth.confirmPasswordInput(), &m_auth.confirmPasswordErrorProvider(),
                [this] { m_auth.clearConfirmPasswordError(); });
    // Using the same flag as the new password's field means that either eye button shows or hides
    // both texts.
    field->makePassword(m_auth.passwordVisibleProvider(), [this] {
        m_auth.passwordVisibleProvider().set(!m_auth.passwordVisibleProvider().value());
    });
    return field;
}

// Both holders must outlive the button. Their addresses are taken because the lambda below is
// copied into connections that last longer than this call, when the reference parameters are gone.
QPushButton *AuthView::codeButton(Countdown &countdown, State<bool> &pending, std::function<void()> send)
{
    auto *button = new FlatButton(FlatButton::outlined());
    button->setObjectName(QStringLiteral("codeButton"));
    // The height matches the 50 px box of AuthTextField, beside which the button is placed.
    button->setFixedSize(120, 50);
    Countdown *counter = &countdown;
    State<bool> *waiting = &pending;
    // Enabled while no countdown runs and no code request waits for its answer.
    const auto show = [button, counter, waiting] {
        const int left = counter->value();
        // With 59 left the button reads "59s后获取" and is disabled. At 0 it reads "获取验证码", and it is
        // enabled only if no request is pending.
        button->setText(left < 1 ? QStringLiteral("获取验证码") : QString::number(left) + QStringLiteral("s后获取"));
        button->setEnabled(left < 1 && !waiting->value());
    };
    show();
    // The button is the context object, so the connection ends with it and the lambda never
    // touches a deleted button.
    connect(counter, &StateSignals::changed, button, show);
    connect(waiting, &StateSignals::changed, button, show);
    // A plain callable: calling the coroutine through a pointer to member
    // function read outside the handler's stack frame (AddressSanitizer).
    connect(button, &QPushButton::clicked, this, [send = std::move(send)] { send(); });
    return button;
}

// The login and reset buttons of all three forms use the same flag, so a request started in one
// mode also disables the main button of the others.
void AuthView::disableWhileSubmitting(QPushButton *button)
{
    State<bool> *submitting = &m_auth.submittingProvider();
    const auto show = [button, submitting] { button->setEnabled(!submitting->value()); };
    show();
    connect(submitting, &StateSignals::changed, button, show);
}

QPushButton *AuthView::primaryButton(const QString &text, int height)
{
    auto *button = new FlatButton(FlatButton::primary(), text);
    button->setObjectName(QStringLiteral("primaryButton"));
    button->setFixedHeight(height);
    return button;
}

QWidget *AuthView::buildSmsForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("smsForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldSpacing);
    column->addWidget(phoneField(QStringLiteral("手机号码"), login::Icon::Phone, QStringLiteral("输入手机号(登录即注册成功)")));

    auto *code = codeField();
    connect(code, &AuthTextField::returnPressed, this, [this] { smsLogin(false); });
    code->addBeside(codeButton(m_auth.smsCountdownProvider(), m_auth.loginSmsPendingProvider(),
                               [this] { m_auth.sendLoginSmsCode(); }));
    column->addWidget(code);

    column->addSpacing(4);
    auto *enter = primaryButton(QStringLiteral("进入系统 (登录即注册)"), 48);
    disableWhileSubmitting(enter);
    connect(enter, &QPushButton::clicked, this, [this] { smsLogin(true); });
    column->addWidget(enter);
    // The stretch takes any spare height, which keeps the fields together at the top of the form.
    column->addStretch(1);
    return form;
}

QWidget *AuthView::buildPasswordForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("passwordForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldSpacing);
    column->addWidget(phoneField(QStringLiteral("手机号 或 用户ID"), login::Icon::Person, {}));
    auto *password = passwordField(QStringLiteral("登录密码"), {});
    connect(password, &AuthTextField::returnPressed, this, [this] { passwordLogin(false); });
    column->addWidget(password);

    auto *forgot = linkButton(QStringLiteral("忘记密码？"), QStringLiteral("forgotLink"), theme::hintGrey(), 12);
    // The view does not switch forms here; showMode does that when the service's mode holder
    // reports a change.
    connect(forgot, &QPushButton::clicked, this, [this] { m_auth.changeToForgetPassword(); });
    column->addWidget(forgot, 0, Qt::AlignRight);

    auto *enter = primaryButton(QStringLiteral("安全登录"), 48);
    disableWhileSubmitting(enter);
    connect(enter, &QPushButton::clicked, this, [this] { passwordLogin(true); });
    column->addWidget(enter);
    column->addStretch(1);
    return form;
}

QWidget *AuthView::buildForgetForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("forgetForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldSpacing);
    column->addWidget(phoneField(QStringLiteral("验证绑定手机号"), login::Icon::Phone, {}));

    auto *code = codeField();
    code->addBeside(codeButton(m_auth.findPasswordSmsCountdownProvider(), m_auth.findPasswordSmsPendingProvider(),
                               [this] { m_auth.sendFindPasswordSmsCode(); }));
    column->addWidget(code);
    column->addWidget(passwordField(QStringLiteral("新密码"), QStringLiteral("输入新密码")));
    column->addWidget(confirmField());

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    auto *back = new FlatButton(FlatButton::outlined(), QStringLiteral("返回登录"));
    back->setObjectName(QStringLiteral("backButton"));
    back->setFixedHeight(46);
    // Back to password login; the fields keep their contents.
    connect(back, &QPushButton::clicked, this, [this] { m_auth.authModeProvider().set(AuthMode::password); });
    auto *reset = primaryButton(QStringLiteral("重置密码"), 46);
    disableWhileSubmitting(reset);
    connect(reset, &QPushButton::clicked, this, [this] { findPassword(); });
    buttons->addWidget(back, 1);
    buttons->addWidget(reset, 1);
    column->addSpacing(4);
    column->addLayout(buttons);
    column->addStretch(1);
    return form;
}

QWidget *AuthView::buildBottomRow()
{
    auto *bottom = new QWidget;
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    m_networkButton = new FlatButton(FlatButton::quiet(theme::networkInk(), theme::hintGrey(), 12));
    m_networkButton->setObjectName(QStringLiteral("networkButton"));
    m_networkButton->setIconSize(kNetworkIconSize);
    connect(m_networkButton, &QPushButton::clicked, this, [this] { m_network.runTest(); });
    // The timer is created stopped; showNetworkStatus starts it while a test runs and stops it
    // afterwards.
    m_spinner = new QTimer(this);
    m_spinner->setInterval(80);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make one turn in 960 ms. The remainder keeps the
        // angle between 0 and 330.
        m_spinnerAngle = (m_spinnerAngle + 30) % 360;
        m_networkButton->setIcon(spinnerFrame(m_spinnerAngle, devicePixelRatioF()));
    });
    row->addWidget(m_networkButton);
    row->addStretch(1);
    FlatButton::Look modeLook = FlatButton::link(theme::brandBlue(), 12);
    modeLook.iconAfterText = true;
    m_modeLink = new FlatButton(modeLook);
    m_modeLink->setObjectName(QStringLiteral("modeLink"));
    m_modeLink->setIconSize(kArrowIconSize);
    m_modeLink->setIcon(login::iconOf(login::Icon::Arrow, kArrowIconSize));
    connect(m_modeLink, &QPushButton::clicked, this, [this] { m_auth.changeLoginType(); });
    row->addWidget(m_modeLink);
    return bottom;
}

// Runs once from the constructor and again on every change of the mode holder, so it sets
// everything that depends on the mode and does not rely on the mode shown before.
void AuthView::showMode()
{
    const AuthMode mode = m_auth.authModeProvider().value();
    switch (mode) {
    case AuthMode::sms:
        m_title->setText(QStringLiteral("验证码登录"));
        m_modeLink->setText(QStringLiteral("使用账号密码登录"));
        break;
    case AuthMode::password:
        m_title->setText(QStringLiteral("密码登录"));
        m_modeLink->setText(QStringLiteral("使用手机验证码登录"));
        break;
    // The link's text is left alone because the link is hidden in this mode; both other cases set
    // it again before it reappears.
    case AuthMode::forget:
        m_title->setText(QStringLiteral("重置登录密码"));
        break;
    }
    showForm(mode);
    m_subtitle->setText(mode == AuthMode::forget ? QStringLiteral("验证原登录密码可直接修改，或使用手机短信重置")
                                                 : QStringLiteral("登录即代表注册，支持最多15字昵称设置"));
    m_modeLink->setVisible(mode != AuthMode::forget);
}

void AuthView::showForm(AuthMode mode)
{
    // The reference makes the assignments below store the new form in its slot. The index relies
    // on the mode values being 0 to 2, and a null slot means that the form has not been built yet.
    QWidget *&form = m_formOf[std::size_t(mode)];
    if (!form) {
        switch (mode) {
        case AuthMode::sms:
            form = buildSmsForm();
            break;
        case AuthMode::password:
            form = buildPasswordForm();
            break;
        case AuthMode::forget:
            form = buildForgetForm();
            break;
        }
        m_forms->addWidget(form);
    }
    // The content is centred on the current form's own height: the other
    // forms take no room.
    for (QWidget *page : m_formOf)
        if (page)
            page->setSizePolicy(page == form ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                page == form ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // By now the other built pages have the Ignored size policy, which a stacked layout counts as
    // no size. Without that, the tallest form built so far would set the height for all modes.
    m_forms->setCurrentWidget(form);
}

void AuthView::showNetworkStatus(bool announce)
{
    const NetworkStatus status = m_network.value();
    if (status == NetworkStatus::testing) {
        m_networkButton->setText(QStringLiteral("测试中..."));
        // Disabling the button keeps a click from starting a second test while one runs.
        m_networkButton->setEnabled(false);
        // The first frame is set at once; the timer would otherwise leave the network icon in
        // place for its first 80 ms.
        m_networkButton->setIcon(spinnerFrame(m_spinnerAngle, devicePixelRatioF()));
        m_spinner->start();
        return;
    }
    // A further tick would replace the network icon set below with a spinner frame.
    m_spinner->stop();
    m_networkButton->setText(QStringLiteral("网络测试"));
    m_networkButton->setEnabled(true);
    m_networkButton->setIcon(login::iconOf(login::Icon::Network, kNetworkIconSize));
    if (!announce)
        return;
    // Any status other than success or failure ends without a notice. Success passes 4 seconds as
    // its display time, while failure uses the default.
    if (status == NetworkStatus::success)
        notify(QStringLiteral("🌐 网络连接测试成功！当前延迟 %1ms").arg(m_network.latencyMs()), true,
               std::chrono::seconds(4));
    else if (status == NetworkStatus::failure)
        notify(QStringLiteral("🌐 网络连接测试失败，请检查网络"), false);
}

// Every notice of this view passes through here, so noticeShown reports each of them, whatever
// caused it.
void AuthView::notify(const QString &text, bool success, std::chrono::milliseconds displayTime)
{
    ToastUtil::show(this, text, success, displayTime);
    emit noticeShown(text, success);
}

// The click and Enter handlers drop the returned task; a QCoro task starts at once and runs on
// without it. The flag is passed by value and so stays valid across the wait.
QCoro::Task<void> AuthView::smsLogin(bool withNotice)
{
    // The view may be destroyed during the wait, for example when a login succeeds and the screen
    // is replaced. The guarded pointer turns null then, so it is tested before any member is used.
    QPointer<AuthView> self(this);
    const auto result = co_await m_auth.login();
    // A result without a value or with an empty text gives no notice. For any other text a fixed
    // message is shown, not the text itself.
    if (self && withNotice && result && !result->isEmpty())
        self->notify(QStringLiteral("登录失败，验证码错误"), false);
}

// Follows the same pattern as smsLogin, with its own request and message; the guard is again
// tested first after the wait.
QCoro::Task<void> AuthView::passwordLogin(bool withNotice)
{
    QPointer<AuthView> self(this);
    const auto result = co_await m_auth.passwordLogin();
    if (self && withNotice && result && !result->isEmpty())
        self->notify(QStringLiteral("登录失败，请检查手机号/密码是否正确"), false);
}

QCoro::Task<void> AuthView::findPassword()
{
    QPointer<AuthView> self(this);
    const auto result = co_await m_auth.findPassword();
    // A result without a value ends the operation silently, and the test also protects the
    // dereferences below.
    if (!self || !result)
        co_return;
    // An empty text means success; any other text is the reason for the failure and is appended to
    // the notice. The mode is not changed here, so the user sees the success notice over the form
    // that was open.
    if (result->isEmpty())
        self->notify(QStringLiteral("操作成功，请重新登录"), true);
    else
        self->notify(QStringLiteral("操作失败：") + *result, false);
}

} // namespace zelko
