// Messages on a live stand-in, through RemoteImSdk: history pages to the end,
// revoking within and past the time limit with its codes, deleting and
// clearing for one user, search, finding by ID, forwarding and merged
// forwards opened by users outside the source conversation (nested too),
// and hostile content stored and returned as it was sent.

#include "im_chat_support.h"

using namespace zelko;
using namespace imchat;

namespace {
const QString A = QStringLiteral("msg_a");
const QString B = QStringLiteral("msg_b");
const QString C = QStringLiteral("msg_c");
const QString D = QStringLiteral("msg_d");
const QString E = QStringLiteral("msg_e");
const QString P = QStringLiteral("msg_pager");
const QString S = QStringLiteral("msg_searcher");

// Order and repeats are kept, so comparing the result with an expected list checks the order and
// the number of messages as well as which ones came back.
QStringList idsOf(const QList<ImMessage> &messages)
{
    QStringList ids;
    for (const ImMessage &m : messages)
        ids.append(m.msgID);
    return ids;
}
} // namespace

// One ChatWorld serves the whole class, and Qt Test runs the slots in the order they are declared,
// so messages sent by one test are still there in the next. Tests that compare a whole history or
// an exact hit count therefore need a pair of users nobody wrote between before: P belongs to the
// paging test, S to the search test, and A and D exchange direct messages only in the delete test.
// Give a new test of that kind its own user.
class ImMessagesTest : public QObject
{
    Q_OBJECT

    ChatWorld m_world;

private slots:
    // Every account a test logs in as has to be in this list. The tests log in afresh themselves
    // and keep their clients only for their own duration.
    void initTestCase() { QVERIFY(m_world.start({A, B, C, D, E, P, S})); }

    void historyPagesNewestFirstToAnEmptyPage()
    {
        auto a = m_world.login(A);
        auto p = m_world.login(P);
        QVERIFY(a && p);
        QStringList sent; // oldest first
        // 25 is deliberately no multiple of the page size 10, so that a partly filled page occurs.
        // Even numbers are sent by A and odd ones by P, which puts both directions of the chat
        // into one history.
        for (int i = 0; i < 25; ++i) {
            const auto m = (i % 2 ? p->sendText(QStringLiteral("p%1").arg(i), A) : a->sendText(QStringLiteral("a%1").arg(i), P));
            QVERIFY(m.ok());
            // Prepending leaves the newest ID at the front, which is the order history pages come
            // in, so the collected pages can be compared with this list directly.
            sent.prepend(m.data.msgID);
        }
        // Pages of 10: strictly older than the cursor, newest first, then [] past the oldest.
        QStringList seen;
        // Without a value the first request starts at the newest message.
        std::optional<QString> cursor;
        for (int page = 0; page < 4; ++page) {
            const auto result = QCoro::waitFor(a->sdk->getC2CHistoryMessageList(P, 10, cursor));
            QVERIFY(result.ok());
            // The four pages must hold 10, 10, 5 and 0 messages, 25 in all.
            QCOMPARE(result.data.size(), page < 2 ? 10 : page == 2 ? 5 : 0);
            seen += idsOf(result.data);
            // The last entry of a page is its oldest, and the next page starts just behind it. The
            // fourth page is empty, and calling last() on it would be invalid.
            if (!result.data.isEmpty())
                cursor = result.data.last().msgID;
        }
        // Equality of the whole lists shows that no message was skipped or repeated where two
        // pages meet.
        QCOMPARE(seen, sent);
        // The peer pages the same messages.
        QCOMPARE(p->historyIds(A), sent);
        // A cursor that names no message is refused. Treating it as no cursor would silently start
        // again at the newest page.
        const auto bad = QCoro::waitFor(a->sdk->getC2CHistoryMessageList(P, 10, QStringLiteral("not-a-message")));
        QCOMPARE(bad.code, ImCode::InvalidArguments);
        // A count of zero is an argument error, not a request for an empty page.
        QCOMPARE(QCoro::waitFor(a->sdk->getC2CHistoryMessageList(P, 0, std::nullopt)).code, ImCode::InvalidArguments);
        // A conversation without messages is simply empty.
        QCOMPARE(QCoro::waitFor(a->sdk->getC2CHistoryMessageList(E, 20, std::nullopt)).data.size(), 0);
    }

    void revokeWithinTheLimitReachesEveryParticipant()
    {
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        auto c = m_world.login(C);
        QVERIFY(a && b && c);
        const QString group = m_world.createGroup(*a, {B, C});
        const auto m = a->sendText(QStringLiteral("oops"), {}, group);
        QVERIFY(m.ok());
        QVERIFY(QCoro::waitFor(a->sdk->revokeMessage(m.data)).ok());
        // The sender is among the clients checked: A must get the revoke event for its own message
        // just as B and C do.
        for (ChatClient *client : {a.get(), b.get(), c.get()}) {
            // Events arrive on their own time, so this waits. Comparing with exactly 1 means that
            // a notice already delivered twice does not pass.
            QTRY_COMPARE(client->events.revoked.size(), 1);
            QCOMPARE(client->events.revoked.first().first, m.data.msgID);
            QCOMPARE(client->events.revoked.first().second.userID, A);
            // A page of one is enough, because a revoked message is not removed: it keeps its ID
            // and its place as the newest entry and only changes its status.
            const auto history = QCoro::waitFor(client->sdk->getGroupHistoryMessageList(group, 1, std::nullopt));
            QCOMPARE(history.data.value(0).msgID, m.data.msgID);
            // value(0) yields a default message when the list is empty, so a missing entry fails
            // the comparison instead of crashing. The status is checked before revoker is
            // dereferenced below, since QCOMPARE leaves the function on a mismatch.
            QCOMPARE(history.data.value(0).status, ImMessageStatus::Revoked);
            QCOMPARE(history.data.value(0).revoker->userID, A);
        }
    }

    // The first column picks the setup branch in revokeRefusals(), the second is the code expected
    // from the revoke. A new kind needs a branch there as well, or its target keeps an empty ID
    // and the row fails.
    void revokeRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::newRow("past 120 s") << QStringLiteral("old") << ImCode::RevokeTimeLimit;
        // This is the one row that must succeed. It shows that the refusal of the row before comes
        // from the age and not from the way the message was set up.
        QTest::newRow("just inside 120 s") << QStringLiteral("recent") << ImCode::Ok;
        QTest::newRow("unknown ID") << QStringLiteral("unknown") << ImCode::RevokeUnknownMessage;
        QTest::newRow("another user's message") << QStringLiteral("theirs") << ImCode::PermissionDenied;
        QTest::newRow("local notice") << QStringLiteral("notice") << ImCode::RevokeNotRevocable;
        QTest::newRow("group tips") << QStringLiteral("tips") << ImCode::RevokeNotRevocable;
        QTest::newRow("live-broadcast group") << QStringLiteral("broadcast") << ImCode::RevokeGroupTypeUnsupported;
        QTest::newRow("not in that conversation") << QStringLiteral("outsider") << ImCode::RevokeUnknownMessage;
    }

    void revokeRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        QVERIFY(a && b);
        // The revoker is A unless a branch changes it. The outsider's client is owned at function
        // scope, because one owned inside its branch would be gone before the revoke uses this
        // pointer.
        ChatClient *revoker = a.get();
        std::unique_ptr<ChatClient> outsider;
        ImMessage target;
        if (kind == u"old" || kind == u"recent") {
            target = a->sendText(kind, B).data;
            // The ages are 181 s and 100 s against a limit of 120 s. The 20 s left in the second
            // case keep a slow run from drifting over the limit.
            QVERIFY(m_world.age(target.msgID, kind == u"old" ? 121 + 60 : 100));
        } else if (kind == u"unknown") {
            target.msgID = QStringLiteral("no-such-message");
        } else if (kind == u"theirs") {
            // A can see this message, as it was sent to A, but did not write it. That is why the
            // expected answer is a missing permission and not an unknown message.
            target = b->sendText(kind, A).data;
        } else if (kind == u"notice" || kind == u"tips") {
            const QString group = m_world.createGroup(*a, {B});
            // Right after creation the newest entry of the group is the notice about its creation,
            // so a page of one fetches it.
            const auto history = QCoro::waitFor(a->sdk->getGroupHistoryMessageList(group, 1, std::nullopt));
            target = history.data.value(0); // the group's creation tips
            if (kind == u"notice") {
                const auto created = QCoro::waitFor(a->sdk->createCustomMessage(QStringLiteral("{}"), QStringLiteral("notice")));
                // The notice case replaces the target by a message inserted into A's local storage
                // for the same group. A is given as its sender, so the refusal does not rest on
                // another user's authorship.
                target = QCoro::waitFor(a->sdk->insertGroupMessageToLocalStorage(created.data, group, A)).data;
            }
        } else if (kind == u"broadcast") {
            const QString group = m_world.createGroup(*a, {B}, QStringLiteral("AVChatRoom"));
            // A revokes its own message seconds after sending it, so neither age nor authorship
            // can be the reason for the refusal; the group type is what remains.
            target = a->sendText(kind, {}, group).data;
        } else if (kind == u"outsider") {
            // C takes no part in the chat of A and B and gets the same code as for an ID that does
            // not exist.
            target = a->sendText(kind, B).data;
            outsider = m_world.login(C);
            revoker = outsider.get();
        }
        // An empty ID means the setup produced no message. Stopping here keeps such a failure from
        // being taken for the answer to a real revoke.
        QVERIFY(!target.msgID.isEmpty());
        const ImResult result = QCoro::waitFor(revoker->sdk->revokeMessage(target));
        QCOMPARE(result.code, code);
        // A description is expected with every code, including the row that succeeds.
        QVERIFY(!result.desc.isEmpty());
    }

    void deleteAndClearAffectOnlyTheCaller()
    {
        auto a = m_world.login(A);
        auto d = m_world.login(D);
        QVERIFY(a && d);
        const QString one = a->sendText(QStringLiteral("one"), D).data.msgID;
        const QString two = d->sendText(QStringLiteral("two"), A).data.msgID;
        const QString three = a->sendText(QStringLiteral("three"), D).data.msgID;
        // D must have received the message before A deletes it, so that the deletion cannot
        // overlap with its delivery.
        QTRY_VERIFY(d->events.gotMessage(three));

        // Deleting the newest one: gone from A's history, A's list shows the one before.
        QVERIFY(QCoro::waitFor(a->sdk->deleteMessages({three, QStringLiteral("unknown")})).ok());
        QCOMPARE(a->historyIds(D), (QStringList{two, one}));
        QCOMPARE(d->historyIds(A), (QStringList{three, two, one}));
        // The conversation change follows the call asynchronously. Its presence is tested first,
        // because the macro evaluates the expression repeatedly and the early rounds may find no
        // change to dereference.
        QTRY_VERIFY(a->events.lastChange(QStringLiteral("c2c_") + D) &&
                    a->events.lastChange(QStringLiteral("c2c_") + D)->lastMessage->msgID == two);
        // Deletion also has to hide the message from a lookup by ID, for A alone: D still finds
        // it.
        QCOMPARE(QCoro::waitFor(a->sdk->findMessages({three})).data.size(), 0);
        QCOMPARE(QCoro::waitFor(d->sdk->findMessages({three})).data.size(), 1);

        // Clearing empties only A's copy; later messages show again.
        QVERIFY(QCoro::waitFor(a->sdk->clearC2CHistoryMessage(D)).ok());
        QVERIFY(a->historyIds(D).isEmpty());
        QCOMPARE(d->historyIds(A).size(), 3);
        const QString four = d->sendText(QStringLiteral("four"), A).data.msgID;
        // Only the message sent after clearing appears. If clearing were a mere filter on the list
        // shown, one, two and three could come back with it.
        QCOMPARE(a->historyIds(D), QStringList{four});
        QCOMPARE(a->conversation(QStringLiteral("c2c_") + D)->lastMessage->msgID, four);

        const QString group = m_world.createGroup(*a, {D});
        const QString said = d->sendText(QStringLiteral("group"), {}, group).data.msgID;
        QVERIFY(QCoro::waitFor(d->sdk->clearGroupHistoryMessage(group)).ok());
        QVERIFY(d->historyIds({}, group).isEmpty());
        // A's group history also holds the creation notice, so this looks for the one message
        // instead of comparing the whole list.
        QVERIFY(a->historyIds({}, group).contains(said));
    }

    void searchFindsVisibleTextsCaseSensitively()
    {
        // Nobody else writes to S in this class, which is what makes the exact totals below
        // possible.
        auto s = m_world.login(S);
        auto b = m_world.login(B);
        auto c = m_world.login(C);
        QVERIFY(s && b && c);
        const QString older = b->sendText(QStringLiteral("Budget for Q3"), S).data.msgID;
        const QString newer = s->sendText(QStringLiteral("the Budget is fine"), B).data.msgID;
        s->sendText(QStringLiteral("lower-case budget"), B);
        const QString fromC = c->sendText(QStringLiteral("Budget again"), S).data.msgID;
        const QString deleted = c->sendText(QStringLiteral("Budget deleted"), S).data.msgID;
        // This card has the word in both its data and its description. It stays out of the results
        // because the search asks for text elements only.
        const auto card = QCoro::waitFor(c->sdk->createCustomMessage(QStringLiteral("Budget"), QStringLiteral("Budget")));
        c->send(card.data, S);
        QVERIFY(QCoro::waitFor(s->sdk->deleteMessages({deleted})).ok());

        const auto all = QCoro::waitFor(s->sdk->searchLocalMessages({QStringLiteral("Budget")}, {ImElemType::Text}, std::nullopt));
        QVERIFY(all.ok());
        // Six messages contain the word in some form. The lower-case one, the deleted one and the
        // custom one drop out, which leaves one hit with C and two with B, whether S sent or
        // received them.
        QCOMPARE(all.data.totalCount, 3);
        QCOMPARE(all.data.messageSearchResultItems.size(), 2);
        // Grouped per conversation, the conversation with the newest hit first, messages newest first.
        const auto &first = all.data.messageSearchResultItems.at(0);
        // C comes first because its hit was sent after both hits in B's conversation.
        QCOMPARE(first.conversationID, QStringLiteral("c2c_") + C);
        QCOMPARE(idsOf(first.messageList), QStringList{fromC});
        const auto &second = all.data.messageSearchResultItems.at(1);
        QCOMPARE(second.conversationID, QStringLiteral("c2c_") + B);
        QCOMPARE(second.messageCount, 2);
        QCOMPARE(idsOf(second.messageList), (QStringList{newer, older}));

        const auto scoped = QCoro::waitFor(
            s->sdk->searchLocalMessages({QStringLiteral("Budget")}, {ImElemType::Text}, QStringLiteral("c2c_") + B));
        QCOMPARE(scoped.data.totalCount, 2);
        // Together with the lower-case message above, this checks case from both sides: neither a
        // differing text nor a differing keyword matches.
        const auto none = QCoro::waitFor(s->sdk->searchLocalMessages({QStringLiteral("BUDGET")}, {ImElemType::Text}, std::nullopt));
        QCOMPARE(none.data.totalCount, 0);
        QVERIFY(none.data.messageSearchResultItems.isEmpty());
    }

    void findByIdAnswersWhatTheUserSees()
    {
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        auto e = m_world.login(E);
        QVERIFY(a && b && e);
        const QString group = m_world.createGroup(*a, {B, E});
        const auto direct = a->sendText(QStringLiteral("direct"), B);
        const auto inGroup = b->sendText(QStringLiteral("in group"), {}, group);
        // The group message is asked for first although it was sent last, so the comparison shows
        // that results follow the order of the request. The unknown ID is left out without an
        // error or a gap.
        const auto found = QCoro::waitFor(b->sdk->findMessages({inGroup.data.msgID, direct.data.msgID, QStringLiteral("x")}));
        QCOMPARE(idsOf(found.data), (QStringList{inGroup.data.msgID, direct.data.msgID}));
        QCOMPARE(found.data.at(1).textElem->text, QStringLiteral("direct"));
        // E is in the group but not in A and B's chat.
        QCOMPARE(idsOf(QCoro::waitFor(e->sdk->findMessages({inGroup.data.msgID, direct.data.msgID})).data),
                 QStringList{inGroup.data.msgID});
    }

    void forwardCopiesWithANewIdFromTheForwarder()
    {
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        auto c = m_world.login(C);
        QVERIFY(a && b && c);
        const auto original = b->sendText(QStringLiteral("worth sharing"), A);
        // Creating the forward only prepares a message from the original's content. It reaches C
        // through the separate send below, which also gives the ID compared there.
        const auto copy = QCoro::waitFor(a->sdk->createForwardMessage(original.data.msgID));
        QVERIFY(copy.ok());
        const auto sent = a->send(copy.data, C);
        QVERIFY(sent.ok());
        QVERIFY(sent.data.msgID != original.data.msgID);
        QCOMPARE(sent.data.sender, A);
        QCOMPARE(sent.data.textElem->text, QStringLiteral("worth sharing"));
        QTRY_VERIFY(c->events.gotMessage(sent.data.msgID));
        // C now holds the copy, yet the original's ID still belongs to a chat C is not in.
        // Receiving a forward gives no access to its source.
        QCOMPARE(QCoro::waitFor(c->sdk->createForwardMessage(original.data.msgID)).code, ImCode::InvalidArguments);
    }

    void mergedForwardOpensForAnyReceiverNestedToo()
    {
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        auto c = m_world.login(C);
        auto d = m_world.login(D);
        auto e = m_world.login(E);
        QVERIFY(a && b && c && d && e);
        const auto m1 = a->sendText(QStringLiteral("first"), B);
        const auto m2 = b->sendText(QStringLiteral("second"), A);
        const auto m3 = a->sendText(QStringLiteral("third"), B);
        const auto m4 = b->sendText(QStringLiteral("fourth"), A);
        // The IDs are passed newest first, and opening the merged message must return them in just
        // this order.
        const QStringList ids{m4.data.msgID, m3.data.msgID, m2.data.msgID, m1.data.msgID};
        // Three lines stand for four messages: the summary is text supplied by the caller and need
        // not match the list in length.
        const QStringList summary{QStringLiteral("A: first"), QStringLiteral("B: second"), QStringLiteral("A: third")};
        const auto merged = QCoro::waitFor(a->sdk->createMergerMessage(ids, QStringLiteral("聊天记录"), summary, {}));
        QVERIFY2(merged.ok(), qPrintable(merged.desc));
        const auto toC = a->send(merged.data, C);
        QVERIFY(toC.ok());
        QCOMPARE(toC.data.mergerElem->title, QStringLiteral("聊天记录"));
        QCOMPARE(toC.data.mergerElem->abstractList, summary);

        // C was never in A and B's chat, yet opens every included message with its sender.
        QTRY_VERIFY(c->events.gotMessage(toC.data.msgID));
        const auto opened = QCoro::waitFor(c->sdk->downloadMergerMessage(toC.data));
        QVERIFY(opened.ok());
        QCOMPARE(idsOf(opened.data), ids);
        QCOMPARE(opened.data.at(0).sender, B);
        // The sender's profile has to come along with the message, since C gets it from the opened
        // bundle and not from a chat with B.
        QCOMPARE(opened.data.at(0).senderProfile->nickName, QStringLiteral("Nick ") + B);
        QCOMPARE(opened.data.at(0).textElem->text, QStringLiteral("fourth"));
        QCOMPARE(opened.data.at(1).sender, A);

        // C merges the merged message on to D, who opens both levels.
        const auto outer = QCoro::waitFor(c->sdk->createMergerMessage({toC.data.msgID}, QStringLiteral("转发"), {}, {}));
        QVERIFY(outer.ok());
        const auto toD = c->send(outer.data, D);
        QVERIFY(toD.ok());
        const auto level1 = QCoro::waitFor(d->sdk->downloadMergerMessage(toD.data));
        QCOMPARE(level1.data.size(), 1);
        QCOMPARE(level1.data.first().elemType, ImElemType::Merger);
        // D never received the inner message by itself; it came out of the outer one. Opening it
        // has to work through that nesting.
        const auto level2 = QCoro::waitFor(d->sdk->downloadMergerMessage(level1.data.first()));
        QVERIFY(level2.ok());
        QCOMPARE(idsOf(level2.data), ids);

        // Someone with no path to it cannot open it.
        QCOMPARE(QCoro::waitFor(e->sdk->downloadMergerMessage(toC.data)).code, ImCode::InvalidArguments);
        QCOMPARE(QCoro::waitFor(e->sdk->downloadMergerMessage(level1.data.first())).code, ImCode::InvalidArguments);
        // Summary lines are capped; the message list is not.
        QCOMPARE(QCoro::waitFor(a->sdk->createMergerMessage(ids, QStringLiteral("t"), summary + summary, {})).code,
                 ImCode::InvalidArguments);
    }

    // Each row fills the text, the custom data and the cloud data of a message. Rows with an empty
    // last column also check that missing cloud data comes back empty.
    void hostileContentIsStoredAndReturnedAsIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("customData");
        QTest::addColumn<QString>("cloudData");
        QTest::newRow("markup") << QStringLiteral("<b>bold</b><script>alert(1)</script><img src=x onerror=alert(1)>")
                                << QStringLiteral("<a href=\"javascript:alert(1)\">x</a>") << QString();
        QTest::newRow("text at its 12,000-character cap") << QString(12000, QLatin1Char('y')) << QStringLiteral("{}")
                                                          << QString();
        // All three values are JSON cut off or malformed, so any step that parsed them and wrote
        // them out again could not return them unchanged.
        QTest::newRow("invalid custom JSON") << QStringLiteral("{\"type\":") << QStringLiteral("{\"businessID\":\"card\",")
                                             << QStringLiteral("{not json");
        QTest::newRow("non-http URLs") << QStringLiteral("file:///etc/passwd javascript:alert(1)")
                                       << QStringLiteral("{\"url\":\"smb://host/share\",\"face\":\"data:text/html,x\"}")
                                       << QStringLiteral("{\"replyToId\":\"../../etc\"}");
        // The text carries U+0001, U+0007 and the right-to-left override U+202E. The custom data
        // has quotes and a backslash, which must survive being escaped and unescaped on the way.
        QTest::newRow("control characters") << QStringLiteral("nul\u0001 bell\u0007 rtl\u202e")
                                            << QStringLiteral("\"quoted\"\\") << QString();
    }

    void hostileContentIsStoredAndReturnedAsIs()
    {
        QFETCH(QString, text);
        QFETCH(QString, customData);
        QFETCH(QString, cloudData);
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        QVERIFY(a && b);
        const auto created = QCoro::waitFor(a->sdk->createTextMessage(text));
        QVERIFY(created.ok());
        const auto sentText = a->send(created.data, B, {}, false, cloudData);
        // The description is cut to 64 characters because the text of one row is 12,000 characters
        // long.
        const auto custom = QCoro::waitFor(a->sdk->createCustomMessage(customData, text.left(64)));
        const auto sentCustom = a->send(custom.data, B);
        QVERIFY(sentText.ok() && sentCustom.ok());
        QTRY_VERIFY(b->events.gotMessage(sentCustom.data.msgID));
        // Messages of earlier rows and tests stay in this chat, so just the newest two are read:
        // the custom message, sent last, at index 0 and the text at index 1.
        const auto history = QCoro::waitFor(b->sdk->getC2CHistoryMessageList(A, 2, std::nullopt));
        QCOMPARE(history.data.size(), 2);
        QCOMPARE(history.data.at(0).customElem->data, customData);
        QCOMPARE(history.data.at(0).customElem->desc, text.left(64));
        QCOMPARE(history.data.at(1).textElem->text, text);
        QCOMPARE(history.data.at(1).cloudCustomData, cloudData);
        // Lookup by ID is a second way to read a stored text and has to return it unchanged as
        // well.
        const auto found = QCoro::waitFor(b->sdk->findMessages({sentText.data.msgID}));
        QCOMPARE(found.data.value(0).textElem->text, text);
    }
};

// This main runs the tests with a QCoreApplication, so no display is needed. The moc include below
// is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(ImMessagesTest)
#include "test_im_messages.moc"
