/*
 * Runs a request through the client's steps, exchanges it over the transport session and turns the
 * outcome into a decoded ApiResponse or an ApiError. The steps edit the coroutine's own copy of
 * the request; the URL and the transport call are built only after the last step, so what a step
 * adds still goes out. The same steps then hear the result, in the order in which they saw the
 * request.
 */
#include "backend/http_client.h"

#include "transport/transport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zelko::backend {

namespace {

transport::HttpCall toCall(const ApiRequest &request, const QUrl &url, const HttpClient::Options &options)
{
    transport::HttpCall call;
    call.method = request.method == ApiRequest::Method::Get ? transport::HttpCall::Method::Get
                                                            : transport::HttpCall::Method::Post;
    call.url = url;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        call.headers.append({it.key().toUtf8(), it.value().toUtf8()});
    // Options holds milliseconds already, so the counts need no conversion; int limits a time-out
    // to 2147483647 ms, about 24 days.
    call.connectTimeoutMs = int(options.connectTimeout.count());
    call.transferTimeoutMs = int(options.receiveTimeout.count());
    switch (request.bodyKind) {
    case ApiRequest::BodyKind::None:
        break;
    case ApiRequest::BodyKind::Form:
        call.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
        call.body = ApiRequest::encodeFields(request.form);
        break;
    case ApiRequest::BodyKind::Multipart:
        for (const MultipartPart &part : request.parts) {
            // The last value marks a file part; a text part leaves file name and content type
            // empty.
            if (part.isFile())
                call.parts.append({part.name, part.fileName, part.contentType.toUtf8(), part.bytes, true});
            else
                call.parts.append({part.name, {}, {}, part.text.toUtf8(), false});
        }
        break;
    }
    return call;
}

} // namespace

HttpClient::HttpClient(Options options) : m_options(std::move(options)) {}

HttpClient::~HttpClient() = default;

std::optional<QJsonValue> HttpClient::decodeJson(const QByteArray &body)
{
    // A body of white space alone counts as empty too. Without this check it would be wrapped to
    // an empty array and be refused for having no element.
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    // The JSON reader takes only objects and arrays at the top: wrap the body
    // so that a bare text, number or null reads too. Exactly one element must
    // come out, or the body held more than one value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    // For example, the body 7 becomes [7] and gives the number 7, while 1,2 becomes [1,2], which
    // parses but has two elements and is refused.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

QCoro::Task<ApiResult<ApiResponse>> HttpClient::send(ApiRequest request)
{
    // Held in the coroutine frame, this keeps the members alive across each co_await. The client
    // must already be owned by a shared_ptr, or shared_from_this throws std::bad_weak_ptr.
    const std::shared_ptr<HttpClient> keepAlive = shared_from_this();
    // A copy, so a step added while this request is suspended neither disturbs the loops nor hears
    // of a request it never saw.
    const QList<std::shared_ptr<RequestStep>> steps = m_steps;
    // Awaited one by one: a later step sees the edits of the earlier ones, which signing relies
    // on.
    for (const std::shared_ptr<RequestStep> &step : steps)
        co_await step->onRequest(request);

    const QUrl url = request.url(m_options.baseUrl);
    // Nothing suspends between the check and the assignment, so requests interleaved on one thread
    // share one session.
    if (!m_http)
        m_http = transport::module().createHttpSession();
    const transport::HttpOutcome outcome = co_await m_http->exchange(toCall(request, url, m_options));

    ApiError error;
    error.url = url;
    bool failed = true;
    using Failure = transport::HttpOutcome::Failure;
    // The order of the cases matters. Time-outs come first; then a received status outside
    // 200..299 wins over other failures, so 404 with a failure is BadResponse. Status 0 with such
    // a failure, or 200 with one, is ConnectionError.
    if (outcome.failure == Failure::ConnectTimeout) {
        error.kind = ApiError::Kind::ConnectionTimeout;
        error.message = QStringLiteral("no connection within %1 ms").arg(m_options.connectTimeout.count());
    } else if (outcome.failure == Failure::TransferTimeout) {
        error.kind = ApiError::Kind::ReceiveTimeout;
        error.message = QStringLiteral("no data within %1 ms").arg(m_options.receiveTimeout.count());
    } else if (outcome.status != 0 && (outcome.status < 200 || outcome.status > 299)) {
        error.kind = ApiError::Kind::BadResponse;
        error.status = outcome.status;
        error.body = outcome.body;
        error.message = QStringLiteral("HTTP status %1").arg(outcome.status);
    } else if (outcome.failure != Failure::None) {
        error.kind = ApiError::Kind::ConnectionError;
        error.message = outcome.errorText;
    } else {
        failed = false;
    }

    if (!failed) {
        const std::optional<QJsonValue> data = decodeJson(outcome.body);
        if (data) {
            ApiResponse response{outcome.status, url, outcome.body, *data};
            for (const std::shared_ptr<RequestStep> &step : steps)
                step->onResponse(request, response);
            co_return response;
        }
        // An undecodable answer joins the common error path below and keeps its status and raw
        // body for the caller.
        error.kind = ApiError::Kind::Unknown;
        error.status = outcome.status;
        error.body = outcome.body;
        error.message = QStringLiteral("the answer is not JSON");
    }
    for (const std::shared_ptr<RequestStep> &step : steps)
        step->onError(request, error);
    co_return error;
}

} // namespace zelko::backend
