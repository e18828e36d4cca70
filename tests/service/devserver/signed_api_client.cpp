/*
 * Sends HTTP requests to a running server and blocks until each is answered, returning status, raw
 * body and parsed JSON in one Reply. post() and get() sign the parameters first, then apply the
 * deliberate distortions in Signing, add the signed headers and pass the request to _send().
 * upload() runs its own wait because its body is a multipart object. The login helpers build on
 * post() and store the token, which every later signed request carries, so a login has to precede
 * calls that need an account.
 */
#include "signed_api_client.h"

#include "backend/request_signature.h"
#include "common/app_config.h"

#include <QDateTime>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

// Both signing keys are read once, here. The token starts empty, so Authorization is sent with an
// empty value until a login succeeds or a test sets it.
SignedApiClient::SignedApiClient(QString baseUrl) : m_baseUrl(std::move(baseUrl))
{
    const zelko::AppConfig config = zelko::AppConfig::load();
    m_headerSecret = config.headerSignSecret();
    m_paramSecret = config.paramSignSecret();
}

// QMap iterates in key order, so the output does not depend on how the map was filled: type=1 and
// phone="1 2" become "phone=1%202&type=1". Keys and values are encoded separately, so an '&' or
// '=' inside a value cannot split a field.
QByteArray SignedApiClient::formEncode(const QMap<QString, QString> &fields)
{
    QByteArray out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return out;
}

QMap<QString, QString> SignedApiClient::_signedHeaders(const Signing &signing) const
{
    QMap<QString, QString> headers{
        {QStringLiteral("TimeStamp"), QString::number(QDateTime::currentSecsSinceEpoch() + signing.clockOffsetSecs)},
        {QStringLiteral("App-Version"), QStringLiteral("10000")},
        {QStringLiteral("Channel"), QStringLiteral("windows")},
        {QStringLiteral("Authorization"), token},
        {QStringLiteral("Device"), QStringLiteral("Test Device")},
    };
    if (signing.headerSign) {
        // The signature is computed over a copy, so signedAuthorization changes what is signed
        // while the header still carries the real token. "sign" is added last and is not part of
        // its own input.
        QMap<QString, QString> signedValues = headers;
        if (!signing.signedAuthorization.isEmpty())
            signedValues.insert(QStringLiteral("Authorization"), signing.signedAuthorization);
        headers.insert(QStringLiteral("sign"), signing.forcedHeaderSign.isEmpty()
                                                   ? zelko::backend::headerSignature(signedValues, m_headerSecret)
                                                   : signing.forcedHeaderSign);
    }
    return headers;
}

SignedApiClient::Reply SignedApiClient::_send(QNetworkRequest request, const QByteArray &verb, const QByteArray &body)
{
    // A stalled transfer is aborted after 15 seconds, which also emits finished() and so ends the
    // wait below instead of hanging the test.
    request.setTransferTimeout(15000);
    QNetworkReply *reply = m_net.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt also reports HTTP statuses such as 404 as errors, numbered from ContentAccessDenied
    // upwards. Only the lower values, connection, timeout and proxy errors, count here, so a 404
    // answer leaves networkError false.
    result.networkError = reply->error() != QNetworkReply::NoError &&
                          reply->error() < QNetworkReply::ContentAccessDenied;
    result.body = reply->readAll();
    // A body that is not a JSON object gives an empty object here, and Reply::code() then returns
    // -1.
    result.json = QJsonDocument::fromJson(result.body).object();
    reply->deleteLater();
    return result;
}

SignedApiClient::Reply SignedApiClient::post(const QString &path, const QMap<QString, QString> &fields,
                                             const Signing &signing)
{
    QMap<QString, QString> sent = fields;
    // A request without fields gets no "sign". The signature covers the original fields, not the
    // copy that is sent.
    if (signing.paramSign && !fields.isEmpty()) {
        sent.insert(QStringLiteral("sign"), signing.forcedParamSign.isEmpty()
                                                ? zelko::backend::paramSignature(fields, m_paramSecret)
                                                : signing.forcedParamSign);
    }
    // Applied after signing, so these values no longer match the signature. The same step can add
    // a field or replace "sign" itself.
    for (auto it = signing.sentInstead.cbegin(); it != signing.sentInstead.cend(); ++it)
        sent.insert(it.key(), it.value());
    QNetworkRequest request(QUrl(m_baseUrl + path));
    const auto headers = _signedHeaders(signing);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return _send(request, "POST", formEncode(sent));
}

SignedApiClient::Reply SignedApiClient::get(const QString &path, const QMap<QString, QString> &query,
                                            const Signing &signing)
{
    QMap<QString, QString> sent = query;
    if (signing.paramSign && !query.isEmpty()) {
        sent.insert(QStringLiteral("sign"), signing.forcedParamSign.isEmpty()
                                                ? zelko::backend::paramSignature(query, m_paramSecret)
                                                : signing.forcedParamSign);
    }
    for (auto it = signing.sentInstead.cbegin(); it != signing.sentInstead.cend(); ++it)
        sent.insert(it.key(), it.value());
    QUrl url(m_baseUrl + path);
    // The query is already percent-encoded; StrictMode makes QUrl take it as it stands instead of
    // repairing it.
    if (!sent.isEmpty())
        url.setQuery(QString::fromLatin1(formEncode(sent)), QUrl::StrictMode);
    QNetworkRequest request(url);
    const auto headers = _signedHeaders(signing);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return _send(request, "GET");
}

SignedApiClient::Reply SignedApiClient::upload(const QList<FilePart> &files, const QString &category)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const FilePart &file : files) {
        QHttpPart part;
        // Every file uses the same field name, so the server receives a list. The type is declared
        // as image/png whatever the bytes are.
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file[]\"; filename=\"%1\"").arg(file.fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
        part.setBody(file.bytes);
        multipart->append(part);
    }
    QHttpPart categoryPart;
    categoryPart.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"category\""));
    categoryPart.setBody(category.toUtf8());
    multipart->append(categoryPart);

    QNetworkRequest request(QUrl(m_baseUrl + QStringLiteral("/api/upload/upload")));
    const auto headers = _signedHeaders({});
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    request.setTransferTimeout(15000);
    QNetworkReply *reply = m_net.post(request, multipart);
    // The parts must outlive the transfer. As a child of the reply, the multipart object is
    // deleted together with it.
    multipart->setParent(reply);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.json = QJsonDocument::fromJson(result.body).object();
    reply->deleteLater();
    return result;
}

// Signs the headers but never the body, so malformed bodies and other content types can be sent as
// they are.
SignedApiClient::Reply SignedApiClient::rawPost(const QString &path, const QByteArray &contentType,
                                                const QByteArray &body)
{
    QNetworkRequest request(QUrl(m_baseUrl + path));
    const auto headers = _signedHeaders({});
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return _send(request, "POST", body);
}

SignedApiClient::Reply SignedApiClient::plainGet(const QString &pathAndQuery)
{
    return _send(QNetworkRequest(QUrl(m_baseUrl + pathAndQuery)), "GET");
}

QString SignedApiClient::smsCode(const QString &phone)
{
    // Gives an empty string if the answer has no "code"; the tests read that as no code pending.
    return plainGet(QStringLiteral("/_test/sms-code?phone=") + QString::fromLatin1(QUrl::toPercentEncoding(phone)))
        .json.value(QStringLiteral("code"))
        .toString();
}

bool SignedApiClient::armFault(const QString &path, const QString &mode, int ms, int times)
{
    QNetworkRequest request(QUrl(m_baseUrl + QStringLiteral("/_test/fault")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QJsonObject spec{{QStringLiteral("path"), path}, {QStringLiteral("mode"), mode},
                           {QStringLiteral("ms"), ms}, {QStringLiteral("times"), times}};
    return _send(request, "POST", QJsonDocument(spec).toJson()).httpStatus == 200;
}

QJsonObject SignedApiClient::smsLogin(const QString &phone, const QString &deviceId)
{
    // Type 1 requests a login code, while type 0 in the login below selects login by code. A
    // refused send returns an empty object, and no login is tried.
    const Reply sent = post(QStringLiteral("/api/sms/send-code"), {{"phone", phone}, {"type", "1"}});
    if (sent.code() != 200)
        return {};
    const Reply login = post(QStringLiteral("/api/login/login"),
                             {{"phone", phone}, {"type", "0"}, {"verify_code", smsCode(phone)},
                              {"device_id", deviceId}, {"device_name", "Windows 11 Test"}});
    const QJsonObject info = login.data().value(QStringLiteral("user_info")).toObject();
    if (login.code() == 200)
        token = info.value(QStringLiteral("token")).toString();
    return info;
}

QJsonObject SignedApiClient::passwordLogin(const QString &phone, const QString &password, const QString &deviceId)
{
    const Reply login = post(QStringLiteral("/api/login/login"),
                             {{"phone", phone}, {"type", "1"}, {"password", password},
                              {"device_id", deviceId}, {"device_name", "Windows 11 Test"}});
    const QJsonObject info = login.data().value(QStringLiteral("user_info")).toObject();
    // A refused login keeps the previous token, so a client that was signed in still sends its old
    // one.
    if (login.code() == 200)
        token = info.value(QStringLiteral("token")).toString();
    return info;
}
