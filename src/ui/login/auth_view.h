#pragma once

#include "account/auth_types.h"
#include "common/state.h"
#include "ui/components/toast_util.h"
#include "ui/login/login_icons.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace zelko {

class AppContext;
class AuthService;
class AuthTextField;
class Countdown;
class NetworkTestNotifier;

// The login screen of "/login": the brand panel on the left (3 parts of the
// width), the form on the right (4 parts) in one of three modes - SMS-code
// login, password login, password recovery - following the auth mode. All
// logic lives in AuthService; a successful login changes the login state and
// the router replaces this screen.
class AuthView : public QWidget
{
    Q_OBJECT
public:
    explicit AuthView(AppContext &context, QWidget *parent = nullptr);
    ~AuthView() override;

signals:
    // A notice was shown (green for success, red for failure).
    void noticeShown(const QString &text, bool success);

private:
    QWidget *buildFormPanel();
    QWidget *buildSmsForm();
    QWidget *buildPasswordForm();
    QWidget *buildForgetForm();
    QWidget *buildBottomRow();
    AuthTextField *phoneField(const QString &label, login::Icon icon, const QString &hint);
    AuthTextField *codeField();
    AuthTextField *passwordField(const QString &label, const QString &hint);
    AuthTextField *confirmField();
    // The code button: `send` requests a code; the button shows the countdown
    // and is disabled while it runs or while a request waits for its answer.
    QPushButton *codeButton(Countdown &countdown, State<bool> &pending, std::function<void()> send);
    // The button is disabled while a login or recovery request runs.
    void disableWhileSubmitting(QPushButton *button);
    QPushButton *primaryButton(const QString &text, int height);
    void showMode();
    // Shows the form of `mode`, building it the first time.
    void showForm(AuthMode mode);
    // `announce`: a change of the test's state (shows its outcome as a notice).
    void showNetworkStatus(bool announce);
    void notify(const QString &text, bool success,
                std::chrono::milliseconds displayTime = ToastUtil::kDisplayTime);

    // `withNotice`: the buttons show a failure notice; Enter in a field does not.
    QCoro::Task<void> smsLogin(bool withNotice);
    QCoro::Task<void> passwordLogin(bool withNotice);
    QCoro::Task<void> findPassword();

    AppContext &m_context;
    AuthService &m_auth;
    NetworkTestNotifier &m_network;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QStackedWidget *m_forms = nullptr;
    std::array<QWidget *, 3> m_formOf{}; // by AuthMode; owned by m_forms
    QPushButton *m_modeLink = nullptr;
    QPushButton *m_networkButton = nullptr;
    QTimer *m_spinner = nullptr;
    int m_spinnerAngle = 0;
};

} // namespace zelko
