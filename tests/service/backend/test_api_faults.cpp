// What every wrapper makes of a broken answer (no body, not JSON, HTTP 500,
// a dropped connection, a time-out), and requests signed with a wrong secret.

#include "backend_client_fixture.h"
#include "im_group_rows.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

using namespace zelko;
using namespace std::chrono_literals;

namespace {

QString text(const std::optional<QString> &value)
{
    return value ? QStringLiteral("text:") + *value : QStringLiteral("none");
}

// Keeps three outcomes apart: an empty optional gives none, while a held false gives false.
QString text(const std::optional<bool> &value)
{
    return value ? (*value ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("none");
}

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A failure becomes error: plus its kind, for example error:badResponse. A JSON map shows code,
// msg and whether data is null, so code 200, msg ok and a null data read map:200:ok:null.
// QJsonValue tells undefined from null, so a missing data key reads as data.
template <typename T>
QString text(const ApiServiceWithLogging::Result<T> &result)
{
    if (!result.ok())
        return QStringLiteral("error:") + result.error().kindName();
    if constexpr (std::is_same_v<T, QJsonObject>)
        return QStringLiteral("map:%1:%2:%3")
            .arg(result.value().value("code").toInt())
            .arg(result.value().value("msg").toString(),
                 result.value().value("data").isNull() ? QStringLiteral("null") : QStringLiteral("data"));
    else
        return result.value() ? QStringLiteral("code:%1").arg(result.value()->code) : QStringLiteral("none");
}

} // namespace

class TestApiFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void brokenAnswers_data();
    void brokenAnswers();
    void httpErrorIsNotRetried();
    void wrongSecretsAreRefused_data();
    void wrongSecretsAreRefused();

private:
    // Calls one wrapper and describes its outcome.
    QString call(const QString &wrapper);
    // Rebuilds the client's HTTP clients with `timeout` for connecting and receiving.
    void useTimeouts(std::chrono::milliseconds timeout)
    {
        m_client->api().setTimeouts(timeout, timeout);
        QCoro::waitFor(m_client->api().init());
    }

    // Applies to connecting as well as receiving. It must stay well below the 120000 ms of the
    // delay fault, or the answer would arrive in time and no receiveTimeout would result.
    static constexpr std::chrono::milliseconds kShortTimeout{1500};
    static constexpr std::chrono::milliseconds kNormalTimeout{30000};

    DevServerProcess m_server;
    std::unique_ptr<BackendClient> m_client;
    std::optional<zelko::backend::UserInfo> m_me;
    std::optional<zelko::backend::UserInfo> m_peer;
    QString m_picture;
    QTemporaryDir m_files;
};

// A failed QVERIFY here makes Qt Test skip the other tests, which is why they dereference
// m_client, m_me and m_peer unchecked.
void TestApiFaults::initTestCase()
{
    QVERIFY(m_server.start());
    m_client = std::make_unique<BackendClient>(m_server);
    m_me = smsLogin(*m_client, m_server, QStringLiteral("13700000001"));
    QVERIFY(m_me);
    // The peer signs in through a second client with a token store of its own, so m_client keeps
    // acting as m_me. Only the login record is needed afterwards.
    BackendClient peer(m_server);
    m_peer = smsLogin(peer, m_server, QStringLiteral("13700000003"));
    QVERIFY(m_peer);
    // The group endpoints need a group that I own and the peer is in.
    QVERIFY(insertImGroup(m_server, QStringLiteral("@TGS#f"), {{m_me->chatId, 400}, {m_peer->chatId, 200}}));
    // The upload wrappers read this path later: QFile flushes and closes when this function ends,
    // and m_files keeps the directory as long as the test object lives.
    m_picture = m_files.filePath("p.gif");
    QFile file(m_picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b"));
}

// The arguments are fixed so that the healthy outcome is predictable; some are meant to be
// refused, such as the wrong old password. A name without a branch returns unknown wrapper, which
// none of the healthy patterns matches, so such a row fails at its first check.
QString TestApiFaults::call(const QString &wrapper)
{
    ApiServiceWithLogging &api = m_client->api();
    const QString phone = QStringLiteral("13700000001");
    if (wrapper == "login")
        return text(QCoro::waitFor(api.login(QStringLiteral("pw-123456"), phone, 1)));
    if (wrapper == "sendSmsCode")
        return text(QCoro::waitFor(api.sendSmsCode(QStringLiteral("13700000002"))));
    if (wrapper == "forgetPassword")
        return text(QCoro::waitFor(api.forgetPassword("pw-123456", "pw-123456", phone, "000000")));
    if (wrapper == "changePassword")
        return text(QCoro::waitFor(api.changePassword("wrong", "pw-123456", "pw-123456")));
    if (wrapper == "getUserInfo")
        return QCoro::waitFor(api.getUserInfo(m_me->id.toLongLong())) ? QStringLiteral("object") : QStringLiteral("none");
    if (wrapper == "updateUserInfo")
        return text(QCoro::waitFor(api.updateUserInfo({.nickname = "n"})));
    if (wrapper == "findFriend")
        return text(QCoro::waitFor(api.findFriend(phone)));
    if (wrapper == "getDeviceList") {
        const auto list = QCoro::waitFor(api.getDeviceList());
        return list ? QStringLiteral("list:%1").arg(list->size()) : QStringLiteral("none");
    }
    if (wrapper == "deleteDeviceForId")
        return text(QCoro::waitFor(api.deleteDeviceForId("99999999")));
    if (wrapper == "bindInviteCode")
        return text(QCoro::waitFor(api.bindInviteCode("NOSUCHCODE")));
    if (wrapper == "uploadAvatar")
        return text(QCoro::waitFor(api.uploadAvatar(m_picture)).has_value());
    if (wrapper == "uploadImages")
        return QString::number(QCoro::waitFor(api.uploadImages({m_picture})).size());
    if (wrapper == "saveComplaint")
        return text(QCoro::waitFor(api.saveComplaint("c", std::nullopt, QString())));
    if (wrapper == "revokeMessage")
        return text(QCoro::waitFor(api.revokeMessage("@TGS#f", "1", m_me->chatId, "r")));
    if (wrapper == "setGroupBan")
        return text(QCoro::waitFor(api.setGroupBan("@TGS#f", m_peer->chatId)));
    if (wrapper == "getGroupBanList") {
        const auto list = QCoro::waitFor(api.getGroupBanList("@TGS#f"));
        return list ? QStringLiteral("list:%1").arg(list->size()) : QStringLiteral("none");
    }
    if (wrapper == "saveNotice")
        return text(QCoro::waitFor(api.apiChatSaveGroupNotificationPost("@TGS#f", "n")));
    if (wrapper == "getNotice")
        return text(QCoro::waitFor(api.apiChatGroupNotificationGet("@TGS#f")));
    return QStringLiteral("unknown wrapper");
}

void TestApiFaults::brokenAnswers_data()
{
    QTest::addColumn<QString>("wrapper");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("healthy");   // pattern of the outcome without a fault
    QTest::addColumn<QString>("noBody");    // status 200, empty body
    QTest::addColumn<QString>("broken");    // outcome of a wrapper that turns errors into results
    // Wrappers that fail hand the error kind on: not JSON -> unknown, 500 ->
    // badResponse, dropped -> connectionError, delay -> receiveTimeout.
    QTest::addColumn<bool>("fails");

    struct Row { const char *wrapper, *path, *healthy, *noBody, *broken; bool fails; };
    const Row rows[] = {
        {"login", "/api/login/login", "^code:(?!200)\\d+$", "none", "", true},
        {"sendSmsCode", "/api/sms/send-code", "^map:200:.*:data$", "map:200:ok:null", "", true},
        {"forgetPassword", "/api/user/forget-password", "^map:(?!200)\\d+:.+:null$", "map:200:ok:null", "", true},
        {"changePassword", "/api/user/change-password", "^map:(?!200)\\d+:.+:null$", "map:200:ok:null", "", true},
        {"findFriend", "/api/user/search", "^map:200:.*:data$", "map:200:ok:null", "", true},
        {"getUserInfo", "/api/user/user-info", "^object$", "none", "none", false},
        {"updateUserInfo", "/api/user/save", "^true$", "false", "false", false},
        {"getDeviceList", "/api/user-device/list", "^list:1$", "none", "none", false},
        {"deleteDeviceForId", "/api/user-device/delete", "^none$", "none", "none", false},
        {"bindInviteCode", "/api/user/bind-invite-code", "^text:.+$", "none", "none", false},
        {"uploadAvatar", "/api/upload/upload", "^true$", "false", "false", false},
        {"uploadImages", "/api/upload/upload", "^1$", "0", "0", false},
        {"saveComplaint", "/api/complaint/save", "^true$", "false", "false", false},
        {"revokeMessage", "/api/chat/group-revoke-msg", "^none$", "none", "none", false},
        {"setGroupBan", "/api/chat/group-ban", "^text:$", "none", "none", false},
        {"getGroupBanList", "/api/chat/group-ban-user-list", "^list:1$", "none", "none", false},
        {"saveNotice", "/api/chat/save-group-notification", "^text:$", "none", "none", false},
        {"getNotice", "/api/chat/group-notification", "^text:n$", "none", "none", false},
    };
    for (const Row &row : rows)
        QTest::newRow(row.wrapper) << QString::fromUtf8(row.wrapper) << QString::fromLatin1(row.path)
                                   << QString::fromUtf8(row.healthy) << QString::fromUtf8(row.noBody)
                                   << QString::fromUtf8(row.broken) << row.fails;
}

void TestApiFaults::brokenAnswers()
{
    QFETCH(QString, wrapper);
    QFETCH(QString, path);
    QFETCH(QString, healthy);
    QFETCH(QString, noBody);
    QFETCH(QString, broken);
    QFETCH(bool, fails);

    // The healthy call comes first: it shows that the wrapper works with these arguments, so a
    // different outcome below can be put down to the fault.
    const QString actualHealthy = call(wrapper);
    QVERIFY2(QRegularExpression(healthy).match(actualHealthy).hasMatch(), qPrintable(actualHealthy));

    const struct { const char *mode; const char *errorKind; int ms; } faults[] = {
        {"empty", nullptr, 0},
        {"notjson", "unknown", 0},
        {"http500", "badResponse", 0},
        {"close", "connectionError", 0},
        // Answered long after the client's time-out, which is short only for
        // this call: every other call has the normal time-outs, so a slow
        // build (sanitizers) does not turn a healthy answer into a time-out.
        {"delay", "receiveTimeout", 120000},
    };
    for (const auto &fault : faults) {
        const bool delayed = fault.ms > 0;
        if (delayed)
            useTimeouts(kShortTimeout);
        // Armed for a few requests in case the HTTP stack retries a dropped one; disarmed after.
        QVERIFY(armFault(m_server, path, QString::fromLatin1(fault.mode), 3, fault.ms));
        // The outcome is compared only after disarming and restoring the time-outs, because a
        // failed QVERIFY2 leaves the function at once. Leftovers would spoil later calls: one
        // request out of three armed leaves two faults pending on the path.
        const QString outcome = call(wrapper);
        QVERIFY(armFault(m_server, path, QString::fromLatin1(fault.mode), 0));
        if (delayed)
            useTimeouts(kNormalTimeout);
        QString expected;
        // An empty body is no error and has its own column. For http500, findFriend has fails set
        // and must give error:badResponse, while getUserInfo swallows the error and must give its
        // broken value, none.
        if (!fault.errorKind)
            expected = noBody;
        else
            expected = fails ? QStringLiteral("error:") + QString::fromLatin1(fault.errorKind) : broken;
        QVERIFY2(outcome == expected, qPrintable(QStringLiteral("%1: got %2, want %3").arg(fault.mode, outcome, expected)));
    }
}

// A 401-like refusal or a 500 is one failure like any other: no retry.
void TestApiFaults::httpErrorIsNotRetried()
{
    // Armed for a single request: if the client retried by itself, the second attempt would get a
    // healthy answer and first.ok() would be true.
    QVERIFY(armFault(m_server, "/api/user/search", "http500", 1));
    const auto first = QCoro::waitFor(m_client->api().findFriend("13700000001"));
    QVERIFY(!first.ok());
    QCOMPARE(first.error().status, std::optional<int>(500));
    QVERIFY(first.error().body && first.error().body->contains("code"));
    // The fault was used up by exactly one request.
    const auto second = QCoro::waitFor(m_client->api().findFriend("13700000001"));
    QVERIFY(second.ok());
    QCOMPARE(second.value().value("code").toInt(), 200);
}

void TestApiFaults::wrongSecretsAreRefused_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("header sign secret") << QStringLiteral("header_sign_secret");
    QTest::newRow("param sign secret") << QStringLiteral("param_sign_secret");
}

// A refused signature is no transport error: the result is ok, and the refusal shows as a code
// other than 200 inside the answer.
void TestApiFaults::wrongSecretsAreRefused()
{
    QFETCH(QString, setting);
    BackendClient wrong(m_server, {{setting, QStringLiteral("0123456789abcdefghijABCDEFGHIJ01")}});
    // Pads the length of the setting's name to four digits, which gives each row a number of its
    // own: header_sign_secret has 18 characters, hence 13700000018, and param_sign_secret has 17,
    // hence 13700000017. A number that already had a code would break the check below.
    const QString phone = QStringLiteral("1370000%1").arg(setting.size(), 4, 10, QLatin1Char('0'));
    const auto sent = QCoro::waitFor(wrong.api().sendSmsCode(phone));
    QVERIFY(sent.ok());
    QVERIFY(sent.value().value("code").toInt() != 200);
    // Nothing happened: no code was issued for that phone.
    QCOMPARE(smsCodeOf(m_server, phone), QString());

    // The device list is a GET with neither query nor body: the header signature alone decides.
    QCoro::waitFor(wrong.tokens().writeToken(m_me->token));
    const auto devices = QCoro::waitFor(wrong.api().getDeviceList());
    // With a wrong param secret the list still arrives, as there are no parameters to sign; with a
    // wrong header secret the wrapper gives nothing.
    QCOMPARE(devices.has_value(), setting == QLatin1String("param_sign_secret"));
}

QTEST_GUILESS_MAIN(TestApiFaults)
#include "test_api_faults.moc"
