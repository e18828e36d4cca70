#include "account/auth_notifier.h"
#include "account/storage_service.h"
#include "app/root_view.h"
#include "app/router.h"
#include "context/app_context.h"
#include "platform/preferences_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;

class RouterTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AppContext> makeContext()
    {
        return std::make_unique<AppContext>(AppConfig::load(),
            std::make_unique<PreferencesStore>(m_dir.filePath(QStringLiteral("prefs.ini"))));
    }

private slots:
    void redirectTable_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("shown");
        QTest::newRow("out, root") << false << "/" << "/login";
        QTest::newRow("out, home") << false << "/home" << "/login";
        QTest::newRow("out, login") << false << "/login" << "/login";
        QTest::newRow("out, unknown") << false << "/nowhere" << "/login";
        QTest::newRow("in, login") << true << "/login" << "/home";
        QTest::newRow("in, home") << true << "/home" << "/home";
        QTest::newRow("in, root") << true << "/" << "/home";
    }
    void redirectTable()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, requested);
        QFETCH(QString, shown);
        auto context = makeContext();
        context->loginProvider().set(LoginState{loggedIn});
        Router router(*context);
        router.go(requested);
        QCOMPARE(router.location(), shown);
    }

    // A change of the login state moves the window without any navigation call.
    void loginStateDrivesTheWindow()
    {
        auto context = makeContext();
        MyApp app(*context);
        QCOMPARE(app.router().location(), Router::kLogin);
        QCOMPARE(app.currentScreen()->objectName(), Router::kLogin);
        QCOMPARE(app.windowTitle(), QStringLiteral("Enterprise IM for PC/Web"));

        QSignalSpy moves(&app.router(), &Router::locationChanged);
        context->loginProvider().set(LoginState{true});
        QCOMPARE(app.router().location(), Router::kHome);
        QCOMPARE(app.currentScreen()->objectName(), Router::kHome);
        context->loginProvider().set(LoginState{false});
        QCOMPARE(app.router().location(), Router::kLogin);
        QCOMPARE(moves.count(), 2);
    }

    // With a stored sign-in, no screen is built while its record is read from
    // the keychain (a restored sign-in opens on the main layout): the first
    // screen comes with the answer (none here, so the login screen), or as
    // the window opens when it must open before the answer.
    void firstScreenWaitsForTheStoredSignIn_data()
    {
        QTest::addColumn<bool>("opensFirst");
        QTest::newRow("the answer comes first") << false;
        QTest::newRow("the window opens first") << true;
    }
    void firstScreenWaitsForTheStoredSignIn()
    {
        QFETCH(bool, opensFirst);
        // A preferences file of its own: the stored sign-in must not reach the other tests.
        auto context = std::make_unique<AppContext>(AppConfig::load(),
            std::make_unique<PreferencesStore>(m_dir.filePath(QStringLiteral("stored-sign-in.ini"))));
        context->storageService().setLastLoginUid(QStringLiteral("u-stored"));
        MyApp app(*context);
        QVERIFY(!context->loginProvider().isRestored());
        QCOMPARE(app.currentScreen(), nullptr);
        QSignalSpy restored(&context->loginProvider(), &AuthNotifier::restored);
        if (opensFirst) {
            app.show();
            QVERIFY(app.currentScreen());
            QCOMPARE(app.currentScreen()->objectName(), Router::kLogin);
            QVERIFY(app.currentScreen()->isVisible());
        }
        QWidget *first = app.currentScreen();
        QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 15000);
        QVERIFY(app.currentScreen());
        QCOMPARE(app.currentScreen()->objectName(), Router::kLogin);
        if (opensFirst)
            QCOMPARE(app.currentScreen(), first); // the answer changes nothing: still signed out
    }

    // The first frame is reported once, also when the screen paints every
    // pixel itself and Qt skips the root's own paint.
    void firstFrameReportedOnce_data()
    {
        QTest::addColumn<bool>("opaqueScreen");
        QTest::newRow("root painted") << false;
        QTest::newRow("root covered by an opaque screen") << true;
    }
    void firstFrameReportedOnce()
    {
        QFETCH(bool, opaqueScreen);
        auto context = makeContext();
        MyApp app(*context);
        app.currentScreen()->setAutoFillBackground(opaqueScreen);
        QSignalSpy frames(&app, &MyApp::firstFrame);
        app.resize(1000, 700);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_COMPARE(frames.count(), 1);
        app.resize(900, 600);
        app.repaint();
        QTest::qWait(20);
        QCOMPARE(frames.count(), 1);
    }
};

QTEST_MAIN(RouterTest)
#include "test_router.moc"
