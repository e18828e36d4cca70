#pragma once

#include "backend/api_request.h"

#include <QCoro/QCoroTask>

namespace zelko {
class TokenStore;
}

namespace zelko::backend {

// ---- The steps as plain functions over a request ---------------------------

// Authorization step: a stored (non-empty) token replaces "Authorization",
// verbatim, with no scheme word in front.
void authorizeRequest(ApiRequest &request, const QString &token);

// Device step: "Device" = the device model.
void addDeviceHeader(ApiRequest &request, const QString &deviceModel);

// The "sign" header over "App-Version", "Authorization", "Channel" and
// "TimeStamp" (a missing header counts as empty text). Never empty.
QString generateHeaderSign(const ApiRequest &request, const QString &headerSecret);

// The "sign" parameter over every query field and, for a form body, every
// form field (a form field replaces a query field of the same name; null
// fields are left out). Empty text when there is nothing to sign.
QString generateParamSign(const ApiRequest &request, const QString &paramSecret);

struct SigningValues
{
    qint64 timeStamp = 0;  // Unix seconds
    int appVersion = 0;
    QString channel;
    QString headerSecret;
    QString paramSecret;
};

struct Signatures
{
    QString headerSign;
    QString paramSign;
};

// Signing step: sets "TimeStamp", "App-Version" and "Channel", the "sign"
// header, and the "sign" parameter - appended last to a POST form body, or to
// the query of a GET. A multipart or bodiless POST gets no "sign" parameter.
Signatures signRequest(ApiRequest &request, const SigningValues &values);

// ---- The steps as links of a client's chain --------------------------------

// One link of an HTTP client's chain. Requests pass the links in order before
// they are sent; answers and failures are reported to each link in order.
class RequestStep
{
public:
    virtual ~RequestStep() = default;
    virtual QCoro::Task<void> onRequest(ApiRequest &request);
    virtual void onResponse(const ApiRequest &request, const ApiResponse &response);
    virtual void onError(const ApiRequest &request, const ApiError &error);
};

// Writes the request, response and error blocks (secrets masked) to lcBackend.
class LoggingStep final : public RequestStep
{
public:
    explicit LoggingStep(QUrl baseUrl) : m_baseUrl(std::move(baseUrl)) {}
    QCoro::Task<void> onRequest(ApiRequest &request) override;
    void onResponse(const ApiRequest &request, const ApiResponse &response) override;
    void onError(const ApiRequest &request, const ApiError &error) override;

private:
    QUrl m_baseUrl;
};

// Reads the stored token anew for every request.
class AuthorizationStep final : public RequestStep
{
public:
    explicit AuthorizationStep(TokenStore &tokens) : m_tokens(tokens) {}
    QCoro::Task<void> onRequest(ApiRequest &request) override;

private:
    TokenStore &m_tokens;
};

class DeviceStep final : public RequestStep
{
public:
    QCoro::Task<void> onRequest(ApiRequest &request) override;
};

// Takes the App-Version number anew for every request (environment and
// manifest, see VersionParser) and logs only the digests.
class SigningStep final : public RequestStep
{
public:
    SigningStep(QString headerSecret, QString paramSecret, QString projectDir)
        : m_headerSecret(std::move(headerSecret)), m_paramSecret(std::move(paramSecret)),
          m_projectDir(std::move(projectDir)) {}
    QCoro::Task<void> onRequest(ApiRequest &request) override;

private:
    QString m_headerSecret;
    QString m_paramSecret;
    QString m_projectDir;
};

} // namespace zelko::backend
