#pragma once

#include "backend/account_records.h"
#include "backend/api_request.h"
#include "backend/default_api.h"
#include "backend/standard_api_response.h"
#include "common/app_config.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace zelko {

class PreferencesStore;
class TokenStore;

namespace backend {
class HttpClient;
}

// The one client of the operator's backend. `init` builds the API client and
// the upload client with their chain of request steps (logging,
// authorization, device, signing); the wrappers below are what callers use.
// Requests issued before `init` has finished wait for it (and start it when
// nobody has). Wrappers marked "fails" hand transport and decoding errors to
// the caller as an ApiResult error; the others turn them into their result.
class ApiServiceWithLogging : public QObject
{
    Q_OBJECT
public:
    template <typename T>
    using Result = backend::ApiResult<T>;
    using LoginResponse = backend::StandardApiResponse<backend::LoginRsp>;

    // The token is read and written through `tokens`; "user_id" is a plain
    // value of `preferences`. Both must outlive this object.
    ApiServiceWithLogging(AppConfig config, PreferencesStore &preferences, TokenStore &tokens,
                          QObject *parent = nullptr);
    ~ApiServiceWithLogging() override;

    // Time-outs of the clients that the next `init` builds (connect and
    // receive alike): 10 s for the API client, 30 s for the upload client.
    void setTimeouts(std::chrono::milliseconds api, std::chrono::milliseconds upload);

    // Waits for PlatformInfo::init, then builds (or replaces) both clients.
    QCoro::Task<void> init();
    bool isInitialized() const { return m_api != nullptr; }

    // ---- account ----------------------------------------------------------
    // The login envelope (nothing when the answer has no body). On code 200
    // with a non-empty token, the token and "user_id" are stored before it
    // returns. Fails.
    QCoro::Task<Result<std::optional<LoginResponse>>> login(std::optional<QString> password, QString phone, int type,
                                                            std::optional<QString> verifyCode = std::nullopt);
    // {"code", "msg", "data"}; {"code": 200, "msg": "ok", "data": null} for no body. Fails.
    QCoro::Task<Result<QJsonObject>> sendSmsCode(QString phone, int type = 1);
    // {"code", "msg", "data"} of the EmptyRsp envelope; 200/"ok" for no body. Fails.
    QCoro::Task<Result<QJsonObject>> forgetPassword(QString password, QString passwordConfirm, QString phone,
                                                    QString verifyCode);
    QCoro::Task<Result<QJsonObject>> changePassword(QString oldPassword, QString password, QString passwordConfirm);
    // The "data" object on code 200; nothing otherwise.
    QCoro::Task<std::optional<QJsonObject>> getUserInfo(qint64 uid);

    struct ProfileChanges
    {
        std::optional<QString> avatar, city, gender, nickname, province, signature;
        // "yyyy-MM-dd"; sent only when given (the backend keeps the stored one).
        std::optional<QString> birthday;
    };
    // Saves the given fields over the current profile; true on code 200.
    QCoro::Task<bool> updateUserInfo(ProfileChanges changes);
    // As sendSmsCode. Fails.
    QCoro::Task<Result<QJsonObject>> findFriend(QString keyword);
    QCoro::Task<std::optional<QList<QJsonObject>>> getDeviceList();
    // true on code 200; nothing otherwise.
    QCoro::Task<std::optional<bool>> deleteDeviceForId(QString id);
    // "" on code 200; the backend's message otherwise; nothing for no answer
    // (and for a failure that carries no message).
    QCoro::Task<std::optional<QString>> bindInviteCode(QString inviteCode);

    // ---- uploads and complaints ------------------------------------------
    // A path starting with ":/" or "assets/" names a packaged resource, any
    // other a file on disk. The URL of the stored file, or nothing.
    QCoro::Task<std::optional<QString>> uploadAvatar(QString path);
    // The URLs of the stored files (missing files skipped); empty on failure.
    QCoro::Task<QStringList> uploadImages(QStringList paths);
    QCoro::Task<bool> saveComplaint(QString content, std::optional<QStringList> images, QString chatId);

    // ---- group administration ---------------------------------------------
    QCoro::Task<std::optional<bool>> revokeMessage(QString groupId, QString msgSeq, QString chatId, QString reason);
    QCoro::Task<std::optional<QString>> setGroupBan(QString groupId, QString chatId);
    QCoro::Task<std::optional<QStringList>> getGroupBanList(QString groupId);
    QCoro::Task<std::optional<QString>> apiChatSaveGroupNotificationPost(QString groupId, QString content);
    // The notice on code 200 (nothing when there is none); nothing for a failure code.
    QCoro::Task<std::optional<QString>> apiChatGroupNotificationGet(QString groupId);

    // The list inside a device-list or ban-list "data": the list itself, or
    // in an object the first of `keys` that is present, else its first value
    // in the order of the answer's `body` (the raw text "data" was read from).
    static std::optional<QJsonArray> listInData(const QJsonValue &data, const QStringList &keys,
                                                const QByteArray &body);

signals:
    void initialized();
    // An answer said that `token`, which the request carried, is no longer
    // valid (HTTP 401 or envelope code 401).
    void tokenRejected(const QString &token);

private:
    // What a wrapper needs to call an endpoint: the endpoint class (once init
    // has finished) and the common header values.
    struct Call
    {
        std::shared_ptr<backend::DefaultApi> api;
        backend::CommonHeaders headers;
    };

    // The endpoint class, once `init` has finished.
    QCoro::Task<std::shared_ptr<backend::DefaultApi>> _api();
    QCoro::Task<std::shared_ptr<backend::HttpClient>> _uploadClient();
    QCoro::Task<backend::CommonHeaders> _headers();
    // Waits for init and gathers the headers. (Wrappers call the endpoint
    // themselves: lambdas capturing coroutine parameters miscompile on GCC 12.)
    QCoro::Task<Call> _call();
    // Logs the decoded body of a finished call.
    static void _logResult(const Result<QJsonValue> &result);
    // The body envelope of a wrapper that turns errors into results: nothing
    // (after logging the error) on an error, no body, or a body that is not one.
    static std::optional<backend::BodyEnvelope> _envelope(const Result<QJsonValue> &result, const QString &operation,
                                                          const QString &wrapper);
    // bindInviteCode / setGroupBan / saving a notice: "" on code 200, else the message.
    static std::optional<QString> _textResult(const Result<QJsonValue> &result, const QString &operation,
                                              const QString &wrapper);

    AppConfig m_config;
    PreferencesStore &m_preferences;
    TokenStore &m_tokens;
    std::chrono::milliseconds m_apiTimeout{10000};
    std::chrono::milliseconds m_uploadTimeout{30000};
    int m_initRuns = 0;
    std::shared_ptr<backend::HttpClient> m_apiClient;
    std::shared_ptr<backend::HttpClient> m_uploadClient;
    std::shared_ptr<backend::DefaultApi> m_api;
};

} // namespace zelko
