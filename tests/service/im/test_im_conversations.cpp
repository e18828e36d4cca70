// Conversations on a live stand-in, through RemoteImSdk: unread counts and
// mention kinds on the receiver, clearing, pinning and receive options with
// their "changed" events, folders with their events, deleting a conversation
// until new traffic brings it back, and online-only delivery.

#include "im_chat_support.h"

using namespace zelko;
using namespace imchat;

namespace {
// One world and one set of user IDs serve the whole class, so messages sent by an earlier test
// function can still be there for a later one. That is why many checks below take a count first
// and compare against it.
const QString A = QStringLiteral("conv_a");
const QString B = QStringLiteral("conv_b");
const QString C = QStringLiteral("conv_c");
const QString D = QStringLiteral("conv_d"); // never logged in
const QString E = QStringLiteral("conv_e");

// Builds the conversation ID as its owner sees it, naming the other side. For the pair A and B, B
// looks up c2c(A), which is "c2c_conv_a", while A looks up c2c(B), "c2c_conv_b".
QString c2c(const QString &user)
{
    return QStringLiteral("c2c_") + user;
}
} // namespace

class ImConversationsTest : public QObject
{
    Q_OBJECT

    ChatWorld m_world;

private slots:
    // Runs once before the test functions; if it fails, Qt Test skips them. D is registered here
    // although no client logs in as D, so that a send to D is one to a known but offline user.
    void initTestCase() { QVERIFY(m_world.start({A, B, C, D, E})); }

    // Must stay the first test: it expects exactly one added conversation and an unread count of
    // 1, which holds only while A and B have not yet written to each other. Qt Test runs the slots
    // in the order they are declared.
    void textMakesConversationsWithUnreadOnTheReceiverOnly()
    {
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        QVERIFY(a && b);
        const auto first = a->sendText(QStringLiteral("你好 [TUIEmoji_Smile]"), B);
        QVERIFY2(first.ok(), qPrintable(first.desc));
        QCOMPARE(first.data.sender, A);
        QVERIFY(!first.data.msgID.isEmpty());
        // The bound also pins the unit. A timestamp in milliseconds would differ from the current
        // seconds by far more than 600, while ten minutes leave room for clocks that disagree.
        QVERIFY(qAbs(first.data.timestamp - QDateTime::currentSecsSinceEpoch()) < 600);

        // Both sides get the conversation as new; only the receiver counts it unread.
        QTRY_COMPARE(b->events.added.size(), 1);
        QTRY_COMPARE(a->events.added.size(), 1);
        // Taking first() is fine here because QTRY_COMPARE above leaves the test function when the
        // list does not reach one entry in time.
        const ImConversation seenByB = b->events.added.first();
        QCOMPARE(seenByB.conversationID, c2c(A));
        QCOMPARE(seenByB.type, ImConversationType::C2C);
        QCOMPARE(seenByB.userID, A);
        QCOMPARE(seenByB.showName, QStringLiteral("Nick ") + A);
        QCOMPARE(seenByB.unreadCount, 1);
        QVERIFY(seenByB.lastMessage);
        QCOMPARE(seenByB.lastMessage->msgID, first.data.msgID);
        QCOMPARE(seenByB.lastMessage->timestamp, first.data.timestamp);
        QCOMPARE(a->events.added.first().unreadCount, 0);
        // The message and the new conversation are reported by separate events, so the message
        // gets its own wait before messages.last() is read.
        QTRY_VERIFY(b->events.gotMessage(first.data.msgID));
        const ImMessage received = b->events.messages.last();
        QCOMPARE(received.textElem->text, QStringLiteral("你好 [TUIEmoji_Smile]"));
        QCOMPARE(received.sender, A);
        // In a one-to-one message userID names the other side as the reader sees it. For B that is
        // A, so it equals the sender here.
        QCOMPARE(received.userID, A);
        QCOMPARE(received.senderProfile->nickName, QStringLiteral("Nick ") + A);

        // Later traffic is "changed"; own messages never count.
        QVERIFY(a->sendText(QStringLiteral("second"), B).ok());
        // B's reply does not mark A's messages as read: B's count is still 2 afterwards, from the
        // first text and "second", while A counts 1 for the reply.
        QVERIFY(b->sendText(QStringLiteral("reply"), A).ok());
        // lastChange() has nothing to give until the first change for that conversation arrives,
        // so it is tested before being dereferenced on each retry.
        QTRY_VERIFY(b->events.lastChange(c2c(A)) && b->events.lastChange(c2c(A))->unreadCount == 2);
        QTRY_VERIFY(a->events.lastChange(c2c(B)) && a->events.lastChange(c2c(B))->unreadCount == 1);
        QCOMPARE(b->events.added.size(), 1);
        QCOMPARE(b->conversation(c2c(A))->unreadCount, 2);
        QCOMPARE(b->conversation(c2c(A))->lastMessage->textElem->text, QStringLiteral("reply"));

        // Clearing fires "changed" with unread 0.
        const qsizetype before = b->events.changed.size();
        QVERIFY(QCoro::waitFor(b->sdk->cleanConversationUnreadMessageCount(c2c(A))).ok());
        QTRY_VERIFY(b->events.changed.size() > before);
        QCOMPARE(b->events.changed.last().unreadCount, 0);
        QCOMPARE(b->conversation(c2c(A))->unreadCount, 0);
        // B and C have not exchanged any message at this point, so there is no conversation to
        // clear and the call is refused instead of passing silently.
        QCOMPARE(QCoro::waitFor(b->sdk->cleanConversationUnreadMessageCount(c2c(C))).code, ImCode::InvalidArguments);
    }

    // The numbers are what each receiver should see, with 0 for no mention at all. With {B, all},
    // B expects the combined kind AtAllAtMe and C, who is covered only by "all", expects AtAll.
    // The casts make the values match the int columns that QFETCH reads.
    void mentionKindsOnTheReceivers_data()
    {
        QTest::addColumn<QStringList>("mentioned");
        QTest::addColumn<int>("kindForB");
        QTest::addColumn<int>("kindForC");
        const QString all = kImAtAllUserId;
        QTest::newRow("me") << QStringList{B} << int(ImAtType::AtMe) << 0;
        QTest::newRow("everyone") << QStringList{all} << int(ImAtType::AtAll) << int(ImAtType::AtAll);
        QTest::newRow("everyone and me") << QStringList{B, all} << int(ImAtType::AtAllAtMe) << int(ImAtType::AtAll);
        QTest::newRow("someone else") << QStringList{C} << 0 << int(ImAtType::AtMe);
    }

    void mentionKindsOnTheReceivers()
    {
        QFETCH(QStringList, mentioned);
        QFETCH(int, kindForB);
        QFETCH(int, kindForC);
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        auto c = m_world.login(C);
        QVERIFY(a && b && c);
        // A new group for each row keeps the counts apart: the single text sent below must bring
        // each receiver to exactly 1 unread.
        const QString group = m_world.createGroup(*a, {B, C});
        QVERIFY(!group.isEmpty());
        const QString id = QStringLiteral("group_") + group;
        const auto sent = a->sendText(QStringLiteral("@提醒 一下"), {}, group, mentioned);
        QVERIFY2(sent.ok(), qPrintable(sent.desc));
        QCOMPARE(sent.data.groupAtUserList, mentioned);
        QVERIFY(sent.data.seq > 0);

        // The same checks run for both receivers of the one message, each with its own expected
        // kind.
        for (auto &[client, kind] : {std::pair{b.get(), kindForB}, std::pair{c.get(), kindForC}}) {
            QTRY_VERIFY(client->events.lastChange(id) && client->events.lastChange(id)->unreadCount == 1);
            const ImConversation seen = *client->events.lastChange(id);
            // One message gives at most one entry, even when it mentions the receiver twice over:
            // "everyone and me" is a single AtAllAtMe, not AtMe plus AtAll. The entry points back
            // to its message by seq.
            QCOMPARE(seen.groupAtInfoList.size(), kind ? 1 : 0);
            if (kind) {
                QCOMPARE(seen.groupAtInfoList.last().atType, kind);
                QCOMPARE(seen.groupAtInfoList.last().seq, sent.data.seq);
            }
            // Clearing the unread count clears the mentions too.
            QVERIFY(QCoro::waitFor(client->sdk->cleanConversationUnreadMessageCount(id)).ok());
            const auto cleared = client->conversation(id);
            QCOMPARE(cleared->unreadCount, 0);
            QVERIFY(cleared->groupAtInfoList.isEmpty());
        }
        // One-to-one messages carry no mentions.
        const auto direct = a->sendText(QStringLiteral("direct"), B, {}, {B});
        QVERIFY(direct.ok());
        QTRY_VERIFY(b->events.lastChange(c2c(A)) && b->events.lastChange(c2c(A))->lastMessage->msgID == direct.data.msgID);
        QVERIFY(b->events.lastChange(c2c(A))->groupAtInfoList.isEmpty());
    }

    void pinAndReceiveOptionsComeBackAsChanges()
    {
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        QVERIFY(a && b);
        // Pinning needs an existing conversation, as the refusal for E further down shows, so B
        // writes first and A waits until the conversation is there.
        QVERIFY(b->sendText(QStringLiteral("ping"), A).ok());
        QTRY_VERIFY(a->conversation(c2c(B)));

        // Pins and then unpins, so both steps are real changes that must fire an event, and the
        // conversation is left unpinned for the tests that follow.
        for (bool pinned : {true, false}) {
            const qsizetype before = a->events.changed.size();
            QVERIFY(QCoro::waitFor(a->sdk->pinConversation(c2c(B), pinned)).ok());
            QTRY_VERIFY(a->events.changed.size() > before);
            QCOMPARE(a->events.changed.last().isPinned, pinned);
            QCOMPARE(a->conversation(c2c(B))->isPinned, pinned);
        }
        // E has not written to A yet; that happens in
        // deletedConversationStaysQuietUntilNewTraffic, which therefore has to come later.
        QCOMPARE(QCoro::waitFor(a->sdk->pinConversation(c2c(E), true)).code, ImCode::InvalidArguments);

        // "Do not disturb" still delivers and still counts.
        QVERIFY(QCoro::waitFor(a->sdk->setC2CReceiveMessageOpt({B}, ImReceiveOpt::NotNotify)).ok());
        QTRY_VERIFY(a->events.lastChange(c2c(B)) && a->events.lastChange(c2c(B))->recvOpt == ImReceiveOpt::NotNotify);
        // B's earlier texts may still be unread, so the quiet message is checked as one more than
        // this baseline and not as a fixed number.
        const int unread = a->conversation(c2c(B))->unreadCount;
        const auto quiet = b->sendText(QStringLiteral("quiet"), A);
        QVERIFY(quiet.ok());
        QTRY_VERIFY(a->events.gotMessage(quiet.data.msgID));
        QTRY_COMPARE(a->conversation(c2c(B))->unreadCount, unread + 1);
        QCOMPARE(a->conversation(c2c(B))->recvOpt, ImReceiveOpt::NotNotify);

        // Set before any message: kept, and the conversation arrives with it.
        QVERIFY(QCoro::waitFor(a->sdk->setC2CReceiveMessageOpt({E}, ImReceiveOpt::NotNotify)).ok());
        QVERIFY(!a->conversation(c2c(E)));
        // Unlike E, "nobody" is not among the users given to start(). An option may be stored
        // ahead of a conversation, but not for an unknown user.
        QCOMPARE(QCoro::waitFor(a->sdk->setC2CReceiveMessageOpt({QStringLiteral("nobody")}, 2)).code,
                 ImCode::InvalidArguments);

        const QString group = m_world.createGroup(*a, {B});
        const QString id = QStringLiteral("group_") + group;
        QVERIFY(QCoro::waitFor(b->sdk->setGroupReceiveMessageOpt(group, ImReceiveOpt::NotNotify)).ok());
        QTRY_VERIFY(b->events.lastChange(id) && b->events.lastChange(id)->recvOpt == ImReceiveOpt::NotNotify);
        // value(0) yields a default entry when the list is empty, so a failed query shows up in
        // the comparison and does not read past the end.
        const auto info = QCoro::waitFor(b->sdk->getGroupsInfo({group}));
        QCOMPARE(info.data.value(0).info.recvOpt, ImReceiveOpt::NotNotify);
        // C was not put into this group, and an outsider may not set a receive option for it.
        auto c = m_world.login(C);
        QCOMPARE(QCoro::waitFor(c->sdk->setGroupReceiveMessageOpt(group, 2)).code, ImCode::PermissionDenied);
    }

    void foldersWithTheirEvents()
    {
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        auto c = m_world.login(C);
        QVERIFY(a && b && c);
        // The folders need two conversations to hold. Waiting for C's is enough, since B's send
        // had already completed before C's was made.
        QVERIFY(b->sendText(QStringLiteral("hi"), A).ok());
        QVERIFY(c->sendText(QStringLiteral("hi"), A).ok());
        QTRY_VERIFY(a->conversation(c2c(C)));
        auto &sdk = *a->sdk;
        // Has to be a reference: the waits below watch the listener's own log grow, and a copy
        // taken here would stay empty.
        auto &events = a->events.folderEvents;

        QVERIFY(QCoro::waitFor(sdk.createConversationGroup(QStringLiteral("工作"), {})).ok());
        QVERIFY(QCoro::waitFor(sdk.createConversationGroup(QStringLiteral("朋友"), {c2c(C)})).ok());
        QCOMPARE(QCoro::waitFor(sdk.createConversationGroup(QStringLiteral("工作"), {})).code, ImCode::InvalidArguments);
        // Compares the whole log, so the refused second "工作" must not have left an entry. A folder
        // created without conversations is logged with nothing after the last space.
        QTRY_COMPARE(events, (QStringList{QStringLiteral("created 工作 "), QStringLiteral("created 朋友 ") + c2c(C)}));
        QCOMPARE(QCoro::waitFor(sdk.getConversationGroupList()).data, (QStringList{QStringLiteral("工作"), QStringLiteral("朋友")}));

        // Adding fires its event and a change carrying the folder names.
        QVERIFY(QCoro::waitFor(sdk.addConversationsToGroup(QStringLiteral("工作"), {c2c(B), c2c(C)})).ok());
        QTRY_COMPARE(events.last(), QStringLiteral("added 工作 %1,%2").arg(c2c(B), c2c(C)));
        QTRY_VERIFY(a->events.lastChange(c2c(C)) &&
                    a->events.lastChange(c2c(C))->conversationGroupList ==
                        (QStringList{QStringLiteral("工作"), QStringLiteral("朋友")}));
        QCOMPARE(QCoro::waitFor(sdk.addConversationsToGroup(QStringLiteral("没有"), {c2c(B)})).code,
                 ImCode::InvalidArguments);

        // Removing: its event, then a change without the name.
        QVERIFY(QCoro::waitFor(sdk.deleteConversationsFromGroup(QStringLiteral("工作"), {c2c(B)})).ok());
        QTRY_COMPARE(events.last(), QStringLiteral("removed 工作 ") + c2c(B));
        QTRY_VERIFY(a->events.lastChange(c2c(B)) && a->events.lastChange(c2c(B))->conversationGroupList.isEmpty());

        // Renaming and deleting rewrite the members' lists.
        QVERIFY(QCoro::waitFor(sdk.renameConversationGroup(QStringLiteral("朋友"), QStringLiteral("好友"))).ok());
        QTRY_COMPARE(events.last(), QStringLiteral("renamed 朋友 好友"));
        QCOMPARE(a->conversation(c2c(C))->conversationGroupList, (QStringList{QStringLiteral("工作"), QStringLiteral("好友")}));
        QVERIFY(QCoro::waitFor(sdk.deleteConversationGroup(QStringLiteral("工作"))).ok());
        QTRY_COMPARE(events.last(), QStringLiteral("deleted 工作"));
        // Dereferenced without a test because a change for C was already seen when it was added to
        // "工作"; here only its content has to catch up.
        QTRY_VERIFY(a->events.lastChange(c2c(C))->conversationGroupList == QStringList{QStringLiteral("好友")});
        QCOMPARE(QCoro::waitFor(sdk.getConversationGroupList()).data, QStringList{QStringLiteral("好友")});
        QCOMPARE(a->conversation(c2c(C))->conversationGroupList, QStringList{QStringLiteral("好友")});
        // The name is new and not empty, so its 101 characters are what the refusal is about.
        QCOMPARE(QCoro::waitFor(sdk.createConversationGroup(QString(101, u'x'), {})).code, ImCode::InvalidArguments);
    }

    void deletedConversationStaysQuietUntilNewTraffic()
    {
        auto a = m_world.login(A);
        auto e = m_world.login(E);
        QVERIFY(a && e);
        QVERIFY(e->sendText(QStringLiteral("one"), A).ok());
        // Deleting before the conversation has arrived would prove nothing, so its presence is
        // awaited first.
        QTRY_VERIFY(a->conversation(c2c(E)));
        QVERIFY(QCoro::waitFor(a->sdk->deleteConversation(c2c(E))).ok());
        QVERIFY(!a->conversation(c2c(E)));
        // Operations on it refuse instead of bringing it back.
        QCOMPARE(QCoro::waitFor(a->sdk->pinConversation(c2c(E), true)).code, ImCode::InvalidArguments);
        // Both baselines are read after the deletion and the refused pin, so whatever those two
        // fired is not mistaken for the effect of the next message.
        const qsizetype addedBefore = a->events.added.size();
        const qsizetype changedBefore = a->events.changed.size();

        const auto later = e->sendText(QStringLiteral("two"), A);
        QVERIFY(later.ok());
        QTRY_COMPARE(a->events.added.size(), addedBefore + 1);
        const ImConversation back = a->events.added.last();
        QCOMPARE(back.conversationID, c2c(E));
        // Deleting also dropped the unread count: "one" was never cleared, yet the conversation
        // returns with 1 for "two" and not with 2.
        QCOMPARE(back.unreadCount, 1);
        QCOMPARE(back.lastMessage->msgID, later.data.msgID);
        // It came back as new, not as a change.
        for (qsizetype i = changedBefore; i < a->events.changed.size(); ++i)
            QVERIFY(a->events.changed.at(i).conversationID != c2c(E));
        // The history stays: deleting the conversation is not clearing it.
        QCOMPARE(a->historyIds(E).size(), 2);
    }

    void onlineOnlyReachesLiveSessionsAndIsNeverStored()
    {
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        QVERIFY(a && b);
        const auto typing = QCoro::waitFor(a->sdk->createCustomMessage(QStringLiteral("{\"type\":\"typing\"}"), {}));
        QVERIFY(typing.ok());
        const QStringList historyBefore = b->historyIds(A);
        // B may have no conversation with A when this test is run by itself; that counts as 0 here
        // and again in the final comparison.
        const int unreadBefore = b->conversation(c2c(A)) ? b->conversation(c2c(A))->unreadCount : 0;
        const qsizetype changesBefore = b->events.changed.size();
        // The last argument makes the send online-only; the same created message is sent again to
        // D below.
        const auto sent = a->send(typing.data, B, {}, true);
        QVERIFY(sent.ok());
        QTRY_VERIFY(b->events.gotMessage(sent.data.msgID));
        QVERIFY(b->events.messages.last().isOnlineUserOnly);
        QCOMPARE(b->events.messages.last().customElem->data, QStringLiteral("{\"type\":\"typing\"}"));
        // Nothing stored, counted or made the last message.
        QVERIFY(b->sendText(QStringLiteral("marker"), C).ok()); // a round trip after the typing notice
        QCOMPARE(b->historyIds(A), historyBefore);
        // Looks the message up by the ID that send() returned, which must find nothing although B
        // has just received it.
        QCOMPARE(QCoro::waitFor(b->sdk->findMessages({sent.data.msgID})).data.size(), 0);
        for (qsizetype i = changesBefore; i < b->events.changed.size(); ++i)
            QVERIFY(b->events.changed.at(i).conversationID != c2c(A));
        QCOMPARE(b->conversation(c2c(A)) ? b->conversation(c2c(A))->unreadCount : 0, unreadBefore);
        // Offline receivers miss it, and the sender is still told it went.
        QCOMPARE(a->send(typing.data, D, {}, true).code, ImCode::Ok);
        // The sender's side stays clean as well: an accepted online-only send does not open a
        // conversation with D.
        QVERIFY(!a->conversation(c2c(D)));
    }

    // Each row spoils one thing about the send. In "never created" the receiver is valid and only
    // the message ID is wrong, which the known column controls.
    void sendRefusals_data()
    {
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown receiver") << QStringLiteral("nobody") << QString() << true << ImCode::InvalidArguments;
        QTest::newRow("to oneself") << A << QString() << true << ImCode::InvalidArguments;
        QTest::newRow("both targets") << B << QStringLiteral("@TGS#1") << true << ImCode::InvalidArguments;
        QTest::newRow("no target") << QString() << QString() << true << ImCode::InvalidArguments;
        QTest::newRow("unknown group") << QString() << QStringLiteral("@TGS#none") << true << ImCode::InvalidArguments;
        QTest::newRow("never created") << B << QString() << false << ImCode::InvalidArguments;
    }

    void sendRefusals()
    {
        QFETCH(QString, receiver);
        QFETCH(QString, group);
        QFETCH(bool, known);
        QFETCH(int, code);
        auto a = m_world.login(A);
        QVERIFY(a);
        auto created = QCoro::waitFor(a->sdk->createTextMessage(QStringLiteral("x")));
        QVERIFY(created.ok());
        // Replaces the ID issued by createTextMessage() with one the SDK did not hand out, while
        // the content stays valid.
        if (!known)
            created.data.msgID = QStringLiteral("made-up");
        const auto sent = a->send(created.data, receiver, group);
        QCOMPARE(sent.code, code);
        QVERIFY(!sent.desc.isEmpty());
    }

    // A created message works as a template: each send gives its copy a new ID, different from the
    // template's and from the other send's, so callers must keep the message that send() returns.
    void aCreatedMessageSentTwiceMakesTwoMessages()
    {
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        auto c = m_world.login(C);
        QVERIFY(a && b && c);
        const auto card = QCoro::waitFor(a->sdk->createCustomMessage(QStringLiteral("{\"businessID\":\"card\"}"),
                                                                     QStringLiteral("[名片]")));
        QVERIFY(card.ok());
        const auto toB = a->send(card.data, B);
        const auto toC = a->send(card.data, C);
        QVERIFY(toB.ok() && toC.ok());
        QVERIFY(toB.data.msgID != toC.data.msgID);
        QVERIFY(toB.data.msgID != card.data.msgID);
        // The ID the sender holds is the one the receiver sees.
        QTRY_VERIFY(b->events.gotMessage(toB.data.msgID));
        QTRY_VERIFY(c->events.gotMessage(toC.data.msgID));
        QCOMPARE(b->events.messages.last().customElem->desc, QStringLiteral("[名片]"));
    }
};

// Runs on a QCoreApplication, so no display is needed, yet there is an event loop for the waits.
// The class is defined in a .cpp, so its generated .moc has to be included at the end.
QTEST_GUILESS_MAIN(ImConversationsTest)
#include "test_im_conversations.moc"
