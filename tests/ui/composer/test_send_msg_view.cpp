// Sending from the composer with signed-in clients against a live stand-in:
// text with an emoji and mentions arrives with its mentioned users, the
// mention picker's result reaches the message, typing notices are throttled
// and only go to one-to-one peers who may see them, a contact card is sent,
// a recording left running is sent once when it reaches its limit, and a
// file over the upload limit is refused with a notice.

#include "chat_screen_helpers.h"
#include "sign_in_fixture.h"
#include "signed_in_world.h"
#include "common/upload_limits.h"
#include "im/composer/tim_send_msg_body_service.h"
#include "im/group/tim_group_service.h"
#include "im/records/custom_payloads.h"
#include "im/sdk/im_listeners.h"
#include "im/sdk/im_sdk.h"
#include "ui/composer/composer_input.h"
#include "ui/components/toast_util.h"
#include "ui/composer/send_msg_view.h"
#include "ui/emoji/emoji_picker.h"
#include "ui/picker/group_at_dialog.h"
#include "ui/picker/picker_rows.h"
#include "ui/picker/select_user_dialog.h"

#include <QBuffer>
#include <QListView>
#include <QPushButton>
#include <QtEndian>
#include <QtTest>

using namespace zelko;
using namespace chatui;
using world::SignedInWorld;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWaitMs = 20000;

// Every message a client receives.
struct Inbox : ImMessageListener
{
    // In order of arrival and never cleared. A test remembers the size before it acts and looks
    // only at what came after it, so messages of earlier tests do not count.
    QList<ImMessage> messages;
    void onNewMessage(const ImMessage &message) override { messages.append(message); }

    int typingNotices() const
    {
        return int(std::count_if(messages.cbegin(), messages.cend(),
                                 [](const ImMessage &m) { return TypingIndicator::isTypingMessage(m); }));
    }
    // Searches from the newest message back, so a repeated text gives its latest copy. The result
    // is a copy and stays valid while the list grows. Messages without a text element are skipped,
    // as there is nothing to compare.
    std::optional<ImMessage> lastWithText(const QString &text) const
    {
        for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
            if (it->textElem && it->textElem->text == text)
                return *it;
        }
        return std::nullopt;
    }
};

// Only `userID` is set and `groupID` stays empty. `fence` hands both to the send call, so exactly
// one of them may be filled to name the receiver.
ImConversation directWith(const QString &peer)
{
    ImConversation conversation;
    conversation.conversationID = u"c2c_"_s + peer;
    conversation.userID = peer;
    conversation.showName = peer;
    return conversation;
}

// The counterpart of `directWith`: the group is named and `userID` stays empty.
ImConversation groupOf(const QString &groupID)
{
    ImConversation conversation;
    conversation.conversationID = u"group_"_s + groupID;
    conversation.groupID = groupID;
    conversation.showName = groupID;
    return conversation;
}

} // namespace

// Qt Test runs the slots in the order they are declared, on one set of signed-in clients. The
// inbox, the group and A's composer service therefore carry over from test to test, and each test
// has to count relative to its start.
class TestSendMsgView : public QObject
{
    Q_OBJECT

    SignedInWorld m_clients;
    QString m_aId, m_bId, m_cId, m_group;
    std::unique_ptr<AppContext> m_a, m_b;
    // Destroyed before `m_b`, because members go in reverse order, so `cleanupTestCase` must
    // unregister it while both still exist.
    Inbox m_inbox; // B's
    // Numbers the fence texts. The inbox keeps old messages, so a repeated text would be found at
    // once and the wait would prove nothing.
    int m_fences = 0;

    // A composer of A on `open`.
    std::unique_ptr<SendMsgView> composerOn(const ImConversation &open, SendMsgView::Sources sources)
    {
        // Set before the view is built, so the view starts with this conversation already open.
        m_a->currentConversationProvider().set(open);
        auto view = std::make_unique<SendMsgView>(std::move(sources));
        view->resize(640, 180);
        view->show();
        view->input()->setFocus();
        return view;
    }

    // A text from A that B receives after everything A sent before it.
    bool fence(const ImConversation &open)
    {
        // Used to show that something did not arrive: once the fence is in B's inbox, an earlier
        // message that is missing is not merely late. This holds for messages sent straight away;
        // one that uploads first can be overtaken.
        const QString text = u"fence %1"_s.arg(++m_fences);
        QCoro::waitFor(m_a->timMessageService().sendTextMessage(text, {}, open.groupID, open.userID));
        return QTest::qWaitFor([&] { return m_inbox.lastWithText(text).has_value(); }, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_clients.start());
        const QStringList ids = m_clients.newUsers({u"ann"_s, u"bo"_s, u"cy"_s});
        // Guards the three `at()` calls below, which need all the ids to be there.
        QCOMPARE(ids.size(), 3);
        m_aId = ids.at(0);
        m_bId = ids.at(1);
        m_cId = ids.at(2);
        m_a = m_clients.signIn(m_aId);
        m_b = m_clients.signIn(m_bId);
        QVERIFY(m_a && m_b);
        m_b->imSdk().addMessageListener(&m_inbox);
        QVERIFY(SignedInWorld::befriend(*m_a, *m_b, m_aId, m_bId));

        ImGroupInfo info;
        info.groupType = u"Public"_s;
        info.groupName = u"composer"_s;
        QList<ImGroupMember> members;
        for (const QString &id : {m_bId, m_cId}) {
            ImGroupMember member;
            member.userID = id;
            members.append(member);
        }
        const auto created = QCoro::waitFor(m_a->imSdk().createGroup(info, members));
        QVERIFY(created.ok());
        m_group = created.data;
        // Loads the member list into its provider, where the mention picker test looks up C's row.
        // The three members are A, who creates the group, plus B and C.
        QCoro::waitFor(m_a->timGroupService().getGroupAllMembers(m_group));
        QVERIFY(m_a->timGroupService().groupAllMemberListProvider().members().size() == 3);
    }

    void cleanupTestCase()
    {
        // Runs even when `initTestCase` failed, so B may never have been signed in.
        if (m_b)
            m_b->imSdk().removeMessageListener(&m_inbox);
    }

    // "hello @" with two members picked and an emoji from the picker.
    void textWithEmojiAndMentionsArrives()
    {
        SendMsgView::Sources sources = SendMsgView::sourcesOf(*m_a);
        // Stands in for the dialog, so the picked members and their display names are fixed. The
        // names go into the text, while the ids go into the sent mention list.
        sources.pickMentions = [this](QWidget *, const QList<GroupMemberListEntry> &) {
            return std::optional(QList<MentionInfo>{{m_bId, u"Ann"_s, 0}, {m_cId, u"Bo"_s, 1}});
        };
        auto view = composerOn(groupOf(m_group), sources);
        TimSendMsgBodyService &composer = m_a->timSendMsgBodyService();
        QTest::keyClicks(view->input(), u"hello @"_s);
        // The typed "@" becomes that of the first mention; the second brings its own, and a space
        // follows each. "hello " has 6 characters, so the first starts at 6; "@Ann " adds 5, so
        // the second starts at 11; "@Bo " adds 4, which puts the cursor at 15.
        QTRY_COMPARE(composer.textFieldProvider().value().text, u"hello @Ann @Bo "_s);
        const QList<MentionInfo> mentions = composer.textEditingController().mentionList();
        QCOMPARE(mentions.size(), 2);
        QCOMPARE(mentions.at(0).startIndex, 6);
        QCOMPARE(mentions.at(1).startIndex, 11);
        QCOMPARE(composer.textFieldProvider().value().cursor, 15);

        QTest::mouseClick(view->button(u"emoji"_s), Qt::LeftButton);
        EmojiPicker *picker = view->emojiPicker();
        QTRY_VERIFY(picker && picker->isReady());
        const QModelIndex smile = picker->content()->model()->index(0, 0);
        // Item views receive mouse events through their viewport, and `visualRect` is in viewport
        // coordinates, so the click goes there.
        QTest::mouseClick(picker->content()->viewport(), Qt::LeftButton, {}, picker->content()->visualRect(smile).center());
        view->emojiPopup()->close();
        const QString text = u"hello @Ann @Bo [TUIEmoji_Smile]"_s;
        QCOMPARE(composer.textFieldProvider().value().text, text);

        QTest::keyClick(view->input(), Qt::Key_Return);
        // Checked without waiting: the field is emptied while the key press is handled, not when
        // the message has been delivered.
        QCOMPARE(composer.textFieldProvider().value(), ComposerText{});
        QTRY_VERIFY_WITH_TIMEOUT(m_inbox.lastWithText(text).has_value(), kWaitMs);
        QCOMPARE(m_inbox.lastWithText(text)->groupAtUserList, (QStringList{m_bId, m_cId}));
        QCOMPARE(m_inbox.lastWithText(text)->groupID, m_group);
    }

    // Typing "@" opens GroupAtDialog; one member ticked and "@所有人".
    void mentionPickerResultIsSent()
    {
        auto view = composerOn(groupOf(m_group), SendMsgView::sourcesOf(*m_a));
        const QList<GroupMemberListEntry> entries = m_a->timGroupService().groupAllMemberListProvider().value();
        int rowOfC = -1;
        for (int i = 0; i < entries.size(); ++i) {
            // The entries are variants and not each one has to be a member, so the index in the
            // whole list is kept: that is the row `toggle` expects.
            if (const auto *member = std::get_if<GroupMemberInfo>(&entries.at(i)); member && member->member.userID == m_cId)
                rowOfC = i;
        }
        QVERIFY(rowOfC >= 0);
        bool answered = false;
        // Armed before the "@" is typed, because the dialog opens as a result of that key.
        // `answered` tells a dialog that was handled from one that never came.
        answerNextDialog<GroupAtDialog>([&](GroupAtDialog *dialog) {
            dialog->toggle(rowOfC);
            QTest::mouseClick(dialog->atAllButton(), Qt::LeftButton);
            answered = true;
        });
        QTest::keyClicks(view->input(), u"hi @"_s);
        QTRY_VERIFY_WITH_TIMEOUT(answered, kWaitMs);
        TimSendMsgBodyService &composer = m_a->timSendMsgBodyService();
        QTRY_VERIFY(composer.textEditingController().mentionList().size() == 2);
        const QList<MentionInfo> mentions = composer.textEditingController().mentionList();
        QCOMPARE(mentions.at(0).userID, m_cId);
        QCOMPARE(mentions.at(0).startIndex, 3);
        QCOMPARE(mentions.at(1).userID, MentionInfo::kAtAllUserId);
        // "hi " puts the first mention at 3, and the second begins exactly where the first ends.
        // The expected text below therefore joins the two without a gap. What follows the last
        // mention is trimmed, and the message is looked up in that trimmed form.
        QCOMPARE(mentions.at(1).startIndex, mentions.at(0).endIndex());
        const QString text = composer.textFieldProvider().value().text.trimmed();
        QCOMPARE(text, u"hi "_s + mentions.at(0).mentionText() + u"@所有人"_s);
        QTest::mouseClick(view->sendButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_inbox.lastWithText(text).has_value(), kWaitMs);
        QCOMPARE(m_inbox.lastWithText(text)->groupAtUserList, (QStringList{m_cId, MentionInfo::kAtAllUserId}));
    }

    void typingNotices_data()
    {
        QTest::addColumn<bool>("inGroup");
        QTest::addColumn<int>("setting"); // -1 unset, 0 off, 1 on
        QTest::addColumn<int>("notices");
        // Keys at 10.000 s, 10.500 s and 11.000 s: the third is more than 999 ms after the first.
        QTest::newRow("one-to-one, unset reads as on") << false << -1 << 2;
        QTest::newRow("one-to-one, on") << false << 1 << 2;
        QTest::newRow("one-to-one, off") << false << 0 << 0;
        // The setting is on here, so only the conversation being a group can explain the zero.
        QTest::newRow("group") << true << 1 << 0;
    }

    void typingNotices()
    {
        QFETCH(bool, inGroup);
        QFETCH(int, setting);
        QFETCH(int, notices);
        StorageService &storage = m_a->storageService();
        // A prefix of its own for each row keeps a value stored by one row out of the next. The
        // unset row depends on this: its key must really be absent, which is why a negative
        // setting stores nothing.
        storage.setKeyPrefix(m_aId + u"-typing-"_s + QTest::currentDataTag());
        if (setting >= 0)
            storage.setBool(StorageService::kViewInputType, setting == 1);
        qint64 clock = 10000;
        SendMsgView::Sources sources = SendMsgView::sourcesOf(*m_a);
        // The view reads the time through a reference to `clock`, which is declared before the
        // view and so outlives it. Moving the clock by hand makes the gaps between keys exact,
        // however slowly the test runs.
        sources.now = [&clock] { return clock; };
        const ImConversation open = inGroup ? groupOf(m_group) : directWith(m_bId);
        auto view = composerOn(open, sources);
        const int before = m_inbox.typingNotices();
        for (const qint64 at : {10000, 10500, 11000}) {
            clock = at;
            QTest::keyClicks(view->input(), u"k"_s);
        }
        // The rows that expect no notice have nothing to wait for, so the count is taken only
        // after the fence. The fence itself is a plain text and is not counted.
        QVERIFY(fence(open));
        QCOMPARE(m_inbox.typingNotices() - before, notices);
        // The composer service belongs to A's context and outlives the view, so the typed "kkk"
        // would otherwise still be there for the next test.
        m_a->timSendMsgBodyService().textEditingController().reset();
        storage.setKeyPrefix(m_aId);
    }

    void contactCardIsSent()
    {
        auto view = composerOn(directWith(m_bId), SendMsgView::sourcesOf(*m_a));
        bool answered = false;
        answerNextDialog<SelectUserDialog>([&](SelectUserDialog *dialog) {
            QListView *groups = dialog->groupList();
            for (int row = 0; row < groups->model()->rowCount(); ++row) {
                if (groups->model()->index(row, 0).data().toString().startsWith(TimFriendGroupService::kDefaultFriendGroup))
                    dialog->chooseGroup(row);
            }
            QListView *friends = dialog->friendList();
            // Friends may show up only after the group is chosen. A list with a single row still
            // counts as not loaded.
            if (!QTest::qWaitFor([&] { return friends->model()->rowCount() > 1; }, kWaitMs)) {
                dialog->reject(); // leaves `answered` false
                return;
            }
            for (int row = 0; row < friends->model()->rowCount(); ++row) {
                if (friends->model()->index(row, 0).data().toString().compare(m_bId, Qt::CaseInsensitive) == 0)
                    dialog->tapFriend(row);
            }
            dialog->confirm();
            answered = true;
        });
        const int before = int(m_inbox.messages.size());
        QTest::mouseClick(view->button(u"card"_s), Qt::LeftButton);
        // No wait is needed: the click returns only after the dialog has been answered.
        QVERIFY(answered);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(m_inbox.messages.cbegin() + before, m_inbox.messages.cend(),
                        [&](const ImMessage &m) { return m.customElem && m.customElem->data.contains(m_bId); }),
            kWaitMs);
    }

    // A picked file one byte over the upload limit (a sparse file) is
    // refused in the composer: a notice names the limit, and nothing reaches
    // the service.
    void fileOverTheUploadLimitIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"report.pdf"_s);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(kMaxUploadBytes + 1));
        }
        SendMsgView::Sources sources = SendMsgView::sourcesOf(*m_a);
        sources.pickFile = [path](QWidget *) { return std::optional<QString>(path); };
        const ImConversation open = directWith(m_bId);
        auto view = composerOn(open, sources);
        const std::optional<int> createdBefore = sign_in_fixture::imRequestCount(m_clients.server(), u"createFileMessage"_s);
        // Without a value here, two missing counts would compare equal at the end and the test
        // would pass without having measured anything.
        QVERIFY(createdBefore);
        const qsizetype received = m_inbox.messages.size();

        QTest::mouseClick(view->button(u"file"_s), Qt::LeftButton);
        // Looks through every widget of the application for a toast that does not report success.
        // With none present it returns an empty string, so the comparison below keeps polling.
        const auto notice = [] {
            for (QWidget *widget : QApplication::allWidgets()) {
                if (auto *toast = qobject_cast<Toast *>(widget); toast && !toast->isSuccess())
                    return toast->text();
            }
            return QString();
        };
        QTRY_COMPARE(notice(), u"文件大小不能超过48MB"_s);

        QVERIFY(fence(open));
        // Two sides are checked: the server saw no further request to create a file message, and B
        // received no file. The request count matters because an upload could still be under way
        // when the fence arrives.
        QCOMPARE(sign_in_fixture::imRequestCount(m_clients.server(), u"createFileMessage"_s), createdBefore);
        QVERIFY(std::none_of(m_inbox.messages.cbegin() + received, m_inbox.messages.cend(),
                             [](const ImMessage &m) { return m.fileElem.has_value(); }));
    }

    // Left running, a recording is sent once at its limit (20 ms ticks here).
    void recordingAutoSendsOnce()
    {
        TimSendMsgBodyService::Options options;
        options.tickMs = 20;
        // A service of its own, because the tick length is an option given at construction. It
        // still works on A's messages and current conversation. Declared before the view, it
        // outlives the view that refers to it.
        TimSendMsgBodyService composer(m_a->timService(), m_a->timMessageService(), m_a->currentConversationProvider(),
                                       m_a->replyMessageProvider(), options);
        SendMsgView::Sources sources{composer, m_a->timMessageService(), m_a->currentConversationProvider()};
        const ImConversation open = directWith(m_bId);
        auto view = composerOn(open, sources);
        QBuffer pcm;
        pcm.open(QIODevice::ReadWrite);
        QByteArray samples(3200, Qt::Uninitialized);
        // 1600 samples of two bytes fill the 3200 bytes, which is 0.1 s at 16 kHz. The sawtooth
        // climbs from 0 to 39 * 400 = 15600 and repeats every 40 samples, so it stays within 16
        // bits.
        for (int i = 0; i < 1600; ++i)
            qToLittleEndian<qint16>(qint16((i % 40) * 400), samples.data() + i * 2);
        const media::PcmFormat format; // 16 kHz mono, 16-bit
        const int before = int(m_inbox.messages.size());
        QVERIFY(composer.startRecordingFrom(&pcm, format));
        // Appending straight to the byte array bypasses the device, which then neither moves its
        // position nor signals. Hence the seek to the start and the `readyRead` emitted by hand.
        pcm.buffer().append(samples);
        pcm.seek(0);
        emit pcm.readyRead();
        QVERIFY(view->isRecordingShown());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isRecordingShown(), kWaitMs);
        const auto voices = [&] {
            return int(std::count_if(m_inbox.messages.cbegin() + before, m_inbox.messages.cend(),
                                     [](const ImMessage &m) { return m.soundElem.has_value(); }));
        };
        // A voice clip is uploaded before it is sent, so a later text can
        // overtake it: wait for the clip itself.
        QTRY_COMPARE_WITH_TIMEOUT(voices(), 1, kWaitMs);
        // The user's own stop after the limit finds nothing to send.
        composer.stopAndSend();
        QVERIFY(fence(open));
        QCOMPARE(voices(), 1);
    }
};

// Supplies `main` with the application object that widgets need. The moc output is included below
// because the `Q_OBJECT` class is defined in this source file.
QTEST_MAIN(TestSendMsgView)
#include "test_send_msg_view.moc"
