#include "backend/http_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace zelko::backend {

namespace {

// A quoted value of a Content-Disposition parameter: quotes and line breaks
// percent-encoded, as browsers send them.
QByteArray dispositionValue(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

QHttpMultiPart *buildMultipart(const QList<MultipartPart> &parts)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const MultipartPart &part : parts) {
        QHttpPart httpPart;
        QByteArray disposition = "form-data; name=" + dispositionValue(part.name);
        if (part.isFile()) {
            disposition += "; filename=" + dispositionValue(part.fileName);
            httpPart.setHeader(QNetworkRequest::ContentTypeHeader, part.contentType);
            httpPart.setBody(part.bytes);
        } else {
            httpPart.setBody(part.text.toUtf8());
        }
        httpPart.setRawHeader("Content-Disposition", disposition);
        multipart->append(httpPart);
    }
    return multipart;
}

} // namespace

HttpClient::HttpClient(Options options)
    : m_options(std::move(options)), m_network(std::make_unique<QNetworkAccessManager>())
{
}

HttpClient::~HttpClient()
{
    // The last request of a replaced client ends inside its reply's signal:
    // the network manager (and the reply it owns) must outlive that emission.
    m_network.release()->deleteLater();
}

std::optional<QJsonValue> HttpClient::decodeJson(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    // The JSON reader takes only objects and arrays at the top: wrap the body
    // so that a bare text, number or null reads too. Exactly one element must
    // come out, or the body held more than one value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

QCoro::Task<ApiResult<ApiResponse>> HttpClient::send(ApiRequest request)
{
    const std::shared_ptr<HttpClient> keepAlive = shared_from_this();
    const QList<std::shared_ptr<RequestStep>> steps = m_steps;
    for (const std::shared_ptr<RequestStep> &step : steps)
        co_await step->onRequest(request);

    const QUrl url = request.url(m_options.baseUrl);
    QNetworkRequest networkRequest(url);
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    networkRequest.setTransferTimeout(int(m_options.receiveTimeout.count()));

    QNetworkReply *reply = nullptr;
    switch (request.bodyKind) {
    case ApiRequest::BodyKind::None:
        reply = request.method == ApiRequest::Method::Get ? m_network->get(networkRequest)
                                                          : m_network->post(networkRequest, QByteArray());
        break;
    case ApiRequest::BodyKind::Form:
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = m_network->post(networkRequest, ApiRequest::encodeFields(request.form));
        break;
    case ApiRequest::BodyKind::Multipart: {
        QHttpMultiPart *multipart = buildMultipart(request.parts);
        reply = m_network->post(networkRequest, multipart);
        multipart->setParent(reply);
        break;
    }
    }
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    // The connect time-out: the request must have gone out by then. The
    // receive time-out is the transfer time-out (no data for that long).
    bool sent = false;
    bool connectTimedOut = false;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, [&] {
        sent = true;
        connectTimer.stop();
    });
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
        if (!sent) {
            connectTimedOut = true;
            reply->abort();
        }
    });
    connectTimer.start(m_options.connectTimeout);

    co_await qCoro(reply).waitForFinished();
    connectTimer.stop();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError networkError = reply->error();

    ApiError error;
    error.url = url;
    bool failed = true;
    if (connectTimedOut) {
        error.kind = ApiError::Kind::ConnectionTimeout;
        error.message = QStringLiteral("no connection within %1 ms").arg(m_options.connectTimeout.count());
    } else if (networkError == QNetworkReply::OperationCanceledError || networkError == QNetworkReply::TimeoutError) {
        // Nothing else aborts a reply: this is the transfer time-out.
        error.kind = sent ? ApiError::Kind::ReceiveTimeout : ApiError::Kind::ConnectionTimeout;
        error.message = QStringLiteral("no data within %1 ms").arg(m_options.receiveTimeout.count());
    } else if (statusAttribute.isValid() && (statusAttribute.toInt() < 200 || statusAttribute.toInt() > 299)) {
        error.kind = ApiError::Kind::BadResponse;
        error.status = statusAttribute.toInt();
        error.body = body;
        error.message = QStringLiteral("HTTP status %1").arg(*error.status);
    } else if (networkError != QNetworkReply::NoError) {
        error.kind = ApiError::Kind::ConnectionError;
        error.message = reply->errorString();
    } else {
        failed = false;
    }

    if (!failed) {
        const std::optional<QJsonValue> data = decodeJson(body);
        if (data) {
            ApiResponse response{statusAttribute.toInt(), url, body, *data};
            for (const std::shared_ptr<RequestStep> &step : steps)
                step->onResponse(request, response);
            co_return response;
        }
        error.kind = ApiError::Kind::Unknown;
        error.status = statusAttribute.toInt();
        error.body = body;
        error.message = QStringLiteral("the answer is not JSON");
    }
    for (const std::shared_ptr<RequestStep> &step : steps)
        step->onError(request, error);
    co_return error;
}

} // namespace zelko::backend
