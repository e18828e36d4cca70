// The request pipeline of the stand-in's backend half: signatures, the
// TimeStamp window, malformed input, and the loopback test hooks.

#include "dev_server_process.h"
#include "im_group_rows.h"
#include "signed_api_client.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using Signing = SignedApiClient::Signing;

// The tests share one server and one client, and a login through m_api leaves its token there for
// the calls that follow. Tests that need an account therefore log in with a fresh number first
// instead of relying on an earlier test.
class BackendRequestsTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    // Created only after the server has started, because the base URL is known only then.
    std::unique_ptr<SignedApiClient> m_api;
    int m_nextPhone = 0;

    // Gives a number not used before in this run, counting up from 13700000001, so that codes and
    // accounts of earlier rows cannot affect a result.
    QString freshPhone() { return QStringLiteral("1370000%1").arg(++m_nextPhone, 4, 10, QLatin1Char('0')); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_api = std::make_unique<SignedApiClient>(m_server.baseUrl());
    }

    // A refused request changes nothing: no SMS code is issued.
    void signedFormRequests_data()
    {
        QTest::addColumn<Signing>("signing");
        QTest::addColumn<int>("code");

        // Each variant starts from a default Signing, which the "correct" row shows to be
        // accepted, and changes one thing. A failing row therefore points at one check.
        Signing noHeaderSign;
        noHeaderSign.headerSign = false;
        Signing wrongHeaderSign;
        wrongHeaderSign.forcedHeaderSign = QStringLiteral("0123456789abcdef0123456789abcdef");
        Signing stale;
        // The offsets lie on both sides of the window's edge: 301 s is refused in either
        // direction, while 250 s behind is accepted. The 50 s between them leave room for the time
        // a request takes.
        stale.clockOffsetSecs = -301;
        Signing future;
        future.clockOffsetSecs = 301;
        Signing slightlyOff;
        slightlyOff.clockOffsetSecs = -250;
        Signing noParamSign;
        noParamSign.paramSign = false;
        Signing wrongParamSign;
        wrongParamSign.forcedParamSign = QStringLiteral("ffffffffffffffffffffffffffffffff");
        Signing changedAfterSigning;
        // The parameters are signed as given and then altered on the way out: type is signed as 1
        // and sent as 2. The extraField variant adds a field that the signature has not seen.
        changedAfterSigning.sentInstead = {{QStringLiteral("type"), QStringLiteral("2")}};
        Signing extraField;
        extraField.sentInstead = {{QStringLiteral("extra"), QStringLiteral("1")}};

        QTest::newRow("correct") << Signing{} << 200;
        QTest::newRow("clock 250 s behind") << slightlyOff << 200;
        QTest::newRow("no header sign") << noHeaderSign << 403;
        QTest::newRow("wrong header sign") << wrongHeaderSign << 403;
        QTest::newRow("TimeStamp 301 s old") << stale << 403;
        QTest::newRow("TimeStamp 301 s ahead") << future << 403;
        QTest::newRow("no param sign") << noParamSign << 403;
        QTest::newRow("wrong param sign") << wrongParamSign << 403;
        QTest::newRow("field changed after signing") << changedAfterSigning << 403;
        QTest::newRow("unsigned extra field") << extraField << 403;
    }

    void signedFormRequests()
    {
        QFETCH(Signing, signing);
        QFETCH(int, code);
        // A number without history makes the last check conclusive: if a code is found, this
        // request issued it.
        const QString phone = freshPhone();
        const auto reply = m_api->post("/api/sms/send-code", {{"phone", phone}, {"type", "1"}}, signing);
        // A refusal still travels as HTTP 200, and the real result is the code inside the
        // envelope. Tests that look only at the HTTP status would miss it.
        QCOMPARE(reply.httpStatus, 200);
        QCOMPARE(reply.code(), code);
        QVERIFY(!reply.msg().isEmpty());
        // Works in both directions: an accepted request must have produced a code, and a refused
        // one must not have.
        QCOMPARE(m_api->smsCode(phone).isEmpty(), code != 200);
    }

    void signedQueries()
    {
        // The login is needed twice over: it puts the token into m_api, and its chat_id becomes
        // the member of the group inserted below.
        const QString me = m_api->smsLogin(freshPhone()).value("chat_id").toString();
        QVERIFY(!m_api->token.isEmpty());
        QVERIFY(insertImGroup(m_server, "g1", {{me, 400}})); // the ban list is its managers' to read

        // A GET without parameters carries only the header signature.
        QCOMPARE(m_api->get("/api/user-device/list", {}).code(), 200);
        QCOMPARE(m_api->get("/api/chat/group-ban-user-list", {{"group_id", "g1"}}).code(), 200);

        // With a parameter present the parameter signature is required, in contrast to the call
        // without parameters above, which passes on the header signature alone.
        Signing noParamSign;
        noParamSign.paramSign = false;
        QCOMPARE(m_api->get("/api/chat/group-ban-user-list", {{"group_id", "g1"}}, noParamSign).code(), 403);
        Signing otherGroup;
        // Signed for g1 but sent for g2, so the answer has to be 403 because the query no longer
        // fits its signature.
        otherGroup.sentInstead = {{QStringLiteral("group_id"), QStringLiteral("g2")}};
        QCOMPARE(m_api->get("/api/chat/group-ban-user-list", {{"group_id", "g1"}}, otherGroup).code(), 403);

        // The token is covered by the header signature.
        Signing signedWithOtherToken;
        // The header signature is computed over this value while the request carries the real
        // token, so a valid token does not help when the signature was made for another one.
        signedWithOtherToken.signedAuthorization = QStringLiteral("someone-else");
        QCOMPARE(m_api->get("/api/user-device/list", {}, signedWithOtherToken).code(), 403);
    }

    // Texts with "+", "&", "=", spaces and Chinese survive the form encoding
    // and the signature.
    void encodedValuesAreSignedDecoded()
    {
        const QString me = m_api->smsLogin(freshPhone()).value("chat_id").toString();
        QVERIFY(insertImGroup(m_server, "@TGS#enc", {{me, 400}}));
        // The text ends in a literal "%3Cp%3E". Decoded once too often it would come back as
        // "<p>", and the "+" as a space, so the exact comparison after reading it back catches
        // both.
        const QString content = QStringLiteral("a+b & c=d 公告 %3Cp%3E");
        QCOMPARE(m_api->post("/api/chat/save-group-notification", {{"group_id", "@TGS#enc"}, {"content", content}})
                     .code(),
                 200);
        const auto read = m_api->get("/api/chat/group-notification", {{"group_id", "@TGS#enc"}});
        QCOMPARE(read.code(), 200);
        QCOMPARE(read.data().value("content").toString(), content);

        // The same in a query: a phone number with "+" found by search.
        SignedApiClient abroad(m_server.baseUrl());
        // Uses a second client so that this login does not replace the token in m_api, which then
        // searches for the new account as a different user.
        const QJsonObject info = abroad.smsLogin(QStringLiteral("+85255501234"));
        QCOMPARE(info.value("phone").toString(), QStringLiteral("+85255501234"));
        // An unescaped "+" in a query reads as a space, so the account is found only if the sign
        // is escaped on sending and decoded once on arrival.
        const auto found = m_api->get("/api/user/search", {{"keyword", "+85255501234"}, {"is_qrcode", "0"}});
        QCOMPARE(found.code(), 200);
        QCOMPARE(found.data().value("chat_id"), info.value("chat_id"));
    }

    void malformedInput_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");

        // The bytes FF and FE cannot occur in UTF-8, so the percent-encoding is valid here and
        // only the decoded text is not.
        QTest::newRow("invalid UTF-8") << QByteArray("application/x-www-form-urlencoded")
                                       << QByteArray("phone=%FF%FE&type=1") << 400;
        QTest::newRow("JSON body") << QByteArray("application/json") << QByteArray("{\"phone\":\"1\",\"type\":1}")
                                   << 400;
        // The body is 6 bytes of "phone=" plus 3 * 1024 * 1024 digits, 3145734 bytes in all, and
        // is well formed apart from its size.
        QTest::newRow("huge body") << QByteArray("application/x-www-form-urlencoded")
                                   << QByteArray("phone=") + QByteArray(3 * 1024 * 1024, '1') << 413;
        // A hundred fields take only 400 bytes, so size cannot be the reason for the refusal.
        QTest::newRow("too many fields") << QByteArray("application/x-www-form-urlencoded")
                                         << QByteArray("a=1&").repeated(100) << 400;
        // This body is complete and well formed, so the 415 is about its type. The row below
        // cannot be parsed and gets 400, although it goes to the same form endpoint.
        QTest::newRow("multipart to a form endpoint")
            << QByteArray("multipart/form-data; boundary=xyz")
            << QByteArray("--xyz\r\nContent-Disposition: form-data; name=\"phone\"\r\n\r\n1\r\n--xyz--\r\n") << 415;
        QTest::newRow("broken multipart") << QByteArray("multipart/form-data; boundary=xyz")
                                          << QByteArray("--xyz\r\nno headers end") << 400;
    }

    void malformedInput()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        const auto reply = m_api->rawPost("/api/sms/send-code", contentType, body);
        QCOMPARE(reply.httpStatus, 200);
        QCOMPARE(reply.code(), code);
        // Asked after each row, so a crash is pinned to the input that caused it and not to the
        // next test.
        QCOMPARE(m_api->plainGet("/health").json.value("status").toString(), QStringLiteral("ok"));
    }

    // Garbage of every kind to every endpoint: a failure envelope each time,
    // and the server keeps answering.
    void everyEndpointSurvivesGarbage()
    {
        const QStringList paths = {
            "/api/login/login", "/api/sms/send-code", "/api/user/forget-password", "/api/user/change-password",
            "/api/user/save", "/api/user-device/delete", "/api/user/bind-invite-code", "/api/upload/upload",
            "/api/complaint/save", "/api/chat/group-revoke-msg", "/api/chat/group-ban",
            "/api/chat/save-group-notification"};
        // The binary payload is given a size because its first byte is zero and would otherwise
        // end the string at once. The size of 6 covers its five bytes and the literal's closing
        // zero.
        const QList<QPair<QByteArray, QByteArray>> payloads = {
            {"application/x-www-form-urlencoded", "%%%=%zz&=&&=x&a=%"},
            {"application/x-www-form-urlencoded", QByteArray("\x00\x01\xff=\xfe", 6)},
            {"multipart/form-data", "--x\r\n\r\n"},
            {"multipart/form-data; boundary=", "----\r\n"},
            {"multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data\r\n\r\nv\r\n--b--"},
            {"multipart/form-data; boundary=b",
             "--b\r\nContent-Disposition: form-data; name=\"file[]\"; filename=\"\xff\"\r\n\r\nv\r\n--b--"},
            {"text/plain", "hello"},
        };
        // Twelve paths with seven payloads each make 84 requests. The failure message carries the
        // path, the content type and the reply, since there are no data rows to tell them apart.
        for (const QString &path : paths) {
            for (const auto &[type, body] : payloads) {
                const auto reply = m_api->rawPost(path, type, body);
                QVERIFY2(reply.httpStatus == 200 && reply.code() != 200 && reply.code() != -1,
                         qPrintable(path + " " + QString::fromLatin1(type) + " -> " + QString::fromUtf8(reply.body)));
            }
        }
        QCOMPARE(m_api->plainGet("/health").json.value("status").toString(), QStringLiteral("ok"));
    }

    void wrongFieldValues_data()
    {
        QTest::addColumn<QString>("path");
        // A flat list keeps the rows short; the test pairs it up again. "login without device" has
        // six entries and so becomes three fields.
        QTest::addColumn<QStringList>("fields"); // name, value, name, value, ...

        QTest::newRow("login type is text") << "/api/login/login"
                                            << QStringList{"phone", "13812345678", "type", "abc", "password",
                                                           "x", "device_id", "d", "device_name", "n"};
        QTest::newRow("login without phone") << "/api/login/login"
                                             << QStringList{"type", "1", "password", "x", "device_id", "d"};
        QTest::newRow("login without device") << "/api/login/login"
                                              << QStringList{"phone", "13812345678", "type", "1", "password",
                                                             "secret123"};
        QTest::newRow("sms type 3") << "/api/sms/send-code" << QStringList{"phone", "13812345678", "type", "3"};
        QTest::newRow("sms phone with letters") << "/api/sms/send-code"
                                                << QStringList{"phone", "138abc", "type", "1"};
        QTest::newRow("sms phone with SQL") << "/api/sms/send-code"
                                            << QStringList{"phone", "1' OR '1'='1", "type", "1"};
        // The empty list becomes an empty map, so the endpoint gets a request with no fields of
        // its own.
        QTest::newRow("recovery without anything") << "/api/user/forget-password" << QStringList{};
    }

    void wrongFieldValues()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, fields);
        QMap<QString, QString> map;
        // Stops at i + 1 so that a name without a value at the end would be dropped instead of
        // read past the list.
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
            map.insert(fields[i], fields[i + 1]);
        const auto reply = m_api->post(path, map);
        QCOMPARE(reply.httpStatus, 200);
        // The requests are signed correctly, so the expected code is 400 for the field values and
        // not the 403 that a bad signature gets.
        QCOMPARE(reply.code(), 400);
        QVERIFY(!reply.msg().isEmpty());
    }

    void faultHooks()
    {
        const QString me = m_api->smsLogin(freshPhone()).value("chat_id").toString();
        // Makes the account just logged in a member of g1, so that the ban list can be read near
        // the end of this test.
        QVERIFY(insertImGroup(m_server, "g1", {{me, 400}}));
        const QString path = QStringLiteral("/api/user-device/list");

        // The last argument is how many requests the fault applies to. With 2, the loop below uses
        // it up and the third request is normal again.
        QVERIFY(m_api->armFault(path, "http500", 0, 2));
        for (int i = 0; i < 2; ++i) {
            const auto reply = m_api->get(path, {});
            QCOMPARE(reply.httpStatus, 500);
            QCOMPARE(reply.code(), 500);
        }
        QCOMPARE(m_api->get(path, {}).code(), 200); // only the next two

        QVERIFY(m_api->armFault(path, "notjson"));
        auto reply = m_api->get(path, {});
        QCOMPARE(reply.httpStatus, 200);
        QCOMPARE(reply.body, QByteArray("<html>oops</html>"));

        QVERIFY(m_api->armFault(path, "empty"));
        reply = m_api->get(path, {});
        QCOMPARE(reply.httpStatus, 200);
        QVERIFY(reply.body.isEmpty());

        // Armed three times: the network stack may resend a GET once on a dropped connection.
        QVERIFY(m_api->armFault(path, "close", 0, 3));
        reply = m_api->get(path, {});
        QVERIFY(reply.networkError);
        // The connection ends before any status line arrives, so there is no HTTP status to report
        // and the field is 0.
        QCOMPARE(reply.httpStatus, 0);
        QVERIFY(m_api->armFault(path, "close", 0, 0)); // disarms

        // Unlike the other faults this one leaves the reply intact and only holds it back, so the
        // normal code and data are expected.
        QVERIFY(m_api->armFault(path, "delay", 300));
        reply = m_api->get(path, {});
        QCOMPARE(reply.code(), 200);
        QVERIFY(reply.data().value("list").isArray());

        // A fault on one path leaves the others alone.
        QVERIFY(m_api->armFault(path, "http500"));
        // The other path is asked while the fault is still armed; the request after it gets the
        // 500 and so proves that it was.
        QCOMPARE(m_api->get("/api/chat/group-ban-user-list", {{"group_id", "g1"}}).code(), 200);
        QCOMPARE(m_api->get(path, {}).httpStatus, 500);

        // Arming is refused for /health, which these tests use to see whether the server is alive,
        // and for a kind of fault the server does not know.
        QVERIFY(!m_api->armFault("/health", "close"));
        QVERIFY(!m_api->armFault(path, "explode"));
    }

    void smsCodeHookAnswersNotFoundWithoutCode()
    {
        // The hook reports a missing code through the HTTP status itself, unlike the API
        // endpoints, which put their failures in the envelope.
        QCOMPARE(m_api->plainGet("/_test/sms-code?phone=13999999999").httpStatus, 404);
    }

    void testHooksNeedTheSwitch()
    {
        // Declared before the process so that it is destroyed after it: the server is gone before
        // its data directory is removed, even when a check fails and returns early.
        QTemporaryDir data;
        QProcess process;
        // Both streams are read as one, so it does not matter which of them the server uses for
        // the lines searched for below.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Starts the server by hand with nothing but a port and a data directory. Port 0 lets the
        // system choose, so the real number has to be read from the output.
        process.start(qEnvironmentVariable("ZELKO_DEVSERVER"), {"--port=0", "--data=" + data.path()});
        QVERIFY(process.waitForStarted(5000));
        static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        QString output;
        QRegularExpressionMatch match;
        QDeadlineTimer deadline(15000);
        // Matches against everything read so far, so a line that arrives in two pieces is still
        // found. The loop ends on a match, after 15 seconds, or when the process stops, and the
        // check below then prints the collected output.
        while (!(match = listening.match(output)).hasMatch() && !deadline.hasExpired() &&
               process.state() == QProcess::Running) {
            process.waitForReadyRead(200);
            output += QString::fromUtf8(process.readAll());
        }
        QVERIFY2(match.hasMatch(), qPrintable(output));
        SignedApiClient api(QStringLiteral("http://127.0.0.1:") + match.captured(1));

        QCOMPARE(api.post("/api/sms/send-code", {{"phone", "13800138000"}, {"type", "1"}}).code(), 200);
        // The request above has just issued a code for this very number, so the 404 means that the
        // hook is not available and not that there is no code.
        QCOMPARE(api.plainGet("/_test/sms-code?phone=13800138000").httpStatus, 404);
        QVERIFY(!api.armFault("/api/user-device/list", "close"));
        // The code went to the console, as the developer's phone.
        process.waitForReadyRead(500);
        output += QString::fromUtf8(process.readAll());
        // The dot does not match a line break by default, so the number and the six digits have to
        // stand on the same line.
        QVERIFY(QRegularExpression(QStringLiteral("SMS code for 13800138000.*\\d{6}")).match(output).hasMatch());

        process.terminate();
        QVERIFY(process.waitForFinished(5000));
    }
};

// No GUI is needed, but the network client and QProcess do need the application object that this
// macro creates.
QTEST_GUILESS_MAIN(BackendRequestsTest)
#include "test_backend_requests.moc"
