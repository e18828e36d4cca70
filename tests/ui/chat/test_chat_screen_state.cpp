// The chat screen as the main layout builds it (conversation list and chat
// window of one signed-in client) against a live stand-in, switching between
// conversations: what was typed stays with its conversation and its row shows
// it as a draft; a revoked message reads as its revoke notice in the row and
// in the chat; the answers for a group that is no longer open never replace
// the open group's header, member grid or mention picker members.

#include "chat_screen_helpers.h"
#include "sign_in_fixture.h"
#include "signed_in_world.h"
#include "account/profile_service.h"
#include "common/emoji_manager.h"
#include "im/composer/tim_send_msg_body_service.h"
#include "im/group/tim_group_service.h"
#include "im/sdk/im_sdk.h"
#include "ui/chat/chat_header.h"
#include "ui/chat/chat_screen.h"
#include "ui/conversations/conversation_list_model.h"
#include "ui/conversations/conversation_list_view.h"
#include "ui/chat/chat_window.h"
#include "ui/chat/message_list/message_list_model.h"
#include "ui/conversations/conversation_column.h"
#include "ui/composer/composer_input.h"
#include "ui/composer/send_msg_view.h"
#include "ui/picker/group_at_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace zelko;
using namespace chatui;
using world::SignedInWorld;
using namespace Qt::Literals::StringLiterals;
using world::waitUntil;

namespace {

constexpr int kWaitMs = 20000;
// Long enough that the second group is open before the first one's answers come.
constexpr int kLateMs = 800;

} // namespace

class ChatScreenStateTest : public QObject
{
    Q_OBJECT

    SignedInWorld m_clients;
    QString m_me, m_bob, m_carol;
    QString m_pair, m_trio; // groups: me + bob, me + bob + carol
    std::unique_ptr<AppContext> m_a, m_b, m_c;
    std::unique_ptr<ChatSessionView> m_view;
    KorvelPcApp *m_chat = nullptr;

    ConversationListModel &rows() { return *m_view->sessionList()->model(); }
    ConversationListView &list() { return *m_view->sessionList()->listView(); }
    QModelIndex rowIndex(const QString &id) { return rows().index(rows().rowOf(id)); }
    QString c2c(const QString &user) { return ConversationId::c2c(user); }
    QString groupRow(const QString &group) { return ConversationId::group(group); }
    QString openId() { return m_a->currentConversationProvider().value().value_or(ImConversation{}).conversationID; }
    TimSendMsgBodyService &composer() { return m_a->timSendMsgBodyService(); }
    QString title() { return m_chat->findChild<ChatHeader *>()->findChild<QLabel *>(u"title"_s)->text(); }

    // Opens a conversation with a click on its row, as the user does (a
    // click on the open one would close it).
    void open(const QString &id)
    {
        if (openId() == id)
            return;
        const int at = rows().rowOf(id);
        QVERIFY(at >= 0);
        list().scrollTo(rows().index(at));
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualRect(rows().index(at)).center());
        QTRY_COMPARE(openId(), id);
    }

    QString createGroup(const QString &name, const QStringList &members)
    {
        ImGroupInfo info;
        info.groupType = u"Public"_s;
        info.groupName = name;
        QList<ImGroupMember> list;
        for (const QString &id : members) {
            ImGroupMember member;
            member.userID = id;
            list.append(member);
        }
        const auto created = QCoro::waitFor(m_a->imSdk().createGroup(info, list));
        return created.ok() ? created.data : QString();
    }

    // The newest message of the open chat with this text, as the window's list holds it.
    std::optional<MessageData> shownMessage(const QString &text)
    {
        for (const MessageData &row : m_a->timMessageService().messageListProvider().value()) {
            if (row.message.textElem && row.message.textElem->text == text)
                return row;
        }
        return std::nullopt;
    }

    int shownRowOf(const QString &msgID)
    {
        const MessageListModel &model = *m_chat->messageModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row).data(MessageListModel::MessageIdRole).toString() == msgID)
                return row;
        }
        return -1;
    }

    static QStringList idsOf(const QList<ImGroupMember> &members)
    {
        QStringList ids;
        for (const ImGroupMember &member : members)
            ids << member.userID;
        ids.sort();
        return ids;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_clients.start());
        const QStringList ids = m_clients.newUsers({u"me"_s, u"bob"_s, u"carol"_s});
        QCOMPARE(ids.size(), 3);
        m_me = ids[0];
        m_bob = ids[1];
        m_carol = ids[2];
        m_a = m_clients.signIn(m_me);
        m_b = m_clients.signIn(m_bob);
        m_c = m_clients.signIn(m_carol);
        QVERIFY(m_a && m_b && m_c);
        m_pair = createGroup(u"pair"_s, {m_bob});
        m_trio = createGroup(u"trio"_s, {m_bob, m_carol});
        QVERIFY(!m_pair.isEmpty() && !m_trio.isEmpty());
        QVERIFY(SignedInWorld::send(*m_b, m_me, u"hello from bob"_s));
        QVERIFY(SignedInWorld::send(*m_c, m_me, u"hello from carol"_s));
        for (const QString &group : {m_pair, m_trio})
            QVERIFY(QCoro::waitFor(m_b->timMessageService().sendTextMessage(u"hello group"_s, {}, group, {})));
        QVERIFY(waitUntil([&] {
            return rowIndexOf(*m_a, c2c(m_bob)) >= 0 && rowIndexOf(*m_a, c2c(m_carol)) >= 0 &&
                   rowIndexOf(*m_a, groupRow(m_pair)) >= 0 && rowIndexOf(*m_a, groupRow(m_trio)) >= 0;
        }));
        // The chat module as the main layout builds it.
        m_chat = new KorvelPcApp(KorvelPcApp::sourcesOf(*m_a));
        m_view = std::make_unique<ChatSessionView>(*m_a, m_chat);
        m_view->resize(1000, 700);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanupTestCase()
    {
        m_view.reset();
        m_c.reset();
        m_b.reset();
        m_a.reset();
    }

    // Text with an emoji and a mention and a reply quote typed in a group stay
    // with that group: another conversation shows an empty composer (Enter
    // there sends nothing of it), the group's row reads "[草稿]" and the
    // draft, and opening the group again brings all of it back. Sending it
    // clears the draft.
    void draftsStayWithTheirConversation()
    {
        open(groupRow(m_trio));
        QTRY_VERIFY_WITH_TIMEOUT(shownMessage(u"hello group"_s).has_value(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_a->timGroupService().groupAllMemberListProvider().members().size(), 3, kWaitMs);
        SendMsgView *view = m_chat->composer();
        QVERIFY(view);
        ComposerInput *input = view->input();

        QTest::keyClicks(input, u"see [TUIEmoji_Smile] "_s);
        bool picked = false;
        answerNextDialog<GroupAtDialog>([&](GroupAtDialog *dialog) {
            QTest::mouseClick(dialog->atAllButton(), Qt::LeftButton);
            picked = true;
        });
        QTest::keyClicks(input, u"@"_s);
        QTRY_VERIFY_WITH_TIMEOUT(picked, kWaitMs);
        QTRY_COMPARE(composer().textEditingController().mentionList().size(), 1);
        const ImMessage quoted = shownMessage(u"hello group"_s)->message;
        composer().reply(quoted);
        QTRY_VERIFY(view->replyPreview()->isVisible());
        const ComposerText typed = composer().textFieldProvider().value();
        QVERIFY(typed.text.startsWith(u"see [TUIEmoji_Smile] @"_s));

        // Another conversation: nothing of it follows.
        open(c2c(m_bob));
        QCOMPARE(composer().textFieldProvider().value(), ComposerText{});
        QVERIFY(!composer().replyMessageProvider().value().has_value());
        QTRY_VERIFY(!view->replyPreview()->isVisible());
        QVERIFY(input->underlyingText().isEmpty());
        const QModelIndex trio = rowIndex(groupRow(m_trio));
        QVERIFY(trio.data(ConversationListModel::DraftRole).toBool());
        const QString draftLine = ConversationRowText::kDraftMarker +
                                  EmojiManager::createLocalizedStringFromEmojiCodes(typed.text).simplified();
        QCOMPARE(trio.data(ConversationListModel::SummaryRole).toString(), draftLine);
        QVERIFY(trio.data(Qt::AccessibleTextRole).toString().contains(draftLine));
        QVERIFY(!rowIndex(c2c(m_bob)).data(ConversationListModel::DraftRole).toBool());

        // Enter here sends only what is typed here.
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClicks(input, u"just for bob"_s);
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rowIndex(c2c(m_bob)).data(ConversationListModel::SummaryRole).toString(),
                                  u"just for bob"_s, kWaitMs);
        QVERIFY(rowIndex(groupRow(m_trio)).data(ConversationListModel::DraftRole).toBool());

        // Back in the group: text, mention and reply as they were.
        open(groupRow(m_trio));
        QCOMPARE(composer().textFieldProvider().value().text, typed.text);
        QCOMPARE(composer().textEditingController().mentionList(), typed.mentions);
        QCOMPARE(composer().replyMessageProvider().value().value_or(ImMessage{}).msgID, quoted.msgID);
        QTRY_VERIFY(view->replyPreview()->isVisible());
        QCOMPARE(input->underlyingText(), typed.text);

        // Sending it clears the draft; the row shows the message sent.
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(composer().textFieldProvider().value(), ComposerText{});
        QTRY_VERIFY(!rowIndex(groupRow(m_trio)).data(ConversationListModel::DraftRole).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(rowIndex(groupRow(m_trio)).data(ConversationListModel::SummaryRole).toString(),
                                  EmojiManager::createLocalizedStringFromEmojiCodes(typed.text.trimmed()), kWaitMs);
        const std::optional<MessageData> sent = shownMessage(typed.text.trimmed());
        QVERIFY(sent.has_value());
        QCOMPARE(sent->message.groupAtUserList, QStringList{MentionInfo::kAtAllUserId});
        open(c2c(m_carol));
        QVERIFY(!rowIndex(groupRow(m_trio)).data(ConversationListModel::DraftRole).toBool());
    }

    // A revoked message: the conversation row's summary is the revoke notice
    // (not the message), and so is the message row's spoken text; by the
    // sender ("你") and by the peer ("对方").
    void revokedMessageReadsAsNotice_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("notice");
        QTest::newRow("revoked by me") << true << u"你撤回了一条消息"_s;
        QTest::newRow("revoked by the peer") << false << u"对方撤回了一条消息"_s;
    }

    void revokedMessageReadsAsNotice()
    {
        QFETCH(bool, own);
        QFETCH(QString, notice);
        const QString secret = own ? u"my secret"_s : u"bob's secret"_s;
        open(c2c(m_bob));
        if (own)
            QVERIFY(QCoro::waitFor(m_a->timMessageService().sendTextMessage(secret, {}, {}, m_bob)));
        else
            QVERIFY(SignedInWorld::send(*m_b, m_me, secret));
        QTRY_VERIFY_WITH_TIMEOUT(shownMessage(secret).has_value(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(rowIndex(c2c(m_bob)).data(ConversationListModel::SummaryRole).toString(), secret,
                                  kWaitMs);
        const MessageData row = *shownMessage(secret);
        TimMessageService &revoker = own ? m_a->timMessageService() : m_b->timMessageService();
        QCOMPARE(QCoro::waitFor(revoker.sendRevokeMessage(row)), 0);

        QTRY_COMPARE_WITH_TIMEOUT(rowIndex(c2c(m_bob)).data(ConversationListModel::SummaryRole).toString(), notice,
                                  kWaitMs);
        QVERIFY(!rowIndex(c2c(m_bob)).data(Qt::AccessibleTextRole).toString().contains(secret));
        const MessageListModel &messages = *m_chat->messageModel();
        QTRY_VERIFY_WITH_TIMEOUT(
            messages.index(shownRowOf(row.message.msgID)).data(Qt::AccessibleTextRole).toString().startsWith(notice),
            kWaitMs);
        for (const int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole), int(MessageListModel::SummaryRole)})
            QVERIFY(!messages.index(shownRowOf(row.message.msgID)).data(role).toString().contains(secret));
    }

    // Switching from one group to another while the first group's answers
    // are late: when they come, the second group's header count, member grid
    // and mention picker members stay on screen.
    void lateAnswersOfAnotherGroupAreDropped()
    {
        open(c2c(m_carol));
        const DevServerProcess &server = m_clients.server();
        for (const QString &op : {u"getGroupsInfo"_s, u"getGroupMemberList"_s})
            QVERIFY(sign_in_fixture::delayImAnswers(server, op, m_pair, kLateMs));

        open(groupRow(m_pair));
        open(groupRow(m_trio));
        TimGroupService &groups = m_a->timGroupService();
        const QStringList trio = QStringList{m_me, m_bob, m_carol};
        QStringList trioSorted = trio;
        trioSorted.sort();
        QTRY_COMPARE_WITH_TIMEOUT(title(), u"trio(3)"_s, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(groups.groupSettingMemberListProvider().value()), trioSorted, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(groups.groupAllMemberListProvider().getAllMemberId().size(), 3, kWaitMs);

        // Asked again now, the first group's answers come after the late ones
        // (the stand-in sends them in order): once these are back, so are those.
        QCoro::waitFor(groups.getGroupInfo(m_pair));
        QCoro::waitFor(groups.getGroupMembers(m_pair));
        QCoro::waitFor(groups.getGroupAllMembers(m_pair));
        for (const QString &op : {u"getGroupsInfo"_s, u"getGroupMemberList"_s})
            QVERIFY(sign_in_fixture::delayImAnswers(server, op, m_pair, 0));

        QCOMPARE(openId(), groupRow(m_trio));
        QCOMPARE(title(), u"trio(3)"_s);
        QCOMPARE(groups.groupInfoProvider().value().value_or(ImGroupInfo{}).groupID, m_trio);
        QCOMPARE(idsOf(groups.groupSettingMemberListProvider().value()), trioSorted);
        QStringList members = groups.groupAllMemberListProvider().getAllMemberId();
        members.sort();
        QCOMPARE(members, trioSorted);
        QCOMPARE(groups.groupMyselfInfoProvider().value().value_or(ImGroupMember{}).userID, m_me);

        // And the first group, opened again, shows its own.
        open(groupRow(m_pair));
        QTRY_COMPARE_WITH_TIMEOUT(title(), u"pair(2)"_s, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(groups.groupAllMemberListProvider().getAllMemberId().size(), 2, kWaitMs);
        // Opening a group also asks the backend for its notice; that request
        // goes after the one of this opening, so once it is back nothing of
        // the test is still waiting when the client goes.
        QCoro::waitFor(m_a->profileProvider().getGroupNotice(m_pair));
    }
};

QTEST_MAIN(ChatScreenStateTest)
#include "test_chat_screen_state.moc"
