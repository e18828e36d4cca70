/*
 * Runs each HTTP call as a coroutine over one shared QNetworkAccessManager and turns the way its
 * reply ends into an outcome. A call is set up and started, signal handlers then watch its size
 * and its time to go out, and the coroutine sleeps until the reply finishes. Handlers and
 * coroutine share flags in the coroutine's frame, because the early stops all end as an aborted
 * reply and the flags alone tell them apart. abortAll() marks replies with a property for the same
 * reason.
 */
#include "transport/module/http_session.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace zelko::transport {

namespace {

// Marks a reply ended by abortAll(): the network layer reports that abort
// like the transfer time-out's.
constexpr char kAbortedProperty[] = "zelkoAborted";

// A quoted value of a Content-Disposition parameter: quotes and line breaks
// percent-encoded, as browsers send them.
QByteArray dispositionValue(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    // For example, the name a"b goes out as "a%22b", so a quote or line break in a file name
    // cannot end the value or the header early.
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

// The result has no parent yet: the caller must give it an owner that lives until the upload ends.
QHttpMultiPart *buildMultipart(const QList<FormPart> &parts)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const FormPart &part : parts) {
        QHttpPart httpPart;
        QByteArray disposition = "form-data; name=" + dispositionValue(part.name);
        if (part.isFile) {
            disposition += "; filename=" + dispositionValue(part.fileName);
            httpPart.setHeader(QNetworkRequest::ContentTypeHeader, part.contentType);
        }
        httpPart.setBody(part.bytes);
        httpPart.setRawHeader("Content-Disposition", disposition);
        multipart->append(httpPart);
    }
    return multipart;
}

QNetworkReply *start(QNetworkAccessManager &network, QNetworkRequest &request, const HttpCall &call)
{
    // A GET ignores the call's body, parts and content type.
    if (call.method == HttpCall::Method::Get)
        return network.get(request);
    if (!call.parts.isEmpty()) {
        QHttpMultiPart *multipart = buildMultipart(call.parts);
        QNetworkReply *reply = network.post(request, multipart);
        // The network layer reads the parts while it sends them, so they must live as long as the
        // reply; as its child they are deleted with it.
        multipart->setParent(reply);
        return reply;
    }
    if (!call.contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, call.contentType);
    return network.post(request, call.body);
}

// With 1000 bytes announced and 600 received this is true. Without a Content-Length there is
// nothing to compare and the body counts as whole. Encoded bodies are left out because `received`
// counts the bytes after decoding.
bool isShort(const QNetworkReply &reply, qint64 received)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return false;
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    return announced.isValid() && announced.toLongLong() != received;
}

} // namespace

// The last owner may be an exchange that resumes inside a signal of one of the manager's replies.
// Deleting the manager there would destroy that reply in mid-signal, so it waits for the event
// loop.
QtHttpSession::QtHttpSession()
    : m_network(new QNetworkAccessManager, [](QNetworkAccessManager *network) { network->deleteLater(); })
{
}

QtHttpSession::~QtHttpSession()
{
    // Running exchanges hold the manager too, so letting go of m_network alone would not end them.
    abortAll();
}

void QtHttpSession::abortAll()
{
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>()) {
        // The mark comes before abort(), which emits `finished` within the call: the exchange may
        // read the property before abort() returns.
        reply->setProperty(kAbortedProperty, true);
        reply->abort();
    }
}

QCoro::Task<HttpOutcome> QtHttpSession::exchange(HttpCall call)
{
    // Nothing of `this` is used after the first suspension: the session may go.
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    QNetworkRequest request(call.url);
    for (const auto &[name, value] : std::as_const(call.headers))
        request.setRawHeader(name, value);
    if (call.transferTimeoutMs > 0)
        request.setTransferTimeout(call.transferTimeoutMs);

    QNetworkReply *reply = start(*network, request, call);
    // Deleted later, not at once, since the coroutine may be running inside the reply's own
    // `finished` signal.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    HttpOutcome outcome;
    qint64 received = 0;
    bool tooLarge = false;
    const qint64 maxBytes = call.maxBodyBytes;
    // Stops the answer once its body is known to pass the limit: by its
    // Content-Length up front, or by the bytes it has sent.
    const auto stopWhenTooLarge = [reply, &tooLarge, maxBytes](qint64 bytes) {
        // A body of exactly the limit passes: with 1000, 1000 bytes go on and 1001 stop. The flag
        // keeps a second signal from aborting again.
        if (maxBytes <= 0 || bytes <= maxBytes || tooLarge)
            return false;
        // Set before abort(), whose signals run within the call and already need to see it.
        tooLarge = true;
        reply->abort();
        return true;
    };
    if (maxBytes > 0) {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stopWhenTooLarge] {
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid())
                stopWhenTooLarge(announced.toLongLong());
        });
    }
    if (call.onData) {
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [reply, &received, &tooLarge, stopWhenTooLarge, onData = call.onData] {
            if (tooLarge)
                return;
            const QByteArray chunk = reply->readAll();
            received += chunk.size();
            // The chunk that crosses the limit is dropped whole. With a limit of 1000 and two
            // chunks of 600, the first is handed on, the second brings the count to 1200 and stops
            // the reply.
            if (!stopWhenTooLarge(received))
                onData(chunk);
        });
    } else if (maxBytes > 0) {
        // Without onData the body stays in the reply's buffer until the end, so progress is the
        // only running count; `received` remains 0 until then.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [stopWhenTooLarge](qint64 bytes, qint64) { stopWhenTooLarge(bytes); });
    }

    // The connect time-out: the request must have gone out by then. The
    // transfer time-out (no data for that long) is the network layer's.
    bool sent = false;
    bool connectTimedOut = false;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    // The timer is the context object because the slot uses locals of this frame: the connection
    // ends when the frame does.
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
    if (call.connectTimeoutMs > 0)
        connectTimer.start(call.connectTimeoutMs);

    co_await qCoro(reply).waitForFinished();
    connectTimer.stop();

    // What no handler has read yet: the tail when streaming, otherwise the whole body. Either way
    // `received` is then the full count.
    const QByteArray rest = tooLarge ? QByteArray() : reply->readAll();
    received += rest.size();
    if (stopWhenTooLarge(received)) {
        // (The last bytes came with the end of the answer.)
    } else if (call.onData) {
        call.onData(rest);
    } else {
        outcome.body = rest;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    outcome.status = status.isValid() ? status.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    const bool aborted = reply->property(kAbortedProperty).toBool();
    // The order matters: the size and connect stops are this code's own aborts, which would
    // otherwise match the time-out branch below.
    if (tooLarge) {
        outcome.failure = HttpOutcome::Failure::TooLarge;
        outcome.body.clear();
        outcome.errorText = QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
    } else if (connectTimedOut) {
        outcome.failure = HttpOutcome::Failure::ConnectTimeout;
    } else if (!aborted && (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)) {
        // The transfer time-out also runs while connecting, so if it fires before the request was
        // sent, it is reported as a connect time-out.
        outcome.failure = sent ? HttpOutcome::Failure::TransferTimeout : HttpOutcome::Failure::ConnectTimeout;
    } else if (error != QNetworkReply::NoError) {
        // An HTTP error such as 404 lands here too, with its status and body kept in the outcome.
        outcome.failure = HttpOutcome::Failure::Network;
        outcome.errorText = reply->errorString();
    } else {
        outcome.truncated = isShort(*reply, received);
    }
    co_return outcome;
}

} // namespace zelko::transport
