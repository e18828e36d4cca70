/*
 * Gives callers one coroutine per backend operation and hides the set-up of the HTTP clients. A
 * wrapper awaits _call, which waits for init and gathers fresh header values, then awaits the
 * DefaultApi endpoint, logs the body and reduces the answer to its own result type. Some wrappers
 * hand errors to the caller, others pass the answer through _envelope and yield nothing or false.
 * The clients are held by shared_ptr and init replaces them whole. The service may be destroyed
 * while a coroutine is suspended, so members may be touched after a co_await only once a QPointer
 * has shown it still exists.
 */
#include "backend/api_service_with_logging.h"

#include "backend/answer_key_order.h"
#include "backend/api_log.h"
#include "backend/http_client.h"
#include "backend/request_steps.h"
#include "backend/token_rejection_step.h"
#include "backend/token_store.h"
#include "platform/platform_info.h"
#include "platform/preferences_store.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QJsonArray>
#include <QPointer>

namespace zelko {

using namespace backend;

namespace {

// Written by login and read back by updateUserInfo, so both must use the same key.
const QString kUserIdKey = QStringLiteral("user_id");

QJsonObject envelopeMap(int code, const QString &msg, const QJsonValue &data)
{
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}, {QStringLiteral("data"), data}};
}

// A profile field to save: the given value, else the current one.
QString pick(const QJsonObject &current, const std::optional<QString> &given, const char *key)
{
    // Only an absent value falls back to the profile. A given empty string counts as given and is
    // sent, so a caller can blank a field: signature "" is saved as "", while no signature at all
    // keeps the current one.
    return given ? *given : UserInfo::_parseString(current.value(QLatin1String(key)));
}

// Stands in for an answer without a body, which the map wrappers count as success. It is built
// once on first use, and callers receive copies of it.
const QJsonObject &noBodyMap()
{
    static const QJsonObject map = envelopeMap(200, QStringLiteral("ok"), QJsonValue::Null);
    return map;
}

// sendSmsCode / findFriend: the body envelope as a map.
ApiServiceWithLogging::Result<QJsonObject> bodyMap(const ApiServiceWithLogging::Result<QJsonValue> &result)
{
    // Only transport and decoding errors become a Result error. An envelope with a failure code
    // still comes back as an ok Result, for example {"code": 500, "msg": ..., "data": ...}, so
    // callers must look at "code" themselves.
    if (!result.ok())
        return result.error();
    if (result.value().isNull())
        return noBodyMap();
    QString error;
    const std::optional<BodyEnvelope> envelope = readBodyEnvelope(result.value(), &error);
    if (!envelope)
        return ApiError::unreadable(error);
    logLine(QStringLiteral("🔢 响应码: ") + QString::number(envelope->code));
    return envelopeMap(envelope->code, envelope->msg, envelope->data);
}

// forgetPassword / changePassword: the EmptyRsp envelope as a map.
QJsonObject emptyRspMap(const QJsonValue &body)
{
    // The data goes through EmptyRsp and back to JSON instead of being passed on as received, so
    // the map holds what EmptyRsp writes, or null when the envelope has no data.
    const auto response = ApiResponseConverter::toStandardResponse<EmptyRsp>(body, &EmptyRsp::fromJson);
    if (!response)
        return noBodyMap();
    logLine(QStringLiteral("🔢 响应码: ") + QString::number(response->code));
    return envelopeMap(response->code, response->msg,
                       response->data ? QJsonValue(response->data->toJson()) : QJsonValue(QJsonValue::Null));
}

} // namespace

std::optional<BodyEnvelope> ApiServiceWithLogging::_envelope(const Result<QJsonValue> &result,
                                                             const QString &operation, const QString &wrapper)
{
    if (!result.ok()) {
        logWrapperError(operation, wrapper, result.error(), false);
        return std::nullopt;
    }
    // No body gives nothing and no error line, unlike bodyMap, where the same answer reads as
    // 200/"ok". A wrapper built on this method therefore treats an empty answer as a failure.
    if (result.value().isNull())
        return std::nullopt;
    QString error;
    std::optional<BodyEnvelope> envelope = readBodyEnvelope(result.value(), &error);
    if (!envelope)
        logWrapperError(operation, wrapper, ApiError::unreadable(error), false);
    else
        logLine(QStringLiteral("🔢 响应码: ") + QString::number(envelope->code));
    // Returned for failure codes too: a value here means only that the envelope could be read, and
    // each caller compares the code with 200 itself. After a failed read this is empty.
    return envelope;
}

ApiServiceWithLogging::ApiServiceWithLogging(AppConfig config, PreferencesStore &preferences, TokenStore &tokens,
                                             QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_preferences(preferences), m_tokens(tokens)
{
}

ApiServiceWithLogging::~ApiServiceWithLogging() = default;

void ApiServiceWithLogging::setTimeouts(std::chrono::milliseconds api, std::chrono::milliseconds upload)
{
    m_apiTimeout = api;
    m_uploadTimeout = upload;
}

// Builds both clients in local variables and puts them into the members only when complete.
// Nothing suspends after the wait for PlatformInfo, so other coroutines on this thread see either
// the old set or the new one. A second run replaces the clients with ones that use the current
// time-outs.
QCoro::Task<void> ApiServiceWithLogging::init()
{
    QPointer<ApiServiceWithLogging> self(this);
    // Counts runs instead of setting a flag, because init can be called again while an earlier run
    // is still waiting. _api starts a run of its own only when the count is 0.
    ++m_initRuns;
    co_await PlatformInfo::init();
    // The service may have been destroyed during the wait. The counter went with it, so leaving
    // without the decrement is right.
    if (!self)
        co_return;
    --m_initRuns;

    const QUrl baseUrl(m_config.backendUrl());
    auto apiClient = std::make_shared<HttpClient>(HttpClient::Options{baseUrl, m_apiTimeout, m_apiTimeout});
    // Steps are added in a fixed order that the upload client repeats below. A step added or moved
    // here changes both clients.
    apiClient->addStep(std::make_shared<LoggingStep>(baseUrl));
    apiClient->addStep(std::make_shared<AuthorizationStep>(m_tokens));
    apiClient->addStep(std::make_shared<DeviceStep>());
    apiClient->addStep(std::make_shared<SigningStep>(m_config.headerSignSecret(), m_config.paramSignSecret(),
                                                     m_config.projectDir()));
    // The step lives as long as a client does, and a request in flight can keep a client alive
    // longer than the service. The guarded pointer turns a late rejection into a no-op instead of
    // a signal from a destroyed object.
    QPointer<ApiServiceWithLogging> guard(this);
    apiClient->addStep(std::make_shared<TokenRejectionStep>([guard](const QString &token) {
        if (guard)
            emit guard->tokenRejected(token);
    }));
    auto uploadClient = std::make_shared<HttpClient>(HttpClient::Options{baseUrl, m_uploadTimeout, m_uploadTimeout});
    // The same step objects serve both clients, so any state in a step is shared by API calls and
    // uploads. Only the time-outs differ.
    for (const std::shared_ptr<RequestStep> &step : apiClient->steps())
        uploadClient->addStep(step);

    // Requests already in flight keep the clients they started on.
    m_apiClient = std::move(apiClient);
    // Made from the member, so the new client must already have been moved into m_apiClient.
    m_api = std::make_shared<DefaultApi>(m_apiClient);
    m_uploadClient = std::move(uploadClient);
    // Has to come last: coroutines waiting in _api and _uploadClient resume on this signal and
    // read m_api and m_uploadClient at once.
    emit initialized();
}

QCoro::Task<std::shared_ptr<DefaultApi>> ApiServiceWithLogging::_api()
{
    if (!m_api) {
        // With two requests before any init, the first finds 0 and starts the run, which raises
        // the count to 1; the second finds 1 and only waits. Both resume on the same signal.
        if (m_initRuns == 0)
            init(); // runs on by itself; `initialized` tells when it is done
        // Checked again because init runs at once up to its first real suspension. If the platform
        // facts were ready, it has finished and emitted the signal already, and waiting for it now
        // would never end.
        if (!m_api)
            co_await qCoro(this, &ApiServiceWithLogging::initialized);
    }
    // A copy: this QCoro moves from an lvalue given to co_return.
    std::shared_ptr<DefaultApi> api = m_api;
    co_return api;
}

QCoro::Task<std::shared_ptr<HttpClient>> ApiServiceWithLogging::_uploadClient()
{
    // Awaited for the wait alone. init sets the upload client before it emits the signal, so the
    // member is filled in by the next line.
    co_await _api();
    std::shared_ptr<HttpClient> client = m_uploadClient;
    co_return client;
}

QCoro::Task<CommonHeaders> ApiServiceWithLogging::_headers()
{
    CommonHeaders headers;
    // Read anew for each call, so a token stored by login is used from the next request on. The
    // time stamp is taken after this wait and so lies close to the sending.
    headers.authorization = co_await m_tokens.readToken();
    headers.timeStamp = QDateTime::currentSecsSinceEpoch();
    bool ok = false;
    const int version = PlatformInfo::appVersion().toInt(&ok);
    // Only a plain whole number is accepted: "42" gives 42, while "1.4.2" or an empty text fails
    // to parse and gives 1.
    headers.appVersion = ok ? version : 1;
    headers.channel = PlatformInfo::channel();
    co_return headers;
}

QCoro::Task<ApiServiceWithLogging::Call> ApiServiceWithLogging::_call()
{
    Call call;
    // The API comes first because its wait covers PlatformInfo::init; the version and channel that
    // _headers reads are known only after that. The shared pointer in the Call also keeps the
    // endpoint object alive if init replaces it meanwhile.
    call.api = co_await _api();
    call.headers = co_await _headers();
    co_return call;
}

void ApiServiceWithLogging::_logResult(const Result<QJsonValue> &result)
{
    // Errors are skipped here because the wrappers log them through logWrapperError.
    if (result.ok())
        logBody(result.value());
}

QCoro::Task<ApiServiceWithLogging::Result<std::optional<ApiServiceWithLogging::LoginResponse>>>
ApiServiceWithLogging::login(std::optional<QString> password, QString phone, int type,
                             std::optional<QString> verifyCode)
{
    logLine(QStringLiteral("🔐 开始用户登录请求..."));
    logLine(QStringLiteral("📞 手机号: ") + phone);
    logLine(QStringLiteral("🏷️  登录类型: ") + (type == 1 ? QStringLiteral("密码登录") : QStringLiteral("验证码登录")));
    if (type == 1 && password)
        logLine(QStringLiteral("🔒 密码长度: ") + QString::number(password->size()));

    // Taken before the first wait, while the service surely exists; it becomes null if the service
    // is destroyed during one of the waits below.
    QPointer<ApiServiceWithLogging> self(this);
    // The device facts are known once the client is initialised: read after.
    const Call call = co_await _call();
    const QString deviceId = PlatformInfo::deviceId();
    const QString deviceName = PlatformInfo::deviceModel();
    const Result<QJsonValue> result = co_await call.api->apiLoginLoginPost(call.headers, phone, password, type, verifyCode, deviceId, deviceName);
    _logResult(result);
    if (!result.ok()) {
        // The last argument is true in the wrappers that also return the error to the caller and
        // false in _envelope, which turns it into an empty result.
        logWrapperError(QStringLiteral("用户登录"), QStringLiteral("login"), result.error(), true);
        co_return result.error();
    }
    const std::optional<LoginResponse> response =
        ApiResponseConverter::toStandardResponse<LoginRsp>(result.value(), &LoginRsp::fromJson);
    // An ok Result holding an empty optional, so callers must test two levels: first for an error,
    // then for a response.
    if (!response)
        co_return std::optional<LoginResponse>();
    logLine(QStringLiteral("🔢 响应码: ") + QString::number(response->code));
    // Any other answer, such as a wrong password or a 200 without a token, skips the storing and
    // is returned as it is, leaving the stored token and id untouched.
    if (response->code == 200 && response->data && !response->data->userInfo.token.isEmpty()) {
        // m_tokens is reached through this object, so it must still exist here. The check is
        // repeated after writeToken because that wait can outlast the service too.
        if (!self)
            co_return ApiError::unreadable(QStringLiteral("客户端已关闭"));
        const UserInfo &info = response->data->userInfo;
        co_await m_tokens.writeToken(info.token);
        logLine(QStringLiteral("✅ Token保存成功"));
        if (!self)
            co_return ApiError::unreadable(QStringLiteral("客户端已关闭"));
        m_preferences.setString(kUserIdKey, info.id);
        logLine(QStringLiteral("✅ 用户ID保存成功: ") + info.id);
    }
    co_return response;
}

QCoro::Task<ApiServiceWithLogging::Result<QJsonObject>> ApiServiceWithLogging::sendSmsCode(QString phone, int type)
{
    logLine(QStringLiteral("📨 发送短信验证码: ") + phone);
    const Call call = co_await _call();
    const Result<QJsonValue> result = co_await call.api->apiSmsSendCodePost(call.headers, phone, type);
    _logResult(result);
    const Result<QJsonObject> map = bodyMap(result);
    if (!map.ok())
        logWrapperError(QStringLiteral("发送验证码"), QStringLiteral("sendSmsCode"), map.error(), true);
    co_return map;
}

QCoro::Task<ApiServiceWithLogging::Result<QJsonObject>> ApiServiceWithLogging::forgetPassword(
    QString password, QString passwordConfirm, QString phone, QString verifyCode)
{
    logLine(QStringLiteral("🔑 找回密码: ") + phone);
    const Call call = co_await _call();
    // The endpoint takes phone and code first, the wrapper takes the passwords first. All four are
    // QString, so the compiler will not notice a swap.
    const Result<QJsonValue> result = co_await call.api->apiUserForgetPasswordPost(call.headers, phone, verifyCode, password, passwordConfirm);
    _logResult(result);
    if (!result.ok()) {
        logWrapperError(QStringLiteral("找回密码"), QStringLiteral("forgetPassword"), result.error(), true);
        co_return result.error();
    }
    co_return emptyRspMap(result.value());
}

QCoro::Task<ApiServiceWithLogging::Result<QJsonObject>> ApiServiceWithLogging::changePassword(
    QString oldPassword, QString password, QString passwordConfirm)
{
    logLine(QStringLiteral("🔑 修改密码"));
    const Call call = co_await _call();
    const Result<QJsonValue> result = co_await call.api->apiUserChangePasswordPost(call.headers, oldPassword, password, passwordConfirm);
    _logResult(result);
    if (!result.ok()) {
        logWrapperError(QStringLiteral("修改密码"), QStringLiteral("changePassword"), result.error(), true);
        co_return result.error();
    }
    co_return emptyRspMap(result.value());
}

QCoro::Task<std::optional<QJsonObject>> ApiServiceWithLogging::getUserInfo(qint64 uid)
{
    logLine(QStringLiteral("👤 获取用户信息: ") + QString::number(uid));
    const Call call = co_await _call();
    const Result<QJsonValue> result = co_await call.api->apiUserUserInfoGet(call.headers, uid);
    _logResult(result);
    const std::optional<BodyEnvelope> envelope = _envelope(result, QStringLiteral("获取用户信息"), QStringLiteral("getUserInfo"));
    if (!envelope)
        co_return std::nullopt;
    // Both conditions are needed: a 200 whose data is null or a list gives nothing, just like a
    // failure code.
    if (envelope->code == 200 && envelope->data.isObject())
        co_return envelope->data.toObject();
    co_return std::nullopt;
}

// Reads the current profile, lays the given changes over it and posts the whole set. Without a
// readable profile it stops, since fields the caller left out would have no values to send.
QCoro::Task<bool> ApiServiceWithLogging::updateUserInfo(ProfileChanges changes)
{
    logLine(QStringLiteral("📝 更新用户信息"));
    QPointer<ApiServiceWithLogging> self(this);
    bool ok = false;
    qint64 uid = m_preferences.getString(kUserIdKey).value_or(QString()).toLongLong(&ok);
    // A missing or non-numeric stored id becomes 0, and the profile request is still sent with
    // that.
    if (!ok)
        uid = 0;
    const std::optional<QJsonObject> current = co_await getUserInfo(uid);
    if (!current) {
        logLine(QStringLiteral("❌ 获取当前用户信息失败"));
        co_return false;
    }
    if (!self)
        co_return false;
    const QJsonObject info = current->value(QLatin1String("user_info")).toObject();
    DefaultApi::ProfileFields fields;
    fields.avatar = pick(info, changes.avatar, "avatar");
    fields.nickname = pick(info, changes.nickname, "nickname");
    fields.gender = pick(info, changes.gender, "gender");
    fields.province = pick(info, changes.province, "province");
    fields.city = pick(info, changes.city, "city");
    fields.signature = pick(info, changes.signature, "signature");
    // Not filled in from the profile like the fields above: an absent birthday stays absent and
    // the endpoint leaves the field out.
    fields.birthday = changes.birthday;
    const QJsonValue disableSearch = info.value(QLatin1String("disable_search_type"));
    // Not part of ProfileChanges, so the present setting is sent back unchanged, with "0" when the
    // profile has none.
    fields.disableSearchType = disableSearch.isUndefined() || disableSearch.isNull()
                                   ? QStringLiteral("0") : UserInfo::_parseString(disableSearch);

    // getUserInfo used a Call of its own; this one brings a new time stamp and token for the save.
    const Call call = co_await _call();

    const Result<QJsonValue> result = co_await call.api->apiUserSavePost(call.headers, fields);

    _logResult(result);
    const std::optional<BodyEnvelope> envelope = _envelope(result, QStringLiteral("更新用户信息"), QStringLiteral("updateUserInfo"));
    if (!envelope)
        co_return false;
    if (envelope->code == 200) {
        logLine(QStringLiteral("✅ 用户信息更新成功"));
        co_return true;
    }
    logLine(QStringLiteral("❌ 更新失败：") + envelope->msg);
    co_return false;
}

QCoro::Task<ApiServiceWithLogging::Result<QJsonObject>> ApiServiceWithLogging::findFriend(QString keyword)
{
    logLine(QStringLiteral("🔍 搜索用户: ") + keyword);
    const Call call = co_await _call();
    const Result<QJsonValue> result = co_await call.api->findFriend(call.headers, keyword);
    _logResult(result);
    const Result<QJsonObject> map = bodyMap(result);
    if (!map.ok())
        logWrapperError(QStringLiteral("搜索用户"), QStringLiteral("findFriend"), map.error(), true);
    co_return map;
}

std::optional<QJsonArray> ApiServiceWithLogging::listInData(const QJsonValue &data, const QStringList &keys,
                                                            const QByteArray &body)
{
    if (data.isArray())
        return data.toArray();
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject object = data.toObject();
    QJsonValue found;
    for (const QString &key : keys) {
        found = object.value(key);
        // A key holding null counts as absent: {"list": null, "users": [...]} yields users. The
        // first non-null value ends the search even if it is not an array, so {"list": "x",
        // "users": [...]} yields nothing.
        if (!found.isUndefined() && !found.isNull())
            break;
    }
    // "First" as the answer wrote it: the decoded object has its keys sorted.
    if ((found.isUndefined() || found.isNull()) && !object.isEmpty()) {
        // For "data" sent as {"rows": [...], "count": 3} the first key is rows and its array is
        // returned. The decoded object would offer count first, which is no list.
        const std::optional<QString> first = firstKeyAsSent(body, QLatin1StringView("data"));
        found = first ? object.value(*first) : QJsonValue();
    }
    if (!found.isArray())
        return std::nullopt;
    return found.toArray();
}

QCoro::Task<std::optional<QList<QJsonObject>>> ApiServiceWithLogging::getDeviceList()
{
    logLine(QStringLiteral("📱 获取登录设备列表"));
    const Call call = co_await _call();
    // Keeps the whole answer rather than the decoded body, because listInData needs the raw text
    // for the key order. Reading answer.value() further down is allowed because an envelope exists
    // only for an answer without error.
    const ApiResult<ApiResponse> answer = co_await call.api->apiUserDeviceListGet(call.headers);
    const Result<QJsonValue> result = decodedBody(answer);
    _logResult(result);
    const std::optional<BodyEnvelope> envelope = _envelope(result, QStringLiteral("获取设备列表"), QStringLiteral("getDeviceList"));
    if (!envelope)
        co_return std::nullopt;
    if (envelope->code != 200)
        co_return std::nullopt;
    const std::optional<QJsonArray> list =
        listInData(envelope->data, {QStringLiteral("list"), QStringLiteral("users"), QStringLiteral("user_list")},
                   answer.value().raw);
    if (!list)
        co_return std::nullopt;
    QList<QJsonObject> devices;
    // An entry that is not an object becomes an empty one, so the result has as many items as the
    // list sent.
    for (const QJsonValue &entry : *list)
        devices.append(entry.toObject());
    co_return devices;
}

QCoro::Task<std::optional<bool>> ApiServiceWithLogging::deleteDeviceForId(QString id)
{
    logLine(QStringLiteral("🗑️ 删除登录设备: ") + id);
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    // "12" is sent as id 12. A text that is no number gives no value, and the request then goes
    // out without the id field.
    const std::optional<qint64> deviceId = ok ? std::optional<qint64>(number) : std::nullopt;
    const Call call = co_await _call();
    const Result<QJsonValue> result = co_await call.api->apiUserDeviceDeletePost(call.headers, deviceId);
    _logResult(result);
    const std::optional<BodyEnvelope> envelope =
        _envelope(result, QStringLiteral("删除设备"), QStringLiteral("deleteDeviceForId"));
    if (envelope && envelope->code == 200)
        co_return true;
    co_return std::nullopt;
}

std::optional<QString> ApiServiceWithLogging::_textResult(const Result<QJsonValue> &result, const QString &operation,
                                                          const QString &wrapper)
{
    const std::optional<BodyEnvelope> envelope = _envelope(result, operation, wrapper);
    if (!envelope)
        return std::nullopt;
    // An optional that holds an empty text, not an empty optional. Callers must test for a value
    // first: "" is success, a text is the backend's message, and no value is a failure without
    // explanation.
    if (envelope->code == 200)
        return QString();
    // Empty text means success to the callers: a failure without a message
    // must not read as one.
    if (!envelope->hasMsg || envelope->msg.isEmpty())
        return std::nullopt;
    return envelope->msg;
}

QCoro::Task<std::optional<QString>> ApiServiceWithLogging::bindInviteCode(QString inviteCode)
{
    logLine(QStringLiteral("🎟️ 绑定邀请码"));
    const Call call = co_await _call();
    const Result<QJsonValue> result = co_await call.api->apiUserBindInviteCodePost(call.headers, inviteCode);
    _logResult(result);
    co_return _textResult(result, QStringLiteral("绑定邀请码"), QStringLiteral("bindInviteCode"));
}

} // namespace zelko
