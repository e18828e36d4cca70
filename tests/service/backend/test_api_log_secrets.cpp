// Everything the backend client logs during a login, a profile read, a device
// list and a password change, captured: no token, user signature, password or
// code value may appear in it.

#include "backend_client_fixture.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace zelko;

namespace {

QStringList *g_captured = nullptr;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_captured)
        g_captured->append(message);
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

class TestApiLogSecrets : public QObject
{
    Q_OBJECT
private slots:
    void noSecretInTheLog();
};

void TestApiLogSecrets::noSecretInTheLog()
{
    DevServerProcess server;
    QVERIFY(server.start());
    BackendClient client(server);
    const QString phone = QStringLiteral("13600000001");
    const QString password = QStringLiteral("Pw-first-7781");
    const QString newPassword = QStringLiteral("Pw-second-9932");

    QStringList captured;
    g_captured = &captured;
    g_previous = qInstallMessageHandler(capture);
    // A message of a disabled category never reaches the handler, and a secret missing from a log
    // that was never written would prove nothing.
    QLoggingCategory::setFilterRules(QStringLiteral("zelko.*=true"));

    const auto sent = QCoro::waitFor(client.api().sendSmsCode(phone));
    const QString code = smsCodeOf(server, phone);
    const auto login = QCoro::waitFor(client.api().login(std::nullopt, phone, 0, code));
    const auto profile = login.ok() && login.value() && login.value()->data
                             ? QCoro::waitFor(client.api().getUserInfo(login.value()->data->userInfo.id.toLongLong()))
                             : std::nullopt;
    const auto devices = QCoro::waitFor(client.api().getDeviceList());
    // The account was entered by SMS code and has no password yet, so the old one is left empty;
    // the next call then needs this password as its old one.
    const auto first = QCoro::waitFor(client.api().changePassword({}, password, password));
    const auto second = QCoro::waitFor(client.api().changePassword(password, newPassword, newPassword));
    const auto byPassword = QCoro::waitFor(client.api().login(newPassword, phone, 1));
    // A refused request and a failing one write the error block too, also
    // when the answer is a proxy's HTML page that echoes the token.
    QVERIFY(armFault(server, "/api/user/user-info", "http500", 1));
    QCoro::waitFor(client.api().getUserInfo(1));
    QVERIFY(armFault(server, "/api/user/user-info", "echo", 1));
    const auto echoed = QCoro::waitFor(client.api().getUserInfo(1));

    // From here on a failed QVERIFY can return early without leaving the handler aimed at a
    // destroyed local list.
    qInstallMessageHandler(g_previous);
    g_captured = nullptr;

    QVERIFY(sent.ok());
    QCOMPARE(code.size(), 6);
    QVERIFY(login.ok() && login.value() && login.value()->data);
    QVERIFY(profile && devices && !devices->isEmpty());
    QCOMPARE(first.value().value("code").toInt(), 200);
    QCOMPARE(second.value().value("code").toInt(), 200);
    QVERIFY(byPassword.ok() && byPassword.value() && byPassword.value()->data);
    QVERIFY(!echoed);

    const auto &firstInfo = login.value()->data->userInfo;
    const auto &secondInfo = byPassword.value()->data->userInfo;
    const QStringList secrets = {code, password, newPassword, firstInfo.token, firstInfo.userSig,
                                 secondInfo.token, secondInfo.userSig};
    const QString log = captured.join(QLatin1Char('\n'));
    // These checks show that requests, responses and errors were really recorded. The http500
    // fault gives status 500, so the 502 line belongs to the echoed page.
    QVERIFY(log.contains(QStringLiteral("=== 📤 API REQUEST ===")));
    QVERIFY(log.contains(QStringLiteral("=== 📥 API RESPONSE ===")));
    QVERIFY(log.contains(QStringLiteral("=== ❌ API ERROR ===")));
    QVERIFY(log.contains(QStringLiteral("🔢 Status Code: 502")));
    QVERIFY(log.contains(QStringLiteral("not JSON: withheld")));
    QVERIFY(log.contains(QStringLiteral("headerSign: ")));
    QVERIFY(log.contains(phone));
    for (const QString &secret : secrets) {
        // An empty string is contained in every log, and a very short one could match by chance.
        // The SMS code, with 6 characters, just meets the limit.
        QVERIFY(secret.size() >= 6);
        QVERIFY2(!log.contains(secret), qPrintable(QStringLiteral("a secret value reached the log")));
    }
    // Nor the header signature's pre-image or the secrets themselves.
    const AppConfig config = AppConfig::load();
    QVERIFY(!log.contains(QStringLiteral("signSecret")));
    // The client loaded the same settings and replaced only backend_url, so these are the secrets
    // it signed with.
    QVERIFY(!log.contains(config.headerSignSecret()));
    QVERIFY(!log.contains(config.paramSignSecret()));
}

QTEST_GUILESS_MAIN(TestApiLogSecrets)
#include "test_api_log_secrets.moc"
