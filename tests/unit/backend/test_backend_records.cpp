// The envelope converter and the account records: tolerant readers, required
// fields, the stored login record's key order and round trip.

#include "backend/account_records.h"
#include "backend/api_service_with_logging.h"
#include "backend/http_client.h"
#include "backend/standard_api_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

using namespace zelko::backend;

namespace {

// Feeds hand-written JSON to the HTTP decoder, the envelope converter, the account records and the
// list finder, and compares what each makes of it. The field tests start from the complete record
// below and change one field with without() or with(), so a refusal can be traced to that field.
// In the converter test the bytes go through HttpClient::decodeJson first and the converter then
// builds the LoginRsp. The record mixes numbers, numeric texts and a null, and the round trip
// counts its 24 keys.
QJsonObject validUserInfo()
{
    return QJsonObject{{"id", "42"},           {"name", "n"},         {"nickname", "昵称"},
                       {"gender", 1},          {"birthday", "2000-01-02"}, {"avatar", "http://a/b.png"},
                       {"phone", "13800000000"}, {"signature", "s"},  {"chat_no", 10086},
                       {"password", QJsonValue::Null}, {"invite_code", "IC"}, {"invite_uid", "7"},
                       {"channel", "windows"}, {"province", "P"},     {"city", "C"},
                       {"status", "1"},        {"kick_end_at", ""},   {"delete_status", "0"},
                       {"uid", "u42"},         {"userSig", "sig-secret"}, {"iss", "zelko"},
                       {"token", "tok-secret"}, {"login_num", "7"},   {"chat_id", "im_42"}};
}

// The compact form matters: the row with the code as text replaces the exact bytes "code":200,
// which would not match if a space followed the colon.
QByteArray loginBody(int code, const QJsonObject &userInfo, const QString &msg = QStringLiteral("ok"))
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", msg}, {"data", QJsonObject{{"user_info", userInfo}}}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject without(QJsonObject object, const QString &key)
{
    object.remove(key);
    return object;
}

// Replaces the value if the key exists. An undefined value removes the key instead, as
// QJsonObject::insert does, and userInfoReaders relies on that to test an absent field.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

} // namespace

class TestBackendRecords : public QObject
{
    Q_OBJECT
private slots:
    void converter_data();
    void converter();
    void userInfoReaders_data();
    void userInfoReaders();
    void userInfoRequiredFields_data();
    void userInfoRequiredFields();
    void userInfoRoundTripAndKeyOrder();
    void loginDevices();
    void decodeJsonBodies_data();
    void decodeJsonBodies();
    void listsInData_data();
    void listsInData();
};

void TestBackendRecords::converter_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("none");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg"); // a "^..." pattern or the exact text
    QTest::addColumn<bool>("hasData");

    const QString parseFailure = QStringLiteral("^数据解析失败: .+");
    QTest::newRow("success with data") << loginBody(200, validUserInfo()) << false << 200 << "ok" << true;
    // Here the converter gives no response at all, so the code and the message in such a row are
    // not compared.
    QTest::newRow("no body") << QByteArray() << true << 0 << "" << false;
    QTest::newRow("json null") << QByteArray("null") << true << 0 << "" << false;
    QTest::newRow("code only") << QByteArray(R"({"code":200})") << false << 200 << "" << false;
    QTest::newRow("null msg") << QByteArray(R"({"code":200,"msg":null})") << false << 200 << "" << false;
    // A list in data does not fail the answer: it stays a success, only without a record.
    QTest::newRow("data is a list") << QByteArray(R"({"code":200,"data":[1,2]})") << false << 200 << "" << false;
    QTest::newRow("failure code ignores data")
        << loginBody(500, validUserInfo(), QStringLiteral("服务器错误")) << false << 500 << "服务器错误" << false;
    // user_info is unreadable here, yet 401 and its message survive: a failure answer must not
    // turn into a parse failure because of its data.
    QTest::newRow("failure code, data not readable either")
        << QByteArray(R"({"code":401,"msg":"未登录","data":{"user_info":3}})") << false << 401 << "未登录" << false;
    // A missing code reads as -1 but keeps the message; a code of the wrong type, below, gives -1
    // with the parse failure's message instead.
    QTest::newRow("no code") << QByteArray(R"({"msg":"x"})") << false << -1 << "x" << false;
    QTest::newRow("empty object") << QByteArray("{}") << false << -1 << "" << false;
    QTest::newRow("body is a list") << QByteArray("[1,2]") << false << -1 << parseFailure << false;
    QTest::newRow("body is a text") << QByteArray(R"("hello")") << false << -1 << parseFailure << false;
    QTest::newRow("code as text") << loginBody(200, validUserInfo()).replace("\"code\":200", "\"code\":\"200\"")
                                  << false << -1 << parseFailure << false;
    QTest::newRow("fractional code") << QByteArray(R"({"code":200.5})") << false << -1 << parseFailure << false;
    QTest::newRow("msg not text") << QByteArray(R"({"code":401,"msg":5})") << false << -1 << parseFailure << false;
    // The backend's 200 is replaced by -1, so a caller that looks only at the code does not take
    // an unreadable record for a success.
    QTest::newRow("user_info missing token") << loginBody(200, without(validUserInfo(), "token")) << false << -1
                                             << parseFailure << false;
    QTest::newRow("user_info not an object") << QByteArray(R"({"code":200,"data":{"user_info":"x"}})") << false
                                             << -1 << parseFailure << false;
    // Unlike a list, an object in data has to hold user_info, so even an empty one is refused.
    QTest::newRow("data without user_info") << QByteArray(R"({"code":200,"data":{}})") << false << -1
                                            << parseFailure << false;
}

void TestBackendRecords::converter()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, none);
    QFETCH(int, code);
    QFETCH(QString, msg);
    QFETCH(bool, hasData);

    // There are two kinds of none: an empty optional here means the bytes are not JSON, while an
    // empty body or null decodes to a JSON null, for which the converter then gives no response.
    const std::optional<QJsonValue> decoded = HttpClient::decodeJson(body);
    QVERIFY(decoded);
    const auto response = ApiResponseConverter::toStandardResponse<LoginRsp>(*decoded, &LoginRsp::fromJson);
    QCOMPARE(!response.has_value(), none);
    if (none)
        return;
    QCOMPARE(response->code, code);
    if (msg.startsWith(QLatin1Char('^')))
        QVERIFY2(QRegularExpression(msg).match(response->msg).hasMatch(), qPrintable(response->msg));
    else
        QCOMPARE(response->msg, msg);
    QCOMPARE(response->data.has_value(), hasData);
    if (hasData) {
        QCOMPARE(response->data->userInfo.token, QStringLiteral("tok-secret"));
        QVERIFY(response->toString().startsWith(QStringLiteral("StandardApiResponse(code: 200, msg: ok, data: {")));
    }
}

// The integer reader falls back to 1, not 0, and does not take part of a value: 2.5 and "7x" both
// give 1. The text reader turns null and absent into an empty text and writes the other values
// out, a list as compact JSON.
void TestBackendRecords::userInfoReaders_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");          // _parseString
    QTest::addColumn<bool>("nullableIsNone");   // _parseStringNullable gives none
    QTest::addColumn<qint64>("integer");        // _parseInt

    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "" << true << qint64(1);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "" << true << qint64(1);
    QTest::newRow("text") << QJsonValue("abc") << "abc" << false << qint64(1);
    QTest::newRow("numeric text") << QJsonValue("7") << "7" << false << qint64(7);
    QTest::newRow("negative text") << QJsonValue("-3") << "-3" << false << qint64(-3);
    QTest::newRow("integer") << QJsonValue(12) << "12" << false << qint64(12);
    // Too large for a signed 32-bit integer, whose maximum is 2147483647, and its text must come
    // out in full, without an exponent.
    QTest::newRow("large integer") << QJsonValue(4102444800.0) << "4102444800" << false << qint64(4102444800);
    QTest::newRow("fraction") << QJsonValue(2.5) << "2.5" << false << qint64(1);
    QTest::newRow("bool") << QJsonValue(true) << "true" << false << qint64(1);
    QTest::newRow("text not a number") << QJsonValue("7x") << "7x" << false << qint64(1);
    QTest::newRow("list") << QJsonValue(QJsonArray{1, "a"}) << "[1,\"a\"]" << false << qint64(1);
}

void TestBackendRecords::userInfoReaders()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QFETCH(bool, nullableIsNone);
    QFETCH(qint64, integer);
    QCOMPARE(UserInfo::_parseString(value), text);
    QCOMPARE(!UserInfo::_parseStringNullable(value).has_value(), nullableIsNone);
    if (!nullableIsNone)
        QCOMPARE(*UserInfo::_parseStringNullable(value), text);
    QCOMPARE(UserInfo::_parseInt(value), integer);

    // Through the record: "gender" is a tolerant text, "login_num" a tolerant integer.
    const auto info = UserInfo::fromJson(with(with(validUserInfo(), "gender", value), "login_num", value));
    QVERIFY(info);
    QCOMPARE(info->gender, text);
    // An undefined value made with() remove the key, so that row reads a missing login_num, which
    // gives 1 as well.
    QCOMPARE(info->loginNum, value.isUndefined() ? qint64(1) : integer);
}

void TestBackendRecords::userInfoRequiredFields_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("readable");

    QTest::newRow("complete") << validUserInfo() << true;
    QTest::newRow("only the required keys")
        << QJsonObject{{"userSig", "s"}, {"iss", "i"}, {"token", "t"}} << true;
    // Nine rows: each of the three keys missing, null and as a number. These keys get no
    // conversion: the number 5 is refused, while gender takes a number as its text.
    for (const char *key : {"userSig", "iss", "token"}) {
        QTest::addRow("%s missing", key) << without(validUserInfo(), key) << false;
        QTest::addRow("%s null", key) << with(validUserInfo(), key, QJsonValue::Null) << false;
        QTest::addRow("%s a number", key) << with(validUserInfo(), key, 5) << false;
    }
    QTest::newRow("password a text") << with(validUserInfo(), "password", "x") << true;
    // password may be null, but a value there must be a text; a number is refused, not converted.
    QTest::newRow("password a number") << with(validUserInfo(), "password", 123456) << false;
    // For the token the reader checks presence and type only, so a caller that needs a usable one
    // has to test for an empty text itself.
    QTest::newRow("empty token is readable") << with(validUserInfo(), "token", "") << true;
}

void TestBackendRecords::userInfoRequiredFields()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, readable);
    QString error;
    const auto info = UserInfo::fromJson(json, &error);
    QCOMPARE(info.has_value(), readable);
    QCOMPARE(error.isEmpty(), readable);
}

void TestBackendRecords::userInfoRoundTripAndKeyOrder()
{
    const auto read = UserInfo::fromJson(validUserInfo());
    QVERIFY(read);
    QCOMPARE(read->chatNo, std::optional<QString>(QStringLiteral("10086")));
    QCOMPARE(read->password, std::nullopt);
    QCOMPARE(read->loginNum, qint64(7));

    const auto again = UserInfo::fromJson(read->toJson());
    QVERIFY(again);
    QCOMPARE(*again, *read);
    QCOMPARE(read->toJson().size(), 24);
    // The types written can differ from those received: chat_no came as a number and leaves as a
    // text, login_num came as "7" and leaves as a number. The readers accept both forms, so the
    // second read gives an equal record.
    QVERIFY(read->toJson().value("chat_no").isString());
    QVERIFY(read->toJson().value("password").isNull());
    QVERIFY(read->toJson().value("login_num").isDouble());

    // The stored record writes the keys in the backend's order.
    const LoginRsp login{*read};
    const QByteArray text = login.toJsonText();
    QVERIFY(text.startsWith("{\"user_info\":{\"id\":\"42\",\"name\":"));
    // Starting at -1 makes a missing key fail too, since indexOf then returns -1, which is not
    // greater. The search includes the opening quote, so "id": does not match inside "chat_id":.
    qsizetype last = -1;
    for (const QString &key : UserInfo::keys()) {
        const qsizetype at = text.indexOf('"' + key.toUtf8() + "\":");
        QVERIFY2(at > last, qPrintable(key));
        last = at;
    }
    // Parsing loses the order, as QJsonObject sorts its keys, so this compares content only.
    QCOMPARE(QJsonDocument::fromJson(text).object(), login.toJson());
    const auto reread = LoginRsp::fromJson(QJsonDocument::fromJson(text).object());
    QVERIFY(reread);
    QCOMPARE(*reread, login);
}

void TestBackendRecords::loginDevices()
{
    const QJsonObject device{{"id", "3"}, {"device_name", "PC"}, {"device_id", "d"}, {"ip", "127.0.0.1"},
                             {"token", "t"}, {"update_at", "2026-01-01 10:00:00"}};
    const auto read = LoginDevice::fromJson(device);
    QVERIFY(read);
    QCOMPARE(read->deviceName, QStringLiteral("PC"));
    QCOMPARE(read->updateAt, std::optional<QString>(QStringLiteral("2026-01-01 10:00:00")));
    // token is required on reading but left out on writing, so what toJson gives cannot be read
    // back by fromJson as it is.
    QVERIFY(!read->toJson().contains("token"));
    QVERIFY(LoginDevice::fromJson(without(device, "update_at")));

    for (const char *key : {"id", "device_name", "device_id", "ip", "token"})
        QVERIFY2(!LoginDevice::fromJson(without(device, key)), key);
    // This record is stricter than UserInfo's gender: an ID sent as the number 3 is refused, not
    // turned into "3".
    QVERIFY(!LoginDevice::fromJson(with(device, "id", 3)));
    QVERIFY(!LoginDevice::fromJson(with(device, "update_at", 17)));

    QCOMPARE(LoginDevice::listFromJson({device, device})->size(), 2);
    QString error;
    // One bad entry refuses the whole list instead of being skipped, and the error names the
    // missing field.
    QVERIFY(!LoginDevice::listFromJson({device, without(device, "ip")}, &error));
    QVERIFY(error.contains("ip"));
}

void TestBackendRecords::decodeJsonBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QJsonValue>("value");

    // An empty or blank body counts as JSON null, not as a decoding failure.
    QTest::newRow("empty") << QByteArray() << true << QJsonValue(QJsonValue::Null);
    QTest::newRow("blank") << QByteArray(" \n") << true << QJsonValue(QJsonValue::Null);
    QTest::newRow("object") << QByteArray(R"({"a":1})") << true << QJsonValue(QJsonObject{{"a", 1}});
    QTest::newRow("bare text") << QByteArray(R"("x")") << true << QJsonValue("x");
    QTest::newRow("number") << QByteArray("12") << true << QJsonValue(12);
    QTest::newRow("html") << QByteArray("<html>oops</html>") << false << QJsonValue();
    // Put between brackets, this body would parse as the list [1,2], and the next one would close
    // the bracket early. A body must hold one value and nothing after it.
    QTest::newRow("two values") << QByteArray("1,2") << false << QJsonValue();
    QTest::newRow("escape attempt") << QByteArray("1],[2") << false << QJsonValue();
    QTest::newRow("truncated") << QByteArray(R"({"code":2)") << false << QJsonValue();
}

void TestBackendRecords::decodeJsonBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, json);
    QFETCH(QJsonValue, value);
    const std::optional<QJsonValue> decoded = HttpClient::decodeJson(body);
    QCOMPARE(decoded.has_value(), json);
    if (json)
        QCOMPARE(*decoded, value);
}

// Where the device-list and ban-list readers find their list in "data":
// named keys in their order of preference, else the first value as the
// answer wrote it (not in the sorted order of the decoded object).
void TestBackendRecords::listsInData_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("list"); // compact JSON, or "none"
    const QStringList devices{"list", "users", "user_list"};
    const QStringList bans{"chat_id_list"};
    const auto row = [](const char *name, const QStringList &keys, const char *body, const char *list) {
        QTest::newRow(name) << keys << QByteArray(body) << QString::fromUtf8(list);
    };
    row("devices: data is the list", devices, R"({"code":200,"data":[{"id":"1"},7]})", R"([{"id":"1"},7])");
    row("devices: list before users", devices, R"({"code":200,"data":{"users":[2],"list":[1]}})", "[1]");
    row("devices: users", devices, R"({"code":200,"data":{"zz":[9],"users":[2]}})", "[2]");
    row("devices: user_list", devices, R"({"code":200,"data":{"zz":[9],"user_list":[3]}})", "[3]");
    // A named key that holds null counts as absent, so the search moves on to users.
    row("devices: null list falls through", devices, R"({"code":200,"data":{"list":null,"users":[4]}})", "[4]");
    row("devices: first value as sent", devices, R"({"code":200,"data":{"zeta":[1],"alpha":[2]}})", "[1]");
    // Finding the first value in the raw bytes has to cope with spaces, a line break and an
    // escaped quote inside the key.
    row("devices: first value as sent, spaced and escaped", devices,
        "{ \"data\" :\n { \"z\\\"q\" : [ 5 ] , \"a\" : [ 6 ] } , \"code\" : 200 }", "[5]");
    // Only the first value is tried: a text there ends the search, though alpha holds a list.
    row("devices: first value not a list", devices, R"({"code":200,"data":{"zeta":"x","alpha":[2]}})", "none");
    row("devices: empty object", devices, R"({"code":200,"data":{}})", "none");
    row("devices: data is a text", devices, R"({"code":200,"data":"x"})", "none");
    row("bans: chat_id_list", bans, R"({"code":200,"data":{"a":["u2"],"chat_id_list":["u1"]}})", R"(["u1"])");
    row("bans: first value as sent", bans, R"({"code":200,"data":{"z_ids":["u3"],"a":["u4"]}})", R"(["u3"])");
    row("bans: data is the list", bans, R"({"code":200,"data":["u5"]})", R"(["u5"])");
    row("bans: empty object", bans, R"({"code":200,"data":{}})", "none");
}

void TestBackendRecords::listsInData()
{
    QFETCH(QStringList, keys);
    QFETCH(QByteArray, body);
    QFETCH(QString, list);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    QVERIFY(document.isObject());
    // The raw body is passed beside the decoded data because the order in which the keys were sent
    // survives only there.
    const std::optional<QJsonArray> found =
        zelko::ApiServiceWithLogging::listInData(document.object().value("data"), keys, body);
    QCOMPARE(found ? QString::fromUtf8(QJsonDocument(*found).toJson(QJsonDocument::Compact)) : QStringLiteral("none"),
             list);
}

QTEST_GUILESS_MAIN(TestBackendRecords)
#include "test_backend_records.moc"
