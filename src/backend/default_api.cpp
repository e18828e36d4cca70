/*
 * Turns each backend endpoint into a method that names its path, HTTP method and fields and
 * returns the task of the running request. Most endpoints build an ApiRequest through formRequest
 * or queryRequest, which take the common headers from endpointRequest, and pass it to _send for
 * the decoded body. The two list endpoints use _sendForAnswer instead, because their callers also
 * need the raw text. The endpoint methods are not coroutines themselves: they build the request at
 * once and hand on the task of the sending method. Envelope codes are not examined here.
 */
#include "backend/default_api.h"

#include "backend/http_client.h"

namespace zelko::backend {

namespace {

using Method = ApiRequest::Method;

// The fields keep the order in which the endpoint lists them.
ApiRequest formRequest(const QString &path, const CommonHeaders &headers, ApiFields fields)
{
    ApiRequest request = endpointRequest(Method::Post, path, headers);
    request.bodyKind = ApiRequest::BodyKind::Form;
    request.form = std::move(fields);
    return request;
}

// Leaves the body kind at its default, as the values travel in the query.
ApiRequest queryRequest(const QString &path, const CommonHeaders &headers, ApiFields query)
{
    ApiRequest request = endpointRequest(Method::Get, path, headers);
    request.query = std::move(query);
    return request;
}

// The value keeps its JSON type: type 1 stays a number and "0" stays a text until the client
// encodes the request.
ApiField field(const char *name, const QJsonValue &value)
{
    return ApiField{QString::fromLatin1(name), value};
}

} // namespace

// The one place that writes the four common headers, so a header added here reaches every endpoint
// that is given CommonHeaders. The numbers are written as decimal text.
ApiRequest endpointRequest(ApiRequest::Method method, const QString &path, const CommonHeaders &headers)
{
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.headers.insert(QStringLiteral("Authorization"), headers.authorization);
    request.headers.insert(QStringLiteral("TimeStamp"), QString::number(headers.timeStamp));
    request.headers.insert(QStringLiteral("App-Version"), QString::number(headers.appVersion));
    request.headers.insert(QStringLiteral("Channel"), headers.channel);
    return request;
}

// Drops everything but the decoded data, including the raw text. An error passes through
// unchanged, so callers see the same error from either sending method.
ApiResult<QJsonValue> decodedBody(const ApiResult<ApiResponse> &answer)
{
    if (!answer.ok())
        return answer.error();
    return answer.value().data;
}

QCoro::Task<ApiResult<ApiResponse>> DefaultApi::_sendForAnswer(ApiRequest request)
{
    // The local copy lives in the coroutine frame and keeps the client alive until the answer is
    // in, even if this object is destroyed or init replaces the clients in the meantime.
    const std::shared_ptr<HttpClient> client = m_client;
    co_return co_await client->send(std::move(request));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::_send(ApiRequest request)
{
    // Copied for the same reason as in _sendForAnswer: after the wait nothing here depends on this
    // object.
    const std::shared_ptr<HttpClient> client = m_client;
    const ApiResult<ApiResponse> result = co_await client->send(std::move(request));
    co_return decodedBody(result);
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiLoginLoginPost(CommonHeaders headers, QString phone,
    std::optional<QString> password, int type, std::optional<QString> verifyCode, QString deviceId,
    QString deviceName)
{
    // Optional values are left out rather than sent empty. A login with a password and no code
    // sends phone, password, type, device_id and device_name; one with only a code has verify_code
    // after type instead of the password before it.
    ApiFields fields{field("phone", phone)};
    if (password)
        fields.append(field("password", *password));
    fields.append(field("type", type));
    if (verifyCode)
        fields.append(field("verify_code", *verifyCode));
    fields.append(field("device_id", deviceId));
    fields.append(field("device_name", deviceName));
    return _send(formRequest(QStringLiteral("/api/login/login"), headers, fields));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiSmsSendCodePost(CommonHeaders headers, QString phone, int type)
{
    return _send(formRequest(QStringLiteral("/api/sms/send-code"), headers,
                                         {field("phone", phone), field("type", type)}));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiUserForgetPasswordPost(CommonHeaders headers, QString phone,
    QString verifyCode, QString password, QString passwordConfirm)
{
    // The confirmation is sent along as given; whether the two passwords match is not checked on
    // this path.
    return _send(formRequest(QStringLiteral("/api/user/forget-password"), headers,
                                         {field("phone", phone), field("verify_code", verifyCode),
                                          field("password", password), field("password_confirm", passwordConfirm)}));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiUserChangePasswordPost(CommonHeaders headers,
    QString oldPassword, QString password, QString passwordConfirm)
{
    return _send(formRequest(QStringLiteral("/api/user/change-password"), headers,
                                         {field("old_password", oldPassword), field("password", password),
                                          field("password_confirm", passwordConfirm)}));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiUserUserInfoGet(CommonHeaders headers, qint64 uid)
{
    // Sent as a JSON double, which holds whole numbers exactly up to 2^53, that is
    // 9007199254740992.
    return _send(queryRequest(QStringLiteral("/api/user/user-info"), headers,
                                          {field("uid", double(uid))}));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiUserSavePost(CommonHeaders headers, ProfileFields fields)
{
    // These seven fields are sent on every save, empty ones included, so the caller has to fill in
    // the values that should stay, as updateUserInfo does.
    ApiFields form{field("nickname", fields.nickname), field("avatar", fields.avatar),
                   field("province", fields.province), field("city", fields.city),
                   field("disable_search_type", fields.disableSearchType),
                   field("gender", fields.gender), field("signature", fields.signature)};
    // The only field that may be missing from the form; no value means it is not sent at all.
    if (fields.birthday)
        form.append(field("birthday", *fields.birthday));
    return _send(formRequest(QStringLiteral("/api/user/save"), headers, form));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::findFriend(CommonHeaders headers, QString keyword)
{
    // is_qrcode is fixed, and a text rather than a number, so each search through this method
    // carries the same value.
    return _send(queryRequest(QStringLiteral("/api/user/search"), headers,
                                          {field("keyword", keyword), field("is_qrcode", QStringLiteral("0"))}));
}

QCoro::Task<ApiResult<ApiResponse>> DefaultApi::apiUserDeviceListGet(CommonHeaders headers)
{
    // Returns the whole answer: getDeviceList may have to look up the first key of "data" in the
    // raw text, which _send would have dropped.
    return _sendForAnswer(queryRequest(QStringLiteral("/api/user-device/list"), headers, {}));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiUserDeviceDeletePost(CommonHeaders headers,
    std::optional<qint64> id)
{
    ApiFields fields;
    // Without an id the form stays empty and is still posted. The id is converted to a double, as
    // the uid is in apiUserUserInfoGet.
    if (id)
        fields.append(field("id", double(*id)));
    return _send(formRequest(QStringLiteral("/api/user-device/delete"), headers, fields));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiUserBindInviteCodePost(CommonHeaders headers, QString inviteCode)
{
    return _send(formRequest(QStringLiteral("/api/user/bind-invite-code"), headers,
                                         {field("invite_code", inviteCode)}));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiUploadUploadPost(CommonHeaders headers, MultipartPart file)
{
    ApiRequest request = endpointRequest(Method::Post, QStringLiteral("/api/upload/upload"), headers);
    request.bodyKind = ApiRequest::BodyKind::Multipart;
    // Replaces whatever name the caller gave the part. The part was taken by value, so the
    // caller's own copy keeps its name.
    file.name = QStringLiteral("file[]");
    // The file comes first, followed by a plain text part. The category is fixed, so all uploads
    // through this method carry the same one.
    request.parts = {file, MultipartPart{QStringLiteral("category"), QStringLiteral("avatar"), {}, {}, {}}};
    return _send(std::move(request));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiComplaintSavePost(QString content, std::optional<QString> images,
    QString chatId)
{
    // Built by hand because this method takes no CommonHeaders; of the common headers only
    // Authorization and Channel are set here.
    ApiRequest request;
    request.method = Method::Post;
    request.path = QStringLiteral("/api/complaint/save");
    request.headers.insert(QStringLiteral("Authorization"), QStringLiteral("{{Authorization}}"));
    request.headers.insert(QStringLiteral("Channel"), QStringLiteral("{{Channel}}"));
    request.bodyKind = ApiRequest::BodyKind::Form;
    request.form = {field("content", content)};
    // The images form one text field, so several have to be joined by the caller beforehand.
    // Without a value the field is left out.
    if (images)
        request.form.append(field("images", *images));
    // The key is written chatId in this form but chat_id in revokeMessage, so the two cannot share
    // a constant.
    request.form.append(field("chatId", chatId));
    return _send(std::move(request));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::revokeMessage(CommonHeaders headers, QString groupId,
    QString msgSeq, QString chatId, QString reason)
{
    // msg_seq is passed on as text, exactly as the caller holds it, with no number conversion as
    // for the device id.
    return _send(formRequest(QStringLiteral("/api/chat/group-revoke-msg"), headers,
                                         {field("group_id", groupId), field("msg_seq", msgSeq),
                                          field("chat_id", chatId), field("reason", reason)}));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::setGroupBan(CommonHeaders headers, QString chatIds, QString groupId)
{
    // Here chatIds comes before groupId, while the wrapper's setGroupBan declares the group first.
    // Both are QString, so a swap would compile. type is fixed at the number 1.
    return _send(formRequest(QStringLiteral("/api/chat/group-ban"), headers,
                                         {field("chat_ids", chatIds), field("group_id", groupId), field("type", 1)}));
}

QCoro::Task<ApiResult<ApiResponse>> DefaultApi::getGroupBanList(CommonHeaders headers, QString groupId)
{
    // Like the device list, this keeps the raw text so that the order of the keys in "data" can
    // still be read.
    return _sendForAnswer(queryRequest(QStringLiteral("/api/chat/group-ban-user-list"), headers,
                                          {field("group_id", groupId)}));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiChatSaveGroupNotificationPost(CommonHeaders headers,
    QString groupId, QString content)
{
    return _send(formRequest(QStringLiteral("/api/chat/save-group-notification"), headers,
                                         {field("group_id", groupId), field("content", content)}));
}

QCoro::Task<ApiResult<QJsonValue>> DefaultApi::apiChatGroupNotificationGet(CommonHeaders headers, QString groupId)
{
    return _send(queryRequest(QStringLiteral("/api/chat/group-notification"), headers,
                                          {field("group_id", groupId)}));
}

} // namespace zelko::backend
