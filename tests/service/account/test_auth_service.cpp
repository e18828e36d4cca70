// The login state, the auth service and local storage against a live stand-in:
// what a login stores and where, the automatic sign-in of the next start,
// logout, recovery, the SMS code rules and the network test.

#include "account/auth_notifier.h"
#include "account/auth_service.h"
#include "account/network_test_notifier.h"
#include "account/storage_service.h"
#include "backend/api_service_with_logging.h"
#include "context/app_context.h"
#include "im/sdk/im_error_codes.h"
#include "im/tim_service.h"
#include "platform/platform_info.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "sign_in_fixture.h"
#include "../devserver/signed_api_client.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;
using namespace sign_in_fixture;

namespace {
// A demo account of the stand-in (--seed=demo) that no other test here changes.
const QString kDemoPhone = QStringLiteral("13800000003");
// Two tests sign in with this password, so a test that changed it on the server would break
// whichever of them runs later.
const QString kDemoPassword = QStringLiteral("zelko2024");
} // namespace

// One dev server runs for the whole class, while the tests build their own app contexts on fresh
// preferences files. State on the server therefore carries over from one test to the next, and Qt
// runs the slots in the order of their declaration. A test that stops the server, arms a fault or
// changes an account must leave the server fit for the tests after it.
class AuthServiceTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    // Holds the preferences files of the run and is deleted with the test object.
    QTemporaryDir m_dir;
    // Raised before use and padded to four digits: the first number is 13900000001, the second
    // 13900000002. Up to 9999 the result keeps the eleven digits that the phone check wants.
    int m_phoneSerial = 0;
    // Gives prefs-1.ini, prefs-2.ini and so on, so a context starts without a stored login unless
    // a test passes an earlier path again.
    int m_prefsSerial = 0;

    // A fresh phone number per scenario (the stand-in limits codes per phone).
    QString newPhone() { return QStringLiteral("1390000%1").arg(++m_phoneSerial, 4, 10, QLatin1Char('0')); }
    QString newPrefsPath() { return m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_prefsSerial)); }

    // Signs in through the SMS flow of the auth service; the login answer's record.
    std::optional<backend::LoginRsp> signInBySms(AppContext &context, const QString &phone)
    {
        // The result of the code request is not looked at here; a refused request shows as a
        // missing code below. While a countdown runs, the call sends nothing and the code issued
        // before is used.
        AuthService &auth = context.authService();
        auth.phoneInput().set(phone);
        QCoro::waitFor(auth.sendLoginSmsCode());
        const auto code = smsCode(m_server, phone);
        if (!code)
            return std::nullopt;

        auth.codeInput().set(*code);
        // The login result has three forms: nullopt when nothing was sent or no answer came, an
        // empty string for success, and a text with the reason for a refusal. Comparing with an
        // optional that holds an empty string accepts success alone.
        if (QCoro::waitFor(auth.login()) != std::optional(QString()))
            return std::nullopt;
        // The session data is read below, so the login state must have arrived first.
        if (!waitLoginState(context.loginProvider(), true))
            return std::nullopt;
        return context.loginProvider().value().data;
    }

    QByteArray preferencesFile(AppContext &context)
    {
        // A file that cannot be opened gives an empty array, in which a search for a secret finds
        // nothing. Callers must check that the result is not empty before they rely on such a
        // search.
        QFile file(context.preferencesStoreProvider().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Runs before the tests; when a check fails here, Qt Test runs none of them.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The seed creates the demo accounts whose numbers start with 1380000.
        QVERIFY(m_server.start({QStringLiteral("--seed=demo")}));
    }

    // The first request of the process is a password login: it waits for
    // the device facts (the backend refuses a login without them).
    void firstRequestIsAPasswordLogin()
    {
        // This must stay the first test. Slots run in declaration order, and once another test has
        // sent a request, this login is no longer the first of the process.
        auto context = makeContext(m_server, newPrefsPath());
        QVERIFY(waitRestored(context->loginProvider()));
        AuthService &auth = context->authService();
        auth.phoneInput().set(kDemoPhone);
        auth.passwordInput().set(kDemoPassword);
        QCOMPARE(QCoro::waitFor(auth.passwordLogin()), std::optional(QString()));
        QVERIFY(waitLoginState(context->loginProvider(), true));
        const auto devices = QCoro::waitFor(context->apiService().getDeviceList());
        QVERIFY(devices && !devices->isEmpty());
        // The name in the backend's list can match only if the login request already carried the
        // device facts.
        QCOMPARE(devices->first().value(QStringLiteral("device_name")).toString(), PlatformInfo::deviceModel());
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
        // Planted so that the clearing of the field by a new code can be seen.
        auth.codeInput().set(QStringLiteral("stale!"));
        QCoro::waitFor(auth.sendLoginSmsCode());
        QCOMPARE(auth.smsCountdownProvider().value(), 60);
        QCOMPARE(auth.codeInput().value(), QString()); // a new code clears the field

        // The countdown from the request above still runs, so the helper sends no second request
        // and signs in with the code already issued.
        const auto rsp = signInBySms(*context, phone);
        QVERIFY(rsp);
        const backend::UserInfo &user = rsp->userInfo;
        QCOMPARE(user.phone, phone);
        StorageService &storage = context->storageService();
        // From here on, per-user values are looked up under the uid.
        QCOMPARE(storage.keyPrefix(), user.uid);
        QCOMPARE(storage.lastLoginUid(), std::optional(user.uid));
        // getString() without a key reads the login record. It is compared as text, so the stored
        // form must be exactly what toJsonText() gives.
        QCOMPARE(QCoro::waitFor(storage.getString()), std::optional(QString::fromUtf8(rsp->toJsonText())));
        QCOMPARE(QCoro::waitFor(storage.readToken()), user.token);
        // This key holds the id of the user, a different field from the uid that serves as prefix.
        QCOMPARE(context->preferencesStoreProvider().getString(StorageService::kUserId), std::optional(user.id));
        // The IM login goes on after the login state has changed, hence the polling.
        QVERIFY(waitUntil([&] { return context->timService().isListening(); }, 10000));

        const QByteArray onDisk = preferencesFile(*context);
        // Without this check an unreadable file would let the two searches below pass.
        QVERIFY(!onDisk.isEmpty());
        QVERIFY(!onDisk.contains(user.token.toUtf8()));
        QVERIFY(!onDisk.contains(user.userSig.toUtf8()));
    }

    // The next start finds the record under the last user's prefix, signs in
    // without a backend login, and per-user values are found again.
    void restartSignsInAutomatically()
    {
        // Both contexts use this one path; that is what makes the second a restart of the first.
        const QString prefs = newPrefsPath();
        auto context = makeContext(m_server, prefs);
        QVERIFY(waitRestored(context->loginProvider()));
        const auto rsp = signInBySms(*context, newPhone());
        QVERIFY(rsp);
        // The sign-in's writes are the first to reach the keychain: only now
        // is it known whether the record outlives this context.
        if (!context->secretStore().persistent())
            QSKIP("no keychain on this machine: credentials last for one session (run through test.sh)");
        // Stored under the user's prefix, so the second context finds it only if it has restored
        // that prefix.
        context->storageService().setBool(StorageService::kOnlineHide, true);
        // The first context must be gone before the second opens the same preferences file, as
        // with two runs of the program.
        context.reset();

        auto restarted = makeContext(m_server, prefs);
        AuthNotifier &auth = restarted->loginProvider();
        QVERIFY(waitRestored(auth));
        QVERIFY(auth.value().isLoggedIn);
        // Compares the whole record with the one from the login, not just the uid.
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
        // Waits until the logout is complete, so the storage checks below see its final state.
        QCoro::waitFor(context->loginProvider().logout());
        QVERIFY(!context->loginProvider().value().isLoggedIn);
        QCOMPARE(context->loginProvider().value().data, std::nullopt);
        QCOMPARE(QCoro::waitFor(context->storageService().getString()), std::nullopt);
        QCOMPARE(context->storageService().lastLoginUid(), std::nullopt);
        // The token is read through its own call and is expected to outlive the record.
        QCOMPARE(QCoro::waitFor(context->storageService().readToken()), rsp->userInfo.token);
        // Ends the first run before its preferences file is opened again.
        context.reset();

        auto restarted = makeContext(m_server, prefs);
        // Nothing to read back: the start is settled before any event runs.
        QVERIFY(restarted->loginProvider().isRestored());
        QVERIFY(!restarted->loginProvider().value().isLoggedIn);
    }

    // A damaged stored record: the start is signed out and the record dropped.
    void damagedRecordStartsSignedOut_data()
    {
        // The rows go from text that does not parse, through JSON of the wrong shape, to a record
        // that lacks just one needed field.
        QTest::addColumn<QString>("record");
        QTest::newRow("not JSON") << "{\"user_info\": {";
        // Valid JSON, but a list where an object is expected.
        QTest::newRow("a list") << "[1, 2]";
        QTest::newRow("no user_info") << "{\"other\": {}}";
        // The nearest to a good record: uid, signature and issuer are there and only the token is
        // missing.
        QTest::newRow("user_info without token") << "{\"user_info\": {\"uid\": \"9\", \"userSig\": \"s\", \"iss\": \"i\"}}";
    }
    void damagedRecordStartsSignedOut()
    {
        QFETCH(QString, record);
        const QString prefs = newPrefsPath();
        {
            // A scope of its own: the secret store works on the preferences store, so it is
            // declared second and destroyed first, and both are gone before the context opens the
            // file.
            PreferencesStore store(prefs);
            SecretStore secrets(store);
            // The key starts with the uid 9, the same value that is set as last user below. If the
            // two differed, the start would find no record and the damaged text would go untested.
            QCoro::waitFor(secrets.write(QStringLiteral("9_user_auth_token6"), record));
            if (!secrets.persistent())
                QSKIP("no keychain on this machine: a stored record cannot outlive its session");
            // This names the prefix under which the next start looks for its record.
            store.setString(StorageService::kLastLoginUid, QStringLiteral("9"));
        }
        auto context = makeContext(m_server, prefs);
        AuthNotifier &auth = context->loginProvider();
        QVERIFY(waitRestored(auth));
        QVERIFY(!auth.value().isLoggedIn);
        // Signed out is not enough: the record and the last-user key must be gone as well, or the
        // next start would meet the same damage again.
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
        // Makes sure that the code is wrong: 000000 is sent unless that happens to be the real
        // code, in which case 111111 is sent.
        auth.codeInput().set(*code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
        const auto wrongCode = QCoro::waitFor(auth.login());
        // A refusal is a non-empty text. nullopt would mean that no answer came, and an empty text
        // that the login succeeded.
        QVERIFY(wrongCode && !wrongCode->isEmpty());

        // The form starts in SMS mode; this switches it to password mode.
        auth.changeLoginType();
        QCOMPARE(auth.authModeProvider().value(), AuthMode::password);
        auth.passwordInput().set(QStringLiteral("not-the-password"));
        const auto wrongPassword = QCoro::waitFor(auth.passwordLogin());
        QVERIFY(wrongPassword && !wrongPassword->isEmpty());

        QVERIFY(!context->loginProvider().value().isLoggedIn);
        QCOMPARE(QCoro::waitFor(context->storageService().getString()), std::nullopt);
        // A missing token reads as an empty string, while a missing record reads as nullopt.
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
        // The messages are shortened to one letter so that a row shows at a glance which fields
        // must complain.
        const QString p = AuthService::kPhoneError, c = AuthService::kCodeError, w = AuthService::kPasswordError;
        // Ten digits, one short of a phone number. The code is good, so its message must be empty.
        QTest::newRow("sms: short phone, good code") << "login" << "1380000000" << "123456" << "" << "" << QStringList{p, "", "", ""};
        QTest::newRow("sms: good phone, short code") << "login" << "13800000000" << "12345" << "" << "" << QStringList{"", c, "", ""};
        // One digit too many in each field: twelve for the phone, seven for the code.
        QTest::newRow("sms: both wrong") << "login" << "138000000001" << "1234567" << "" << "" << QStringList{p, c, "", ""};
        // Seven characters are too few and seventeen in the next row too many; the eight of the
        // recovery row further down pass.
        QTest::newRow("password: 7 characters") << "passwordLogin" << "13800000000" << "" << "1234567" << "" << QStringList{"", "", w, ""};
        QTest::newRow("password: 17 characters") << "passwordLogin" << "13800000000" << "" << "12345678901234567" << "" << QStringList{"", "", w, ""};
        // Seven characters of one UTF-16 unit each give a length of 7, which is refused like the
        // seven digits above.
        QTest::newRow("password: counts UTF-16 units") << "passwordLogin" << "13800000000" << "" << "密码密码密码密" << "" << QStringList{"", "", w, ""};
        // Password and confirmation are equal here, and both still complain about their length.
        QTest::newRow("recovery: all four") << "findPassword" << "1" << "1" << "1" << "1" << QStringList{p, c, w, w};
        // The password has eight characters and passes. The confirmation has seven, and the
        // complaint goes to its own field.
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
        // The four fields get the same old text, so a message that an operation leaves alone can
        // be told from one that it clears.
        auth.codeErrorProvider().set(QStringLiteral("old"));
        auth.passwordErrorProvider().set(QStringLiteral("old"));
        auth.confirmPasswordErrorProvider().set(QStringLiteral("old"));
        auth.phoneInput().set(phone);
        auth.codeInput().set(code);
        auth.passwordInput().set(password);
        auth.confirmPasswordInput().set(confirm);

        // A QCoro task starts to run when it is called and goes on until it first has to wait. One
        // that is ready on return has therefore not waited for an answer.
        bool ready = false;
        // Differs from every result expected below, so a branch that fails to set it cannot pass
        // by chance.
        std::optional<QString> result = QStringLiteral("unset");
        if (operation == QLatin1String("sendLoginSmsCode")) {
            auto task = auth.sendLoginSmsCode();
            ready = task.isReady();
            // This operation yields no value; nullopt is set so that the common comparison below
            // holds.
            result = std::nullopt;
        } else {
            auto task = operation == QLatin1String("login") ? auth.login()
                      : operation == QLatin1String("passwordLogin") ? auth.passwordLogin()
                                                                    : auth.findPassword();
            ready = task.isReady();
            // Asked for only when the task is ready, so this takes the value at once and does not
            // wait for a request.
            if (ready)
                result = QCoro::waitFor(task);
        }
        QVERIFY2(ready, "a request was sent");
        // nullopt separates a failed local check from a refusal by the backend, which would bring
        // a text.
        QCOMPARE(result, std::nullopt);
        if (operation != QLatin1String("sendLoginSmsCode")) {
            QCOMPARE(auth.phoneErrorProvider().value(), errors[0]);
            // Password login does not look at the code field, so the planted text must still be
            // there.
            QCOMPARE(auth.codeErrorProvider().value(), operation == QLatin1String("passwordLogin") ? QStringLiteral("old") : errors[1]);
        } else {
            QCOMPARE(auth.phoneErrorProvider().value(), errors[0]);
        }
        // The two SMS operations do not check the password, so its message is not compared for
        // them.
        if (operation != QLatin1String("login") && operation != QLatin1String("sendLoginSmsCode"))
            QCOMPARE(auth.passwordErrorProvider().value(), errors[2]);
        if (operation == QLatin1String("findPassword"))
            QCOMPARE(auth.confirmPasswordErrorProvider().value(), errors[3]);
        // A countdown starts with a code request, so 0 confirms that no code was asked for.
        QCOMPARE(auth.smsCountdownProvider().value(), 0);
    }

    // One code request per countdown; the countdown runs 60 -> 0 and its timer
    // stops on the tick after 0. The recovery countdown is independent.
    void oneCodePerCountdown()
    {
        auto context = makeContext(m_server, newPrefsPath());
        AuthService &auth = context->authService();
        // A fresh number, since the server limits codes per phone and a refused request would
        // start no countdown.
        auth.phoneInput().set(newPhone());
        QCoro::waitFor(auth.sendLoginSmsCode());
        Countdown &countdown = auth.smsCountdownProvider();
        QCOMPARE(countdown.value(), 60);
        QVERIFY(countdown.timerActive());
        // Called while the countdown stands at 60. It must be over on return, without having
        // waited for an answer.
        auto second = auth.sendLoginSmsCode();
        QVERIFY2(second.isReady(), "a second code was requested while the countdown runs");
        QCOMPARE(auth.findPasswordSmsCountdownProvider().value(), 0);

        QList<int> shown;
        // Connected after the start, so the initial 60 is not recorded.
        connect(&countdown, &StateSignals::changed, this, [&] { shown << countdown.value(); });
        // Ticks by hand, so the test does not take a minute. No event loop runs in between, so the
        // real timer cannot add a tick. The values go 59, 58 and so on to 0, which makes 60
        // entries.
        for (int i = 0; i < 60; ++i)
            countdown.tick();
        QCOMPARE(shown.first(), 59);
        QCOMPARE(shown.last(), 0);
        QCOMPARE(shown.size(), 60);
        // At 0 the timer is still on; the 61st tick turns it off and leaves the value at 0.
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
        // The test changes the password of this account on the server for the rest of the run, so
        // it must not be the account of kDemoPhone.
        const QString phone = QStringLiteral("13800000004");
        AuthService &auth = context->authService();
        auth.phoneInput().set(phone);
        // Switches the form to recovery mode and must keep the phone already typed.
        auth.changeToForgetPassword();
        QCOMPARE(auth.authModeProvider().value(), AuthMode::forget);
        QCOMPARE(auth.phoneInput().value(), phone);
        // Recovery has its own code request and its own countdown, apart from those of the SMS
        // login.
        QCoro::waitFor(auth.sendFindPasswordSmsCode());
        QCOMPARE(auth.findPasswordSmsCountdownProvider().value(), 60);
        const auto code = smsCode(m_server, phone);
        QVERIFY(code);
        auth.codeInput().set(*code);
        auth.passwordInput().set(QStringLiteral("NewPass#2024"));
        auth.confirmPasswordInput().set(QStringLiteral("NewPass#2024"));
        // Set to true so that the reset to false after the recovery can be seen.
        auth.passwordVisibleProvider().set(true);
        // The empty text means success. The checks that follow show the form as the user finds it
        // afterwards.
        QCOMPARE(QCoro::waitFor(auth.findPassword()), std::optional(QString()));
        QCOMPARE(auth.authModeProvider().value(), AuthMode::password);
        QCOMPARE(auth.phoneInput().value(), phone);
        QCOMPARE(auth.codeInput().value(), QString());
        QCOMPARE(auth.passwordInput().value(), QString());
        QCOMPARE(auth.confirmPasswordInput().value(), QString());
        QCOMPARE(auth.passwordVisibleProvider().value(), false);

        // Typed again because the recovery has cleared the field; the phone is still in place.
        auth.passwordInput().set(QStringLiteral("NewPass#2024"));
        QCOMPARE(QCoro::waitFor(auth.passwordLogin()), std::optional(QString()));
        QVERIFY(waitLoginState(context->loginProvider(), true));
        // Shows that the new password led to the account that was recovered, not just to some
        // login.
        QCOMPARE(context->loginProvider().value().data->userInfo.phone, phone);
    }

    // A login answer with code 200 but no account: a failure to show, still
    // signed out, nothing stored, no IM login. The stand-in never answers so,
    // hence a one-answer HTTP responder on loopback.
    void successWithoutAccountStaysSignedOut()
    {
        // Declared before the context, so it is destroyed after it and can answer as long as the
        // context lives. It works in this same thread, whenever a wait runs the event loop.
        QTcpServer responder;
        QVERIFY(responder.listen(QHostAddress::LocalHost));
        connect(&responder, &QTcpServer::newConnection, this, [&responder] {
            QTcpSocket *socket = responder.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // The request is read and dropped; whatever is asked, the answer is the same.
                socket->readAll();
                const QByteArray body = R"({"code":200,"msg":"ok"})";
                // The length is taken from the body, so the body can be changed without touching
                // the header.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // Closes after the pending bytes are written, so the answer is not cut off.
                socket->disconnectFromHost();
            });
        });
        AppConfig config = configFor(m_server);
        // listen() was given no port, so the system chose one and it must be asked for. The IM
        // address still points at the dev server, so an IM login would be possible here and its
        // absence means something.
        config.set(QStringLiteral("backend_url"), QStringLiteral("http://127.0.0.1:%1").arg(responder.serverPort()));
        AppContext context(config, std::make_unique<PreferencesStore>(newPrefsPath()));
        QVERIFY(waitRestored(context.loginProvider()));
        AuthService &auth = context.authService();
        auth.phoneInput().set(newPhone());
        // Six digits pass the local check. Without that nothing would be sent and the answer not
        // be tested.
        auth.codeInput().set(QStringLiteral("123456"));
        const auto result = QCoro::waitFor(auth.login());
        // The text must not be empty: an empty one would tell the form that the login succeeded.
        QVERIFY(result && !result->isEmpty());
        // Waits for something that must not happen. In a good run the full 500 ms pass, which
        // gives a late sign-in time to show itself.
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
        // The task runs up to its first wait before the call returns, so the status must already
        // say testing.
        auto run = network.runTest();
        QCOMPARE(network.value(), NetworkStatus::testing);
        QCoro::waitFor(run);
        QCOMPARE(network.value(), NetworkStatus::success);
        // 0 is allowed, as an answer over loopback can take less than a millisecond.
        QVERIFY(network.latencyMs() >= 0);

        // A backend that does not answer: nothing listens on the port.
        AppConfig unreachable = configFor(m_server);
        unreachable.set(QStringLiteral("backend_url"), QStringLiteral("http://127.0.0.1:1"));
        // A second context, because the backend address is part of the configuration that a
        // context is built with.
        AppContext offline(unreachable, std::make_unique<PreferencesStore>(newPrefsPath()));
        QCoro::waitFor(offline.networkTestProvider().runTest());
        QCOMPARE(offline.networkTestProvider().value(), NetworkStatus::failure);
    }

    // The backend stops accepting the token (its device was deleted from
    // another device): the requests that fail together sign out once, with
    // the notice for the login screen, and the phone stays in the form.
    void deadTokenSignsOutOnce()
    {
        auto context = makeContext(m_server, newPrefsPath());
        QVERIFY(waitRestored(context->loginProvider()));
        AuthService &auth = context->authService();
        // A reference to the notifier inside the context; the context must outlive its use.
        AuthNotifier &login = context->loginProvider();
        auth.changeLoginType();
        auth.phoneInput().set(kDemoPhone);
        auth.passwordInput().set(kDemoPassword);
        QCOMPARE(QCoro::waitFor(auth.passwordLogin()), std::optional(QString()));
        QVERIFY(waitLoginState(login, true));
        // This id finds the entry of this process in the account's device list below.
        const QString deviceId = PlatformInfo::deviceId();

        // Another device of the same account deletes this one.
        SignedApiClient other(m_server.baseUrl());
        // Signs in under a device id of its own, so that the account has a second device and this
        // client keeps a valid token after the first is deleted.
        QVERIFY(!other.passwordLogin(kDemoPhone, kDemoPassword, QStringLiteral("other-device")).isEmpty());
        const auto devices = other.get(QStringLiteral("/api/user-device/list"), {});
        QString ours;
        // The list also holds the other device. The entry is found by device_id, but the deletion
        // wants its id, which the conversion through QVariant accepts as a number or as text.
        for (const QJsonValue &device : devices.data().value(QStringLiteral("list")).toArray())
            if (device.toObject().value(QStringLiteral("device_id")).toString() == deviceId)
                ours = device.toObject().value(QStringLiteral("id")).toVariant().toString();
        // If this device were not found, the deletion below would be sent with an empty id.
        QVERIFY(!ours.isEmpty());
        // The context is not told of the deletion; it learns of it when its next request is
        // refused.
        QCOMPARE(other.post(QStringLiteral("/api/user-device/delete"), {{QStringLiteral("id"), ours}}).code(), 200);

        // Attached after the login, so it counts only the changes that the refused requests cause.
        QSignalSpy changes(&login, &StateSignals::changed);
        ApiServiceWithLogging &api = context->apiService();
        // The three requests are started before the first is waited for, so they are under way
        // with the same dead token. Waiting for one before starting the next would not test
        // refusals that arrive together.
        auto first = api.getDeviceList();
        auto second = api.getDeviceList();
        auto third = api.bindInviteCode(QStringLiteral("000000"));
        QCOMPARE(QCoro::waitFor(first), std::nullopt);
        QCoro::waitFor(second);
        QCoro::waitFor(third);
        QVERIFY(waitLoginState(login, false));
        // Three refusals, one change: the later ones must find the session already ended.
        QCOMPARE(changes.count(), 1);
        // Taking the notice also clears it, as the second call shows.
        QCOMPARE(login.takeSessionNotice(), AuthNotifier::kTokenRejectedNotice);
        QCOMPARE(login.takeSessionNotice(), QString()); // shown once
        // The phone stays for the next login while the password goes.
        QCOMPARE(auth.phoneInput().value(), kDemoPhone);
        QCOMPARE(auth.passwordInput().value(), QString());
        QCOMPARE(QCoro::waitFor(context->storageService().getString()), std::nullopt);

        // Signed in again: a late refusal of the old token changes nothing.
        const QString oldToken = QCoro::waitFor(context->storageService().readToken());
        // The password has to be typed again, since the sign-out cleared it.
        auth.passwordInput().set(kDemoPassword);
        QCOMPARE(QCoro::waitFor(auth.passwordLogin()), std::optional(QString()));
        QVERIFY(waitLoginState(login, true));
        // Passes the token of the ended session, as a delayed answer would. The session now has
        // another token and must stay signed in.
        login.endSession(AuthNotifier::kTokenRejectedNotice, oldToken);
        QVERIFY(login.value().isLoggedIn);
    }

    // At the next start the IM service refuses the stored signature: back to
    // signed out with the notice, the phone kept for the login screen.
    void refusedSignatureAtStartSignsOut()
    {
        const QString prefs = newPrefsPath();
        auto context = makeContext(m_server, prefs);
        QVERIFY(waitRestored(context->loginProvider()));
        const QString phone = newPhone();
        // Not const, because the record is altered below and stored again.
        auto rsp = signInBySms(*context, phone);
        QVERIFY(rsp);
        if (!context->secretStore().persistent())
            QSKIP("no keychain on this machine: credentials last for one session (run through test.sh)");
        // The stored record now carries a signature the service never issued.
        rsp->userInfo.userSig = QStringLiteral("forged-signature");
        // setString() without a key replaces the login record of the current user. The token in it
        // is still good, so the coming refusal is due to the signature alone.
        QCoro::waitFor(context->storageService().setString(QString::fromUtf8(rsp->toJsonText())));
        context.reset();

        auto restarted = makeContext(m_server, prefs);
        // Attached before the event loop runs again, so that the refusal is not missed.
        QSignalSpy refused(&restarted->timService(), &TimService::loginRefused);
        AuthNotifier &login = restarted->loginProvider();
        QVERIFY(waitRestored(login));
        // The end of the restore does not yet mean that the IM service has answered, so the
        // sign-out is waited for separately.
        QVERIFY(waitLoginState(login, false));
        QCOMPARE(refused.count(), 1);
        // The first argument of the signal is the error code. It shows that the signature was the
        // reason and not, say, a lost connection.
        QCOMPARE(refused.at(0).at(0).toInt(), int(ImCode::UserSigInvalid));
        QCOMPARE(login.takeSessionNotice(), AuthNotifier::kSignatureRefusedNotice);
        // The phone comes from the stored record, as nobody has typed one in this context.
        QCOMPARE(restarted->authService().phoneInput().value(), phone);
        // With the last-user key gone, the next start does not try the refused record again.
        QCOMPARE(restarted->storageService().lastLoginUid(), std::nullopt);
    }

    // The stand-in is down at the automatic sign-in: signed in to the
    // backend at once, and the IM session comes up by itself once it is back.
    void imSessionComesUpAfterTheServiceReturns()
    {
        const QString prefs = newPrefsPath();
        auto context = makeContext(m_server, prefs);
        QVERIFY(waitRestored(context->loginProvider()));
        const auto rsp = signInBySms(*context, newPhone());
        QVERIFY(rsp);
        if (!context->secretStore().persistent())
            QSKIP("no keychain on this machine: credentials last for one session (run through test.sh)");
        // The first context goes before the server stops, so it does not see the connection break.
        context.reset();

        // Must come before the new context is made, or the automatic sign-in could still reach the
        // server.
        m_server.stop();
        auto restarted = makeContext(m_server, prefs);
        AuthNotifier &login = restarted->loginProvider();
        QVERIFY(waitRestored(login));
        // The backend sign-in rests on the stored record and needs no answer from the server.
        QVERIFY(login.value().isLoggedIn);
        // A reference to the live state, so the later comparison sees the value after the
        // reconnect.
        State<ImConnectionState> &connection = restarted->imConnectionProvider();
        QVERIFY(connection.value().status != ImConnectionState::Status::connected);
        // The context keeps the addresses it was built with, so the server has to come back under
        // the same ones. The tests that follow need it running too.
        QVERIFY(m_server.restart());
        // The wait is longer than the usual 10 s, because the client comes back by its own retries
        // and not at the moment of the restart.
        QVERIFY(waitUntil([&] { return restarted->timService().isListening(); }, 40000));
        QCOMPARE(connection.value().status, ImConnectionState::Status::connected);
        QVERIFY(login.value().isLoggedIn);
    }

    // Failures that used to show nothing: no answer to a login, SMS or
    // recovery request, and an SMS code the backend refuses.
    void failuresAreReported_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("faultPath"); // a connection closed without an answer
        // The start of the expected text; more may follow it.
        QTest::addColumn<QString>("notice");
        // An empty phone column stands for a fresh number. The path is where the connection gets
        // closed without an answer.
        QTest::newRow("login: no answer") << "login" << "" << "/api/login/login" << AuthService::kNetworkNotice;
        QTest::newRow("sms: no answer") << "sendLoginSmsCode" << "" << "/api/sms/send-code" << AuthService::kNetworkNotice;
        QTest::newRow("recovery: no answer") << "findPassword" << "" << "/api/user/forget-password" << AuthService::kNetworkNotice;
        // No fault is needed: a fresh number has no account, so the backend itself refuses.
        QTest::newRow("recovery sms: unknown phone") << "sendFindPasswordSmsCode" << "" << "" << "该手机号未注册";
        // The word throttled is a marker that the test body looks for, not a number to send.
        QTest::newRow("sms: too frequent") << "sendLoginSmsCode" << "throttled" << "" << "验证码发送过于频繁";
    }
    void failuresAreReported()
    {
        QFETCH(QString, operation);
        QFETCH(QString, phone);
        QFETCH(QString, faultPath);
        QFETCH(QString, notice);
        // Armed for a few requests in case the HTTP stack retries a dropped one.
        if (!faultPath.isEmpty())
            QVERIFY(injectFault(m_server, faultPath, QStringLiteral("close"), 3));
        const QString number = newPhone();
        if (phone == QLatin1String("throttled")) {
            // A code was just sent for this phone from another client.
            auto elsewhere = makeContext(m_server, newPrefsPath());
            // The other context has its own countdown. The one under test still stands at 0, so
            // its request does go out and the refusal comes from the backend.
            elsewhere->authService().phoneInput().set(number);
            QCoro::waitFor(elsewhere->authService().sendLoginSmsCode());
            // Confirms that the first code was issued; otherwise the second request would not be
            // too frequent.
            QVERIFY(smsCode(m_server, number));
        }
        auto context = makeContext(m_server, newPrefsPath());
        AuthService &auth = context->authService();
        QSignalSpy notices(&auth, &AuthService::failureNotice);
        // The fields are filled with values that pass the local checks whatever the operation, so
        // that each row gets as far as sending its request.
        auth.phoneInput().set(number);
        auth.codeInput().set(QStringLiteral("123456"));
        auth.passwordInput().set(QStringLiteral("Passw0rd!"));
        auth.confirmPasswordInput().set(QStringLiteral("Passw0rd!"));
        // No answer gives nullopt, and the reason goes out through the signal. A refusal to a
        // login would come back as a text.
        if (operation == QLatin1String("login"))
            QCOMPARE(QCoro::waitFor(auth.login()), std::nullopt);
        else if (operation == QLatin1String("findPassword"))
            QCOMPARE(QCoro::waitFor(auth.findPassword()), std::nullopt);
        else if (operation == QLatin1String("sendLoginSmsCode"))
            QCoro::waitFor(auth.sendLoginSmsCode());
        else
            QCoro::waitFor(auth.sendFindPasswordSmsCode());
        // Sets the count to 0. Up to three were armed and perhaps one was used; a leftover would
        // close the connection of a later test.
        if (!faultPath.isEmpty())
            QVERIFY(injectFault(m_server, faultPath, QStringLiteral("close"), 0));
        // Exactly one notice, even if the HTTP stack tried more than once.
        QCOMPARE(notices.count(), 1);
        QVERIFY2(notices.at(0).at(0).toString().startsWith(notice), qPrintable(notices.at(0).at(0).toString()));
        // A failed request must not start a countdown, or the user would have to wait before
        // trying again.
        QCOMPARE(auth.smsCountdownProvider().value(), 0);
        QCOMPARE(auth.findPasswordSmsCountdownProvider().value(), 0);
        // The flag must be released on failure too, since a login is not sent while it is set.
        QCOMPARE(auth.submittingProvider().value(), false);
        QVERIFY(!context->loginProvider().value().isLoggedIn);
    }

    // One login at a time: a second one while the first waits sends nothing.
    // The secrets of the form are gone once signed in; the phone stays.
    void oneLoginAtATimeAndNoSecretsLeft()
    {
        auto context = makeContext(m_server, newPrefsPath());
        QVERIFY(waitRestored(context->loginProvider()));
        AuthService &auth = context->authService();
        const QString phone = newPhone();
        auth.phoneInput().set(phone);
        QCoro::waitFor(auth.sendLoginSmsCode());
        const auto code = smsCode(m_server, phone);
        QVERIFY(code);
        auth.codeInput().set(*code);
        // SMS login does not use this field. It is filled to show that the clean-up covers the
        // whole form.
        auth.confirmPasswordInput().set(QStringLiteral("left-over-secret"));
        auth.passwordVisibleProvider().set(true);
        // Runs up to its first wait, by which time the submitting flag is set. The task must be
        // kept, as its result is read later.
        auto first = auth.login();
        QVERIFY(auth.submittingProvider().value());
        // Must be called before the first task is waited for; afterwards the flag would be down
        // again and a second login would be allowed.
        auto second = auth.login();
        QVERIFY2(second.isReady(), "a second login was sent");
        // nullopt, not a text: the ignored attempt must not look like a refusal or a success.
        QCOMPARE(QCoro::waitFor(second), std::nullopt);
        // The first login must succeed undisturbed by the second attempt.
        QCOMPARE(QCoro::waitFor(first), std::optional(QString()));
        QVERIFY(waitLoginState(context->loginProvider(), true));
        QCOMPARE(auth.submittingProvider().value(), false);
        QCOMPARE(auth.codeInput().value(), QString());
        QCOMPARE(auth.confirmPasswordInput().value(), QString());
        QCOMPARE(auth.passwordVisibleProvider().value(), false);
        QCOMPARE(auth.phoneInput().value(), phone);

        // Ends the session from this side, in contrast to a refusal by the server.
        QCoro::waitFor(context->loginProvider().logout());
        QCOMPARE(auth.phoneInput().value(), phone);
        QCOMPARE(context->loginProvider().takeSessionNotice(), QString()); // a logout of one's own: no notice
    }

    // Which answers mean that the token is dead, on a signed-in request.
    // A one-answer HTTP responder on loopback gives the answers the stand-in
    // never sends.
    void tokenRejectionIsReadFromEveryAnswer_data()
    {
        // The status is what follows HTTP/1.1 in the first line of the answer.
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("HTTP 401") << QByteArray("401 Unauthorized") << QByteArray(R"({"msg":"no"})") << true;
        // The HTTP status decides by itself; the body need not be readable.
        QTest::newRow("HTTP 401, not JSON") << QByteArray("401 Unauthorized") << QByteArray("<html>denied</html>") << true;
        // HTTP reports success here, and the code inside the JSON body tells of the dead token.
        QTest::newRow("envelope 401") << QByteArray("200 OK") << QByteArray(R"({"code":401,"msg":"登录已失效"})") << true;
        // The code as a string counts the same as the number.
        QTest::newRow("envelope \"401\"") << QByteArray("200 OK") << QByteArray(R"({"code":"401","msg":"x"})") << true;
        // Refused, but not for the token, so the session must survive. The same holds for the
        // server error in the next row.
        QTest::newRow("envelope 403") << QByteArray("200 OK") << QByteArray(R"({"code":403,"msg":"签名错误"})") << false;
        QTest::newRow("HTTP 500") << QByteArray("500 Internal Server Error") << QByteArray("{}") << false;
        // The control row: a good answer must leave the session alone.
        QTest::newRow("envelope 200") << QByteArray("200 OK") << QByteArray(R"({"code":200,"data":{"list":[]}})") << false;
    }
    void tokenRejectionIsReadFromEveryAnswer()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signsOut);
        // Outlives the context declared further down, so requests find a listener until the end of
        // the test.
        QTcpServer responder;
        QVERIFY(responder.listen(QHostAddress::LocalHost));
        connect(&responder, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = responder.nextPendingConnection();
            // Status and body are copied into the inner slot, which belongs to the socket and does
            // not depend on the variables of the test.
            connect(socket, &QTcpSocket::readyRead, socket, [socket, status, body] {
                socket->readAll();
                socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nConnection: close\r\n"
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        });
        AppConfig config = configFor(m_server);
        config.set(QStringLiteral("backend_url"), QStringLiteral("http://127.0.0.1:%1").arg(responder.serverPort()));
        // Backend requests of this context go to the responder, including the device list below.
        AppContext context(config, std::make_unique<PreferencesStore>(newPrefsPath()));
        AuthNotifier &login = context.loginProvider();
        QVERIFY(waitRestored(login));
        // The responder cannot serve a real login, so the record is made by hand from the fields
        // this test needs.
        backend::LoginRsp rsp;
        rsp.userInfo.uid = QStringLiteral("77");
        rsp.userInfo.phone = QStringLiteral("13912345678");
        rsp.userInfo.token = QStringLiteral("token-of-this-session");
        // The token is stored before the login, so that the request below goes out as one of a
        // signed-in user.
        QCoro::waitFor(context.storageService().writeToken(rsp.userInfo.token));
        // Goes straight to the notifier, past the form and its checks.
        QCoro::waitFor(login.login(rsp));
        QVERIFY(login.value().isLoggedIn);

        // The answer is judged before the request completes.
        QCoro::waitFor(context.apiService().getDeviceList());
        // Read without a further wait: the notice must be there once the request is over. In the
        // rows that keep the session it must be empty.
        QCOMPARE(login.takeSessionNotice(), signsOut ? AuthNotifier::kTokenRejectedNotice : QString());
        if (signsOut) {
            QVERIFY(waitLoginState(login, false));
            // The number outlives the session, so the login screen can offer it again.
            QCOMPARE(login.lastPhone(), rsp.userInfo.phone);
        } else {
            QVERIFY(login.value().isLoggedIn);
        }
    }
};

// Provides main() and runs the private slots. The class is declared in a source file, so its moc
// output has to be included after it.
QTEST_MAIN(AuthServiceTest)
#include "test_auth_service.moc"
