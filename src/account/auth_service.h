#pragma once

#include "account/auth_types.h"
#include "account/countdown.h"
#include "common/state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zelko {

class ApiServiceWithLogging;
class AuthNotifier;
class TimService;
class TimFriendGroupService;
class TimUserService;

// The logic behind the login screen: the inputs, their checks and messages,
// the two SMS countdowns, password login, SMS-code login and password recovery.
//
// The login and recovery operations answer nothing when there is nothing to
// report (a check failed and its message shows under the field, or no answer
// came), empty text on success, and otherwise the text to show as a failure.
class AuthService : public QObject
{
    Q_OBJECT
public:
    static inline const QString kPhoneError = QStringLiteral("请输入正确的手机号码");
    static inline const QString kCodeError = QStringLiteral("请输入正确的验证码");
    static inline const QString kPasswordError = QStringLiteral("请输入正确的密码格式");
    // Shown when a login, SMS or recovery request got no answer.
    static inline const QString kNetworkNotice = QStringLiteral("网络连接失败，请检查网络后重试");
    // Shown when the backend refuses an SMS code without saying why.
    static inline const QString kSmsRefusedNotice = QStringLiteral("验证码发送失败，请稍后重试");

    // A login also updates the IM profile (`users`) and creates the default
    // friend group (`friendGroups`).
    AuthService(ApiServiceWithLogging &api, AuthNotifier &auth, TimService &tim, TimUserService &users,
                TimFriendGroupService &friendGroups, QObject *parent = nullptr);
    ~AuthService() override;

    // The four inputs; the screen's fields are bound to them.
    State<QString> &phoneInput() { return m_phone; }
    State<QString> &codeInput() { return m_code; }
    State<QString> &passwordInput() { return m_password; }
    State<QString> &confirmPasswordInput() { return m_confirm; }

    State<AuthMode> &authModeProvider() { return m_mode; }
    State<QString> &phoneErrorProvider() { return m_phoneError; }
    State<QString> &codeErrorProvider() { return m_codeError; }
    State<QString> &passwordErrorProvider() { return m_passwordError; }
    State<QString> &confirmPasswordErrorProvider() { return m_confirmError; }
    State<bool> &passwordVisibleProvider() { return m_passwordVisible; }
    Countdown &smsCountdownProvider() { return m_smsCountdown; }
    Countdown &findPasswordSmsCountdownProvider() { return m_findPasswordCountdown; }
    // A request is on its way: a login or a recovery (one at a time), a login
    // SMS code, a recovery SMS code. A second request of the same kind is not
    // sent meanwhile.
    State<bool> &submittingProvider() { return m_submitting; }
    State<bool> &loginSmsPendingProvider() { return m_loginSmsPending; }
    State<bool> &findPasswordSmsPendingProvider() { return m_recoverySmsPending; }

    QCoro::Task<std::optional<QString>> passwordLogin();
    // The SMS-code login.
    QCoro::Task<std::optional<QString>> login();
    bool loginCheck();
    QCoro::Task<void> sendLoginSmsCode();
    QCoro::Task<void> sendFindPasswordSmsCode();
    QCoro::Task<std::optional<QString>> findPassword();

    void changeLoginType();
    void changeToForgetPassword();

    void clearPhoneError() { m_phoneError.set({}); }
    void clearCodeError() { m_codeError.set({}); }
    void clearPasswordError() { m_passwordError.set({}); }
    void clearConfirmPasswordError() { m_confirmError.set({}); }

signals:
    // A failure the screen shows as a red notice: no answer to a login, SMS
    // or recovery request, or an SMS code the backend refused (its message).
    void failureNotice(const QString &text);

private:
    // Signed in or out: the secrets typed for the last login go; after a
    // sign-out the phone of the user who left is kept.
    void _onLoginStateChanged();
    QCoro::Task<std::optional<QString>> _login(std::optional<QString> password, int type,
                                               std::optional<QString> verifyCode);
    QCoro::Task<std::optional<QString>> _sendLogin(std::optional<QString> password, int type,
                                                   std::optional<QString> verifyCode);
    QCoro::Task<void> _sendSmsCode(int type, Countdown &countdown);
    void _reset();
    bool checkPhone();
    bool checkCode();
    static bool checkPasswordFormat(const QString &text, State<QString> &error);

    ApiServiceWithLogging &m_api;
    AuthNotifier &m_auth;
    TimService &m_tim;
    TimUserService &m_users;
    TimFriendGroupService &m_friendGroups;

    State<QString> m_phone;
    State<QString> m_code;
    State<QString> m_password;
    State<QString> m_confirm;
    State<AuthMode> m_mode{AuthMode::sms};
    State<QString> m_phoneError;
    State<QString> m_codeError;
    State<QString> m_passwordError;
    State<QString> m_confirmError;
    State<bool> m_passwordVisible{false};
    Countdown m_smsCountdown;
    Countdown m_findPasswordCountdown;
    State<bool> m_submitting{false};
    int m_submitGeneration = 0; // bumped by every change of the login state
    State<bool> m_loginSmsPending{false};
    State<bool> m_recoverySmsPending{false};
};

} // namespace zelko
