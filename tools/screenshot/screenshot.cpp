// Renders one screen of the client offscreen into a PNG, so that a person can
// look at it without a display:
//
//   zelko-screenshot --screen NAME --out FILE.png [--size WxH] [--settle MS]
//
// The screen runs in its own AppContext with a temporary preferences store
// (nothing of the user's is read or written). Names: see kScreens below;
// adding a screen is one line there.

#include "app/root_view.h"
#include "chat_screens.h"
#include "composer_screens.h"
#include "account/auth_notifier.h"
#include "account/auth_service.h"
#include "common/app_config.h"
#include "common/logging.h"
#include "context/app_context.h"
#include "im/friend/tim_friend_service.h"
#include "platform/preferences_store.h"
#include "im/conversation/tim_session_service.h"
#include "ui/chat/chat_screen.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/picker/select_user_dialog.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/dialogs/show_qrcode_dialog.h"
#include "ui/dialogs/text_to_input.h"
#include "ui/components/toast_util.h"
#include "ui/theme/font_config_warmup.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

using namespace zelko;

namespace {

// Runs the event loop for `ms` milliseconds (layouts, queued calls, loads).
void settle(int ms)
{
    // The timer can fire only while the loop runs, so quit() never comes before exec(), where it
    // would have no effect. With 0 the loop is still entered and ends when that timer fires.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until the automatic sign-in of a fresh context has finished, so that
// it cannot overwrite a state set afterwards.
void waitForRestore(AppContext &context)
{
    AuthNotifier &auth = context.loginProvider();
    // Checked before waiting: if the restore is already over, the signal may not come again and
    // the loop would sit out the full timeout.
    if (auth.isRestored())
        return;
    QEventLoop loop;
    QObject::connect(&auth, &AuthNotifier::restored, &loop, &QEventLoop::quit);
    // Caps the wait at five seconds. On a timeout the function returns just as after a restore, so
    // callers go on either way. The connection and the timer are both tied to the local loop and
    // go away with it.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
}

std::unique_ptr<QWidget> signedOutRoot(AppContext &context)
{
    waitForRestore(context);
    return std::make_unique<MyApp>(context);
}

// The root window signed in as a demo user (no backend involved).
std::unique_ptr<QWidget> signedInRoot(AppContext &context)
{
    waitForRestore(context);
    backend::LoginRsp rsp;
    rsp.userInfo.id = QStringLiteral("10001");
    rsp.userInfo.nickname = QStringLiteral("演示用户");
    rsp.userInfo.chatId = QStringLiteral("demo_10001");
    // Set after the restore and before the window is built, so that MyApp starts from the
    // signed-in state.
    context.loginProvider().set(LoginState{true, rsp});
    return std::make_unique<MyApp>(context);
}

// The main layout on module `module`, with `applications` new friend
// applications on the contacts entry (the user has a name: no nickname prompt).
std::unique_ptr<QWidget> homeOn(AppContext &context, int module, int applications)
{
    auto root = signedInRoot(context);
    // Works on a copy and publishes it with set(). Dereferencing data is fine here because
    // signedInRoot has just stored a response in it; that response has a nickname but no name.
    LoginState state = context.loginProvider().value();
    state.data->userInfo.name = state.data->userInfo.nickname;
    context.loginProvider().set(state);
    context.currentModuleProvider().set(module);
    QList<NewFriendApply> list;
    // The count becomes that many incoming applications with distinct ids: 3 gives demo_0, demo_1
    // and demo_2. With 0 an empty list is still saved.
    for (int i = 0; i < applications; ++i) {
        NewFriendApply apply;
        apply.apply.userID = QStringLiteral("demo_%1").arg(i);
        apply.apply.type = ImFriendApplicationType::ComeIn;
        list.append(apply);
    }
    context.timFriendService().saveNewFriendApplication(list);
    return root;
}

// The login screen in one of its states: a mode, messages under the fields,
// a notice.
std::unique_ptr<QWidget> loginInState(AppContext &context, AuthMode mode, bool withMessages, const QString &notice)
{
    // The mode and the messages are written only after the restore has ended, and before the
    // window is created, so the login screen is built on them.
    waitForRestore(context);
    AuthService &auth = context.authService();
    auth.authModeProvider().set(mode);
    if (withMessages) {
        auth.phoneErrorProvider().set(AuthService::kPhoneError);
        auth.codeErrorProvider().set(AuthService::kCodeError);
        auth.passwordErrorProvider().set(AuthService::kPasswordError);
        auth.confirmPasswordErrorProvider().set(AuthService::kPasswordError);
    }
    auto root = std::make_unique<MyApp>(context);
    // The toast needs the finished window as its parent. One minute is far longer than the default
    // settle time of 300 ms, so the notice is still up when the picture is taken.
    if (!notice.isEmpty())
        ToastUtil::show(root.get(), notice, false, std::chrono::minutes(1));
    return root;
}

// What a multi-window host's secondary window shows: a blank page.
std::unique_ptr<QWidget> secondaryWindow(AppContext &)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(MyApp::kTitle);
    return window;
}

// The common dialogs, each at its own size.
std::unique_ptr<QWidget> inputDialog(AppContext &)
{
    return std::make_unique<InputDialog>(
        InputDialog::Options{QStringLiteral("修改昵称"), QStringLiteral("请输入昵称"), QStringLiteral("演示用户"), 100, true});
}

// The registration prompt after an empty submit: no "取消", the error shown.
std::unique_ptr<QWidget> nicknameDialog(AppContext &)
{
    auto dialog = std::make_unique<InputDialog>(
        InputDialog::Options{QStringLiteral("恭喜注册成功，请输入您的昵称"), {}, {}, 12, false});
    dialog->submit();
    return dialog;
}

std::unique_ptr<QWidget> confirmDialog(AppContext &)
{
    return std::make_unique<ConfirmDialog>(QStringLiteral("确定要退出群聊「产品讨论组」吗？退出后将不再接收此群聊消息。"));
}

std::unique_ptr<QWidget> qrcodeDialog(AppContext &)
{
    return std::make_unique<ShowQrcodeDialog>(QStringLiteral("demo_10001"));
}

// Two texts that turn into inputs: one at rest, one being edited.
std::unique_ptr<QWidget> textToInput(AppContext &)
{
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    page->setPalette(QPalette(Qt::white));
    auto *column = new QVBoxLayout(page.get());
    column->addWidget(new TextToInput(QStringLiteral("产品讨论组"), QStringLiteral("群聊名称")));
    auto *editing = new TextToInput(QStringLiteral("我的群昵称"), QStringLiteral("我在本群的昵称"));
    column->addWidget(editing);
    column->addStretch(1);
    // The press is put off until the event loop runs, which happens in settle() after main has
    // shown the page. The input is also the timer's context object, so the call is dropped if the
    // widget is gone by then. sendEvent delivers at once, which is why the event can live on the
    // stack.
    QTimer::singleShot(0, editing, [editing] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(editing, &press);
    });
    return page;
}

// A conversation list as the conversation service publishes it: a pinned
// group with mentions, chats with unread counts, a muted one, an online peer,
// a folder and the collapsed-chats entry.
void populateConversations(AppContext &context)
{
    // Read once, so that all the ages below count back from the same moment: an age of 86400 + 600
    // is one day and ten minutes ago.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto conversation = [now](const QString &id, const QString &name, const QString &text, qint64 ago, int unread) {
        ImConversation c;
        c.conversationID = id;
        c.showName = name;
        // The id prefix decides the type, and the rest becomes the group or user id:
        // "group_product" loses 6 characters and gives "product", "c2c_zhang" loses 4 and gives
        // "zhang". Without the group prefix an id is treated as a one-to-one chat.
        if (id.startsWith(QStringLiteral("group_"))) {
            c.groupID = id.mid(6);
            c.type = ImConversationType::Group;
        } else {
            c.userID = id.mid(4);
            c.type = ImConversationType::C2C;
        }
        c.unreadCount = unread;
        ImMessage last;
        last.timestamp = now - ago;
        last.elemType = ImElemType::Text;
        last.textElem = ImTextElem{text};
        c.lastMessage = last;
        return c;
    };
    QList<ZelkoConversation> rows;
    // Wraps a conversation in a list row. The online status stays unset unless it is passed, so 张伟
    // is the one row here that has it.
    auto add = [&rows](ImConversation c, std::optional<int> online = std::nullopt) {
        ZelkoConversation row;
        row.conversation = std::move(c);
        row.onlineStatus = online;
        rows.append(row);
    };
    ImConversation pinned = conversation(QStringLiteral("group_product"), QStringLiteral("产品讨论组"),
                                         QStringLiteral("下午三点评审新版本"), 120, 12);
    pinned.isPinned = true;
    pinned.groupAtInfoList = {ImGroupAtInfo{1, ImAtType::AtAllAtMe}};
    add(pinned);
    add(conversation(QStringLiteral("c2c_zhang"), QStringLiteral("张伟"), QStringLiteral("好的，明天见"), 300, 2), 1);
    add(conversation(QStringLiteral("c2c_li"), QStringLiteral("李娜"), QStringLiteral("[图片]"), 86400 + 600, 0));
    // The factory already returns a complete row with its member conversations inside, so it is
    // appended directly and does not go through add().
    ZelkoConversation folder = ZelkoConversation::folder(
        QStringLiteral("客户"), {conversation(QStringLiteral("c2c_wang"), QStringLiteral("王芳"),
                                            QStringLiteral("合同已发送，请查收"), 4000, 1)});
    folder.latestMemberName = QStringLiteral("王芳");
    rows.append(folder);
    ImConversation muted = conversation(QStringLiteral("group_all"), QStringLiteral("全体员工"),
                                        QStringLiteral("本周五下午团建"), 3 * 86400, 250);
    muted.recvOpt = ImReceiveOpt::NotNotify;
    add(muted);
    ImConversation collapsed = conversation(ConversationId::CollapsedChats, QStringLiteral("折叠的聊天"),
                                            QStringLiteral("有新消息"), 9 * 86400, 0);
    collapsed.customData = QStringLiteral("陈静");
    add(collapsed);
    TimSessionService &sessions = context.timSessionService();
    sessions.sessionListProvider().buildSessionList(rows);
    // Index 1 is 张伟, counted in the order of the add() calls above and not in the order the
    // provider may show. Inserting a row before it changes which chat is open.
    sessions.currentConversationProvider().set(rows.at(1).conversation);
}

// The chat module's screen over a populated conversation list.
std::unique_ptr<QWidget> chatList(AppContext &context)
{
    populateConversations(context);
    return std::make_unique<ChatSessionView>(context);
}

// The picker choosing forward targets, two of them chosen.
std::unique_ptr<QWidget> userPicker(AppContext &context)
{
    // Comes first so that there are conversations to pick when the rows are toggled by index
    // below.
    populateConversations(context);
    auto dialog = std::make_unique<SelectUserDialog>(
        context, SelectUserDialog::Options{QStringLiteral("转发消息"), false, false, {}});
    dialog->toggleConversation(0);
    dialog->toggleConversation(2);
    return dialog;
}

// One entry of the screen table. It holds a factory and not a widget, so listing the names or
// printing the usage builds no screen; main calls make once, for the chosen entry, and owns the
// result.
struct Screen
{
    // The exact value expected by --screen. Keep it unique: the lookup in main takes the first
    // match.
    QString name;
    // A default QSize is -1 by -1 and so not valid, which is what sends main to adjustSize().
    QSize size; // empty: the widget's own size
    std::function<std::unique_ptr<QWidget>(AppContext &)> make;
};

const std::vector<Screen> &screens()
{
    // Built on the first call and then shared. Because each call returns the same vector, main can
    // compare iterators that come from separate calls to screens().
    static const std::vector<Screen> kScreens = {
        {QStringLiteral("login"), {1000, 700}, signedOutRoot},
        {QStringLiteral("login-errors"), {1000, 700},
         [](AppContext &c) { return loginInState(c, AuthMode::sms, true, {}); }},
        {QStringLiteral("login-password"), {1000, 700},
         [](AppContext &c) { return loginInState(c, AuthMode::password, true, {}); }},
        {QStringLiteral("login-forget"), {1000, 700},
         [](AppContext &c) { return loginInState(c, AuthMode::forget, true, {}); }},
        {QStringLiteral("login-notice"), {1000, 700},
         [](AppContext &c) { return loginInState(c, AuthMode::sms, false, AuthNotifier::kSignatureRefusedNotice); }},
        {QStringLiteral("home"), {1000, 700}, [](AppContext &c) { return homeOn(c, 0, 0); }},
        {QStringLiteral("home-contacts"), {1000, 700}, [](AppContext &c) { return homeOn(c, 1, 3); }},
        {QStringLiteral("home-consult"), {1000, 700}, [](AppContext &c) { return homeOn(c, 2, 12); }},
        {QStringLiteral("home-settings"), {1000, 700}, [](AppContext &c) { return homeOn(c, 3, 0); }},
        {QStringLiteral("secondary"), {400, 700}, secondaryWindow},
        {QStringLiteral("input-dialog"), {}, inputDialog},
        {QStringLiteral("nickname-dialog"), {}, nicknameDialog},
        {QStringLiteral("confirm-dialog"), {}, confirmDialog},
        {QStringLiteral("qrcode-dialog"), {}, qrcodeDialog},
        {QStringLiteral("text-to-input"), {300, 100}, textToInput},
        {QStringLiteral("chat-group"), {760, 640}, chat_screens::groupChat},
        {QStringLiteral("chat-direct"), {760, 640}, chat_screens::directChat},
        {QStringLiteral("chat-empty"), {760, 640}, chat_screens::emptyChat},
        {QStringLiteral("chat-messages"), {760, 2400}, chat_screens::messageKinds},
        {QStringLiteral("chat-messages-selecting"), {760, 2400}, chat_screens::messageKindsSelecting},
        {QStringLiteral("media-previews"), {760, 1500}, chat_screens::previews},
        {QStringLiteral("photo-viewer"), {900, 640}, chat_screens::photoViewer},
        {QStringLiteral("video-player"), {600, 560}, chat_screens::videoPlayer},
        {QStringLiteral("chat-list"), {1000, 700}, chatList},
        {QStringLiteral("user-picker"), {}, userPicker},
        {QStringLiteral("composer"), {640, 180}, composer_screens::composer},
        {QStringLiteral("composer-recording"), {640, 180}, composer_screens::recording},
        {QStringLiteral("emoji-picker"), {400, 260}, composer_screens::emojiPicker},
        {QStringLiteral("group-at-dialog"), {}, composer_screens::groupAtDialog},
    };
    return kScreens;
}

// Returns the names in table order, for both the help text and the usage line, so a new table
// entry shows up in both.
QStringList screenNames()
{
    QStringList names;
    for (const Screen &screen : screens())
        names << screen.name;
    return names;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to happen before QApplication is constructed, because that is when Qt picks its platform
    // plugin. A value already set, such as xcb, is kept; an empty one counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Started before QApplication; finish() is called further down, before the families are read.
    theme::FontConfigWarmup fontConfig(theme::fontFamilies()); // the fonts as the client finds them
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelko-screenshot"));
    installLogFormat();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a screen of the client to PNG."));
    parser.addHelpOption();
    const QCommandLineOption screenOption(QStringLiteral("screen"),
        QStringLiteral("Screen: %1.").arg(screenNames().join(QStringLiteral(", "))), QStringLiteral("name"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("file"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Window size (default: the screen's own)."),
                                        QStringLiteral("WxH"));
    const QCommandLineOption settleOption(QStringLiteral("settle"),
        QStringLiteral("Milliseconds to let the screen settle before the grab."), QStringLiteral("ms"), QStringLiteral("300"));
    parser.addOptions({screenOption, outOption, sizeOption, settleOption});
    // Handles --help and unknown options by printing and ending the process, so the code below
    // sees a command line that parsed.
    parser.process(app);

    QTextStream err(stderr);
    const QString name = parser.value(screenOption);
    // The match is exact and case-sensitive. Without --screen the name is empty, which equals no
    // table entry, so that case ends in the usage message too.
    const auto screen = std::find_if(screens().begin(), screens().end(),
                                     [&](const Screen &s) { return s.name == name; });
    if (screen == screens().end() || !parser.isSet(outOption)) {
        err << "usage: zelko-screenshot --screen " << screenNames().join(QLatin1Char('|'))
            << " --out FILE.png [--size WxH]\n";
        // Exit code 2 means wrong arguments; 1 is for failures while running, such as an output
        // file that cannot be written.
        return 2;
    }
    QSize size = screen->size;
    if (parser.isSet(sizeOption)) {
        const QStringList parts = parser.value(sizeOption).split(QLatin1Char('x'));
        // "1000x700" gives 1000 by 700. "1000" has one part and becomes an invalid size, and
        // "ax700" gives a width of 0 because toInt() returns 0 for text; the check below rejects
        // both. The separator is a lowercase x only.
        size = parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
        if (size.width() <= 0 || size.height() <= 0) {
            err << "--size wants WxH, for example 1000x700\n";
            return 2;
        }
    }

    // Theme and font are applied before any widget exists, so the screen is created and measured
    // with them.
    theme::apply(app);
    fontConfig.finish();
    theme::applyFont(app, fontConfig.families());
    // Declared before the context so that it is destroyed after it: the folder with the
    // preferences file is still there while the context shuts down, and is then deleted.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        err << "cannot create a temporary folder\n";
        return 1;
    }
    AppContext context(AppConfig::load(QApplication::arguments()),
                       std::make_unique<PreferencesStore>(scratch.filePath(QStringLiteral("preferences.ini"))));
    // Declared after the context, so the widget is destroyed first and never outlives the services
    // it was built on.
    std::unique_ptr<QWidget> widget = screen->make(context);
    if (size.isValid())
        widget->resize(size);
    else
        widget->adjustSize();
    // Even offscreen the widget has to be shown, then given time in the event loop, for its
    // layouts and delayed calls to run before the grab.
    widget->show();
    // Text that is not a number becomes 0 and a negative value is raised to 0, so "abc" and "-5"
    // both mean no extra waiting.
    settle(qMax(0, parser.value(settleOption).toInt()));

    const QString out = parser.value(outOption);
    // The format is fixed to PNG whatever the file's suffix. save() does not create folders, so a
    // path in a folder that does not exist ends here with exit code 1.
    if (!widget->grab().save(out, "PNG")) {
        err << "cannot write " << out << '\n';
        return 1;
    }
    // Reports the widget's actual size, which can be larger than the requested one when its
    // minimum size is bigger.
    QTextStream(stdout) << "wrote " << out << " (" << name << ", " << widget->width() << 'x' << widget->height()
                        << ")\n";
    return 0;
}
