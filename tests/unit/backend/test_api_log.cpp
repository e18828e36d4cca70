// The request, response and error blocks: their shape, and that no secret
// value reaches them (header, form fields, JSON at any depth).

#include "backend/api_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace zelko::backend;

namespace {

// Plants known secret values in a request, a response body and an error, formats them with the log
// functions and searches the text for those values. secretBody and secretRequest supply the input,
// and verifyNoSecret searches for what this list names. The block tests then split the text at its
// line breaks and check lines by index, so an added or dropped line fails too. A value planted in
// either helper must also be listed here, or its leak would go unnoticed.
const QStringList kSecrets = {QStringLiteral("TOKEN-VALUE"), QStringLiteral("SIG-VALUE"), QStringLiteral("PW-VALUE"),
                              QStringLiteral("OLDPW-VALUE"), QStringLiteral("CONFIRM-VALUE"),
                              QStringLiteral("CODE-VALUE"), QStringLiteral("DEVTOKEN-VALUE")};

// The secrets sit in an object, in an object inside a list and in one inside a list within a list,
// so masking has to walk both kinds of container. The nickname and the IP are there to come
// through unmasked.
QByteArray secretBody()
{
    const QJsonObject body{
        {"code", 200},
        {"msg", "ok"},
        {"data", QJsonObject{{"user_info", QJsonObject{{"token", "TOKEN-VALUE"}, {"userSig", "SIG-VALUE"},
                                                       {"password", "PW-VALUE"}, {"nickname", "visible"}}},
                             {"list", QJsonArray{QJsonObject{{"token", "DEVTOKEN-VALUE"}, {"ip", "10.0.0.1"}},
                                                 QJsonArray{QJsonObject{{"verify_code", "CODE-VALUE"}}}}}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// One secret goes in a header, one in the query and four in the form fields. The Channel header
// and the phone are plain values that the log is expected to show.
ApiRequest secretRequest()
{
    ApiRequest request;
    request.method = ApiRequest::Method::Post;
    request.path = QStringLiteral("/api/user/change-password");
    request.headers = {{QStringLiteral("Authorization"), QStringLiteral("TOKEN-VALUE")},
                       {QStringLiteral("Channel"), QStringLiteral("windows")}};
    request.query = {ApiField{QStringLiteral("token"), QStringLiteral("TOKEN-VALUE")}};
    request.bodyKind = ApiRequest::BodyKind::Form;
    request.form = {ApiField{QStringLiteral("old_password"), QStringLiteral("OLDPW-VALUE")},
                    ApiField{QStringLiteral("password"), QStringLiteral("PW-VALUE")},
                    ApiField{QStringLiteral("password_confirm"), QStringLiteral("CONFIRM-VALUE")},
                    ApiField{QStringLiteral("verify_code"), QStringLiteral("CODE-VALUE")},
                    ApiField{QStringLiteral("phone"), QStringLiteral("13800000000")}};
    return request;
}

// QVERIFY2 returns only from this function when it fails, so the caller goes on, though the test
// counts as failed. The search is by substring: a leaked OLDPW-VALUE is already reported as
// PW-VALUE, which it contains.
void verifyNoSecret(const QString &text)
{
    for (const QString &secret : kSecrets)
        QVERIFY2(!text.contains(secret), qPrintable(secret + QStringLiteral(" in:\n") + text));
}

} // namespace

class TestApiLog : public QObject
{
    Q_OBJECT
private slots:
    void maskingAtAnyDepth();
    void requestBlock();
    void responseBlock();
    void errorBlock();
    void nonJsonBodiesAreWithheld_data();
    void nonJsonBodiesAreWithheld();
};

void TestApiLog::maskingAtAnyDepth()
{
    const QString text = maskedBodyText(secretBody());
    verifyNoSecret(text);
    QVERIFY(text.contains(QStringLiteral("visible")));
    QVERIFY(text.contains(QStringLiteral("10.0.0.1")));
    // Five masks for five secrets: token, userSig and password in user_info, then token and
    // verify_code in the list. A sixth would mean that a plain field was masked as well.
    QCOMPARE(text.count(QString::fromLatin1(kLogMask)), 5);
    // A body that is not JSON is withheld (nonJsonBodiesAreWithheld).
    QCOMPARE(maskedBodyText("<html>oops</html>"), QStringLiteral("<17 bytes, not JSON: withheld>"));
    // An empty body is shown as null, not as a withheld body of 0 bytes.
    QCOMPARE(maskedBodyText({}), QStringLiteral("null"));
}

void TestApiLog::requestBlock()
{
    const QString text = _logRequest(secretRequest(), QUrl(QStringLiteral("http://127.0.0.1:1")));
    verifyNoSecret(text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("=== 📤 API REQUEST ==="));
    QCOMPARE(lines.value(1), QStringLiteral("📋 Method: POST"));
    QVERIFY(lines.value(2).startsWith(QStringLiteral("🌐 URL: http://127.0.0.1:1/api/user/change-password?token=")));
    QVERIFY(lines.value(3).startsWith(QStringLiteral("🔑 Headers: ")));
    QVERIFY(lines.value(3).contains(QStringLiteral("windows")));
    QVERIFY(lines.value(4).startsWith(QStringLiteral("🔍 Query Params: ")));
    QVERIFY(lines.value(5).startsWith(QStringLiteral("📄 Body Data: ")));
    QVERIFY(lines.value(5).contains(QStringLiteral("13800000000")));
    QVERIFY(lines.value(6).startsWith(QStringLiteral("⏰ Timestamp: ")));
    QCOMPARE(lines.value(7), QString(20, QLatin1Char('=')));
    QCOMPARE(lines.value(8), QString());
    // The block ends in a line break, so the split gives eight lines and an empty ninth. The size
    // has to be checked as well, because value(8) also returns an empty string when there is no
    // such line.
    QCOMPARE(lines.size(), 9);
}

void TestApiLog::responseBlock()
{
    ApiResponse response{200, QUrl(QStringLiteral("http://h/api/login/login")), secretBody(), {}};
    const QString text = _logResponse(response);
    verifyNoSecret(text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("=== 📥 API RESPONSE ==="));
    QCOMPARE(lines.value(1), QStringLiteral("🔢 Status Code: 200"));
    QCOMPARE(lines.value(2), QStringLiteral("🌐 URL: http://h/api/login/login"));
    QVERIFY(lines.value(3).startsWith(QStringLiteral("📄 Response Data: {")));
    QVERIFY(lines.value(4).startsWith(QStringLiteral("⏱️  Response Time: ")));
    QCOMPARE(lines.value(5), QString(21, QLatin1Char('=')));
    // One more entry follows the closing rule at index 5. The count also shows that the body took
    // a single line.
    QCOMPARE(lines.size(), 7);
}

void TestApiLog::errorBlock()
{
    ApiError error{ApiError::Kind::BadResponse, QStringLiteral("HTTP status 500"),
                   QUrl(QStringLiteral("http://h/api/user/change-password")), 500, secretBody()};
    const QString text = _logError(secretRequest(), error);
    verifyNoSecret(text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("=== ❌ API ERROR ==="));
    QCOMPARE(lines.value(1), QStringLiteral("💥 Error Type: badResponse"));
    QCOMPARE(lines.value(2), QStringLiteral("📝 Error Message: HTTP status 500"));
    QCOMPARE(lines.value(4), QStringLiteral("🔢 Status Code: 500"));
    QVERIFY(lines.value(5).startsWith(QStringLiteral("📄 Error Data: {")));
    QVERIFY(lines.value(6).startsWith(QStringLiteral("📋 Request Headers: ")));
    QVERIFY(lines.value(7).startsWith(QStringLiteral("📄 Request Data: ")));
    QCOMPARE(lines.value(9), QString(18, QLatin1Char('=')));
    QCOMPARE(lines.size(), 11);

    // A timeout has neither status nor body. Both lines stay in the block and say null, so their
    // indexes are the same as for an error with an answer.
    const ApiError timeout{ApiError::Kind::ReceiveTimeout, QStringLiteral("no data"), QUrl(), std::nullopt, std::nullopt};
    const QStringList timeoutLines = _logError(secretRequest(), timeout).split(QLatin1Char('\n'));
    QCOMPARE(timeoutLines.value(4), QStringLiteral("🔢 Status Code: null"));
    QCOMPARE(timeoutLines.value(5), QStringLiteral("📄 Error Data: null"));
}

// A body that is not JSON has no fields to mask: whatever it echoes stays out
// of the response and error blocks; only its size is shown.
void TestApiLog::nonJsonBodiesAreWithheld_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("HTML page echoing the header")
        << QByteArray("<html><body><h1>502 Bad Gateway</h1><pre>Authorization: TOKEN-VALUE\r\n</pre></body></html>");
    // The parser rejects the whole text here, so the token cannot be found as a field although it
    // is readable in it.
    QTest::newRow("JSON cut short") << QByteArray(R"({"code":200,"data":{"user_info":{"token":"TOKEN-VALUE")");
    QTest::newRow("form text") << QByteArray("password=PW-VALUE&verify_code=CODE-VALUE");
    // A bare text has no field name to tell that it is a secret, so it is withheld like a body
    // that does not parse.
    QTest::newRow("JSON text alone") << QByteArray(R"("SIG-VALUE")");
}

void TestApiLog::nonJsonBodiesAreWithheld()
{
    QFETCH(QByteArray, body);
    // The size counts the bytes of the raw body: 40 for the form text, 11 for the bare text with
    // its quotes.
    const QString withheld = QStringLiteral("<%1 bytes, not JSON: withheld>").arg(body.size());
    const ApiResponse response{200, QUrl(QStringLiteral("http://h/api/user/user-info")), body, {}};
    const QString responseText = _logResponse(response);
    verifyNoSecret(responseText);
    QCOMPARE(responseText.split(QLatin1Char('\n')).value(3), QStringLiteral("📄 Response Data: ") + withheld);

    const ApiError error{ApiError::Kind::BadResponse, QStringLiteral("HTTP status 502"),
                         QUrl(QStringLiteral("http://h/api/user/user-info")), 502, body};
    const QString errorText = _logError(secretRequest(), error);
    verifyNoSecret(errorText);
    QCOMPARE(errorText.split(QLatin1Char('\n')).value(5), QStringLiteral("📄 Error Data: ") + withheld);
}

QTEST_GUILESS_MAIN(TestApiLog)
#include "test_api_log.moc"
