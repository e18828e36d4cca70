/*
 * Plain functions edit or sign a request, and the chain links call them with values read at
 * sending time. The links share no state but the request itself, so their order in the chain
 * counts: signing covers the headers as earlier links left them, and a link that changes
 * "Authorization" must therefore run before SigningStep.
 */
#include "backend/request_steps.h"

#include "backend/api_log.h"
#include "backend/request_signature.h"
#include "backend/token_store.h"
#include "common/logging.h"
#include "platform/platform_info.h"
#include "platform/version_parser.h"

#include <QDateTime>

namespace zelko::backend {

void authorizeRequest(ApiRequest &request, const QString &token)
{
    // With an empty token the header stays as the caller set it.
    if (!token.isEmpty())
        request.headers.insert(QStringLiteral("Authorization"), token);
}

void addDeviceHeader(ApiRequest &request, const QString &deviceModel)
{
    request.headers.insert(QStringLiteral("Device"), deviceModel);
}

QString generateHeaderSign(const ApiRequest &request, const QString &headerSecret)
{
    return headerSignature(request.headers, headerSecret);
}

QString generateParamSign(const ApiRequest &request, const QString &paramSecret)
{
    QMap<QString, QString> params;
    const auto add = [&params](const ApiFields &fields) {
        for (const ApiField &field : fields) {
            if (const std::optional<QString> text = fieldText(field.value))
                params.insert(field.name, *text);
        }
    };
    // The query goes in first because a later insert replaces an earlier one: query a=1 with form
    // a=2 is signed as a=2.
    add(request.query);
    if (request.bodyKind == ApiRequest::BodyKind::Form)
        add(request.form);
    return paramSignature(params, paramSecret);
}

Signatures signRequest(ApiRequest &request, const SigningValues &values)
{
    // These must be set before the header signature is made, since it covers all three; a change
    // afterwards would leave the sent headers and "sign" in disagreement.
    request.headers.insert(QStringLiteral("TimeStamp"), QString::number(values.timeStamp));
    request.headers.insert(QStringLiteral("App-Version"), QString::number(values.appVersion));
    request.headers.insert(QStringLiteral("Channel"), values.channel);

    Signatures signatures;
    signatures.headerSign = generateHeaderSign(request, values.headerSecret);
    if (!signatures.headerSign.isEmpty())
        request.headers.insert(QStringLiteral("sign"), signatures.headerSign);

    // Computed before "sign" is appended, so the signature does not cover itself.
    signatures.paramSign = generateParamSign(request, values.paramSecret);
    if (!signatures.paramSign.isEmpty()) {
        const ApiField sign{QStringLiteral("sign"), signatures.paramSign};
        // A multipart POST with query fields matches neither branch: its paramSign is still
        // returned to the caller, but not sent.
        if (request.method == ApiRequest::Method::Post && request.bodyKind == ApiRequest::BodyKind::Form)
            request.form.append(sign);
        else if (request.method == ApiRequest::Method::Get)
            request.query.append(sign);
    }
    return signatures;
}

// ---- chain links -------------------------------------------------------------

QCoro::Task<void> RequestStep::onRequest(ApiRequest &)
{
    // The co_return makes this default a coroutine that finishes without waiting, so a link that
    // only watches results need not override it.
    co_return;
}

void RequestStep::onResponse(const ApiRequest &, const ApiResponse &) {}

void RequestStep::onError(const ApiRequest &, const ApiError &) {}

QCoro::Task<void> LoggingStep::onRequest(ApiRequest &request)
{
    // Shows the request as it stands at this link's place in the chain; what later links add is
    // not in the block.
    qCInfo(lcBackend).noquote() << _logRequest(request, m_baseUrl);
    co_return;
}

void LoggingStep::onResponse(const ApiRequest &, const ApiResponse &response)
{
    qCInfo(lcBackend).noquote() << _logResponse(response);
}

void LoggingStep::onError(const ApiRequest &request, const ApiError &error)
{
    qCWarning(lcBackend).noquote() << _logError(request, error);
}

QCoro::Task<void> AuthorizationStep::onRequest(ApiRequest &request)
{
    // The request is a reference held across this wait, so the caller must keep it alive;
    // HttpClient::send does so in its own frame.
    authorizeRequest(request, co_await m_tokens.readToken());
}

QCoro::Task<void> DeviceStep::onRequest(ApiRequest &request)
{
    addDeviceHeader(request, PlatformInfo::deviceModel());
    co_return;
}

QCoro::Task<void> SigningStep::onRequest(ApiRequest &request)
{
    SigningValues values;
    // Taken at signing, so time spent waiting in earlier links does not age the stamp.
    values.timeStamp = QDateTime::currentSecsSinceEpoch();
    values.appVersion = VersionParser::parseAppVersion(m_projectDir);
    values.channel = PlatformInfo::channel();
    values.headerSecret = m_headerSecret;
    values.paramSecret = m_paramSecret;
    const Signatures signatures = signRequest(request, values);
    // Only the digests: the texts they were made from hold the secrets.
    qCInfo(lcBackend).noquote() << QStringLiteral("headerSign: ") + signatures.headerSign;
    qCInfo(lcBackend).noquote() << QStringLiteral("paramSign: ") + signatures.paramSign;
    co_return;
}

} // namespace zelko::backend
