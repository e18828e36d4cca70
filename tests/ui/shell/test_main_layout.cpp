// The main layout driven with clicks and keys on real windows (offscreen)
// against a live stand-in: the rail and its badge, module switching with the
// contacts reloads, the consulting placeholder, the nickname prompt, and the
// module that outlives a logout.

#include "account/auth_notifier.h"
#include "account/auth_service.h"
#include "app/root_view.h"
#include "app/router.h"
#include "context/app_context.h"
#include "im/friend/tim_friend_service.h"
#include "im/tim_service.h"
#include "sign_in_fixture.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/navigation_rail.h"
#include "account/storage_service.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QAccessible>
#include <QtTest>

using namespace zelko;
using namespace sign_in_fixture;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPassword = u"zelko2024"_s;

QList<NewFriendApply> incomingApplications(int count, const QString &prefix)
{
    QList<NewFriendApply> list;
    for (int i = 0; i < count; ++i) {
        NewFriendApply entry;
        entry.apply.userID = prefix + QString::number(i);
        entry.apply.type = ImFriendApplicationType::ComeIn;
        list.append(entry);
    }
    return list;
}

QString screenText(const MainLayout &layout)
{
    const auto *label = qobject_cast<const QLabel *>(layout.moduleScreen());
    return label ? label->text() : QString();
}

} // namespace

class MainLayoutTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    QTemporaryDir m_dir;
    int m_serial = 0;

    QString newPrefsPath() { return m_dir.filePath(u"prefs-%1.ini"_s.arg(++m_serial)); }
    QString newPhone() { return u"1360000%1"_s.arg(++m_serial, 4, 10, QLatin1Char('0')); }

    bool passwordLogin(AppContext &context, const QString &phone)
    {
        AuthService &auth = context.authService();
        auth.phoneInput().set(phone);
        auth.passwordInput().set(kPassword);
        return QCoro::waitFor(auth.passwordLogin()) == std::optional(QString()) &&
               waitLoginState(context.loginProvider(), true);
    }

    // A new account (SMS login registers it): it has no name yet.
    bool smsLogin(AppContext &context)
    {
        AuthService &auth = context.authService();
        const QString phone = newPhone();
        auth.phoneInput().set(phone);
        QCoro::waitFor(auth.sendLoginSmsCode());
        const auto code = smsCode(m_server, phone);
        if (!code)
            return false;
        auth.codeInput().set(*code);
        return QCoro::waitFor(auth.login()) == std::optional(QString()) &&
               waitLoginState(context.loginProvider(), true);
    }

    std::unique_ptr<AppContext> signedInDemoUser()
    {
        auto context = makeContext(m_server, newPrefsPath());
        if (!waitRestored(context->loginProvider()) || !passwordLogin(*context, u"13800000002"_s))
            return nullptr;
        return context;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start({u"--seed=demo"_s}));
    }

    // The rail: the badge follows the count of new incoming applications;
    // every entry has its label as accessible name and tooltip.
    void contactsBadge()
    {
        auto context = signedInDemoUser();
        QVERIFY(context);
        MainLayout layout(*context, {});
        layout.show();
        NavigationRail &rail = layout.rail();
        QCOMPARE(rail.width(), NavigationRail::kWidth);
        const QStringList labels{u"消息"_s, u"联系人"_s, u"咨询"_s, u"我的"_s};
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(rail.button(i)->accessibleName(), labels[i]);
            QCOMPARE(rail.button(i)->toolTip(), labels[i]);
        }

        TimFriendService &friends = context->timFriendService();
        friends.saveNewFriendApplication({});
        QVERIFY(!rail.contactsBadge()->isVisible());
        friends.saveNewFriendApplication(incomingApplications(3, u"demo_x"_s));
        QVERIFY(rail.contactsBadge()->isVisible());
        QCOMPARE(rail.contactsBadge()->text(), u"3"_s);
        // Seen applications and ones this user sent are no news.
        QList<NewFriendApply> mixed = incomingApplications(3, u"demo_y"_s);
        mixed[0].status = NewFriendApply::StatusSeen;
        mixed[1].apply.type = ImFriendApplicationType::SendOut;
        friends.saveNewFriendApplication(mixed);
        QCOMPARE(rail.contactsBadge()->text(), u"1"_s);
        friends.saveNewFriendApplication({});
        QVERIFY(!rail.contactsBadge()->isVisible());
    }

    // Assistive tools see the rail's modules as page tabs named by their
    // labels, the shown module's tab selected; pressing a tab selects it.
    void railModulesArePageTabs()
    {
        auto context = signedInDemoUser();
        QVERIFY(context);
        MainLayout layout(*context, {});
        layout.show();
        NavigationRail &rail = layout.rail();
        const auto selectedTabs = [&rail] {
            QList<int> selected;
            for (int i = 0; i < NavigationRail::kModuleCount; ++i) {
                if (QAccessible::queryAccessibleInterface(rail.button(i))->state().selected)
                    selected << i;
            }
            return selected;
        };
        for (int i = 0; i < NavigationRail::kModuleCount; ++i) {
            QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(rail.button(i));
            QVERIFY(tab);
            QCOMPARE(tab->role(), QAccessible::PageTab);
            QCOMPARE(tab->text(QAccessible::Name), NavigationRail::modules().at(size_t(i)).label);
            QVERIFY(!tab->state().checkable);
        }
        QCOMPARE(selectedTabs(), QList<int>{0});
        QAccessibleInterface *mine = QAccessible::queryAccessibleInterface(rail.button(3));
        QVERIFY(mine->actionInterface());
        mine->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(context->currentModuleProvider().value(), 3);
        QCOMPARE(selectedTabs(), QList<int>{3});
    }

    // Selecting contacts reloads the friend applications (from this user's
    // storage) and the groups, every time, also when it is already selected;
    // other modules reload nothing.
    void contactsReloadOnEverySelection()
    {
        auto context = signedInDemoUser();
        QVERIFY(context);
        int groupReloads = 0;
        MainLayout::Modules modules;
        modules.reloadGroups = [&groupReloads] { ++groupReloads; };
        MainLayout layout(*context, modules);
        layout.show();
        QVERIFY(QTest::qWaitForWindowExposed(&layout));
        NavigationRail &rail = layout.rail();
        State<QList<NewFriendApply>> &shown = context->timFriendService().newFriendApplicationProvider();
        StorageService &storage = context->storageService();

        storage.saveNewFriendApplication(incomingApplications(1, u"first_"_s));
        QTest::mouseClick(rail.button(1), Qt::LeftButton);
        QCOMPARE(context->currentModuleProvider().value(), 1);
        QCOMPARE(groupReloads, 1);
        QCOMPARE(shown.value(), incomingApplications(1, u"first_"_s));
        QCOMPARE(screenText(layout), u"联系人"_s);
        QVERIFY(rail.button(1)->isChecked());
        QVERIFY(!rail.button(0)->isChecked());

        storage.saveNewFriendApplication(incomingApplications(2, u"second_"_s));
        QTest::mouseClick(rail.button(1), Qt::LeftButton);
        QCOMPARE(groupReloads, 2);
        QCOMPARE(shown.value(), incomingApplications(2, u"second_"_s));
        QVERIFY(rail.button(1)->isChecked()); // a click on the selected entry keeps it selected

        QTest::mouseClick(rail.button(3), Qt::LeftButton);
        QCOMPARE(context->currentModuleProvider().value(), 3);
        QCOMPARE(screenText(layout), u"我的"_s);
        QTest::mouseClick(rail.button(0), Qt::LeftButton);
        QCOMPARE(context->currentModuleProvider().value(), 0);
        QCOMPARE(groupReloads, 2);
    }

    // "咨询" shows its placeholder and nothing else; a module with a screen
    // given by the app shows that screen, a new one after each switch.
    void moduleScreens()
    {
        auto context = signedInDemoUser();
        QVERIFY(context);
        int made = 0;
        MainLayout::Modules modules;
        modules.screens[0] = [&made] {
            ++made;
            auto *screen = new QLabel(u"chat screen"_s);
            return screen;
        };
        MainLayout layout(*context, modules);
        layout.show();
        QCOMPARE(made, 1);
        QCOMPARE(screenText(layout), u"chat screen"_s);

        layout.selectModule(2);
        QCOMPARE(screenText(layout), MainLayout::kConsultPlaceholder);
        QVERIFY(layout.moduleScreen()->findChildren<QWidget *>().isEmpty());
        QCOMPARE(layout.moduleScreen()->font().pixelSize(), 16);

        layout.selectModule(0);
        QCOMPARE(made, 2);
        QCOMPARE(screenText(layout), u"chat screen"_s);
    }

    // Keyboard: Tab walks the rail entries in order; Space selects one.
    void keyboardSelectsModules()
    {
        auto context = signedInDemoUser();
        QVERIFY(context);
        MainLayout layout(*context, {});
        layout.show();
        QVERIFY(QTest::qWaitForWindowExposed(&layout));
        layout.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&layout));
        NavigationRail &rail = layout.rail();
        rail.button(0)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(rail.button(0)->hasFocus());
        QTest::keyClick(rail.button(0), Qt::Key_Tab);
        QTRY_VERIFY(rail.button(1)->hasFocus());
        QTest::keyClick(rail.button(1), Qt::Key_Space);
        QCOMPARE(context->currentModuleProvider().value(), 1);
        QTest::keyClick(rail.button(1), Qt::Key_Tab);
        QTRY_VERIFY(rail.button(2)->hasFocus());
        QTest::keyClick(rail.button(2), Qt::Key_Space);
        QCOMPARE(screenText(layout), MainLayout::kConsultPlaceholder);
    }

    // A user without a name is asked for a nickname (no "取消"); a submitted
    // name goes to the profile service, Escape changes nothing. A user with
    // a name is not asked.
    void nicknamePrompt_data()
    {
        QTest::addColumn<bool>("submit");
        QTest::newRow("submitted") << true;
        QTest::newRow("escaped") << false;
    }
    void nicknamePrompt()
    {
        QFETCH(bool, submit);
        auto context = makeContext(m_server, newPrefsPath());
        QVERIFY(waitRestored(context->loginProvider()));
        QVERIFY(smsLogin(*context));
        QVERIFY(context->loginProvider().value().data->userInfo.name.isEmpty());
        const QString nicknameBefore = context->loginProvider().value().data->userInfo.nickname;

        MainLayout layout(*context, {});
        layout.show();
        QTRY_VERIFY_WITH_TIMEOUT(layout.nicknameDialog() && layout.nicknameDialog()->isVisible(), 10000);
        InputDialog *dialog = layout.nicknameDialog();
        QCOMPARE(dialog->windowTitle(), MainLayout::kNicknameTitle);
        QCOMPARE(dialog->cancelButton(), nullptr);
        QCOMPARE(dialog->field()->maxLength(), 12);

        if (submit) {
            QTest::keyClicks(dialog->field(), "Neo");
            QTest::keyClick(dialog->field(), Qt::Key_Return);
            QTRY_VERIFY(!layout.nicknameDialog());
            QVERIFY(waitUntil([&] { return context->loginProvider().value().data->userInfo.nickname == "Neo"_L1; }));
            // The chosen nickname is the name now: the next layout does not ask.
            QCOMPARE(context->loginProvider().value().data->userInfo.name, u"Neo"_s);
            MainLayout next(*context, {});
            next.show();
            QTest::qWait(MainLayout::kNicknamePromptDelayMs * 3);
            QVERIFY(!next.nicknameDialog());
        } else {
            QTest::keyClick(dialog->field(), Qt::Key_Escape);
            QTRY_VERIFY(!layout.nicknameDialog());
            QTest::qWait(300); // an update, if one had started, would have landed
            QCOMPARE(context->loginProvider().value().data->userInfo.nickname, nicknameBefore);
        }
    }

    void namedUserIsNotAsked()
    {
        auto context = signedInDemoUser();
        QVERIFY(context);
        QVERIFY(!context->loginProvider().value().data->userInfo.name.isEmpty());
        MainLayout layout(*context, {});
        layout.show();
        QTest::qWait(MainLayout::kNicknamePromptDelayMs * 3);
        QVERIFY(!layout.nicknameDialog());
    }

    // The shown module outlives a logout and the login of another user.
    void moduleSurvivesLogout()
    {
        auto context = makeContext(m_server, newPrefsPath());
        QVERIFY(waitRestored(context->loginProvider()));
        MyApp app(*context);
        app.resize(1000, 700);
        app.show();
        QVERIFY(passwordLogin(*context, u"13800000002"_s));
        QTRY_COMPARE(app.router().location(), Router::kHome);
        auto *layout = qobject_cast<MainLayout *>(app.currentScreen());
        QVERIFY(layout);
        QTest::mouseClick(layout->rail().button(3), Qt::LeftButton);
        QCOMPARE(context->currentModuleProvider().value(), 3);

        QCoro::waitFor(context->loginProvider().logout());
        QTRY_COMPARE(app.router().location(), Router::kLogin);
        QVERIFY(passwordLogin(*context, u"13800000004"_s));
        QTRY_COMPARE(app.router().location(), Router::kHome);
        layout = qobject_cast<MainLayout *>(app.currentScreen());
        QVERIFY(layout);
        QCOMPARE(layout->rail().current(), 3);
        QVERIFY(layout->rail().button(3)->isChecked());
        QCOMPARE(screenText(*layout), u"我的"_s);
    }
};

QTEST_MAIN(MainLayoutTest)
#include "test_main_layout.moc"
