#include "account/auth_service.h"

#include "account/auth_notifier.h"
#include "backend/api_service_with_logging.h"
#include "common/logging.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/user/tim_user_service.h"
#include "im/tim_service.h"

#include <QPointer>

namespace zelko {

namespace {
constexpr int kPhoneLength = 11;
constexpr int kCodeLength = 6;
constexpr int kPasswordMin = 8;
constexpr int kPasswordMax = 16;
constexpr int kLoginByPassword = 1;
constexpr int kLoginByCode = 0;
constexpr int kSmsForLogin = 1;
constexpr int kSmsForRecovery = 2;

} // namespace

AuthService::AuthService(ApiServiceWithLogging &api, AuthNotifier &auth, TimService &tim, TimUserService &users,
                         TimFriendGroupService &friendGroups, QObject *parent)
    : QObject(parent), m_api(api), m_auth(auth), m_tim(tim), m_users(users), m_friendGroups(friendGroups)
{
    if (!m_auth.value().isLoggedIn)
        m_phone.set(m_auth.lastPhone());
    connect(&m_auth, &StateSignals::changed, this, &AuthService::_onLoginStateChanged);
}

void AuthService::_onLoginStateChanged()
{
    // A new login screen starts with its buttons enabled, even while the IM
    // login of the last sign-in still runs.
    ++m_submitGeneration;
    m_submitting.set(false);
    _reset();
    const QString phone = m_auth.lastPhone();
    if (!m_auth.value().isLoggedIn && !phone.isEmpty())
        m_phone.set(phone);
}

AuthService::~AuthService() = default;

// Lengths count UTF-16 code units; the content is the backend's to judge.
bool AuthService::checkPhone()
{
    const bool ok = m_phone.value().size() == kPhoneLength;
    m_phoneError.set(ok ? QString() : kPhoneError);
    return ok;
}

bool AuthService::checkCode()
{
    const bool ok = m_code.value().size() == kCodeLength;
    m_codeError.set(ok ? QString() : kCodeError);
    return ok;
}

bool AuthService::checkPasswordFormat(const QString &text, State<QString> &error)
{
    const bool ok = text.size() >= kPasswordMin && text.size() <= kPasswordMax;
    error.set(ok ? QString() : kPasswordError);
    return ok;
}

bool AuthService::loginCheck()
{
    const bool phoneOk = checkPhone();
    const bool codeOk = checkCode();
    return phoneOk && codeOk;
}

QCoro::Task<std::optional<QString>> AuthService::passwordLogin()
{
    const bool phoneOk = checkPhone();
    const bool passwordOk = checkPasswordFormat(m_password.value(), m_passwordError);
    if (!phoneOk || !passwordOk)
        co_return std::nullopt;
    auto request = _login(m_password.value(), kLoginByPassword, std::nullopt);
    co_return co_await std::move(request);
}

QCoro::Task<std::optional<QString>> AuthService::login()
{
    if (!loginCheck())
        co_return std::nullopt;
    auto request = m_mode.value() == AuthMode::password ? _login(QString(), kLoginByPassword, std::nullopt)
                                                        : _login(std::nullopt, kLoginByCode, m_code.value());
    co_return co_await std::move(request);
}

QCoro::Task<std::optional<QString>> AuthService::_login(std::optional<QString> password, int type,
                                                        std::optional<QString> verifyCode)
{
    // One login at a time: a second click or Enter sends nothing while the
    // first waits for its answer (and, after a success, for the IM login).
    if (m_submitting.value())
        co_return std::nullopt;
    m_submitting.set(true);
    const int generation = m_submitGeneration;
    QPointer<AuthService> self(this);
    auto run = _sendLogin(std::move(password), type, std::move(verifyCode));
    std::optional<QString> outcome = co_await std::move(run);
    if (self && generation == m_submitGeneration)
        m_submitting.set(false);
    co_return outcome;
}

QCoro::Task<std::optional<QString>> AuthService::_sendLogin(std::optional<QString> password, int type,
                                                            std::optional<QString> verifyCode)
{
    QPointer<AuthService> self(this);
    const QString phone = m_phone.value();
    auto request = m_api.login(password, phone, type, verifyCode);
    const auto result = co_await std::move(request);
    if (!self)
        co_return std::nullopt;
    if (!result.ok()) {
        emit failureNotice(kNetworkNotice); // the wrapper has logged why
        co_return std::nullopt;
    }
    const auto &envelope = result.value();
    if (!envelope)
        co_return std::nullopt;
    if (envelope->code != 200)
        co_return envelope->msg;
    if (!envelope->data) {
        // Success without an account: nobody to sign in, neither here nor in IM.
        qCWarning(lcAccount) << "the login answer has no account record; staying signed out";
        co_return envelope->msg.isEmpty() ? QStringLiteral("登录失败") : envelope->msg;
    }
    const backend::LoginRsp rsp = *envelope->data;
    // The login state follows once the record is stored; the IM login runs
    // meanwhile. The login is done when both are: a caller that reads the
    // login state after it sees the user signed in.
    auto stored = m_auth.login(rsp);
    auto imLogin = m_tim.login(rsp.userInfo.chatId, rsp.userInfo.userSig);
    co_await std::move(imLogin);
    // The IM profile follows the account record; the default friend group is
    // created at every login (the service refuses a second one harmlessly).
    if (self) {
        auto profile = m_users.setUserInfo(rsp.userInfo);
        co_await std::move(profile);
    }
    if (self) {
        auto group = m_friendGroups.createFriendGroup(TimFriendGroupService::kDefaultFriendGroup);
        co_await std::move(group);
    }
    co_await std::move(stored);
    co_return QString();
}

QCoro::Task<void> AuthService::sendLoginSmsCode()
{
    return _sendSmsCode(kSmsForLogin, m_smsCountdown);
}

QCoro::Task<void> AuthService::sendFindPasswordSmsCode()
{
    return _sendSmsCode(kSmsForRecovery, m_findPasswordCountdown);
}

QCoro::Task<void> AuthService::_sendSmsCode(int type, Countdown &countdown)
{
    if (!checkPhone())
        co_return;
    // One request per 60 seconds: nothing is sent while the countdown runs or
    // while the previous request waits for its answer.
    State<bool> &pending = type == kSmsForLogin ? m_loginSmsPending : m_recoverySmsPending;
    if (countdown.isRunning() || pending.value())
        co_return;
    pending.set(true);
    QPointer<AuthService> self(this);
    const QString phone = m_phone.value();
    auto request = m_api.sendSmsCode(phone, type);
    const auto result = co_await std::move(request);
    if (!self)
        co_return;
    pending.set(false);
    if (!result.ok()) {
        emit failureNotice(kNetworkNotice);
        co_return;
    }
    if (result.value().value(QStringLiteral("code")).toInt(-1) != 200) {
        // Too frequent, an unknown phone for recovery, ...: the backend says which.
        const QString message = result.value().value(QStringLiteral("msg")).toString();
        emit failureNotice(message.isEmpty() ? kSmsRefusedNotice : message);
        co_return;
    }
    m_code.set({});
    countdown.start();
}

QCoro::Task<std::optional<QString>> AuthService::findPassword()
{
    const bool phoneOk = checkPhone();
    const bool codeOk = checkCode();
    const bool passwordOk = checkPasswordFormat(m_password.value(), m_passwordError);
    const bool confirmOk = checkPasswordFormat(m_confirm.value(), m_confirmError);
    if (!phoneOk || !codeOk || !passwordOk || !confirmOk)
        co_return std::nullopt;
    if (m_submitting.value())
        co_return std::nullopt;
    m_submitting.set(true);
    const int generation = m_submitGeneration;
    QPointer<AuthService> self(this);
    const QString password = m_password.value();
    const QString confirm = m_confirm.value();
    const QString phone = m_phone.value();
    const QString code = m_code.value();
    auto request = m_api.forgetPassword(password, confirm, phone, code);
    const auto result = co_await std::move(request);
    if (!self)
        co_return std::nullopt;
    if (generation == m_submitGeneration)
        m_submitting.set(false);
    if (!result.ok()) {
        emit failureNotice(kNetworkNotice);
        co_return std::nullopt;
    }
    const QJsonObject answer = result.value();
    if (answer.value(QStringLiteral("code")).toInt(-1) == 200) {
        _reset();
        m_mode.set(AuthMode::password);
        co_return QString();
    }
    co_return answer.value(QStringLiteral("msg")).toString();
}

void AuthService::changeLoginType()
{
    m_mode.set(m_mode.value() == AuthMode::sms ? AuthMode::password : AuthMode::sms);
    _reset();
}

void AuthService::changeToForgetPassword()
{
    m_mode.set(AuthMode::forget);
    _reset();
}

void AuthService::_reset()
{
    clearPhoneError();
    clearCodeError();
    clearPasswordError();
    clearConfirmPasswordError();
    m_passwordVisible.set(false);
    m_code.set({});
    m_password.set({});
    m_confirm.set({});
}

} // namespace zelko
