// The conversation list's handling of conversation events and local
// operations (no service needed: the events are fed in as the SDK delivers
// them).

#include "signed_in_world.h"

#include <QTest>

using namespace zelko;
using world::ChatClient;
using namespace Qt::Literals::StringLiterals;

namespace {

ImConversation conv(const QString &id, qint64 lastTs, QStringList folders = {}, bool pinned = false)
{
    ImConversation c;
    c.conversationID = id;
    if (id.startsWith(u"c2c_"_s)) {
        c.type = ImConversationType::C2C;
        c.userID = id.mid(4);
    } else {
        c.type = ImConversationType::Group;
        c.groupID = id.mid(6);
    }
    c.showName = u"name of "_s + id;
    if (lastTs > 0) {
        ImMessage m;
        m.msgID = id + u"-last"_s;
        m.timestamp = lastTs;
        c.lastMessage = m;
    }
    c.conversationGroupList = std::move(folders);
    c.isPinned = pinned;
    return c;
}

} // namespace

class TestSessionList : public QObject
{
    Q_OBJECT

private slots:
    void changesKeepTheOrder()
    {
        ChatClient client;
        client.sessions->onConversationChanged(
            {conv(u"c2c_a"_s, 100), conv(u"c2c_b"_s, 300), conv(u"c2c_p"_s, 50, {}, true), conv(u"c2c_c"_s, 200)});
        QCOMPARE(client.rowIds(), (QStringList{u"c2c_p"_s, u"c2c_b"_s, u"c2c_c"_s, u"c2c_a"_s}));

        // One conversation gets a new message: it moves to the top of its part.
        client.sessions->onConversationChanged({conv(u"c2c_a"_s, 400)});
        QCOMPARE(client.rowIds(), (QStringList{u"c2c_p"_s, u"c2c_a"_s, u"c2c_b"_s, u"c2c_c"_s}));

        // Unpinned by the service: it joins the other rows by its time.
        client.sessions->onConversationChanged({conv(u"c2c_p"_s, 250)});
        QCOMPARE(client.rowIds(), (QStringList{u"c2c_a"_s, u"c2c_b"_s, u"c2c_p"_s, u"c2c_c"_s}));

        // No conversation at all: nothing moves.
        client.sessions->onConversationChanged({});
        QCOMPARE(client.rowIds(), (QStringList{u"c2c_a"_s, u"c2c_b"_s, u"c2c_p"_s, u"c2c_c"_s}));

        // A message in the same second as the newest one: the conversation
        // that changed last is on top, also while the rows wait for a sort.
        client.sessions->onConversationChanged({conv(u"c2c_c"_s, 400)});
        QCOMPARE(client.rowIds(), (QStringList{u"c2c_c"_s, u"c2c_a"_s, u"c2c_b"_s, u"c2c_p"_s}));
        client.sessions->onInsertConversation(conv(u"c2c_n"_s, 0));
        client.sessions->onConversationChanged({conv(u"c2c_b"_s, 400)});
        QCOMPARE(client.rowIds(), (QStringList{u"c2c_b"_s, u"c2c_c"_s, u"c2c_a"_s, u"c2c_p"_s, u"c2c_n"_s}));
    }

    void newConversationGoesOnTopOnceUntilTheNextChange()
    {
        ChatClient client;
        client.sessions->onConversationChanged({conv(u"c2c_a"_s, 100), conv(u"c2c_b"_s, 300)});

        // Started locally (no row yet), then reported "new" by the service:
        // one row, on top, though older than the others.
        ImConversation started = conv(u"c2c_n"_s, 0);
        client.sessions->onInsertConversation(started);
        QCOMPARE(client.rowIds(), (QStringList{u"c2c_n"_s, u"c2c_b"_s, u"c2c_a"_s}));
        QCOMPARE(client.current.value()->conversationID, u"c2c_n"_s);
        client.sessions->onNewConversation({conv(u"c2c_n"_s, 50)});
        QCOMPARE(client.rowIds(), (QStringList{u"c2c_n"_s, u"c2c_b"_s, u"c2c_a"_s}));

        // The next change sorts everything.
        client.sessions->onConversationChanged({conv(u"c2c_a"_s, 110)});
        QCOMPARE(client.rowIds(), (QStringList{u"c2c_b"_s, u"c2c_a"_s, u"c2c_n"_s}));
    }

    void insertIntoFolderOpensThePanel()
    {
        ChatClient client;
        client.sessions->onConversationChanged({conv(u"c2c_a"_s, 100)});
        QCOMPARE(client.rowIds(), QStringList{u"c2c_a"_s});
        // Opening a folder row opens the panel instead of a conversation.
        ImConversation folderRow;
        folderRow.conversationID = u"more_work"_s;
        client.sessions->_selectSession(folderRow);
        QVERIFY(client.sessions->showHideSessionProvider().value());
        QCOMPARE(client.sessions->currentGroupSessionProvider().value(), u"work"_s);
        QVERIFY(!client.current.value());
    }

    void statusesSurviveLaterEvents()
    {
        ChatClient client;
        client.sessions->onConversationChanged({conv(u"c2c_a"_s, 100), conv(u"c2c_b"_s, 200)});
        UserStatusMap statuses;
        statuses.insert(u"a"_s, ImUserStatus{u"a"_s, ImUserStatusType::Online, {}});
        client.userStatus.set(statuses);
        auto statusOf = [&](const QString &id) -> std::optional<int> {
            for (const ZelkoConversation &row : client.sessions->sessionListProvider().value()) {
                if (row.conversation.conversationID == id)
                    return row.onlineStatus;
            }
            return -1;
        };
        QCOMPARE(statusOf(u"c2c_a"_s), std::optional<int>(ImUserStatusType::Online));
        QCOMPARE(statusOf(u"c2c_b"_s), std::optional<int>());
        // Another conversation's change does not lose a's status.
        client.sessions->onConversationChanged({conv(u"c2c_b"_s, 300)});
        QCOMPARE(statusOf(u"c2c_a"_s), std::optional<int>(ImUserStatusType::Online));
    }

    void resetForgetsTheUser()
    {
        ChatClient client;
        client.sessions->onConversationChanged({conv(u"c2c_a"_s, 100)});
        client.sessions->onInsertConversation(conv(u"c2c_a"_s, 100));
        client.sessions->search(u"hello"_s);
        client.sessions->getTextEditingController().set(u"hello"_s);
        client.sessions->searchLocalMessageProvider().set(LocalMessageResult{{}, 3});
        client.sessions->reset();
        QVERIFY(client.sessions->sessionListProvider().value().isEmpty());
        QVERIFY(!client.current.value());
        QCOMPARE(client.sessions->searchSessionProvider().value(), QString());
        QCOMPARE(client.sessions->getTextEditingController().value(), QString());
        QVERIFY(!client.sessions->searchLocalMessageProvider().value());
        // A search that was waiting for the typing pause does not come back.
        QTest::qWait(150);
        QVERIFY(!client.sessions->searchLocalMessageProvider().value());
    }
};

QTEST_GUILESS_MAIN(TestSessionList)
#include "test_session_list.moc"
