// The chat window against a live stand-in: signed-in clients send each other
// messages through the services, and the window (offscreen) shows them: the
// list opens at the newest message, follows new ones only from the bottom,
// keeps the viewport when an older page arrives at the top, and scrolls to a
// located message; the header, the notice bar, the pinned bar and the bottom
// area follow the shared state.

#include "dev_server_process.h"
#include "signed_in_world.h"
#include "ui/chat/chat_header.h"
#include "ui/chat/chat_window.h"
#include "ui/chat/message_list/message_list_model.h"
#include "ui/chat/message_list/message_list_view.h"
#include "ui/chat/pinned_message_view.h"
#include "ui/composer/composer_input.h"
#include "ui/composer/send_msg_view.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;
using world::ChatClient;
using world::SignedInWorld;
using namespace Qt::Literals::StringLiterals;

namespace {

// Demo accounts of the stand-in (--seed=demo); the fourth, the demo peer that
// answers messages, is left alone.
const QString alice = u"demo_linxiao"_s;
const QString bob = u"demo_chenwei"_s;
const QString carol = u"demo_wangfang"_s;

// The wait macros return as soon as their condition holds, so this long limit costs time only when
// something fails.
constexpr int kWaitMs = 20000;

// The id doubles as the nickname, so the session starts with a name to show and no profile has to
// be fetched first.
ImUserInfo userInfo(const QString &id)
{
    ImUserProfile profile;
    profile.userID = id;
    profile.nickName = id;
    return ImUserInfo::stranger(profile);
}

// A chat window of one client, with the group service's state held here.
struct Window
{
    // The sources take addresses of this object's members and the lambdas capture `this`, so a
    // Window has to stay where it was built. The tests keep it as a local declared after its
    // client, which makes it go before the client does.
    Window(ChatClient &client, const QString &self, const QString &noticeDir)
    {
        KorvelPcApp::Sources sources{*client.messages, client.current, client.messages->inputtingProvider(),
                                     client.userStatus};
        sources.selfUserId = [self] { return self; };
        // An id missing from the map gives nullopt, which is distinct from a remark that is an
        // empty string. The map is read when the callback runs, but changing it notifies nobody,
        // so a remark must be inserted before the chat is opened.
        sources.groupRemark = [this](const QString &groupID) -> std::optional<QString> {
            return remarks.contains(groupID) ? std::optional<QString>(remarks.value(groupID)) : std::nullopt;
        };
        sources.groupInfo = &groupInfo;
        sources.groupNotice = &groupNotice;
        sources.showSetting = &showSetting;
        sources.showMoreSetting = &showMoreSetting;
        sources.settingType = &settingType;
        // Recording the URL and reporting success keeps the desktop's browser out of the test;
        // `opened` is what the tests check.
        sources.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        sources.noticeDir = noticeDir;
        // Capturing the reference parameter by reference refers to the ChatClient itself, so the
        // factory stays usable after this constructor returns, as long as the client lives.
        sources.makeComposer = [&client](QWidget *parent) {
            return new SendMsgView(SendMsgView::Sources{*client.composer, *client.messages, client.current}, parent);
        };
        app = std::make_unique<KorvelPcApp>(sources);
        // A fixed size keeps scroll ranges and row positions repeatable. The window must be shown,
        // because isVisible() on a child is false while an ancestor is hidden.
        app->resize(640, 560);
        app->show();
    }

    MessageListView &list() const { return *app->messageList(); }
    MessageListModel &model() const { return *app->messageModel(); }
    QScrollBar &bar() const { return *app->messageList()->verticalScrollBar(); }
    // Rows run from oldest to newest, the reverse of messageListProvider(), whose first() is the
    // newest. With no rows it returns an empty string instead of asking for index -1.
    QString bottomText() const
    {
        const int rows = model().rowCount();
        return rows ? model().index(rows - 1).data(MessageListModel::SummaryRole).toString() : QString();
    }
    // Tests remember messages by id because row numbers shift when an older page is inserted
    // above. Returns -1 for an id the model does not hold.
    int rowOf(const QString &msgID) const
    {
        for (int row = 0; row < model().rowCount(); ++row) {
            if (model().index(row).data(MessageListModel::MessageIdRole).toString() == msgID)
                return row;
        }
        return -1;
    }
    // Searches the whole tree below the window by object name; the result is null when no widget
    // has both that name and type T.
    template <typename T>
    T *child(const QString &name) const
    {
        return app->findChild<T *>(name);
    }

    QHash<QString, QString> remarks;
    State<std::optional<ImGroupInfo>> groupInfo;
    State<std::optional<QString>> groupNotice;
    State<bool> showSetting{false};
    State<bool> showMoreSetting{false};
    State<std::optional<QString>> settingType;
    QList<QUrl> opened;
    // Declared last so that it is destroyed first: members go in reverse order, and the window was
    // given the addresses of the states above.
    std::unique_ptr<KorvelPcApp> app;
};

} // namespace

// Each test signs its clients in anew, but the world started in initTestCase is shared. Messages
// sent by one test are therefore history for later tests between the same accounts, and Qt Test
// runs the slots in the order they are declared.
class ChatWindowTest : public QObject
{
    Q_OBJECT

    SignedInWorld m_world;
    // Receives the pages written when the notice bar is clicked; the folder is removed together
    // with the test object.
    QTemporaryDir m_files;

    std::unique_ptr<ChatClient> signIn(const QString &user)
    {
        return m_world.signInClient(user);
    }

    // Waits for either a last message or the end of the history. The second condition covers a
    // conversation without messages, where waiting for a last message alone would run into the
    // time limit. False means that neither came in time.
    static bool openChat(ChatClient &client, const QString &peer)
    {
        client.sessions->startChatSession(userInfo(peer), std::nullopt);
        return QTest::qWaitFor(
            [&] { return client.messages->lastMessageProvider().value() || client.messages->noMoreHistory(); },
            kWaitMs);
    }

    // Returns the text itself on success and a null string on failure, so callers test for
    // emptiness and must send non-empty text. A group message passes an empty `to` together with
    // the group id.
    static QString send(ChatClient &from, const QString &text, const QString &to, const QString &group = {})
    {
        if (!QCoro::waitFor(from.messages->sendTextMessage(text, {}, group, to)))
            return {};
        return text;
    }

    // `members` lists the others, not the owner who creates the group. A failed creation gives an
    // empty id, which callers have to check.
    QString createGroup(ChatClient &owner, const QStringList &members, const QString &name = u"window test"_s)
    {
        ImGroupInfo info;
        info.groupType = ImGroupType::Public;
        info.groupName = name;
        QList<ImGroupMember> list;
        for (const QString &id : members) {
            ImGroupMember m;
            m.userID = id;
            m.role = ImMemberRole::Member;
            list << m;
        }
        const ImResultOf<QString> created = QCoro::waitFor(owner.sdk.createGroup(info, list));
        return created.ok() ? created.data : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_world.start());
    }

    void emptyWithoutAConversation()
    {
        // This client is not signed in and has no current conversation, so the stacked widget has
        // to be on its empty page from the start.
        ChatClient client;
        Window window(client, alice, m_files.path());
        auto *pages = window.app->findChild<QStackedWidget *>();
        QCOMPARE(pages->currentWidget()->objectName(), u"emptyPane"_s);
    }

    // Two messages sit at the bottom of the list, the newest last.
    void shortListSitsAtTheBottom()
    {
        // No sign-in here: the conversation and its messages are set directly in the client's
        // state, so the list holds exactly two rows.
        ChatClient client;
        Window window(client, alice, m_files.path());
        ImConversation open;
        open.conversationID = u"c2c_"_s + bob;
        open.userID = bob;
        client.current.set(open);
        ImMessage older;
        older.msgID = u"a"_s;
        older.timestamp = 1000;
        older.elemType = ImElemType::Text;
        older.textElem = ImTextElem{u"first"_s};
        ImMessage newer = older;
        newer.msgID = u"b"_s;
        newer.timestamp = 1010;
        newer.textElem = ImTextElem{u"second"_s};
        // The provider takes the newest message first while the model shows it last, so "second"
        // ends up in row 1.
        client.messages->messageListProvider().initMessageList(QList<ImMessage>{newer, older});
        QCOMPARE(window.bottomText(), u"second"_s);
        MessageListView &list = window.list();
        // QRect::bottom() is top + height - 1, so the last pixel line of a viewport of height h is
        // h - 1. Equality means there is no gap below the newest row.
        QTRY_COMPARE(list.visualRect(window.model().index(1)).bottom(), list.viewport()->height() - 1);
        // The list's own last pixel line is height - 1, so this leaves room for at most one pixel
        // of frame under the viewport.
        QVERIFY(list.viewport()->geometry().bottom() >= list.height() - 2);
        // Hit testing has to agree with the shifted layout: a point five pixels above the bottom
        // belongs to the newest row.
        QCOMPARE(list.indexAt(QPoint(10, list.viewport()->height() - 5)).row(), 1);
    }

    // A message received in the open conversation appears at the bottom and,
    // as the list was at the bottom, is followed.
    void receivedMessageIsFollowedFromTheBottom()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        Window window(*a, alice, m_files.path());
        QVERIFY(openChat(*a, bob));
        // Enough rows to overflow the window, since being at the bottom means nothing in a list
        // that cannot scroll; the scroll bar check below confirms it. Each send is awaited, so
        // "fill 24" is the last.
        for (int i = 0; i < 25; ++i)
            QVERIFY(!send(*b, u"fill %1"_s.arg(i), alice).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(window.bottomText(), u"fill 24"_s, kWaitMs);
        QTRY_VERIFY(window.bar().maximum() > 0);
        QTRY_VERIFY(window.list().isAtBottom());

        // The count before sending is also the index of the row to come: with 30 rows, the new
        // message is row 30.
        const int rows = window.model().rowCount();
        // The tags are part of the text and have to come through as literal characters.
        QVERIFY(!send(*b, u"hello <b>alice</b>"_s, alice).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(window.model().rowCount(), rows + 1, kWaitMs);
        QCOMPARE(window.bottomText(), u"hello <b>alice</b>"_s);
        QTRY_VERIFY(window.list().isAtBottom());
        QVERIFY(window.list().visualRect(window.model().index(rows)).intersects(window.list().viewport()->rect()));
    }

    // Scrolled up, a new message is added below without moving the viewport.
    void receivedMessageDoesNotMoveAScrolledList()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        Window window(*a, alice, m_files.path());
        QVERIFY(openChat(*a, bob));
        // The messages sent by receivedMessageIsFollowedFromTheBottom count towards these 20, as
        // both tests use the same two accounts.
        QTRY_VERIFY(window.model().rowCount() >= 20);
        // With a maximum of at least 151, stepping back 60 leaves the value at 91 or more. The
        // list is then clear of the bottom, where it would follow, and of the top, where it would
        // load an older page.
        QTRY_VERIFY(window.bar().maximum() > 150);
        window.bar().setValue(window.bar().maximum() - 60);
        const int value = window.bar().value();
        const int maximum = window.bar().maximum();
        const int rows = window.model().rowCount();

        QVERIFY(!send(*b, u"while reading"_s, alice).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(window.model().rowCount(), rows + 1, kWaitMs);
        // The range grows once the new row is laid out. Waiting for that first matters, since
        // comparing the value earlier could pass before anything had a chance to move.
        QTRY_VERIFY(window.bar().maximum() > maximum);
        QCOMPARE(window.bar().value(), value);
        QVERIFY(!window.list().isAtBottom());
    }

    // Scrolling to the top loads the next older page above; what was in view
    // stays where it was. Then a message 40 back is located and scrolled to.
    void olderPageKeepsTheViewportAndJumpFindsAMessage()
    {
        auto c = signIn(carol);
        auto b = signIn(bob);
        QVERIFY(c && b);
        QStringList sent;
        // A failed send appends a null string, so the single check below covers all 45.
        for (int i = 0; i < 45; ++i)
            sent.append(send(*b, u"history %1"_s.arg(i), carol));
        QVERIFY(!sent.contains(QString()));

        Window window(*c, carol, m_files.path());
        QVERIFY(openChat(*c, bob));
        // Opening loads one page of 20, here "history 25" to "history 44".
        QTRY_COMPARE_WITH_TIMEOUT(window.model().rowCount(), 20, kWaitMs);
        QTRY_VERIFY(window.bar().maximum() > 0);
        QTRY_VERIFY(window.list().isAtBottom());
        QCOMPARE(window.bottomText(), u"history 44"_s);

        // To the top, slowly enough that the page request is one scroll.
        window.bar().setValue(0);
        // The row and its position are taken before the next wait, while the older page is still
        // to come. Its id is kept because its row number will change.
        const QModelIndex topIndex = window.list().indexAt(QPoint(10, 40));
        QVERIFY(topIndex.isValid());
        const QString topId = topIndex.data(MessageListModel::MessageIdRole).toString();
        const int topY = window.list().visualRect(topIndex).top();
        QTRY_COMPARE_WITH_TIMEOUT(window.model().rowCount(), 40, kWaitMs);
        // The bar was at 0, so it has to move down by the height of the rows inserted above. The
        // remembered row is now 20 further down in the model, yet its top in viewport coordinates
        // must be the same.
        QTRY_VERIFY(window.bar().value() > 0);
        QCOMPARE(window.list().visualRect(window.model().index(window.rowOf(topId))).top(), topY);

        // "history 2" lies in the third page: locating it loads that page.
        const QString wanted = u"history 2"_s;
        QString wantedId;
        // Asked of the SDK directly rather than through the message service, so the window's list
        // is not extended by the lookup. "history 2" is 42 messages older than "history 44", so 50
        // are enough to include it.
        const auto found = QCoro::waitFor(c->sdk.getC2CHistoryMessageList(bob, 50, std::nullopt));
        for (const ImMessage &m : found.data) {
            if (m.textElem && m.textElem->text == wanted)
                wantedId = m.msgID;
        }
        QVERIFY(!wantedId.isEmpty());
        // Connected before the jump so that the first change of the highlight is counted too.
        QSignalSpy flashes(&window.model(), &QAbstractItemModel::dataChanged);
        // Locating yields an index, or nothing if the message is not found; the scrolling happens
        // in the separate jumpToIndex call.
        const std::optional<int> index = QCoro::waitFor(c->messages->locationMessageById(wantedId, {}, bob));
        QVERIFY(index);
        c->messages->jumpToIndex(*index);
        const int row = window.rowOf(wantedId);
        QVERIFY(row >= 0);
        // Checking the row's centre is enough to show that it was scrolled into view, even if its
        // edges are cut off.
        QTRY_VERIFY(window.list().viewport()->rect().contains(
            window.list().visualRect(window.model().index(row)).center()));
        // The located row flashed (lit and unlit in turns) and ends unlit.
        QTRY_VERIFY(std::count_if(flashes.cbegin(), flashes.cend(), [&](const QList<QVariant> &args) {
                        // Arguments 0 and 2 of dataChanged are the first changed index and the
                        // list of roles. Six highlight changes on this row make three lit and
                        // unlit pairs.
                        return args.at(0).toModelIndex().row() == row
                               && args.at(2).value<QList<int>>().contains(MessageListModel::HighlightRole);
                    }) >= 6);
        // Waited for, because the change that turns the highlight off may come after the sixth
        // signal.
        QTRY_VERIFY(!window.model().index(row).data(MessageListModel::HighlightRole).toBool());
    }

    // Presence is driven by setting the status map by hand, typing by a real signal from the
    // peer's client. The labels exist throughout and change their text or visibility, so they are
    // looked up once.
    void headerShowsPresenceAndTyping()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        Window window(*a, alice, m_files.path());
        QVERIFY(openChat(*a, bob));
        auto *presence = window.child<QLabel>(u"presence"_s);
        auto *typing = window.child<QLabel>(u"typing"_s);
        QVERIFY(presence && typing);
        QCOMPARE(window.child<QLabel>(u"title"_s)->text(), a->current.value()->showName);

        // An empty map replaces whatever statuses signing in brought. The label is compared
        // without waiting, so it has to follow the state within set().
        a->userStatus.set({});
        QCOMPARE(presence->text(), u"离线"_s); // missing from the map
        ImUserStatus online;
        online.userID = bob;
        online.statusType = ImUserStatusType::Online;
        a->userStatus.set({{bob, online}});
        QCOMPARE(presence->text(), u"在线"_s);

        QVERIFY(!typing->isVisible());
        QVERIFY(QCoro::waitFor(b->messages->sendInputtingMessage(alice)));
        QTRY_VERIFY_WITH_TIMEOUT(typing->isVisible(), kWaitMs);
        QCOMPARE(typing->text(), u"   正在输入..."_s);
        QTRY_VERIFY_WITH_TIMEOUT(!typing->isVisible(), kWaitMs); // the flag lasts a second
    }

    // A group: title from the local remark with the member count, no
    // presence line, the notice bar with a stripped page, the pinned bar.
    void groupHeaderNoticeAndPinnedBar()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        const QString group = createGroup(*a, {bob});
        QVERIFY(!group.isEmpty());
        QVERIFY(!send(*b, u"pin me"_s, {}, group).isEmpty());
        Window window(*a, alice, m_files.path());
        // Has to come before startChatSession, as the title reads the remark when it is built.
        window.remarks.insert(group, u"Remarked"_s);
        ImGroupInfo info;
        info.groupID = group;
        a->sessions->startChatSession(std::nullopt, info);
        QTRY_COMPARE_WITH_TIMEOUT(window.bottomText(), u"pin me"_s, kWaitMs);

        auto *title = window.child<QLabel>(u"title"_s);
        QCOMPARE(title->text(), u"Remarked"_s);
        // Until now the info had no member count, so the title was the bare remark; with 2 it
        // gains "(2)".
        info.memberCount = 2;
        window.groupInfo.set(info);
        QCOMPARE(title->text(), u"Remarked(2)"_s);
        QVERIFY(!window.child<QLabel>(u"presence"_s)->isVisible());

        // The notice bar: hidden for an empty notice, shown for a real one.
        QWidget *bar = window.child<QWidget>(u"groupNoticeBar"_s);
        QVERIFY(!bar->isVisible());
        // An optional that holds an empty string, unlike the state's initial nullopt; both must
        // leave the bar hidden.
        window.groupNotice.set(QString());
        QVERIFY(!bar->isVisible());
        const QString html = u"<p>Hello <b>team</b></p><script>alert(1)</script>"
                             "<img src=\"x\" onerror=\"alert(2)\"><iframe src=\"file:///etc/passwd\"></iframe>"
                             "<a href=\"javascript:alert(3)\">bad</a><a href=\"https://example.org/\">good</a>"
                             "<meta http-equiv=\"refresh\" content=\"0;url=file:///etc/passwd\">"_s;
        // Notices are handed over percent-encoded. The encoded form is plain ASCII, so converting
        // it from Latin-1 loses nothing.
        window.groupNotice.set(QString::fromLatin1(QUrl::toPercentEncoding(html)));
        QVERIFY(bar->isVisible());
        QTest::mouseClick(bar, Qt::LeftButton);
        QTest::mouseClick(bar, Qt::LeftButton);
        QCOMPARE(window.opened.size(), 2);
        QVERIFY(window.opened.at(0) != window.opened.at(1)); // two files
        const QString path = window.opened.at(0).toLocalFile();
        QVERIFY(QFileInfo(path).fileName().startsWith(u"temp_page_"_s));
        QFile page(path);
        QVERIFY(page.open(QIODevice::ReadOnly));
        // Lower-cased so that the searches below match whatever letter case the page uses.
        const QString written = QString::fromUtf8(page.readAll()).toLower();
        QVERIFY(written.contains(u"hello"_s) && written.contains(u"team"_s));
        QVERIFY(written.contains(u"https://example.org/"_s));
        // "alert(" is listed besides the tags because dropping a script tag alone would leave its
        // body behind as text.
        for (const QString &active : {u"<script"_s, u"alert("_s, u"onerror"_s, u"<iframe"_s, u"javascript:"_s,
                                      u"file:///etc/passwd"_s, u"http-equiv=\"refresh\""_s})
            QVERIFY2(!written.contains(active), qPrintable(active));
        QVERIFY(written.contains(u"content-security-policy"_s));

        // The pinned bar appears with the pinned message and unpins it.
        auto *pinned = window.child<PinedMessageView>(u"pinedMessageView"_s);
        QVERIFY(!pinned->isVisible());
        const ImMessage message = a->messages->messageListProvider().value().first().message;
        // A result of 0 means success. The bar is then waited for, since it follows the client's
        // pinned list rather than this call.
        QCOMPARE(QCoro::waitFor(a->messages->pinGroupMessage(group, true, message)), 0);
        QTRY_VERIFY(pinned->isVisible());
        auto *summary = pinned->findChild<QLabel *>(u"summary"_s);
        QCOMPARE(summary->text(), u"pin me"_s);
        // Plain text format keeps QLabel from interpreting markup in a message as rich text.
        QCOMPARE(summary->textFormat(), Qt::PlainText);
        QTest::mouseClick(pinned->findChild<QPushButton *>(u"unpin"_s), Qt::LeftButton);
        // Unpinning starts from the button but shows in the client's pinned list; the bar can be
        // expected to hide once that list is empty.
        QTRY_VERIFY_WITH_TIMEOUT(a->messages->pinedMessageListProvider().value().isEmpty(), kWaitMs);
        QTRY_VERIFY(!pinned->isVisible());
    }

    // An 80-character group name is elided with "…" in the title, which never
    // widens the window; the full title is the label's accessible name and
    // follows every change of the text.
    void longGroupTitleElides()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        // The phrase has 37 characters, so two copies make 74, too few, and three make 111, which
        // are cut to 80.
        const QString name = u"第三季度华东区域销售与渠道合作伙伴年度战略规划及执行情况复盘讨论专项工作组"_s.repeated(3).left(80);
        QCOMPARE(name.size(), 80);
        const QString group = createGroup(*a, {bob}, name);
        QVERIFY(!group.isEmpty());
        Window window(*a, alice, m_files.path());
        window.app->resize(900, 700);
        ImGroupInfo info;
        info.groupID = group;
        info.groupName = name;
        a->sessions->startChatSession(std::nullopt, info);
        auto *title = window.child<QLabel>(u"title"_s);
        // The accessible name carries the whole title, so it tells when the group has arrived even
        // though the visible text is shortened.
        QTRY_COMPARE(title->accessibleName(), name);
        QApplication::processEvents();
        // A QLabel without word wrap normally asks for the width of its full text as its minimum,
        // which could push the window wider. Both the actual width and the minimum the layout asks
        // for are checked.
        QVERIFY(window.app->width() <= 1280);
        QVERIFY(window.app->minimumSizeHint().width() <= 1280);
        // Shows that the full name really does not fit, so that the ellipsis is needed.
        QVERIFY(title->width() < title->fontMetrics().horizontalAdvance(name));
        QVERIFY2(title->text().endsWith(u'…'), qPrintable(title->text()));
        // Without its last character, the ellipsis, the visible title must be an unchanged
        // beginning of the name: the cut is at the end.
        QVERIFY(name.startsWith(title->text().chopped(1)));
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());

        info.memberCount = 2;
        window.groupInfo.set(info);
        // The count goes behind the full name, so it is in the accessible name while the visible
        // text still ends with the ellipsis.
        QCOMPARE(title->accessibleName(), name + u"(2)"_s);
        QVERIFY(title->text().endsWith(u'…'));
    }

    void noticeBarAbsentInOneToOneChats()
    {
        auto a = signIn(alice);
        QVERIFY(a);
        Window window(*a, alice, m_files.path());
        QVERIFY(openChat(*a, carol));
        // This decodes to "<p>hi</p>", a notice that is not empty, so the bar stays hidden because
        // of the kind of chat and not for lack of content.
        window.groupNotice.set(u"%3Cp%3Ehi%3C%2Fp%3E"_s);
        QVERIFY(!window.child<QWidget>(u"groupNoticeBar"_s)->isVisible());
    }

    // The bottom area's composer sends a text message to the open conversation.
    void sendButtonSendsToTheOpenConversation()
    {
        auto a = signIn(alice);
        auto c = signIn(carol);
        QVERIFY(a && c);
        Window window(*a, alice, m_files.path());
        QVERIFY(openChat(*a, carol));
        auto *input = window.child<ComposerInput>(u"messageInput"_s);
        QVERIFY(input);
        auto *sendButton = window.child<QPushButton>(u"send"_s);
        QVERIFY(!sendButton->isEnabled());
        QTest::keyClicks(input, u"typed in the window"_s);
        QVERIFY(sendButton->isEnabled());
        QTest::mouseClick(sendButton, Qt::LeftButton);
        // The input is checked right after the click, so it has to be cleared without waiting for
        // the server's answer; the message's arrival in the list is waited for separately.
        QVERIFY(input->toPlainText().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(window.bottomText(), u"typed in the window"_s, kWaitMs);
        QVERIFY(window.model().index(window.model().rowCount() - 1).data(MessageListModel::OwnRole).toBool());
        // The receiver opens the chat after the sending, which shows that the message reached the
        // other account and not just the sender's own list.
        QVERIFY(openChat(*c, alice));
        QTRY_COMPARE_WITH_TIMEOUT(c->messages->messageListProvider().value().first().message.textElem->text,
                                  u"typed in the window"_s, kWaitMs);
    }

    // Every widget of the window, the emoji pop-up and its sticker tabs
    // included, takes its look from palettes and painting: a style sheet
    // would put the widgets it reaches on Qt's slow style path.
    void noWidgetCarriesAStyleSheet()
    {
        auto a = signIn(alice);
        QVERIFY(a);
        Window window(*a, alice, m_files.path());
        QVERIFY(openChat(*a, carol));
        auto *emoji = window.child<QPushButton>(u"emoji"_s);
        QVERIFY(emoji);
        // The pop-up is opened before the widgets are collected, so its contents are among those
        // checked.
        QTest::mouseClick(emoji, Qt::LeftButton);
        auto *popup = window.child<QWidget>(u"emojiPopup"_s);
        QVERIFY(popup);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), kWaitMs);
        // An application-wide sheet would not show up in any widget's own styleSheet(), so it
        // needs a check of its own.
        QVERIFY(qApp->styleSheet().isEmpty());
        const QList<QWidget *> widgets = window.app->findChildren<QWidget *>();
        for (const QWidget *widget : widgets)
            QVERIFY2(widget->styleSheet().isEmpty(), widget->metaObject()->className());
    }

    // The settings panel's place: the "more" button toggles it; a click beside
    // it returns from its sub-page first, then closes it.
    void settingsPanelSeam()
    {
        auto a = signIn(alice);
        QVERIFY(a);
        Window window(*a, alice, m_files.path());
        QVERIFY(openChat(*a, carol));
        auto *panel = new QWidget;
        // Afterwards the panel has a parent widget, which owns it under Qt's rules, so the test
        // does not delete it.
        window.app->setSettingsPanel(panel);
        QVERIFY(!panel->isVisible());
        QTest::mouseClick(window.child<QPushButton>(u"more"_s), Qt::LeftButton);
        QVERIFY(window.showSetting.value());
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->width(), 260);
        // The panel is flush with the right edge: in a parent 640 wide it would cover pixels 380
        // to 639.
        QCOMPARE(panel->geometry().right(), panel->parentWidget()->width() - 1);
        QWidget *scrim = window.child<QWidget>(u"settingsScrim"_s);
        // Set by hand to stand for an open sub-page. The first click on the scrim must clear both
        // of these and leave showSetting on; the second one clears that.
        window.showMoreSetting.set(true);
        window.settingType.set(u"notice"_s);
        // A point near the top left corner, well away from the panel at the right edge.
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!window.showMoreSetting.value());
        QVERIFY(!window.settingType.value());
        QVERIFY(window.showSetting.value());
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!window.showSetting.value());
        QVERIFY(!panel->isVisible());
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ChatWindowTest)
#include "test_chat_window.moc"
