// The login screen, driven with clicks and keys on the real window (offscreen)
// against a live stand-in.

#include "account/auth_notifier.h"
#include "account/auth_service.h"
#include "app/root_view.h"
#include "app/router.h"
#include "context/app_context.h"
#include "im/tim_service.h"
#include "sign_in_fixture.h"
#include "ui/login/auth_text_field.h"
#include "ui/components/toast_util.h"
#include "ui/login/auth_view.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace zelko;
using namespace sign_in_fixture;

namespace {

// One noticeShown signal as the test received it: its text, and whether it was sent as a success
// or as a failure.
struct Notice
{
    QString text;
    bool success = false;
};

} // namespace

// One server process serves the whole class, while init() and cleanup() build and drop a new
// context and window around each test and each data row. Whatever a test changes on the server
// therefore stays for the tests after it, so tests use fresh phones or pick their demo account
// with care.
class AuthViewTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    // Holds the preference files of all tests and is removed with its contents when the test
    // object goes.
    QTemporaryDir m_dir;
    // Shared by newPhone() and the preference file names in init(). It is never reset, so neither
    // a phone nor a file name comes up twice in a run.
    int m_serial = 0;
    // Declared before m_app, which is built on a reference to it, so that member destruction also
    // takes the window down first.
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<MyApp> m_app;
    // Grows in order of arrival during a test and is emptied by init(). Tests pass its expected
    // size to nextNotice() as an index.
    QList<Notice> m_notices;

    // Pads the serial to four digits, so serial 7 gives 13700000007, an 11-digit number. The width
    // is a minimum: a serial above 9999 would make the number too long.
    QString newPhone() { return QStringLiteral("1370000%1").arg(++m_serial, 4, 10, QLatin1Char('0')); }

    // Null while another screen, such as home, is current, so the helpers below may be used only
    // on the login screen. It is looked up on each call because the current screen changes with
    // login and logout.
    AuthView *view() { return qobject_cast<AuthView *>(m_app->currentScreen()); }
    // The page the stack shows now. field() and button() search inside it because the forms reuse
    // object names such as phoneField and primaryButton, and a search from the view could find the
    // one on a hidden page.
    QWidget *form()
    {
        return view()->findChild<QStackedWidget *>()->currentWidget();
    }
    AuthTextField *field(const QString &name) { return form()->findChild<AuthTextField *>(name); }
    QPushButton *button(const QString &name) { return form()->findChild<QPushButton *>(name); }
    // For buttons that lie outside the stacked forms, such as modeLink and networkButton.
    QPushButton *viewButton(const QString &name) { return view()->findChild<QPushButton *>(name); }
    QString title() { return view()->findChild<QLabel *>(QStringLiteral("title"))->text(); }

    // Replaces the field's content through key events, as a user would. QLineEdit::setText() would
    // not emit textEdited, so code that listens for edits would not run. The field must exist in
    // the current form, since the result of the lookup is not checked.
    void type(const QString &fieldName, const QString &text)
    {
        QLineEdit *edit = field(fieldName)->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Waits for the next notice (bounded).
    std::optional<Notice> nextNotice(int before)
    {
        // The argument is the number of notices already accounted for, which is also the index of
        // the one awaited: 0 returns the first, 1 the second. A notice that has already arrived is
        // returned too, and a timeout gives nullopt, so callers check before reading.
        if (!waitUntil([&] { return m_notices.size() > before; }, 10000))
            return std::nullopt;
        return m_notices.at(before);
    }

    void watchNotices()
    {
        // The connection covers just the view that is current now. Calling this twice for the same
        // view would record each notice twice, because connections to lambdas are not merged.
        connect(view(), &AuthView::noticeShown, this,
                [this](const QString &text, bool success) { m_notices.append({text, success}); });
    }

    void grab(const QString &name)
    {
        QCoreApplication::processEvents(); // pending layouts first
        const QString path = QStringLiteral("/tmp/zelko-login-%1.png").arg(name);
        // A failing QVERIFY returns from this helper and not from the calling test, which runs on
        // but is still reported as failed. A later run overwrites the picture.
        QVERIFY(m_app->grab().save(path));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The tests log in with accounts from this demo data. A failure here makes Qt Test skip
        // all the test functions.
        QVERIFY(m_server.start({QStringLiteral("--seed=demo")}));
    }

    void init()
    {
        m_notices.clear();
        // A new preference file for each test keeps what an earlier test stored, such as its
        // session, out of this one.
        m_context = makeContext(m_server, m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_serial)));
        m_app = std::make_unique<MyApp>(*m_context);
        m_app->resize(1000, 700);
        m_app->show();
        // The restore of a stored session finishes later, so the location is compared after it has
        // settled.
        QVERIFY(waitRestored(m_context->loginProvider()));
        QCOMPARE(m_app->router().location(), Router::kLogin);
        QVERIFY(view());
        // Comes after the check above because it uses view() without testing it for null.
        watchNotices();
    }

    void cleanup()
    {
        // The window refers to the context, so it has to go first.
        m_app.reset();
        m_context.reset();
    }

    // The three modes: titles, subtitles, links; screenshots of each.
    void modesShowTheirForms()
    {
        // No mode was chosen yet, so this also fixes SMS login as the mode a new screen starts in.
        QCOMPARE(title(), QStringLiteral("验证码登录"));
        QCOMPARE(form()->objectName(), QStringLiteral("smsForm"));
        // The text, then the drawn "➔".
        QCOMPARE(viewButton(QStringLiteral("modeLink"))->text(), QStringLiteral("使用账号密码登录"));
        QVERIFY(!viewButton(QStringLiteral("modeLink"))->icon().isNull());
        QCOMPARE(button(QStringLiteral("primaryButton"))->text(), QStringLiteral("进入系统 (登录即注册)"));
        QCOMPARE(field(QStringLiteral("phoneField"))->lineEdit()->placeholderText(), QStringLiteral("输入手机号(登录即注册成功)"));
        grab(QStringLiteral("sms"));

        // Gives the mode switch one input to keep and one to clear.
        type(QStringLiteral("phoneField"), QStringLiteral("13712345678"));
        type(QStringLiteral("codeField"), QStringLiteral("123"));
        QTest::mouseClick(viewButton(QStringLiteral("modeLink")), Qt::LeftButton);
        QCOMPARE(title(), QStringLiteral("密码登录"));
        QCOMPARE(form()->objectName(), QStringLiteral("passwordForm"));
        QCOMPARE(viewButton(QStringLiteral("modeLink"))->text(), QStringLiteral("使用手机验证码登录"));
        // The phone is kept, the other inputs are cleared.
        QCOMPARE(field(QStringLiteral("phoneField"))->lineEdit()->text(), QStringLiteral("13712345678"));
        // The password form is current now, so the code is read from the service's input state
        // rather than from a field.
        QCOMPARE(m_context->authService().codeInput().value(), QString());
        QCOMPARE(field(QStringLiteral("passwordField"))->lineEdit()->echoMode(), QLineEdit::Password);
        grab(QStringLiteral("password"));

        QTest::mouseClick(button(QStringLiteral("forgotLink")), Qt::LeftButton);
        QCOMPARE(title(), QStringLiteral("重置登录密码"));
        QCOMPARE(form()->objectName(), QStringLiteral("forgetForm"));
        QVERIFY(!viewButton(QStringLiteral("modeLink"))->isVisible()); // only the network test below
        // One eye flag for every password field of the form.
        QTest::mouseClick(field(QStringLiteral("passwordField"))->eyeButton(), Qt::LeftButton);
        QCOMPARE(field(QStringLiteral("passwordField"))->lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(field(QStringLiteral("confirmField"))->lineEdit()->echoMode(), QLineEdit::Normal);
        grab(QStringLiteral("forget"));

        // "返回登录" keeps what was typed.
        type(QStringLiteral("passwordField"), QStringLiteral("abcdefgh"));
        // Leads back to the password form, from which recovery was opened, and not to the SMS
        // form.
        QTest::mouseClick(button(QStringLiteral("backButton")), Qt::LeftButton);
        QCOMPARE(title(), QStringLiteral("密码登录"));
        QCOMPARE(field(QStringLiteral("passwordField"))->lineEdit()->text(), QStringLiteral("abcdefgh"));
    }

    // Each mode's form is laid out on its own: nothing clipped, one content
    // width for all modes, and a form shown earlier takes no room later.
    // The first field of the screen has the focus.
    void layoutFollowsTheCurrentForm()
    {
        // QApplication::focusWidget() gives null until a window of the application is active, so
        // the focus check has to wait for the activation.
        m_app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
        QTRY_COMPARE(QApplication::focusWidget(), field(QStringLiteral("phoneField"))->lineEdit());

        QLabel *titleLabel = view()->findChild<QLabel *>(QStringLiteral("title"));
        // Measured in the view's coordinates, so that positions taken in different modes can be
        // compared whatever the label's parent is.
        const auto titleRect = [&] { return QRect(titleLabel->mapTo(view(), QPoint(0, 0)), titleLabel->size()); };
        const auto settle = [] { QCoreApplication::processEvents(); };
        settle();
        const QRect smsTitle = titleRect();
        // A field lower than its size hint is being squeezed by the layout. The object name in the
        // failure message tells which one it was.
        const auto checkFieldsFit = [&] {
            for (AuthTextField *f : form()->findChildren<AuthTextField *>())
                QVERIFY2(f->height() >= f->sizeHint().height(), qPrintable(f->objectName()));
        };
        checkFieldsFit();

        QTest::mouseClick(viewButton(QStringLiteral("modeLink")), Qt::LeftButton);
        QTest::mouseClick(button(QStringLiteral("forgotLink")), Qt::LeftButton);
        settle();
        QCOMPARE(form()->objectName(), QStringLiteral("forgetForm"));
        // A centred column grows equally up and down: a form 80 pixels taller would lift the title
        // by 40. The check retries because the new layout may need more than one round of events.
        QTRY_VERIFY(titleRect().y() < smsTitle.y()); // a taller form, centred
        checkFieldsFit();
        QCOMPARE(titleRect().width(), smsTitle.width());

        QTest::mouseClick(button(QStringLiteral("backButton")), Qt::LeftButton);
        // The back button ends on the password form, so one more switch is needed to reach the SMS
        // form again.
        QTest::mouseClick(viewButton(QStringLiteral("modeLink")), Qt::LeftButton);
        settle();
        QCOMPARE(form()->objectName(), QStringLiteral("smsForm"));
        // Position and size must both match the first measurement. If the hidden recovery form
        // still counted towards the height, the title would stay higher up.
        QTRY_COMPARE(titleRect(), smsTitle);
    }

    // Messages show under their fields and go away on the next edit.
    void validationMessagesAndClearing()
    {
        // Seven digits for the phone and two for the code, so both fields fail in the same press
        // and each message can be followed separately.
        type(QStringLiteral("phoneField"), QStringLiteral("1371234"));
        type(QStringLiteral("codeField"), QStringLiteral("12"));
        QTest::mouseClick(button(QStringLiteral("primaryButton")), Qt::LeftButton);
        QLabel *phoneError = field(QStringLiteral("phoneField"))->errorLabel();
        QLabel *codeError = field(QStringLiteral("codeField"))->errorLabel();
        QCOMPARE(phoneError->text(), QStringLiteral("请输入正确的手机号码"));
        QVERIFY(phoneError->isVisible());
        QCOMPARE(codeError->text(), QStringLiteral("请输入正确的验证码"));
        grab(QStringLiteral("sms-errors"));
        // Makes the phone 13712345, which is still too short. The message goes because the field
        // was edited, not because its content became valid.
        QTest::keyClick(field(QStringLiteral("phoneField"))->lineEdit(), Qt::Key_5);
        QVERIFY(!phoneError->isVisible());
        QVERIFY(codeError->isVisible()); // only the edited field's message goes
        QTest::keyClick(field(QStringLiteral("codeField"))->lineEdit(), Qt::Key_5);
        QVERIFY(!codeError->isVisible());
        // Input mistakes are shown under the fields and raise no notice.
        QVERIFY(m_notices.isEmpty());
    }

    // SMS login end to end: code through the test hook, the router moves to
    // "/home", the IM login runs; logout returns to "/login".
    void smsLoginThenLogout()
    {
        // A phone the server has not seen before, so this login also registers the account.
        const QString phone = newPhone();
        type(QStringLiteral("phoneField"), phone);
        QPushButton *codeButton = button(QStringLiteral("codeButton"));
        QCOMPARE(codeButton->text(), QStringLiteral("获取验证码"));
        QTest::mouseClick(codeButton, Qt::LeftButton);
        // The click is handled before mouseClick() returns, so the button must be disabled without
        // any event loop run in between.
        QVERIFY(!codeButton->isEnabled()); // while the request waits for its answer
        QVERIFY(waitUntil([&] { return codeButton->text() == QStringLiteral("60s后获取"); }));
        QVERIFY(!codeButton->isEnabled());
        const auto code = smsCode(m_server, phone);
        // The code is an optional, so it is checked before it is dereferenced below.
        QVERIFY(code);
        type(QStringLiteral("codeField"), *code);
        QTest::mouseClick(button(QStringLiteral("primaryButton")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return m_app->router().location() == Router::kHome; }));
        QCOMPARE(m_context->loginProvider().value().data->userInfo.phone, phone);
        // Reaching home does not mean that the IM login is done, so this is waited for separately.
        QVERIFY(waitUntil([&] { return m_context->timService().isListening(); }));
        QVERIFY(m_notices.isEmpty());

        // Runs the event loop until the logout has completed, so the location can be compared
        // directly afterwards.
        QCoro::waitFor(m_context->loginProvider().logout());
        QCOMPARE(m_app->router().location(), Router::kLogin);
        QVERIFY(view());
    }

    // The countdown on the button: 60 -> 0, then the button is back; a press
    // while it runs sends nothing.
    void countdownButton()
    {
        const QString phone = newPhone();
        type(QStringLiteral("phoneField"), phone);
        QPushButton *codeButton = button(QStringLiteral("codeButton"));
        QTest::mouseClick(codeButton, Qt::LeftButton);
        // The countdown begins after the request is answered, so ticking must not start before the
        // value is 60.
        QVERIFY(waitUntil([&] { return m_context->authService().smsCountdownProvider().value() == 60; }));
        const auto first = smsCode(m_server, phone);
        QVERIFY(first);
        // Ticking by hand takes the countdown to its end without the test waiting a minute.
        Countdown &countdown = m_context->authService().smsCountdownProvider();
        countdown.tick();
        QCOMPARE(codeButton->text(), QStringLiteral("59s后获取"));
        // A second request while the countdown runs sends nothing.
        auto again = m_context->authService().sendLoginSmsCode();
        // Being ready right after the call means that the coroutine finished without suspending,
        // so it did not wait for an answer from the server.
        QVERIFY(again.isReady());
        // One tick has already brought 60 to 59, and 58 more leave 1, the last value at which the
        // button is still blocked.
        for (int i = 0; i < 58; ++i)
            countdown.tick();
        QCOMPARE(codeButton->text(), QStringLiteral("1s后获取"));
        QVERIFY(!codeButton->isEnabled());
        countdown.tick();
        QCOMPARE(codeButton->text(), QStringLiteral("获取验证码"));
        QVERIFY(codeButton->isEnabled());
        // The server still holds the first code for this phone, which agrees with no second one
        // having been sent.
        QCOMPARE(smsCode(m_server, phone), first);
    }

    // Refusals: the fixed notices of the buttons; Enter shows nothing.
    void refusalNotices()
    {
        const QString phone = newPhone();
        type(QStringLiteral("phoneField"), phone);
        QTest::mouseClick(button(QStringLiteral("codeButton")), Qt::LeftButton);
        // Waits for the real code, because the wrong one below is chosen by comparing with it.
        QVERIFY(waitUntil([&] { return smsCode(m_server, phone).has_value(); }));
        // Uses 000000 unless that happens to be the real code, in which case 111111 is typed, so
        // the login is certain to be refused.
        type(QStringLiteral("codeField"), smsCode(m_server, phone) == QStringLiteral("000000") ? QStringLiteral("111111")
                                                                                             : QStringLiteral("000000"));
        QTest::mouseClick(button(QStringLiteral("primaryButton")), Qt::LeftButton);
        auto notice = nextNotice(0);
        QVERIFY(notice);
        QCOMPARE(notice->text, QStringLiteral("登录失败，验证码错误"));
        QVERIFY(!notice->success);

        // Enter in the code field logs in without a notice on failure.
        QSignalSpy stateChanges(&m_context->loginProvider(), &StateSignals::changed);
        QTest::keyClick(field(QStringLiteral("codeField"))->lineEdit(), Qt::Key_Return);
        // The first notice stays in the list, so a size above 1 would mean a second one. That
        // nothing comes can be shown only by letting the wait run out.
        QVERIFY(!waitUntil([&] { return m_notices.size() > 1; }, 1500));
        // The failed login must leave the login state untouched, without even a change signal.
        QCOMPARE(stateChanges.count(), 0);

        QTest::mouseClick(viewButton(QStringLiteral("modeLink")), Qt::LeftButton);
        type(QStringLiteral("phoneField"), QStringLiteral("13800000001"));
        type(QStringLiteral("passwordField"), QStringLiteral("wrong-password"));
        QTest::mouseClick(button(QStringLiteral("primaryButton")), Qt::LeftButton);
        // Index 1, because the attempt with Enter added nothing to the list.
        notice = nextNotice(1);
        QVERIFY(notice);
        QCOMPARE(notice->text, QStringLiteral("登录失败，请检查手机号/密码是否正确"));
        QVERIFY(!notice->success);
        QCOMPARE(m_app->router().location(), Router::kLogin);
    }

    // Recovery through the screen, then a password login with the new password.
    void recoveryThenPasswordLogin()
    {
        // This account's password is changed on the shared server and stays changed for the rest
        // of the run, so the other tests log in with different demo accounts.
        const QString phone = QStringLiteral("13800000002"); // a demo account
        QTest::mouseClick(viewButton(QStringLiteral("modeLink")), Qt::LeftButton);
        QTest::mouseClick(button(QStringLiteral("forgotLink")), Qt::LeftButton);
        type(QStringLiteral("phoneField"), phone);
        QTest::mouseClick(button(QStringLiteral("codeButton")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return smsCode(m_server, phone).has_value(); }));
        type(QStringLiteral("codeField"), *smsCode(m_server, phone));
        type(QStringLiteral("passwordField"), QStringLiteral("Fresh#Pass1"));
        type(QStringLiteral("confirmField"), QStringLiteral("Fresh#Pass1"));
        QTest::mouseClick(button(QStringLiteral("primaryButton")), Qt::LeftButton);
        const auto notice = nextNotice(0);
        QVERIFY(notice);
        QCOMPARE(notice->text, QStringLiteral("操作成功，请重新登录"));
        QVERIFY(notice->success);
        // A successful recovery moves to the password form by itself, carrying the phone over but
        // not the new password.
        QCOMPARE(title(), QStringLiteral("密码登录"));
        QCOMPARE(field(QStringLiteral("phoneField"))->lineEdit()->text(), phone);
        QCOMPARE(field(QStringLiteral("passwordField"))->lineEdit()->text(), QString());

        type(QStringLiteral("passwordField"), QStringLiteral("Fresh#Pass1"));
        // Enter in the password field submits the form just as the button does.
        QTest::keyClick(field(QStringLiteral("passwordField"))->lineEdit(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return m_app->router().location() == Router::kHome; }));
    }

    // The network test asks the backend and reports the measured latency.
    void networkTest()
    {
        QPushButton *network = viewButton(QStringLiteral("networkButton"));
        QCOMPARE(network->text(), QStringLiteral("网络测试"));
        QTest::mouseClick(network, Qt::LeftButton);
        // Compared straight after the click, before the answer can be processed, so the label has
        // to change inside the click handler.
        QCOMPARE(network->text(), QStringLiteral("测试中..."));
        QVERIFY(!network->isEnabled());
        const auto notice = nextNotice(0);
        QVERIFY(notice);
        QVERIFY(notice->success);
        // The latency differs from run to run, so just the text around the number is compared.
        QVERIFY(notice->text.startsWith(QStringLiteral("🌐 网络连接测试成功！当前延迟 ")));
        QVERIFY(notice->text.endsWith(QStringLiteral("ms")));
        QVERIFY(network->isEnabled());
    }

    // Password login with the password revealed and a double click: one
    // login, the button disabled meanwhile; after logout the form holds the
    // phone and no secret.
    void passwordLoginLeavesNoSecrets()
    {
        const QString phone = QStringLiteral("13800000001"); // a demo account
        QTest::mouseClick(viewButton(QStringLiteral("modeLink")), Qt::LeftButton);
        type(QStringLiteral("phoneField"), phone);
        type(QStringLiteral("passwordField"), QStringLiteral("zelko2024"));
        // Reveals the password so that the echo mode check after logout has something to reset.
        QTest::mouseClick(field(QStringLiteral("passwordField"))->eyeButton(), Qt::LeftButton);
        QCOMPARE(field(QStringLiteral("passwordField"))->lineEdit()->echoMode(), QLineEdit::Normal);
        QPushButton *enter = button(QStringLiteral("primaryButton"));
        QTest::mouseClick(enter, Qt::LeftButton);
        QVERIFY(!enter->isEnabled());
        // Qt ignores clicks on a disabled button. The Enter on the next line goes to the field
        // instead, so there the form itself has to turn the second login away.
        QTest::mouseClick(enter, Qt::LeftButton);
        QTest::keyClick(field(QStringLiteral("passwordField"))->lineEdit(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return m_app->router().location() == Router::kHome; }));
        QVERIFY(m_notices.isEmpty());

        QCoro::waitFor(m_context->loginProvider().logout());
        QCOMPARE(m_app->router().location(), Router::kLogin);
        // The connection made in init() belongs to the view shown before the login, so the screen
        // that is current now is watched anew.
        watchNotices();
        QCOMPARE(title(), QStringLiteral("密码登录"));
        QCOMPARE(field(QStringLiteral("phoneField"))->lineEdit()->text(), phone);
        QCOMPARE(field(QStringLiteral("passwordField"))->lineEdit()->text(), QString());
        // The revealed state must not outlive the login, or the next password would be typed in
        // plain sight.
        QCOMPARE(field(QStringLiteral("passwordField"))->lineEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(button(QStringLiteral("primaryButton"))->isEnabled());
        QVERIFY(!waitUntil([&] { return !m_notices.isEmpty(); }, 300)); // a logout of one's own says nothing
    }

    // A session the services stopped accepting returns to the login screen
    // with its notice and the user's phone.
    void endedSessionShowsItsNotice()
    {
        const QString phone = QStringLiteral("13800000003"); // a demo account
        QTest::mouseClick(viewButton(QStringLiteral("modeLink")), Qt::LeftButton);
        type(QStringLiteral("phoneField"), phone);
        type(QStringLiteral("passwordField"), QStringLiteral("zelko2024"));
        QTest::mouseClick(button(QStringLiteral("primaryButton")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return m_app->router().location() == Router::kHome; }));

        // Ends the session directly, with the notice for a rejected token, so no request has to be
        // refused by the server first.
        m_context->loginProvider().endSession(AuthNotifier::kTokenRejectedNotice);
        QVERIFY(waitUntil([&] { return m_app->router().location() == Router::kLogin; }));
        // The notice is looked for as a toast of the main window, since m_notices listens to the
        // view from before the login. The toast may not exist yet, hence the null check on each
        // round.
        QVERIFY(waitUntil([&] {
            const Toast *toast = m_app->findChild<Toast *>();
            return toast && toast->isVisible() && toast->text() == AuthNotifier::kTokenRejectedNotice;
        }));
        QVERIFY(!m_app->findChild<Toast *>()->isSuccess());
        QCOMPARE(field(QStringLiteral("phoneField"))->lineEdit()->text(), phone);
        grab(QStringLiteral("session-ended"));
    }

    // Refusals of an SMS code and requests that got no answer show a red
    // notice with the backend's message or a network notice.
    void smsFailuresAreShown()
    {
        // Recovery for a phone without an account.
        QTest::mouseClick(viewButton(QStringLiteral("modeLink")), Qt::LeftButton);
        // Recovery is reached through the password form, so two clicks are needed from the start
        // screen.
        QTest::mouseClick(button(QStringLiteral("forgotLink")), Qt::LeftButton);
        type(QStringLiteral("phoneField"), newPhone());
        QTest::mouseClick(button(QStringLiteral("codeButton")), Qt::LeftButton);
        auto notice = nextNotice(0);
        QVERIFY(notice);
        QCOMPARE(notice->text, QStringLiteral("该手机号未注册"));
        QVERIFY(!notice->success);
        // A refused request starts no countdown, so another try is possible at once.
        QVERIFY(button(QStringLiteral("codeButton"))->isEnabled());

        // No answer at all.
        // (Armed for a few requests in case the HTTP stack retries a dropped one.)
        QVERIFY(injectFault(m_server, QStringLiteral("/api/sms/send-code"), QStringLiteral("close"), 3));
        // The form still holds the same phone, so this press sends the request again without
        // retyping.
        QTest::mouseClick(button(QStringLiteral("codeButton")), Qt::LeftButton);
        notice = nextNotice(1);
        // Disarms the fault before the notice is checked. A failed check returns from the test,
        // and faults left armed on the shared server would hit the requests of later tests.
        QVERIFY(injectFault(m_server, QStringLiteral("/api/sms/send-code"), QStringLiteral("close"), 0));
        QVERIFY(notice);
        QCOMPARE(notice->text, AuthService::kNetworkNotice);
        QVERIFY(!notice->success);
        QCOMPARE(button(QStringLiteral("codeButton"))->text(), QStringLiteral("获取验证码"));
    }

    // Every control of every mode has a name for screen readers; a field is
    // named by its label.
    void controlsHaveAccessibleNames()
    {
        const auto checkNames = [&] {
            for (QWidget *control : form()->findChildren<QWidget *>()) {
                // Covers text fields and all kinds of buttons, including the eye buttons, and
                // passes over labels and containers.
                if (!qobject_cast<QLineEdit *>(control) && !qobject_cast<QAbstractButton *>(control))
                    continue;
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
                QVERIFY(accessible);
                QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
            }
            // These two lie outside the form. The mode link is hidden in recovery, yet its name is
            // still checked there.
            for (const QString &name : {QStringLiteral("networkButton"), QStringLiteral("modeLink")})
                QVERIFY(!QAccessible::queryAccessibleInterface(viewButton(name))->text(QAccessible::Name).isEmpty());
        };
        QCOMPARE(QAccessible::queryAccessibleInterface(field(QStringLiteral("phoneField"))->lineEdit())
                     ->text(QAccessible::Name),
                 QStringLiteral("手机号码"));
        checkNames();
        QTest::mouseClick(viewButton(QStringLiteral("modeLink")), Qt::LeftButton);
        checkNames();
        // The password has not been revealed at this point, so the name describes what a press
        // would do.
        QCOMPARE(QAccessible::queryAccessibleInterface(field(QStringLiteral("passwordField"))->eyeButton())
                     ->text(QAccessible::Name),
                 QStringLiteral("显示密码"));
        QTest::mouseClick(button(QStringLiteral("forgotLink")), Qt::LeftButton);
        checkNames();
        QCOMPARE(QAccessible::queryAccessibleInterface(field(QStringLiteral("confirmField"))->lineEdit())
                     ->text(QAccessible::Name),
                 QStringLiteral("确认新密码"));
    }

    // The form column is centred in its panel; messages under the fields
    // move nothing, and the code button stays level with its field.
    void messagesMoveNothing_data()
    {
        // The number of links to follow from the start screen: recovery is opened from the
        // password form, so the value 2 runs both clicks below.
        QTest::addColumn<int>("modeClicks"); // 0 SMS login, 1 password login, 2 recovery
        QTest::newRow("sms") << 0;
        QTest::newRow("password") << 1;
        QTest::newRow("recovery") << 2;
    }
    void messagesMoveNothing()
    {
        QFETCH(int, modeClicks);
        if (modeClicks >= 1)
            QTest::mouseClick(viewButton(QStringLiteral("modeLink")), Qt::LeftButton);
        if (modeClicks == 2)
            QTest::mouseClick(button(QStringLiteral("forgotLink")), Qt::LeftButton);
        // Lets the layouts settle, because the geometry is read directly afterwards.
        QCoreApplication::processEvents();

        QWidget *panel = view()->findChild<QWidget *>(QStringLiteral("formPanel"));
        QWidget *column = view()->findChild<QWidget *>(QStringLiteral("formColumn"));
        const int left = column->geometry().left();
        // QRect::right() is left + width - 1, hence the extra 1. In a panel 500 wide, a column at
        // 100 with width 300 has right() 399, and 500 - 399 - 1 gives 100, equal to the left gap.
        const int right = panel->width() - column->geometry().right() - 1;
        // An odd number of spare pixels cannot be split evenly, so the gaps may differ by one.
        QVERIFY2(qAbs(left - right) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(left).arg(right)));

        // Collects the rectangles of the inputs and buttons in the view's coordinates. Labels are
        // left out, since the messages themselves are expected to appear. The order is that of the
        // widget tree, so two lists can be compared entry by entry.
        const auto positions = [&] {
            QList<QRect> rects;
            for (QWidget *w : form()->findChildren<QWidget *>())
                if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w))
                    rects << QRect(w->mapTo(view(), QPoint(0, 0)), w->size());
            return rects;
        };
        const QList<QRect> before = positions();
        QTest::mouseClick(button(QStringLiteral("primaryButton")), Qt::LeftButton); // every field is empty
        QVERIFY(field(QStringLiteral("phoneField"))->errorLabel()->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(positions(), before);
        grab(QStringLiteral("errors-%1").arg(modeClicks));

        // A form without a code button gives null here, and the alignment check is skipped.
        if (QPushButton *code = button(QStringLiteral("codeButton"))) {
            const QWidget *box = field(QStringLiteral("codeField"))->findChild<QWidget *>(QStringLiteral("fieldBox"));
            // Compares with the box inside the field rather than the whole field widget, as the
            // button has to line up with the input itself.
            QCOMPARE(code->mapTo(view(), QPoint(0, 0)).y(), box->mapTo(view(), QPoint(0, 0)).y());
        }
        // A single digit is still no valid phone, but the edit removes the message, and the last
        // comparison shows that hiding it moves nothing either.
        QTest::keyClick(field(QStringLiteral("phoneField"))->lineEdit(), Qt::Key_1);
        QVERIFY(!field(QStringLiteral("phoneField"))->errorLabel()->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(positions(), before);
    }
};

// Provides main() with an application object and runs the private slots in the order of their
// declaration, calling init() and cleanup() around each one and around each data row.
QTEST_MAIN(AuthViewTest)
#include "test_auth_view.moc"
