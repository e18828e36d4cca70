// The chain steps over request values: authorization, device, the two
// signatures and where the "sign" parameter goes. Expected digests are taken
// here from the written-out pre-image texts, not from the code under test.

#include "backend/default_api.h"
#include "backend/request_steps.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace zelko::backend;

namespace {

// The two secrets differ, so signing a header text with the parameter secret, or the reverse,
// gives another digest and fails the comparisons below.
const QString kHeaderSecret = QStringLiteral("Zk7QhR2mV9xLc4TbN8wYp3JsD6gF1aEu");
const QString kParamSecret = QStringLiteral("pW5eK2nB8rT4yH7cM1vX9zQ3jL6aG0dS");

// Hashes the UTF-8 bytes of the text and returns 32 lower-case hex digits. The comparisons are
// case-sensitive, so the code under test has to produce lower case too.
QString md5(const QString &preImage)
{
    return QString::fromLatin1(QCryptographicHash::hash(preImage.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Fixed signing inputs, filled by position. The header pre-images below spell out 1700000000,
// 10203 and "windows" as text, so a change here has to be repeated there.
SigningValues values()
{
    return SigningValues{1700000000, 10203, QStringLiteral("windows"), kHeaderSecret, kParamSecret};
}

// The name is read as Latin-1, while a text literal passed as the value becomes a QJsonValue and
// is read as UTF-8. Non-ASCII text therefore belongs in the value, not in the name.
ApiField f(const char *name, const QJsonValue &value)
{
    return ApiField{QString::fromLatin1(name), value};
}

// Marks the body as a form even when the field list is empty; a test that needs a POST without a
// body must reset bodyKind itself.
ApiRequest post(ApiFields form, ApiFields query = {})
{
    ApiRequest request;
    request.method = ApiRequest::Method::Post;
    request.path = QStringLiteral("/api/x");
    request.bodyKind = ApiRequest::BodyKind::Form;
    request.form = std::move(form);
    request.query = std::move(query);
    return request;
}

// Leaves method and bodyKind unset, so the rows built with it depend on the defaults of
// ApiRequest.
ApiRequest get(ApiFields query)
{
    ApiRequest request;
    request.path = QStringLiteral("/api/x");
    request.query = std::move(query);
    return request;
}

// One file part and one plain text part, with no headers and no form fields. In the file bytes the
// hex escape ends before "P", which is no hex digit, so the content is four bytes long.
ApiRequest multipart()
{
    ApiRequest request;
    request.method = ApiRequest::Method::Post;
    request.path = QStringLiteral("/api/upload/upload");
    request.bodyKind = ApiRequest::BodyKind::Multipart;
    request.parts = {MultipartPart{QStringLiteral("file[]"), {}, QStringLiteral("a.png"), QStringLiteral("image/png"),
                                   QByteArray("\x89PNG")},
                     MultipartPart{QStringLiteral("category"), QStringLiteral("avatar"), {}, {}, {}}};
    return request;
}

} // namespace

// addColumn and QFETCH carry values through QVariant, which needs these types registered. The
// macro must stand at global scope, hence its place after the unnamed namespace and before the
// first column that uses the types.
Q_DECLARE_METATYPE(ApiRequest)
Q_DECLARE_METATYPE(ApiFields)

class TestRequestSigning : public QObject
{
    Q_OBJECT
private slots:
    void headerSignCoversTheFourHeaders();
    // Qt Test runs the private slots in this order and calls a slot ending in _data to fill the
    // table of the test with the same name; renaming one of the pair breaks the link.
    void paramSign_data();
    void paramSign();
    void headerSignWithoutAuthorization();
    void authorizationAndDeviceSteps();
    void complaintPlaceholdersAreSigned();
};

// The header signature is over App-Version, Authorization, Channel and
// TimeStamp as the signing step sets them; "Device" and others do not count.
void TestRequestSigning::headerSignCoversTheFourHeaders()
{
    // The common headers start with "ios" and with numbers other than those in values(). The
    // expected digest can only come out if signing overwrites the channel, the time stamp and the
    // version before it hashes.
    ApiRequest request = endpointRequest(ApiRequest::Method::Get, QStringLiteral("/api/user-device/list"),
                                         CommonHeaders{QStringLiteral("tok-1"), 5, 1, QStringLiteral("ios")});
    // Set before signing, so that a signature which took "Device" in would differ from the
    // expected one.
    addDeviceHeader(request, QStringLiteral("DESKTOP-1"));
    const Signatures signatures = signRequest(request, values());

    // The names stand in character order as name=value pairs joined by "&", and the secret closes
    // the text as signSecret.
    const QString expected = md5(QStringLiteral("App-Version=10203&Authorization=tok-1&Channel=windows"
                                                "&TimeStamp=1700000000&signSecret=") + kHeaderSecret);
    QCOMPARE(signatures.headerSign, expected);
    QCOMPARE(request.headers.value(QStringLiteral("sign")), expected);
    QCOMPARE(request.headers.value(QStringLiteral("TimeStamp")), QStringLiteral("1700000000"));
    QCOMPARE(request.headers.value(QStringLiteral("App-Version")), QStringLiteral("10203"));
    QCOMPARE(request.headers.value(QStringLiteral("Channel")), QStringLiteral("windows"));

    // The copy already carries the "sign" header from the first signing. Getting the same digest
    // again shows that neither this header nor the two inserted here enter the pre-image.
    ApiRequest otherDevice = request;
    otherDevice.headers.insert(QStringLiteral("Device"), QStringLiteral("another"));
    otherDevice.headers.insert(QStringLiteral("X-Extra"), QStringLiteral("1"));
    QCOMPARE(generateHeaderSign(otherDevice, kHeaderSecret), expected);
    // The counter-check: a changed covered header must change the digest, which a function that
    // ignored its input would not manage.
    otherDevice.headers.insert(QStringLiteral("Authorization"), QStringLiteral("tok-2"));
    QVERIFY(generateHeaderSign(otherDevice, kHeaderSecret) != expected);
}

void TestRequestSigning::paramSign_data()
{
    QTest::addColumn<ApiRequest>("request");
    QTest::addColumn<QString>("preImage");      // empty: no parameter signature
    QTest::addColumn<ApiFields>("signedForm");  // the form after signing
    QTest::addColumn<ApiFields>("signedQuery"); // the query after signing ("sign" value left as "*")

    // The fields are listed in sending order, not sorted. The pre-image sorts them by name, so
    // device_id comes first, while the expected form keeps the sending order and gets "sign" at
    // the end.
    const ApiFields login = {f("phone", "13800000000"), f("password", "pw"), f("type", 1),
                             f("device_id", "dev-1"), f("device_name", "PC-1")};
    QTest::newRow("password login form")
        << post(login)
        << QStringLiteral("device_id=dev-1&device_name=PC-1&password=pw&phone=13800000000&type=1")
        << (login + ApiFields{f("sign", "*")}) << ApiFields{};

    // The number 0 is signed as "type=0": zero counts as a value and is not dropped the way null
    // is.
    const ApiFields smsLogin = {f("phone", "13800000000"), f("type", 0), f("verify_code", "123456"),
                                f("device_id", "dev-1"), f("device_name", "PC-1")};
    QTest::newRow("sms login form")
        << post(smsLogin)
        << QStringLiteral("device_id=dev-1&device_name=PC-1&phone=13800000000&type=0&verify_code=123456")
        << (smsLogin + ApiFields{f("sign", "*")}) << ApiFields{};

    QTest::newRow("sms code example") << post({f("phone", "13800000000"), f("type", 1)})
                                      << QStringLiteral("phone=13800000000&type=1")
                                      << ApiFields{f("phone", "13800000000"), f("type", 1), f("sign", "*")}
                                      << ApiFields{};

    // With nothing to sign there is no parameter signature, and "sign" must not turn up in the
    // query either.
    QTest::newRow("get without parameters") << get({}) << QString() << ApiFields{} << ApiFields{};

    // Without a body the signature travels in the query, and the form stays empty.
    QTest::newRow("get with query") << get({f("uid", 12)}) << QStringLiteral("uid=12") << ApiFields{}
                                    << ApiFields{f("uid", 12), f("sign", "*")};

    // The text part "category" does not count as a parameter, so even a multipart request with
    // such a part gets only the header signature.
    QTest::newRow("multipart: header only") << multipart() << QString() << ApiFields{} << ApiFields{};

    // Null is left out of the pre-image only; the field itself stays in the form. An empty text is
    // treated differently and is signed as "name=", as the complaint test shows with chatId.
    QTest::newRow("null field left out")
        << post({f("a", "x"), f("b", QJsonValue::Null)}) << QStringLiteral("a=x")
        << ApiFields{f("a", "x"), f("b", QJsonValue::Null), f("sign", "*")} << ApiFields{};

    // Both sources are merged for signing: uid is 7 in the body and 5 in the query, so "uid=7" is
    // signed, and x joins from the query. The query itself keeps its uid of 5.
    QTest::newRow("field in query and body: body wins, sign in body only")
        << post({f("uid", 7)}, {f("uid", 5), f("x", "q")}) << QStringLiteral("uid=7&x=q")
        << ApiFields{f("uid", 7), f("sign", "*")} << ApiFields{f("uid", 5), f("x", "q")};

    // The codes are Z = 0x5A, underscore = 0x5F and a = 0x61. A locale-aware or case-blind sort
    // would put alpha before Zeta and change the digest.
    QTest::newRow("character-code order: upper, underscore, lower")
        << post({f("alpha", "1"), f("_u", "2"), f("Zeta", "3")}) << QStringLiteral("Zeta=3&_u=2&alpha=1")
        << ApiFields{f("alpha", "1"), f("_u", "2"), f("Zeta", "3"), f("sign", "*")} << ApiFields{};

    // Values enter the pre-image raw: no percent-encoding, and the "&" and "=" inside the value
    // are not escaped.
    QTest::newRow("utf-8 and reserved characters")
        << post({f("content", "公告 a&b=c")}) << QStringLiteral("content=公告 a&b=c")
        << ApiFields{f("content", "公告 a&b=c"), f("sign", "*")} << ApiFields{};

    // The signature is still computed over the query and returned, but with a POST method and no
    // body neither field list receives it.
    ApiRequest bodyless = post({});
    bodyless.bodyKind = ApiRequest::BodyKind::None;
    bodyless.query = {f("k", "v")};
    QTest::newRow("post without body: signed, sign added nowhere")
        << bodyless << QStringLiteral("k=v") << ApiFields{} << ApiFields{f("k", "v")};
}

void TestRequestSigning::paramSign()
{
    QFETCH(ApiRequest, request);
    QFETCH(QString, preImage);
    QFETCH(ApiFields, signedForm);
    QFETCH(ApiFields, signedQuery);

    // An empty pre-image stands for "no signature expected"; hashing it with the secret would give
    // a digest that no request should carry.
    const QString expected = preImage.isEmpty() ? QString() : md5(preImage + QStringLiteral("&signSecret=") + kParamSecret);
    // Taken before signRequest, which changes the request in place and may add "sign" to its
    // fields.
    QCOMPARE(generateParamSign(request, kParamSecret), expected);

    const Signatures signatures = signRequest(request, values());
    QCOMPARE(signatures.paramSign, expected);
    // The header signature is required in each row, including those without a parameter signature.
    QVERIFY(!signatures.headerSign.isEmpty());
    QCOMPARE(request.headers.value(QStringLiteral("sign")), signatures.headerSign);
    // Works on a copy and swaps the "*" for the real digest. Lists without a "sign" field come
    // back unchanged, so the same helper serves the rows where none is added.
    const auto withSign = [&expected](ApiFields fields) {
        for (ApiField &field : fields)
            if (field.name == QLatin1String("sign"))
                field.value = expected;
        return fields;
    };
    QCOMPARE(request.form, withSign(signedForm));
    QCOMPARE(request.query, withSign(signedQuery));
    // Signing must not slip "sign" in as a third part.
    if (request.bodyKind == ApiRequest::BodyKind::Multipart)
        QCOMPARE(request.parts.size(), 2);
}

// Before any login the batch upload has no "Authorization" header at all; the
// header signature then uses empty text for it.
void TestRequestSigning::headerSignWithoutAuthorization()
{
    ApiRequest request = multipart();
    // An empty token must not create the header, and signing must not add it later either: the
    // pre-image keeps the name "Authorization=" with nothing after it, while the request stays
    // without the header.
    authorizeRequest(request, QString());
    QVERIFY(!request.headers.contains(QStringLiteral("Authorization")));
    const Signatures signatures = signRequest(request, values());
    QCOMPARE(signatures.headerSign, md5(QStringLiteral("App-Version=10203&Authorization=&Channel=windows"
                                                       "&TimeStamp=1700000000&signSecret=") + kHeaderSecret));
    QVERIFY(!request.headers.contains(QStringLiteral("Authorization")));
}

void TestRequestSigning::authorizationAndDeviceSteps()
{
    ApiRequest request = endpointRequest(ApiRequest::Method::Get, QStringLiteral("/api/x"), CommonHeaders{});
    authorizeRequest(request, QString());
    // The fallback text "absent" tells a missing header from an empty one; value() without it
    // would return an empty string in both cases.
    QCOMPARE(request.headers.value(QStringLiteral("Authorization"), QStringLiteral("absent")), QString());
    authorizeRequest(request, QStringLiteral("abc.def"));
    QCOMPARE(request.headers.value(QStringLiteral("Authorization")), QStringLiteral("abc.def")); // no "Bearer"
    addDeviceHeader(request, QStringLiteral("DESKTOP-7"));
    QCOMPARE(request.headers.value(QStringLiteral("Device")), QStringLiteral("DESKTOP-7"));
}

// The complaint endpoint sends placeholders that the chain fills or signs as they are.
void TestRequestSigning::complaintPlaceholdersAreSigned()
{
    ApiRequest request;
    request.method = ApiRequest::Method::Post;
    // The two placeholders end differently. An empty token leaves the Authorization text in place,
    // so it is signed literally, while signing replaces the Channel text with "windows".
    request.headers = {{QStringLiteral("Authorization"), QStringLiteral("{{Authorization}}")},
                       {QStringLiteral("Channel"), QStringLiteral("{{Channel}}")}};
    request.bodyKind = ApiRequest::BodyKind::Form;
    request.form = {f("content", "spam"), f("chatId", "")};
    authorizeRequest(request, QString());
    const Signatures signatures = signRequest(request, values());
    QCOMPARE(signatures.headerSign,
             md5(QStringLiteral("App-Version=10203&Authorization={{Authorization}}&Channel=windows"
                                "&TimeStamp=1700000000&signSecret=") + kHeaderSecret));
    QCOMPARE(signatures.paramSign, md5(QStringLiteral("chatId=&content=spam&signSecret=") + kParamSecret));
}

QTEST_GUILESS_MAIN(TestRequestSigning)
#include "test_request_signing.moc"
