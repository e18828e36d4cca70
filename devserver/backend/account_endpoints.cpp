/*
 * Answers the account requests of the development backend: login by password or SMS code, password
 * changes, profiles, search, login devices and invite codes. Each handler reads form fields from
 * the request, returns a refusal at the first check that fails, and only then writes through the
 * account store. A login draws a fresh token, stores its hash with the device and returns the
 * plain token once the store has accepted it. Handlers registered as LoggedIn take the caller's
 * identity from the request's caller fields. The helpers at the top hold the checks and replies
 * that several handlers share.
 */
#include "account_endpoints.h"

#include "backend_api.h"
#include "common/logging.h"
#include "credentials.h"
#include "dev_server.h"
#include "user_sig.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace zelko::devserver {

namespace {

using Method = QHttpServerRequest::Method;
using Access = BackendApi::Access;
using BodyKind = BackendApi::BodyKind;

// Lengths count UTF-16 units, as QString::size() does. The refusal texts in checkNewPassword spell
// out 8 and 64, so a new limit needs new texts too. The upper limit also caps what login and
// password change pass to verifyPassword.
constexpr int kMinPasswordLength = 8;
constexpr int kMaxPasswordLength = 64;
// Seven days, 604800 seconds, added to the current time whenever a signature is issued.
constexpr qint64 kUserSigLifetimeSecs = 7 * 24 * 3600;

ApiReply badRequest(const QString &msg)
{
    return ApiReply::fail(ApiCode::BadRequest, msg);
}

// The shared answer for a failed store operation. It gives the client no detail; the store logs
// its own failures.
ApiReply storageFailed()
{
    return ApiReply::fail(ApiCode::Internal, QStringLiteral("服务器繁忙，请稍后再试"));
}

// Tests for ASCII control characters: codes below 0x20, and 0x7f. With allowLineBreaks a line feed
// and a tab pass, but a carriage return is still refused, so "a\nb" is accepted and "a\r\nb" is
// not.
bool hasControlCharacters(const QString &text, bool allowLineBreaks = false)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 && !(allowLineBreaks && (c == u'\n' || c == u'\t')))
            return true;
        if (c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// The password rules of recovery and change; nullopt when the pair is acceptable.
std::optional<ApiReply> checkNewPassword(const QString &password, const QString &confirmation)
{
    // An empty password is tested before the length so that it gets the prompt to enter one rather
    // than the message about eight characters. The first broken rule decides the answer.
    if (password.isEmpty())
        return badRequest(QStringLiteral("请输入新密码"));
    if (password.size() < kMinPasswordLength)
        return badRequest(QStringLiteral("密码长度最少为8位"));
    if (password.size() > kMaxPasswordLength)
        return badRequest(QStringLiteral("密码长度不能超过64位"));
    if (hasControlCharacters(password))
        return badRequest(QStringLiteral("密码包含无效字符"));
    // Compared last, and exactly: neither text is trimmed, so a space at the end of only one of
    // them counts as a difference.
    if (password != confirmation)
        return badRequest(QStringLiteral("两次输入的密码不一致"));
    return std::nullopt;
}

// Turns a code check into a refusal, or nullopt when the caller may go on. Missing leaves the
// switch and shares the final return, which asks the user to request a new code.
std::optional<ApiReply> smsCodeRefused(SmsCodes::Check check)
{
    switch (check) {
    case SmsCodes::Check::Valid:
        return std::nullopt;
    case SmsCodes::Check::Wrong:
        return badRequest(QStringLiteral("验证码错误"));
    case SmsCodes::Check::Missing:
        break;
    }
    return badRequest(QStringLiteral("验证码已失效，请重新获取"));
}

bool isHttpUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

AccountEndpoints::AccountEndpoints(BackendApi &api) : m_api(api) {}

void AccountEndpoints::registerEndpoints()
{
    // Wraps a member function in a lambda that the API can call. The lambda captures this, so the
    // object must live as long as the API may dispatch requests to it. All the endpoints here take
    // form bodies.
    auto add = [this](const char *path, Method method, Access access, ApiReply (AccountEndpoints::*handler)(ApiRequest &)) {
        m_api.addEndpoint(QLatin1String(path), method, access, BodyKind::Form,
                          [this, handler](ApiRequest &request) { return (this->*handler)(request); });
    };
    // The three Public endpoints serve callers who have no login yet, and their handlers do not
    // read callerUid.
    add("/api/login/login", Method::Post, Access::Public, &AccountEndpoints::_login);
    add("/api/sms/send-code", Method::Post, Access::Public, &AccountEndpoints::_sendSmsCode);
    add("/api/user/forget-password", Method::Post, Access::Public, &AccountEndpoints::_forgetPassword);
    add("/api/user/change-password", Method::Post, Access::LoggedIn, &AccountEndpoints::_changePassword);
    add("/api/user/user-info", Method::Get, Access::LoggedIn, &AccountEndpoints::_userInfo);
    add("/api/user/save", Method::Post, Access::LoggedIn, &AccountEndpoints::_saveProfile);
    add("/api/user/search", Method::Get, Access::LoggedIn, &AccountEndpoints::_search);
    add("/api/user-device/list", Method::Get, Access::LoggedIn, &AccountEndpoints::_deviceList);
    add("/api/user-device/delete", Method::Post, Access::LoggedIn, &AccountEndpoints::_deleteDevice);
    add("/api/user/bind-invite-code", Method::Post, Access::LoggedIn, &AccountEndpoints::_bindInviteCode);
}

// The phone exactly as sent: a number with spaces or a line break around it is
// refused, never trimmed into a number the user did not type.
bool AccountEndpoints::isValidPhone(const QString &phone)
{
    // The pattern is anchored at both ends, so the whole text has to match: "12345" and "+12345"
    // pass, "1234" is too short and "12345" followed by a line break fails. Being static, it is
    // compiled once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("\\+?[0-9]{5,20}")));
    return pattern.match(phone).hasMatch();
}

QJsonObject AccountEndpoints::userInfoJson(const Account &a, const QString &token, const QString &userSig)
{
    // Sent as text under both "id" and "uid", because a JSON number read as a double is exact only
    // up to 2^53.
    const QString id = QString::number(a.uid);
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), a.name},
        {QStringLiteral("nickname"), a.nickname},
        {QStringLiteral("gender"), a.gender},
        {QStringLiteral("birthday"), a.birthday},
        {QStringLiteral("avatar"), a.avatar},
        {QStringLiteral("phone"), a.phone},
        {QStringLiteral("signature"), a.signature},
        {QStringLiteral("chat_no"), a.chatNo},
        {QStringLiteral("password"), QJsonValue::Null},
        {QStringLiteral("invite_code"), a.inviteCode},
        {QStringLiteral("invite_uid"), a.inviteUid},
        {QStringLiteral("channel"), a.channel},
        {QStringLiteral("province"), a.province},
        {QStringLiteral("city"), a.city},
        {QStringLiteral("status"), a.status},
        {QStringLiteral("kick_end_at"), a.kickEndAt},
        {QStringLiteral("delete_status"), a.deleteStatus},
        {QStringLiteral("uid"), id},
        {QStringLiteral("userSig"), userSig},
        {QStringLiteral("iss"), QStringLiteral("zelko-devserver")},
        {QStringLiteral("token"), token},
        {QStringLiteral("login_num"), a.loginNum},
        {QStringLiteral("chat_id"), a.chatId},
    };
}

// Used for search results and for other users' profiles. Phone, birthday, invite data and account
// status are left out; a key added here becomes visible to every logged-in user.
QJsonObject AccountEndpoints::publicProfileJson(const Account &a)
{
    const QString id = QString::number(a.uid);
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("uid"), id},
        {QStringLiteral("chat_id"), a.chatId},
        {QStringLiteral("chat_no"), a.chatNo},
        {QStringLiteral("name"), a.name},
        {QStringLiteral("nickname"), a.nickname},
        {QStringLiteral("avatar"), a.avatar},
        {QStringLiteral("gender"), a.gender},
        {QStringLiteral("signature"), a.signature},
        {QStringLiteral("province"), a.province},
        {QStringLiteral("city"), a.city},
    };
}

// Signs the account's chat ID with the configured key. The second argument is an absolute time in
// seconds, not a duration. Login and a read of one's own profile both call this, so each of them
// hands out a signature with a full new lifetime.
QString AccountEndpoints::_issueUserSig(const Account &account) const
{
    return issueUserSig(account.chatId, QDateTime::currentSecsSinceEpoch() + kUserSigLifetimeSecs,
                        m_api.server().config().userSigKey().toUtf8());
}

ApiReply AccountEndpoints::_login(ApiRequest &request)
{
    const QString phone = request.field(QStringLiteral("phone"));
    if (phone.isEmpty())
        return badRequest(QStringLiteral("请输入手机号"));
    if (!isValidPhone(phone))
        return badRequest(QStringLiteral("手机号格式不正确"));
    // "1" is a login by password and "0" one by SMS code. The type field of send-code has its own
    // numbering, where "1" asks for a login code.
    const QString typeText = request.field(QStringLiteral("type"));
    if (typeText != QLatin1String("0") && typeText != QLatin1String("1"))
        return badRequest(QStringLiteral("登录类型不正确"));
    // The device ID is refused when too long rather than cut, since it identifies the device row
    // together with the uid: two long IDs with the same beginning would otherwise become one
    // device.
    const QString deviceId = request.field(QStringLiteral("device_id")).trimmed();
    QString deviceName = request.field(QStringLiteral("device_name")).trimmed();
    if (deviceId.isEmpty() || deviceId.size() > 128 || hasControlCharacters(deviceId))
        return badRequest(QStringLiteral("设备信息不正确"));
    // The device name is only for display, so a missing or unprintable one gets a placeholder and
    // a long one is cut, and the login goes on.
    if (deviceName.isEmpty() || hasControlCharacters(deviceName))
        deviceName = QStringLiteral("未知设备");
    deviceName.truncate(128);

    // Looked up once for both ways of logging in. With no account the password branch refuses,
    // while the SMS branch creates one after the code has been accepted.
    std::optional<Account> account = m_api.accounts().byPhone(phone);
    if (typeText == QLatin1String("1")) {
        const QString password = request.field(QStringLiteral("password"));
        if (password.isEmpty())
            return badRequest(QStringLiteral("请输入密码"));
        // One message for an unknown phone, an account without a password and
        // a wrong password: the answer does not tell which phones exist.
        const bool checkable = account && !account->passwordHash.isEmpty() && password.size() <= kMaxPasswordLength;
        // Takes the place of verifyPassword when there is no hash to compare with or the password
        // is too long, so that such a login does not skip this step. The input is cut to the same
        // 64 units that a real check would accept.
        if (!checkable)
            spendPasswordCheckTime(password.left(kMaxPasswordLength));
        // The order matters: checkable is tested first because account may be empty, and
        // verifyPassword dereferences it.
        if (!checkable || !verifyPassword(password, account->passwordHash))
            return badRequest(QStringLiteral("账号或密码错误"));
    } else {
        const QString code = request.field(QStringLiteral("verify_code")).trimmed();
        if (code.isEmpty())
            return badRequest(QStringLiteral("请输入验证码"));
        // The code is checked before any account is created, so a wrong code leaves no new row
        // behind.
        const auto check = m_api.smsCodes().check(phone, SmsCodes::Purpose::Login, code,
                                                  QDateTime::currentSecsSinceEpoch());
        if (auto refused = smsCodeRefused(check))
            return *refused;
        // The first login by SMS is also the registration. The channel comes from a request header
        // and is cut to 32 units before it is stored.
        if (!account) {
            account = m_api.accounts().create(phone, request.header(QStringLiteral("Channel")).left(32));
            if (!account)
                return storageFailed();
            qCInfo(lcDevServer).noquote() << "new account" << account->uid << "IM user" << account->chatId;
        }
    }

    // The plain token goes only into this reply; the store gets its hash. If recordLogin fails,
    // the short circuit skips countLogin, so a login without a device row is not counted.
    const QString token = newToken();
    if (!m_api.accounts().recordLogin(account->uid, deviceId, deviceName, request.clientIp, tokenHash(token)) ||
        !m_api.accounts().countLogin(account->uid))
        return storageFailed();
    // Read again because countLogin changed the row: an account with 4 earlier logins must report
    // 5 in login_num, and the copy in hand still says 4.
    account = m_api.accounts().byUid(account->uid);
    if (!account)
        return storageFailed();
    qCInfo(lcDevServer).noquote() << "login of account" << account->uid << "on device" << deviceName;
    return ApiReply::ok(QJsonObject{{QStringLiteral("user_info"), userInfoJson(*account, token, _issueUserSig(*account))}},
                        QStringLiteral("登录成功"));
}

ApiReply AccountEndpoints::_sendSmsCode(ApiRequest &request)
{
    const QString phone = request.field(QStringLiteral("phone"));
    if (!isValidPhone(phone))
        return badRequest(QStringLiteral("手机号格式不正确"));
    const QString typeText = request.field(QStringLiteral("type"));
    // Set on both accepted types; any other type returns before the value is read.
    SmsCodes::Purpose purpose;
    if (typeText == QLatin1String("1"))
        purpose = SmsCodes::Purpose::Login;
    else if (typeText == QLatin1String("2"))
        purpose = SmsCodes::Purpose::Recovery;
    else
        return badRequest(QStringLiteral("验证码类型不正确"));
    // Only recovery needs an existing account. A login code goes to unknown phones too, because
    // _login registers them.
    if (purpose == SmsCodes::Purpose::Recovery && !m_api.accounts().byPhone(phone))
        return badRequest(QStringLiteral("该手机号未注册"));

    // Tells the two failures of issue() apart. A positive value is the wait in seconds and is put
    // into the message; if it stays 0, the answer is the storage failure.
    int retryAfter = 0;
    const auto code = m_api.smsCodes().issue(phone, purpose, QDateTime::currentSecsSinceEpoch(), &retryAfter);
    if (!code) {
        if (retryAfter > 0)
            return ApiReply::fail(ApiCode::TooManyRequests,
                                  QStringLiteral("验证码发送过于频繁，请%1秒后再试").arg(retryAfter));
        return storageFailed();
    }
    // The stand-in's console plays the phone: the developer reads the code here.
    qCInfo(lcDevServer).noquote() << "SMS code for" << phone
                                  << (purpose == SmsCodes::Purpose::Login ? "(login):" : "(password recovery):")
                                  << *code;
    return ApiReply::ok(QJsonObject{}, QStringLiteral("验证码已发送"));
}

// Sets a new password for a caller who proves the phone by a recovery code, without needing the
// old password or a login. The form is checked before the code, so a mistyped confirmation is
// refused before the code check runs.
ApiReply AccountEndpoints::_forgetPassword(ApiRequest &request)
{
    const QString phone = request.field(QStringLiteral("phone"));
    const QString code = request.field(QStringLiteral("verify_code")).trimmed();
    const QString password = request.field(QStringLiteral("password"));
    if (!isValidPhone(phone))
        return badRequest(QStringLiteral("手机号格式不正确"));
    if (code.isEmpty())
        return badRequest(QStringLiteral("请输入验证码"));
    if (auto refused = checkNewPassword(password, request.field(QStringLiteral("password_confirm"))))
        return *refused;
    const auto account = m_api.accounts().byPhone(phone);
    if (!account)
        return badRequest(QStringLiteral("该手机号未注册"));
    // Asks for the Recovery purpose, the one that send-code issues for type "2".
    const auto check = m_api.smsCodes().check(phone, SmsCodes::Purpose::Recovery, code,
                                              QDateTime::currentSecsSinceEpoch());
    if (auto refused = smsCodeRefused(check))
        return *refused;
    // The hash is written before the devices are removed: if the write fails, the handler returns
    // with the old password and the existing logins untouched.
    if (!m_api.accounts().setPasswordHash(account->uid, hashPassword(password)))
        return storageFailed();
    // Whoever knew the old password is signed out everywhere.
    m_api.accounts().deleteAllDevices(account->uid);
    qCInfo(lcDevServer).noquote() << "password of account" << account->uid << "reset by SMS code";
    return ApiReply::ok(QJsonObject{}, QStringLiteral("密码重置成功"));
}

ApiReply AccountEndpoints::_changePassword(ApiRequest &request)
{
    // The account is looked up again from the caller's uid; if there is none, the client is told
    // to log in again.
    const auto account = m_api.accounts().byUid(request.callerUid);
    if (!account)
        return ApiReply::fail(ApiCode::Unauthorized, QStringLiteral("登录已失效，请重新登录"));
    const QString oldPassword = request.field(QStringLiteral("old_password"));
    const QString password = request.field(QStringLiteral("password"));
    // The new password is judged before the old one, so when both are unacceptable the user sees
    // the message about the new one.
    if (auto refused = checkNewPassword(password, request.field(QStringLiteral("password_confirm"))))
        return *refused;
    // An account made by SMS login has no password yet: it sets its first one
    // with an empty old password.
    const bool oldMatches = account->passwordHash.isEmpty()
        ? oldPassword.isEmpty()
        : (oldPassword.size() <= kMaxPasswordLength && verifyPassword(oldPassword, account->passwordHash));
    if (!oldMatches)
        return badRequest(QStringLiteral("原密码错误"));
    // The hash is stored first and the other devices go after it. callerDeviceId is the number of
    // the device row, not the device_id text that the client sent at login.
    if (!m_api.accounts().setPasswordHash(account->uid, hashPassword(password)))
        return storageFailed();
    // As after a recovery, whoever knew the old password is signed out; the
    // device that made the change stays signed in.
    if (!m_api.accounts().deleteOtherDevices(account->uid, request.callerDeviceId))
        return storageFailed();
    qCInfo(lcDevServer).noquote() << "password of account" << account->uid << "changed";
    return ApiReply::ok(QJsonObject{}, QStringLiteral("密码修改成功"));
}

ApiReply AccountEndpoints::_userInfo(ApiRequest &request)
{
    bool ok = false;
    // A missing, empty or non-numeric uid leaves ok false and is refused; it is not taken to mean
    // the caller.
    const qint64 uid = request.field(QStringLiteral("uid")).toLongLong(&ok);
    if (!ok)
        return badRequest(QStringLiteral("用户ID不正确"));
    const auto account = m_api.accounts().byUid(uid);
    if (!account)
        return ApiReply::fail(ApiCode::NotFound, QStringLiteral("用户不存在"));
    // The dividing line between the two views: another user's uid returns here with the public
    // profile, and only one's own goes on to the full record with token and signature.
    if (uid != request.callerUid)
        return ApiReply::ok(QJsonObject{{QStringLiteral("user_info"), publicProfileJson(*account)}});
    // Oneself also gets the search switches, which a profile save sends back.
    QJsonObject info = userInfoJson(*account, request.callerToken, _issueUserSig(*account));
    info.insert(QStringLiteral("disable_search_type"), account->disableSearchType);
    return ApiReply::ok(QJsonObject{{QStringLiteral("user_info"), info}});
}

ApiReply AccountEndpoints::_saveProfile(ApiRequest &request)
{
    // A working copy that the checks below fill in field by field. Nothing reaches the store until
    // saveProfile, so one invalid field refuses the whole request and leaves the stored profile
    // unchanged.
    auto account = m_api.accounts().byUid(request.callerUid);
    if (!account)
        return ApiReply::fail(ApiCode::Unauthorized, QStringLiteral("登录已失效，请重新登录"));

    // A field that is not sent keeps its value.
    struct TextField
    {
        // Serves both as the form field's name and as the name shown in the refusal.
        const char *name;
        // Points into the local account copy, which outlives the table.
        QString *target;
        int maxLength;
        bool lineBreaks;
    };
    // Limits are in UTF-16 units after trimming. Only the signature may hold line breaks.
    const TextField fields[] = {
        {"nickname", &account->nickname, 100, false}, {"signature", &account->signature, 200, true},
        {"province", &account->province, 64, false},  {"city", &account->city, 64, false},
    };
    for (const TextField &field : fields) {
        const QString name = QLatin1String(field.name);
        // Absent and empty differ: a nickname that is not sent stays as it is, one sent empty is
        // cleared.
        if (!request.has(name))
            continue;
        const QString value = request.field(name).trimmed();
        if (value.size() > field.maxLength || hasControlCharacters(value, field.lineBreaks))
            return badRequest(QStringLiteral("%1 内容无效").arg(name));
        *field.target = value;
    }
    if (request.has(QStringLiteral("avatar"))) {
        const QString avatar = request.field(QStringLiteral("avatar")).trimmed();
        // An empty avatar skips the address test and removes the picture.
        if (!avatar.isEmpty() && (avatar.size() > 2048 || !isHttpUrl(avatar)))
            return badRequest(QStringLiteral("头像地址无效"));
        account->avatar = avatar;
    }
    if (request.has(QStringLiteral("gender"))) {
        // Up to two digits, or nothing to clear the value. The text is trimmed before the match,
        // so the "$" cannot let a final line break through.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{0,2}$"));
        const QString gender = request.field(QStringLiteral("gender")).trimmed();
        if (!digits.match(gender).hasMatch())
            return badRequest(QStringLiteral("性别无效"));
        account->gender = gender;
    }
    if (request.has(QStringLiteral("disable_search_type"))) {
        static const QRegularExpression kinds(QStringLiteral("^[0-9,]{0,32}$"));
        const QString value = request.field(QStringLiteral("disable_search_type")).trimmed();
        if (!kinds.match(value).hasMatch())
            return badRequest(QStringLiteral("搜索设置无效"));
        // An empty list is stored as "0", the column's default. _search looks for the entries 1, 2
        // and 3, so "0" hides the user from none of them.
        account->disableSearchType = value.isEmpty() ? QStringLiteral("0") : value;
    }
    if (request.has(QStringLiteral("birthday"))) {
        const QString birthday = request.field(QStringLiteral("birthday")).trimmed();
        // Parsing checks the calendar as well as the format, so 30 February is refused. An empty
        // birthday clears the stored one.
        if (!birthday.isEmpty() && !QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd")).isValid())
            return badRequest(QStringLiteral("生日无效"));
        account->birthday = birthday;
    }
    // The account name is set by the first nickname the user chooses, so the
    // "choose a nickname" prompt after registration does not come back.
    if (account->name.isEmpty() && !account->nickname.isEmpty())
        account->name = account->nickname;
    if (!m_api.accounts().saveProfile(*account))
        return storageFailed();
    return ApiReply::ok(QJsonObject{}, QStringLiteral("保存成功"));
}

ApiReply AccountEndpoints::_search(ApiRequest &request)
{
    const QString keyword = request.field(QStringLiteral("keyword")).trimmed();
    if (keyword.isEmpty() || keyword.size() > 64)
        return badRequest(QStringLiteral("请输入搜索内容"));
    // Chooses the lookup: a scanned code is matched against the chat ID, typed text against the
    // user number and then the phone.
    const bool byQrCode = request.field(QStringLiteral("is_qrcode")) == QLatin1String("1");
    // "disable_search_type" lists the ways the user cannot be found:
    // 1 user number, 2 phone number, 3 QR code.
    auto allows = [](const Account &account, const QString &kind) {
        // Splitting compares whole entries: "1,3" blocks kinds 1 and 3, while an entry "13" blocks
        // neither.
        return !account.disableSearchType.split(QLatin1Char(',')).contains(kind);
    };
    std::optional<Account> found;
    if (byQrCode) {
        found = m_api.accounts().byChatId(keyword);
        if (found && !allows(*found, QStringLiteral("3")))
            found.reset();
    } else {
        // The user number goes first. If its owner is hidden from that search, the phone lookup
        // still runs, since the same digits may be another account's phone.
        found = m_api.accounts().byChatNo(keyword);
        if (found && !allows(*found, QStringLiteral("1")))
            found.reset();
        if (!found) {
            found = m_api.accounts().byPhone(keyword);
            if (found && !allows(*found, QStringLiteral("2")))
                found.reset();
        }
    }
    // A hidden user and a missing one get the same answer, so the reply does not reveal that the
    // account exists.
    if (!found)
        return ApiReply::fail(ApiCode::NotFound, QStringLiteral("用户不存在"));
    // The profile is the reply's data itself here, not wrapped in "user_info" as in _userInfo.
    return ApiReply::ok(publicProfileJson(*found));
}

ApiReply AccountEndpoints::_deviceList(ApiRequest &request)
{
    QJsonArray list;
    // Rows come most recently active first, and that order is kept. "id" is the row number that
    // _deleteDevice expects back; "device_id" is the client's own text.
    for (const LoginDeviceRow &device : m_api.accounts().devices(request.callerUid)) {
        list.append(QJsonObject{
            {QStringLiteral("id"), QString::number(device.id)},
            {QStringLiteral("device_name"), device.deviceName},
            {QStringLiteral("device_id"), device.deviceId},
            {QStringLiteral("ip"), device.ip},
            // The record carries a "token" text; the real one is never stored.
            {QStringLiteral("token"), QString()},
            {QStringLiteral("update_at"), device.updateAt},
            {QStringLiteral("current"), device.id == request.callerDeviceId},
        });
    }
    return ApiReply::ok(QJsonObject{{QStringLiteral("list"), list}});
}

ApiReply AccountEndpoints::_deleteDevice(ApiRequest &request)
{
    bool ok = false;
    const qint64 id = request.field(QStringLiteral("id")).toLongLong(&ok);
    if (!ok)
        return badRequest(QStringLiteral("请选择设备"));
    // The caller's uid goes along with the row number, so the number of another account's device
    // deletes nothing and is answered as not found. The caller's current device may be chosen too,
    // which ends this login.
    if (!m_api.accounts().deleteDevice(request.callerUid, id))
        return ApiReply::fail(ApiCode::NotFound, QStringLiteral("设备不存在"));
    qCInfo(lcDevServer).noquote() << "account" << request.callerUid << "signed out device" << id;
    return ApiReply::ok(QJsonObject{}, QStringLiteral("设备已下线"));
}

ApiReply AccountEndpoints::_bindInviteCode(ApiRequest &request)
{
    // The lookup gets the upper-case form, so "ab12cd" and "AB12CD" are the same input.
    const QString code = request.field(QStringLiteral("invite_code")).trimmed().toUpper();
    if (code.isEmpty() || code.size() > 32)
        return badRequest(QStringLiteral("请输入邀请码"));
    const auto account = m_api.accounts().byUid(request.callerUid);
    if (!account)
        return ApiReply::fail(ApiCode::Unauthorized, QStringLiteral("登录已失效，请重新登录"));
    // A code can be bound once. This early test gives the plain answer before the inviter is
    // looked up.
    if (!account->inviteUid.isEmpty())
        return ApiReply::fail(ApiCode::Conflict, QStringLiteral("已绑定过邀请码"));
    const auto inviter = m_api.accounts().byInviteCode(code);
    if (!inviter)
        return ApiReply::fail(ApiCode::NotFound, QStringLiteral("邀请码不存在"));
    if (inviter->uid == account->uid)
        return badRequest(QStringLiteral("不能绑定自己的邀请码"));
    // The store writes only while no inviter is set, so of two requests that both passed the test
    // above, one binds and the other ends here.
    if (!m_api.accounts().setInviteUid(account->uid, QString::number(inviter->uid)))
        return ApiReply::fail(ApiCode::Conflict, QStringLiteral("已绑定过邀请码"));
    return ApiReply::ok(QJsonObject{}, QStringLiteral("绑定成功"));
}

} // namespace zelko::devserver
