/*
 * Runs backend requests through one chain of checks and answers with a JSON envelope. start()
 * prepares the tables and helper objects, then has the endpoint classes register themselves;
 * routes added with addEndpoint() lead to _dispatch(). That method plays an armed test fault or
 * calls _process(), which checks size, format, signatures and login in that order and runs the
 * handler only when none of them refuses. The two check methods return nullopt to let a request go
 * on and a ready reply to stop it.
 */
#include "backend_api.h"

#include "account_endpoints.h"
#include "backend/request_signature.h"
#include "common/logging.h"
#include "credentials.h"
#include "dev_server.h"
#include "group_endpoints.h"
#include "test_hooks.h"
#include "upload_store.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace zelko::devserver {

namespace {

// Writes a complete HTTP/1.1 answer straight to the socket: used for answers
// sent after the handler has returned (the delay fault).
void writeRawAnswer(QTcpSocket *socket, const QByteArray &body)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

ApiReply signatureRefused()
{
    return ApiReply::fail(ApiCode::Forbidden, QStringLiteral("签名校验失败"));
}

} // namespace

BackendApi::BackendApi(DevServer &server, QObject *parent)
    : QObject(parent), m_server(server), m_accounts(server.database()), m_smsCodes(server.database())
{
}

// Defined here, where the classes held by unique_ptr are complete: the header only
// forward-declares them, and deleting them needs their full types.
BackendApi::~BackendApi() = default;

bool BackendApi::start()
{
    const DevServerConfig &config = m_server.config();
    if (config.headerSignSecret().isEmpty() || config.paramSignSecret().isEmpty() || config.userSigKey().isEmpty())
        qCCritical(lcDevServer) << "a signing secret or the user signature key is empty: the settings were not"
                                   " loaded, so requests are checked against empty secrets";
    if (!m_accounts.createSchema() || !m_smsCodes.createSchema())
        return false;
    m_accountEndpoints = std::make_unique<AccountEndpoints>(*this);
    m_uploads = std::make_unique<UploadStore>(*this);
    m_groupEndpoints = std::make_unique<GroupEndpoints>(*this);
    if (!m_uploads->start() || !m_groupEndpoints->createSchema())
        return false;
    // Called only once the tables and the upload store are ready, so that no handler registered
    // here runs against a missing table.
    m_accountEndpoints->registerEndpoints();
    m_groupEndpoints->registerEndpoints();
    if (m_server.testHooksEnabled()) {
        m_testHooks = std::make_unique<TestHooks>(*this);
        m_testHooks->registerRoutes();
    }
    return true;
}

void BackendApi::addEndpoint(const QString &path, QHttpServerRequest::Method method, Access access,
                             BodyKind body, Handler handler)
{
    // Shared with the route's callback, so the endpoint lives as long as the route does. The
    // callback also holds a bare this, so this object must outlive any use of the routes.
    auto endpoint = std::make_shared<Endpoint>(Endpoint{path, access, body, std::move(handler)});
    m_server.http().route(path, method,
                          [this, endpoint](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                              _dispatch(*endpoint, request, std::move(responder));
                          });
}

void BackendApi::_dispatch(const Endpoint &endpoint, const QHttpServerRequest &request,
                           QHttpServerResponder &&responder)
{
    const std::optional<FaultInjector::Fault> fault =
        m_server.testHooksEnabled() ? m_faults.take(endpoint.path) : std::nullopt;
    if (fault) {
        switch (fault->mode) {
        case FaultInjector::Mode::Close:
            // The abort waits for the event loop, so the socket is not torn down while the server
            // is still inside this call. With the socket as context, the timer is dropped if the
            // socket goes first.
            if (QTcpSocket *socket = responder.socket())
                QTimer::singleShot(0, socket, [socket] { socket->abort(); });
            return;
        case FaultInjector::Mode::Http500:
            responder.write(QJsonDocument(ApiReply::fail(ApiCode::Internal, QStringLiteral("服务器内部错误"))
                                              .envelope()),
                            QHttpServerResponder::StatusCode::InternalServerError);
            return;
        case FaultInjector::Mode::NotJson:
            responder.write(QByteArrayLiteral("<html>oops</html>"), QByteArrayLiteral("text/html"));
            return;
        case FaultInjector::Mode::Empty:
            responder.write(QByteArray(), QByteArrayLiteral("application/json"));
            return;
        case FaultInjector::Mode::Echo: {
            QString page = QStringLiteral("<html><body><h1>502 Bad Gateway</h1><pre>");
            for (const auto &[name, value] : request.headers())
                page += QString::fromLatin1(name + ": " + value).toHtmlEscaped() + QLatin1Char('\n');
            page += QStringLiteral("</pre></body></html>");
            responder.write(page.toUtf8(), QByteArrayLiteral("text/html"), QHttpServerResponder::StatusCode::BadGateway);
            return;
        }
        // The only mode that still runs the request; the others return before _process(), so
        // nothing is decoded or changed.
        case FaultInjector::Mode::Delay:
            break;
        }
    }

    const ApiReply reply = _process(endpoint, request);
    // One line per request: path and result, never a field or header value.
    qCInfo(lcDevServer).noquote() << (request.method() == QHttpServerRequest::Method::Get ? "GET" : "POST")
                                  << endpoint.path << "->" << int(reply.code) << reply.msg;
    const QByteArray body = QJsonDocument(reply.envelope()).toJson(QJsonDocument::Compact);
    if (!fault || fault->ms <= 0) {
        responder.write(body, QByteArrayLiteral("application/json"));
        return;
    }
    // Delay fault: the request is handled now and answered later, unless the
    // client has given up by then.
    QPointer<QTcpSocket> socket = responder.socket();
    // The responder ends with this call, so the late answer is written to the socket itself. With
    // ms at 1500, the handler's effects are in place about 1.5 seconds before the client sees the
    // reply. If this object is destroyed first, the answer is dropped.
    QTimer::singleShot(fault->ms, this, [socket, body] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            writeRawAnswer(socket, body);
    });
}

ApiReply BackendApi::_process(const Endpoint &endpoint, const QHttpServerRequest &request)
{
    // A body of exactly the limit passes: 2097152 bytes for forms, 104857600 for multipart.
    const qint64 limit = endpoint.body == BodyKind::Multipart ? kMaxMultipartBody : kMaxFormBody;
    if (request.body().size() > limit)
        return ApiReply::fail(ApiCode::PayloadTooLarge, QStringLiteral("请求内容过大"));

    ApiRequest api;
    if (const auto problem = parseApiRequest(request, api)) {
        qCInfo(lcDevServer).noquote() << "refused" << endpoint.path << "-" << *problem;
        return ApiReply::fail(ApiCode::BadRequest, QStringLiteral("请求格式错误"));
    }
    // Must come before the signature check, which skips the parameter signature for multipart
    // bodies: without this test a form endpoint would accept multipart fields not covered by any
    // parameter signature.
    if ((endpoint.body == BodyKind::Multipart) != api.multipart) {
        return ApiReply::fail(ApiCode::UnsupportedType, endpoint.body == BodyKind::Multipart
                                                            ? QStringLiteral("请使用 multipart/form-data 上传")
                                                            : QStringLiteral("不支持的请求格式"));
    }
    // Signatures come before the token because the token lookup also marks the login active, which
    // a badly signed request must not do.
    if (auto refused = _verifySignatures(api))
        return *refused;
    if (endpoint.access == Access::LoggedIn) {
        if (auto refused = _authenticate(api))
            return *refused;
    }
    return endpoint.handler(api);
}

std::optional<ApiReply> BackendApi::_verifySignatures(const ApiRequest &request) const
{
    const QString given = request.header(QStringLiteral("sign"));
    if (given.isEmpty())
        return signatureRefused();
    bool ok = false;
    const qint64 timeStamp = request.header(QStringLiteral("TimeStamp")).toLongLong(&ok);
    if (!ok)
        return signatureRefused();
    const QString expected = backend::headerSignature(request.headers, m_server.config().headerSignSecret());
    if (!constantTimeEqual(given.toUtf8(), expected.toUtf8()))
        return signatureRefused();
    // The allowed drift runs both ways: with the window at 300, a difference of 300 seconds passes
    // and 301 is refused. Checked after the signature, so only a correctly signed request is told
    // that its clock is off.
    if (qAbs(QDateTime::currentSecsSinceEpoch() - timeStamp) > kTimeStampWindowSecs)
        return ApiReply::fail(ApiCode::Forbidden, QStringLiteral("请求已过期，请校准系统时间"));

    // Multipart bodies carry only the header signature.
    if (request.multipart)
        return std::nullopt;
    QMap<QString, QString> params = request.query;
    params.remove(QStringLiteral("sign"));
    if (request.formBody) {
        // Body fields replace query parameters of the same name, as ApiRequest::field() does, so
        // the value signed is the value a handler reads: a=1 in the query and a=2 in the body are
        // signed as a=2.
        for (auto it = request.body.cbegin(); it != request.body.cend(); ++it) {
            if (it.key() != QLatin1String("sign"))
                params.insert(it.key(), it.value());
        }
    }
    if (params.isEmpty())
        return std::nullopt;
    // With a form body the signature is looked up in the body alone, even though it covers the
    // query parameters too.
    const QString givenParam = request.formBody ? request.body.value(QStringLiteral("sign"))
                                                : request.query.value(QStringLiteral("sign"));
    const QString expectedParam = backend::paramSignature(params, m_server.config().paramSignSecret());
    if (givenParam.isEmpty() || !constantTimeEqual(givenParam.toUtf8(), expectedParam.toUtf8()))
        return signatureRefused();
    return std::nullopt;
}

std::optional<ApiReply> BackendApi::_authenticate(ApiRequest &request)
{
    const QString token = request.header(QStringLiteral("Authorization"));
    const auto refused = ApiReply::fail(ApiCode::Unauthorized, QStringLiteral("登录已失效，请重新登录"));
    // The header is taken whole, with no scheme prefix removed. Tokens from newToken() have 64
    // characters, well below the cap, which bounds the text to be hashed.
    if (token.isEmpty() || token.size() > 256)
        return refused;
    const auto login = m_accounts.loginForToken(tokenHash(token));
    if (!login)
        return refused;
    request.callerUid = login->uid;
    // The row ID of the login, not the device ID string sent by the client.
    request.callerDeviceId = login->id;
    request.callerToken = token;
    return std::nullopt;
}

} // namespace zelko::devserver
