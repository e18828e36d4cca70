#pragma once

#include "backend/api_request.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>

#include <memory>

namespace zelko::backend {

class HttpClient;

// The header values every endpoint sends; the request chain sets TimeStamp,
// App-Version and Channel anew and replaces Authorization when a token is stored.
struct CommonHeaders
{
    QString authorization;  // the stored token, or empty text
    qint64 timeStamp = 0;   // Unix seconds
    int appVersion = 1;
    QString channel;
};

// The backend's 17 endpoints. Each builds its request, sends it through the
// API client and gives the body decoded as JSON (Null for no body) or the
// error; the two list endpoints give the whole answer, whose raw body tells
// the order of the keys as sent. Callers use the wrappers of
// ApiServiceWithLogging, not this class.
class DefaultApi
{
public:
    explicit DefaultApi(std::shared_ptr<HttpClient> client) : m_client(std::move(client)) {}

    // 1. "type": 1 password login, 0 SMS-code login. Password and code are
    // sent only when given.
    QCoro::Task<ApiResult<QJsonValue>> apiLoginLoginPost(CommonHeaders headers, QString phone,
        std::optional<QString> password, int type, std::optional<QString> verifyCode, QString deviceId,
        QString deviceName);
    // 2. "type": 1 login, 2 password recovery.
    QCoro::Task<ApiResult<QJsonValue>> apiSmsSendCodePost(CommonHeaders headers, QString phone, int type);
    // 3.
    QCoro::Task<ApiResult<QJsonValue>> apiUserForgetPasswordPost(CommonHeaders headers, QString phone,
        QString verifyCode, QString password, QString passwordConfirm);
    // 4.
    QCoro::Task<ApiResult<QJsonValue>> apiUserChangePasswordPost(CommonHeaders headers, QString oldPassword,
        QString password, QString passwordConfirm);
    // 5.
    QCoro::Task<ApiResult<QJsonValue>> apiUserUserInfoGet(CommonHeaders headers, qint64 uid);
    // 6. "birthday" ("yyyy-MM-dd") is sent only when given.
    struct ProfileFields
    {
        QString nickname, avatar, province, city, disableSearchType, gender, signature;
        std::optional<QString> birthday;
    };
    QCoro::Task<ApiResult<QJsonValue>> apiUserSavePost(CommonHeaders headers, ProfileFields fields);
    // 7. "is_qrcode" is always "0".
    QCoro::Task<ApiResult<QJsonValue>> findFriend(CommonHeaders headers, QString keyword);
    // 8.
    QCoro::Task<ApiResult<ApiResponse>> apiUserDeviceListGet(CommonHeaders headers);
    // 9. "id" is left out when it is none.
    QCoro::Task<ApiResult<QJsonValue>> apiUserDeviceDeletePost(CommonHeaders headers, std::optional<qint64> id);
    // 10.
    QCoro::Task<ApiResult<QJsonValue>> apiUserBindInviteCodePost(CommonHeaders headers, QString inviteCode);
    // 11. One file under "file[]", "category" = "avatar".
    QCoro::Task<ApiResult<QJsonValue>> apiUploadUploadPost(CommonHeaders headers, MultipartPart file);
    // 12. Sends "Authorization" = "{{Authorization}}" and "Channel" = "{{Channel}}"
    // (the chain fills them); "images" only when given.
    QCoro::Task<ApiResult<QJsonValue>> apiComplaintSavePost(QString content, std::optional<QString> images,
        QString chatId);
    // 13.
    QCoro::Task<ApiResult<QJsonValue>> revokeMessage(CommonHeaders headers, QString groupId, QString msgSeq,
        QString chatId, QString reason);
    // 14. "type" is always 1.
    QCoro::Task<ApiResult<QJsonValue>> setGroupBan(CommonHeaders headers, QString chatIds, QString groupId);
    // 15.
    QCoro::Task<ApiResult<ApiResponse>> getGroupBanList(CommonHeaders headers, QString groupId);
    // 16.
    QCoro::Task<ApiResult<QJsonValue>> apiChatSaveGroupNotificationPost(CommonHeaders headers, QString groupId,
        QString content);
    // 17.
    QCoro::Task<ApiResult<QJsonValue>> apiChatGroupNotificationGet(CommonHeaders headers, QString groupId);

private:
    QCoro::Task<ApiResult<ApiResponse>> _sendForAnswer(ApiRequest request);
    QCoro::Task<ApiResult<QJsonValue>> _send(ApiRequest request);

    std::shared_ptr<HttpClient> m_client;
};

// The decoded body of an answer, or its error.
ApiResult<QJsonValue> decodedBody(const ApiResult<ApiResponse> &answer);

// A request of the common shape: the four common headers, the method and path.
ApiRequest endpointRequest(ApiRequest::Method method, const QString &path, const CommonHeaders &headers);

} // namespace zelko::backend
