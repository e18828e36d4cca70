// The login state, the auth service and local storage against a live stand-in:
// what a login stores and where, the automatic sign-in of the next start,
// logout, recovery, the SMS code rules and the network test.

#include "account/auth_notifier.h"
#include "account/auth_service.h"
#include "account/network_test_notifier.h"
#include "account/storage_service.h"
#include "context/app_context.h"
#include "im/tim_service.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "sign_in_fixture.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;
using namespace sign_in_fixture;

class AuthServiceTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    QTemporaryDir m_dir;
    int m_phoneSerial = 0;
    int m_prefsSerial = 0;

    // A fresh phone number per scenario (the stand-in limits codes per phone).
    QString newPhone() { return QStringLiteral("1390000%1").arg(++m_phoneSerial, 4, 10, QLatin1Char('0')); }
    QString newPrefsPath() { return m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_prefsSerial)); }

    // Signs in through the SMS flow of the auth service; the login answer's record.
    std::optional<backend::LoginRsp> signInBySms(AppContext &context, const QString &phone)
    {
        AuthService &auth = context.authService();
        auth.phoneInput().set(phone);
        QCoro::waitFor(auth.sendLoginSmsCode());
        const auto code = smsCode(m_server, phone);
        if (!code)
            return std::nullopt;

        auth.codeInput().set(*code);
        if (QCoro::waitFor(auth.login()) != std::optional(QString()))
            return std::nullopt;
        if (!waitLoginState(context.loginProvider(), true))
            return std::nullopt;
        return context.loginProvider().value().data;
    }

    QByteArray preferencesFile(AppContext &context)
    {
        QFile file(context.preferencesStoreProvider().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start({QStringLiteral("--seed=demo")}));
    }

    // SMS login: the record lands under the uid prefix, the token in the
    // token store, the IM login runs, and nothing secret is in the clear.
    void smsLoginStoresTheRecordUnderTheUser()
    {
        auto context = makeContext(m_server, newPrefsPath());
        QVERIFY(waitRestored(context->loginProvider()));
        AuthService &auth = context->authService();
        const QString phone = newPhone();
        auth.phoneInput().set(phone);
        auth.codeInput().set(QStringLiteral("stale!"));
        QCoro::waitFor(auth.sendLoginSmsCode());
        QCOMPARE(auth.smsCountdownProvider().value(), 60);
        QCOMPARE(auth.codeInput().value(), QString()); // a new code clears the field

        const auto rsp = signInBySms(*context, phone);
        QVERIFY(rsp);
        const backend::UserInfo &user = rsp->userInfo;
        QCOMPARE(user.phone, phone);
        StorageService &storage = context->storageService();
        QCOMPARE(storage.keyPrefix(), user.uid);
        QCOMPARE(storage.lastLoginUid(), std::optional(user.uid));
        QCOMPARE(QCoro::waitFor(storage.getString()), std::optional(QString::fromUtf8(rsp->toJsonText())));
        QCOMPARE(QCoro::waitFor(storage.readToken()), user.token);
        QCOMPARE(context->preferencesStoreProvider().getString(StorageService::kUserId), std::optional(user.id));
        QVERIFY(waitUntil([&] { return context->timService().isListening(); }, 10000));

        const QByteArray onDisk = preferencesFile(*context);
        QVERIFY(!onDisk.isEmpty());
        QVERIFY(!onDisk.contains(user.token.toUtf8()));
        QVERIFY(!onDisk.contains(user.userSig.toUtf8()));
    }

    // The next start finds the record under the last user's prefix, signs in
    // without a backend login, and per-user values are found again.
    void restartSignsInAutomatically()
    {
        const QString prefs = newPrefsPath();
        auto context = makeContext(m_server, prefs);
        QVERIFY(waitRestored(context->loginProvider()));
        if (!context->secretStore().persistent())
            QSKIP("no keychain on this machine: credentials last for one session (run through test.sh)");
        const auto rsp = signInBySms(*context, newPhone());
        QVERIFY(rsp);
        context->storageService().setBool(StorageService::kOnlineHide, true);
        context.reset();

        auto restarted = makeContext(m_server, prefs);
        AuthNotifier &auth = restarted->loginProvider();
        QVERIFY(waitRestored(auth));
        QVERIFY(auth.value().isLoggedIn);
        QCOMPARE(auth.value().data, rsp);
        QCOMPARE(restarted->storageService().keyPrefix(), rsp->userInfo.uid);
        QCOMPARE(restarted->storageService().getBool(StorageService::kOnlineHide), std::optional(true));
        QVERIFY(waitUntil([&] { return restarted->timService().isListening(); }, 10000));
    }

    // Logout removes the record and the last-user key; the token stays; the
    // next start is signed out.
    void logoutForgetsTheRecordButNotTheToken()
    {
        const QString prefs = newPrefsPath();
        auto context = makeContext(m_server, prefs);
        QVERIFY(waitRestored(context->loginProvider()));
        const auto rsp = signInBySms(*context, newPhone());
        QVERIFY(rsp);
        QCoro::waitFor(context->loginProvider().logout());
        QVERIFY(!context->loginProvider().value().isLoggedIn);
        QCOMPARE(context->loginProvider().value().data, std::nullopt);
        QCOMPARE(QCoro::waitFor(context->storageService().getString()), std::nullopt);
        QCOMPARE(context->storageService().lastLoginUid(), std::nullopt);
        QCOMPARE(QCoro::waitFor(context->storageService().readToken()), rsp->userInfo.token);
        context.reset();

        auto restarted = makeContext(m_server, prefs);
        // Nothing to read back: the start is settled before any event runs.
        QVERIFY(restarted->loginProvider().isRestored());
        QVERIFY(!restarted->loginProvider().value().isLoggedIn);
    }

    // A damaged stored record: the start is signed out and the record dropped.
    void damagedRecordStartsSignedOut_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("not JSON") << "{\"user_info\": {";
        QTest::newRow("a list") << "[1, 2]";
        QTest::newRow("no user_info") << "{\"other\": {}}";
        QTest::newRow("user_info without token") << "{\"user_info\": {\"uid\": \"9\", \"userSig\": \"s\", \"iss\": \"i\"}}";
    }
    void damagedRecordStartsSignedOut()
    {
        QFETCH(QString, record);
        const QString prefs = newPrefsPath();
        {
            PreferencesStore store(prefs);
            SecretStore secrets(store);
            QCoro::waitFor(secrets.write(QStringLiteral("9_user_auth_token6"), record));
            if (!secrets.persistent())
                QSKIP("no keychain on this machine: a stored record cannot outlive its session");
            store.setString(StorageService::kLastLoginUid, QStringLiteral("9"));
        }
        auto context = makeContext(m_server, prefs);
        AuthNotifier &auth = context->loginProvider();
        QVERIFY(waitRestored(auth));
        QVERIFY(!auth.value().isLoggedIn);
        QCOMPARE(QCoro::waitFor(context->storageService().getString()), std::nullopt);
        QCOMPARE(context->storageService().lastLoginUid(), std::nullopt);
    }

    // Refusals give the backend's message; nothing is stored, the state stays.
    void refusalsReturnTheBackendMessage()
    {
        auto context = makeContext(m_server, newPrefsPath());
        QVERIFY(waitRestored(context->loginProvider()));
        AuthService &auth = context->authService();
        const QString phone = newPhone();
        auth.phoneInput().set(phone);
        QCoro::waitFor(auth.sendLoginSmsCode());
        const auto code = smsCode(m_server, phone);
        QVERIFY(code);
        auth.codeInput().set(*code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
        const auto wrongCode = QCoro::waitFor(auth.login());
        QVERIFY(wrongCode && !wrongCode->isEmpty());

        auth.changeLoginType();
        QCOMPARE(auth.authModeProvider().value(), AuthMode::password);
        auth.passwordInput().set(QStringLiteral("not-the-password"));
        const auto wrongPassword = QCoro::waitFor(auth.passwordLogin());
        QVERIFY(wrongPassword && !wrongPassword->isEmpty());

        QVERIFY(!context->loginProvider().value().isLoggedIn);
        QCOMPARE(QCoro::waitFor(context->storageService().getString()), std::nullopt);
        QCOMPARE(QCoro::waitFor(context->storageService().readToken()), QString());
    }

    // Failed checks set their messages and send nothing: the operation is
    // over before any answer could arrive.
    void checksSendNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QStringList>("errors"); // phone, code, password, confirm
        const QString p = AuthService::kPhoneError, c = AuthService::kCodeError, w = AuthService::kPasswordError;
        QTest::newRow("sms: short phone, good code") << "login" << "1380000000" << "123456" << "" << "" << QStringList{p, "", "", ""};
        QTest::newRow("sms: good phone, short code") << "login" << "13800000000" << "12345" << "" << "" << QStringList{"", c, "", ""};
        QTest::newRow("sms: both wrong") << "login" << "138000000001" << "1234567" << "" << "" << QStringList{p, c, "", ""};
        QTest::newRow("password: 7 characters") << "passwordLogin" << "13800000000" << "" << "1234567" << "" << QStringList{"", "", w, ""};
        QTest::newRow("password: 17 characters") << "passwordLogin" << "13800000000" << "" << "12345678901234567" << "" << QStringList{"", "", w, ""};
        QTest::newRow("password: counts UTF-16 units") << "passwordLogin" << "13800000000" << "" << "密码密码密码密" << "" << QStringList{"", "", w, ""};
        QTest::newRow("recovery: all four") << "findPassword" << "1" << "1" << "1" << "1" << QStringList{p, c, w, w};
        QTest::newRow("recovery: only confirmation") << "findPassword" << "13800000000" << "123456" << "12345678" << "1234567" << QStringList{"", "", "", w};
        QTest::newRow("sms code: short phone") << "sendLoginSmsCode" << "138" << "" << "" << "" << QStringList{p, "", "", ""};
    }
    void checksSendNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QStringList, errors);
        auto context = makeContext(m_server, newPrefsPath());
        AuthService &auth = context->authService();
        // Stale messages are replaced by this check's outcome.
        auth.phoneErrorProvider().set(QStringLiteral("old"));
        auth.codeErrorProvider().set(QStringLiteral("old"));
        auth.passwordErrorProvider().set(QStringLiteral("old"));
        auth.confirmPasswordErrorProvider().set(QStringLiteral("old"));
        auth.phoneInput().set(phone);
        auth.codeInput().set(code);
        auth.passwordInput().set(password);
        auth.confirmPasswordInput().set(confirm);

        bool ready = false;
        std::optional<QString> result = QStringLiteral("unset");
        if (operation == QLatin1String("sendLoginSmsCode")) {
            auto task = auth.sendLoginSmsCode();
            ready = task.isReady();
            result = std::nullopt;
        } else {
            auto task = operation == QLatin1String("login") ? auth.login()
                      : operation == QLatin1String("passwordLogin") ? auth.passwordLogin()
                                                                    : auth.findPassword();
            ready = task.isReady();
            if (ready)
                result = QCoro::waitFor(task);
        }
        QVERIFY2(ready, "a request was sent");
        QCOMPARE(result, std::nullopt);
        if (operation != QLatin1String("sendLoginSmsCode")) {
            QCOMPARE(auth.phoneErrorProvider().value(), errors[0]);
            QCOMPARE(auth.codeErrorProvider().value(), operation == QLatin1String("passwordLogin") ? QStringLiteral("old") : errors[1]);
        } else {
            QCOMPARE(auth.phoneErrorProvider().value(), errors[0]);
        }
        if (operation != QLatin1String("login") && operation != QLatin1String("sendLoginSmsCode"))
            QCOMPARE(auth.passwordErrorProvider().value(), errors[2]);
        if (operation == QLatin1String("findPassword"))
            QCOMPARE(auth.confirmPasswordErrorProvider().value(), errors[3]);
        QCOMPARE(auth.smsCountdownProvider().value(), 0);
    }

    // One code request per countdown; the countdown runs 60 -> 0 and its timer
    // stops on the tick after 0. The recovery countdown is independent.
    void oneCodePerCountdown()
    {
        auto context = makeContext(m_server, newPrefsPath());
        AuthService &auth = context->authService();
        auth.phoneInput().set(newPhone());
        QCoro::waitFor(auth.sendLoginSmsCode());
        Countdown &countdown = auth.smsCountdownProvider();
        QCOMPARE(countdown.value(), 60);
        QVERIFY(countdown.timerActive());
        auto second = auth.sendLoginSmsCode();
        QVERIFY2(second.isReady(), "a second code was requested while the countdown runs");
        QCOMPARE(auth.findPasswordSmsCountdownProvider().value(), 0);

        QList<int> shown;
        connect(&countdown, &StateSignals::changed, this, [&] { shown << countdown.value(); });
        for (int i = 0; i < 60; ++i)
            countdown.tick();
        QCOMPARE(shown.first(), 59);
        QCOMPARE(shown.last(), 0);
        QCOMPARE(shown.size(), 60);
        QVERIFY(countdown.timerActive());
        countdown.tick();
        QVERIFY(!countdown.timerActive());
        QCOMPARE(countdown.value(), 0);
    }

    // Recovery resets the inputs (phone kept), switches to password login,
    // and the new password signs in (a demo account of the stand-in).
    void recoveryThenPasswordLogin()
    {
        auto context = makeContext(m_server, newPrefsPath());
        QVERIFY(waitRestored(context->loginProvider()));
        const QString phone = QStringLiteral("13800000004");
        AuthService &auth = context->authService();
        auth.phoneInput().set(phone);
        auth.changeToForgetPassword();
        QCOMPARE(auth.authModeProvider().value(), AuthMode::forget);
        QCOMPARE(auth.phoneInput().value(), phone);
        QCoro::waitFor(auth.sendFindPasswordSmsCode());
        QCOMPARE(auth.findPasswordSmsCountdownProvider().value(), 60);
        const auto code = smsCode(m_server, phone);
        QVERIFY(code);
        auth.codeInput().set(*code);
        auth.passwordInput().set(QStringLiteral("NewPass#2024"));
        auth.confirmPasswordInput().set(QStringLiteral("NewPass#2024"));
        auth.passwordVisibleProvider().set(true);
        QCOMPARE(QCoro::waitFor(auth.findPassword()), std::optional(QString()));
        QCOMPARE(auth.authModeProvider().value(), AuthMode::password);
        QCOMPARE(auth.phoneInput().value(), phone);
        QCOMPARE(auth.codeInput().value(), QString());
        QCOMPARE(auth.passwordInput().value(), QString());
        QCOMPARE(auth.confirmPasswordInput().value(), QString());
        QCOMPARE(auth.passwordVisibleProvider().value(), false);

        auth.passwordInput().set(QStringLiteral("NewPass#2024"));
        QCOMPARE(QCoro::waitFor(auth.passwordLogin()), std::optional(QString()));
        QVERIFY(waitLoginState(context->loginProvider(), true));
        QCOMPARE(context->loginProvider().value().data->userInfo.phone, phone);
    }

    // A login answer with code 200 but no account: a failure to show, still
    // signed out, nothing stored, no IM login. The stand-in never answers so,
    // hence a one-answer HTTP responder on loopback.
    void successWithoutAccountStaysSignedOut()
    {
        QTcpServer responder;
        QVERIFY(responder.listen(QHostAddress::LocalHost));
        connect(&responder, &QTcpServer::newConnection, this, [&responder] {
            QTcpSocket *socket = responder.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                const QByteArray body = R"({"code":200,"msg":"ok"})";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        });
        AppConfig config = configFor(m_server);
        config.set(QStringLiteral("backend_url"), QStringLiteral("http://127.0.0.1:%1").arg(responder.serverPort()));
        AppContext context(config, std::make_unique<PreferencesStore>(newPrefsPath()));
        QVERIFY(waitRestored(context.loginProvider()));
        AuthService &auth = context.authService();
        auth.phoneInput().set(newPhone());
        auth.codeInput().set(QStringLiteral("123456"));
        const auto result = QCoro::waitFor(auth.login());
        QVERIFY(result && !result->isEmpty());
        QVERIFY(!waitUntil([&] { return context.loginProvider().value().isLoggedIn; }, 500));
        QCOMPARE(QCoro::waitFor(context.storageService().getString()), std::nullopt);
        QCOMPARE(context.storageService().lastLoginUid(), std::nullopt);
        QVERIFY(!context.timService().isListening());
    }

    // The network test asks the backend; no answer is a failure.
    void networkTestMeasuresARealRequest()
    {
        auto context = makeContext(m_server, newPrefsPath());
        NetworkTestNotifier &network = context->networkTestProvider();
        auto run = network.runTest();
        QCOMPARE(network.value(), NetworkStatus::testing);
        QCoro::waitFor(run);
        QCOMPARE(network.value(), NetworkStatus::success);
        QVERIFY(network.latencyMs() >= 0);

        // A backend that does not answer: nothing listens on the port.
        AppConfig unreachable = configFor(m_server);
        unreachable.set(QStringLiteral("backend_url"), QStringLiteral("http://127.0.0.1:1"));
        AppContext offline(unreachable, std::make_unique<PreferencesStore>(newPrefsPath()));
        QCoro::waitFor(offline.networkTestProvider().runTest());
        QCOMPARE(offline.networkTestProvider().value(), NetworkStatus::failure);
    }
};

QTEST_MAIN(AuthServiceTest)
#include "test_auth_service.moc"
