// Groups on a live stand-in as far as group conversations need them, through
// RemoteImSdk: creation with its members and tips, the group reads (info,
// member pages with filters, members, joined groups), pinned group messages
// shared by the members, and local notices kept in the caller's copy only.

#include "im_chat_support.h"

using namespace zelko;
using namespace imchat;

namespace {
const QString Owner = QStringLiteral("grp_owner");
const QString M1 = QStringLiteral("grp_m1");
const QString M2 = QStringLiteral("grp_m2");
const QString Out = QStringLiteral("grp_outsider");
constexpr int kCrowd = 150; // members beyond one page of 100

// Ids are zero-padded to three digits, grp_crowd_000 to grp_crowd_149. The same list goes to the
// start of the world and to the creation of the large group, so the members asked for there are
// users the world was started with.
QStringList crowd()
{
    QStringList users;
    for (int i = 0; i < kCrowd; ++i)
        users.append(QStringLiteral("grp_crowd_%1").arg(i, 3, 10, QLatin1Char('0')));
    return users;
}

// Keeps the order of the page, which lets memberPagesByFilter check who comes first across the
// joined pages.
QStringList userIds(const QList<ImGroupMember> &members)
{
    QStringList ids;
    for (const ImGroupMember &m : members)
        ids.append(m.userID);
    return ids;
}
} // namespace

// The tests share one ChatWorld that is started once, so groups made by an earlier test remain
// when a later one runs. For that reason the tests make their own group and match events,
// conversations and joined groups by its id instead of counting what a user has.
class ImGroupsTest : public QObject
{
    Q_OBJECT

    ChatWorld m_world;

private slots:
    // The users have to be named here before a test logs them in. The id "nobody" in
    // creationRefusals is deliberately absent from this list.
    void initTestCase() { QVERIFY(m_world.start(QStringList{Owner, M1, M2, Out} + crowd())); }

    void creationGivesEveryMemberTheConversation()
    {
        auto owner = m_world.login(Owner);
        auto m1 = m_world.login(M1);
        QVERIFY(owner && m1);
        // Owner and M1 are logged in at this point and M2 is not, so one creation covers both the
        // pushed conversation and the one found at a later login.
        const QString group = m_world.createGroup(*owner, {M1, M2});
        QVERIFY(!group.isEmpty());
        const QString id = QStringLiteral("group_") + group;
        // The event arrives on its own time, hence the retrying compare. It compares the whole
        // list, so a second creation event would fail it as well.
        QTRY_COMPARE(owner->events.groupsCreated, QStringList{group});

        for (ChatClient *client : {owner.get(), m1.get()}) {
            // The emptiness test has to come first, because last() must not be called on an empty
            // list while the event is still on its way.
            QTRY_VERIFY(!client->events.added.isEmpty() && client->events.added.last().conversationID == id);
            const ImConversation c = client->events.added.last();
            QCOMPARE(c.type, ImConversationType::Group);
            QCOMPARE(c.groupID, group);
            QCOMPARE(c.groupType, QStringLiteral("Public"));
            // The expected name is built from the two invited members, here "群 grp_m1、grp_m2"; the
            // owner is not part of it.
            QCOMPARE(c.showName, QStringLiteral("群 ") + M1 + QStringLiteral("、") + M2);
            QCOMPARE(c.unreadCount, 0);
            QCOMPARE(c.lastMessage->elemType, ImElemType::GroupTips);
            QCOMPARE(c.lastMessage->groupTipsElem->type, ImGroupTipsType::Invite);
            QCOMPARE(c.lastMessage->groupTipsElem->opMember.userID, Owner);
            // The tip lists the two invited users and names the owner as the one acting, whereas
            // memberCount further down is 3 because it includes the owner.
            QCOMPARE(c.lastMessage->groupTipsElem->memberList.size(), 2);
        }
        // M2 was offline: the conversation waits in its list.
        auto m2 = m_world.login(M2);
        QVERIFY(m2->conversation(id));

        // One known and one unknown id are asked for together. The call as a whole succeeds, and
        // the unknown group is reported through the resultCode of its own entry, in the order of
        // the request.
        const auto info = QCoro::waitFor(m1->sdk->getGroupsInfo({group, QStringLiteral("@TGS#none")}));
        QVERIFY(info.ok());
        QCOMPARE(info.data.size(), 2);
        const ImGroupInfo g = info.data.first().info;
        QCOMPARE(info.data.first().resultCode, 0);
        QCOMPARE(g.groupType, QStringLiteral("Public"));
        QCOMPARE(g.owner, Owner);
        QCOMPARE(g.memberCount, 3);
        QCOMPARE(g.role, ImMemberRole::Member);
        QCOMPARE(g.groupAddOpt, ImGroupAddOpt::Auth);
        QCOMPARE(g.approveOpt, ImGroupAddOpt::Any);
        QVERIFY(info.data.at(1).resultCode != 0);
        // Someone outside sees the group with own role 0.
        auto out = m_world.login(Out);
        QCOMPARE(QCoro::waitFor(out->sdk->getGroupsInfo({group})).data.value(0).info.role, ImMemberRole::None);

        // The creator is the owner and not among the listed members.
        const auto me = QCoro::waitFor(owner->sdk->getGroupMembersInfo(group, {Owner}));
        QCOMPARE(me.data.value(0).role, ImMemberRole::Owner);
        QCOMPARE(me.data.value(0).muteUntil, 0);
        const auto joined = QCoro::waitFor(m1->sdk->getJoinedGroupList());
        // Searches for the entry instead of expecting a list of one, as M1 may be in groups from
        // other tests too.
        QVERIFY(std::any_of(joined.data.cbegin(), joined.data.cend(),
                            [&](const ImGroupInfo &i) { return i.groupID == group && i.role == ImMemberRole::Member; }));
        // An outsider may read the group's info, as checked above, but is refused the same member
        // query that the owner was just allowed.
        QCOMPARE(QCoro::waitFor(out->sdk->getGroupMembersInfo(group, {Owner})).code, ImCode::PermissionDenied);
    }

    void creationRefusals_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("members");
        QTest::newRow("unknown type") << QStringLiteral("Private") << QStringLiteral("x") << QStringList{M1};
        // The name is a single space, so this row passes only if a blank name is refused like a
        // missing one.
        QTest::newRow("empty name") << QStringLiteral("Public") << QStringLiteral(" ") << QStringList{M1};
        QTest::newRow("unknown member") << QStringLiteral("Public") << QStringLiteral("x") << QStringList{QStringLiteral("nobody")};
    }

    // Runs once per row. A row departs from an acceptable request in one respect, so the refusal
    // can be traced to that value.
    void creationRefusals()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QStringList, members);
        auto owner = m_world.login(Owner);
        ImGroupInfo info;
        info.groupType = type;
        info.groupName = name;
        QList<ImGroupMember> list;
        for (const QString &m : members)
            list.append(ImGroupMember{m});
        const auto created = QCoro::waitFor(owner->sdk->createGroup(info, list));
        QCOMPARE(created.code, ImCode::InvalidArguments);
        QVERIFY(!created.desc.isEmpty());
    }

    void memberPagesByFilter_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("total");
        // The unfiltered total is the crowd plus its owner, 150 + 1 = 151, and the ordinary
        // members are the 150 alone.
        QTest::newRow("all") << int(ImMemberFilter::All) << kCrowd + 1;
        QTest::newRow("owner") << int(ImMemberFilter::Owner) << 1;
        QTest::newRow("administrators") << int(ImMemberFilter::Admin) << 0;
        QTest::newRow("ordinary members") << int(ImMemberFilter::Common) << kCrowd;
    }

    void memberPagesByFilter()
    {
        QFETCH(int, filter);
        QFETCH(int, total);
        auto owner = m_world.login(Owner);
        // The function runs again for each row; the static id lets the four rows read one group of
        // 151 instead of building it four times.
        static QString group;
        if (group.isEmpty())
            group = m_world.createGroup(*owner, crowd());
        QVERIFY(!group.isEmpty());
        QStringList seen;
        // "0" is both the cursor that asks for the first page and the one that marks the end. The
        // loop therefore tests it after a request, not before.
        QString next = QStringLiteral("0");
        int pages = 0;
        do {
            const auto page = QCoro::waitFor(owner->sdk->getGroupMemberList(group, filter, next));
            QVERIFY(page.ok());
            QVERIFY(page.data.memberInfoList.size() <= 100);
            for (const ImGroupMember &m : page.data.memberInfoList) {
                // Without a filter either role may appear. With the owner filter a member must be
                // the owner, and with the other two must not be.
                QVERIFY(filter == ImMemberFilter::All || (filter == ImMemberFilter::Owner) == (m.role == ImMemberRole::Owner));
                // seen grows only after this loop, so the check compares a member with the earlier
                // pages and catches a cursor that steps back.
                QVERIFY(!seen.contains(m.userID));
            }
            seen += userIds(page.data.memberInfoList);
            next = page.data.nextSeq;
            // Stops the test if the cursor never returns to "0"; otherwise the loop could run
            // forever.
            QVERIFY(++pages <= 3);
        } while (next != QStringLiteral("0"));
        QCOMPARE(seen.size(), total);
        // Totals of 151 and 150 need two pages of at most 100. A total of 1 or 0 needs one, since
        // an empty answer still costs a request.
        QCOMPARE(pages, total > 100 ? 2 : 1);
        if (filter == ImMemberFilter::All)
            QCOMPARE(seen.first(), Owner);
        // An unknown filter has to be refused, not answered with an empty page as the
        // administrators row is.
        QCOMPARE(QCoro::waitFor(owner->sdk->getGroupMemberList(group, 3, QStringLiteral("0"))).code, ImCode::InvalidArguments);
    }

    void pinnedMessagesAreSharedWithTips()
    {
        auto owner = m_world.login(Owner);
        auto m1 = m_world.login(M1);
        QVERIFY(owner && m1);
        const QString group = m_world.createGroup(*owner, {M1});
        const auto said = owner->sendText(QStringLiteral("记得周五开会"), {}, group);
        QVERIFY(said.ok());

        // Any member may pin; pinning twice answers 10004.
        QVERIFY(QCoro::waitFor(m1->sdk->pinGroupMessage(group, said.data, true)).ok());
        // The second pin comes from a different member, which shows that the pinned state belongs
        // to the group and not to whoever pinned.
        QCOMPARE(QCoro::waitFor(owner->sdk->pinGroupMessage(group, said.data, true)).code, ImCode::MessageAlreadyPinned);
        const auto pinned = QCoro::waitFor(owner->sdk->getPinnedGroupMessageList(group));
        QCOMPARE(pinned.data.size(), 1);
        QCOMPARE(pinned.data.first().msgID, said.data.msgID);
        QCOMPARE(pinned.data.first().textElem->text, QStringLiteral("记得周五开会"));
        // A count of 1 without a starting message yields the newest entry. It still names M1, so
        // the owner's refused pin left no tip after the successful one.
        auto history = QCoro::waitFor(owner->sdk->getGroupHistoryMessageList(group, 1, std::nullopt));
        QCOMPARE(history.data.value(0).groupTipsElem->type, ImGroupTipsType::PinnedMessageAdded);
        QCOMPARE(history.data.value(0).groupTipsElem->opMember.userID, M1);

        // The owner removes a pin that M1 set, and M1 then reads the empty list and the new tip,
        // so the change is seen from the other side.
        QVERIFY(QCoro::waitFor(owner->sdk->pinGroupMessage(group, said.data, false)).ok());
        QVERIFY(QCoro::waitFor(m1->sdk->getPinnedGroupMessageList(group)).data.isEmpty());
        history = QCoro::waitFor(m1->sdk->getGroupHistoryMessageList(group, 1, std::nullopt));
        QCOMPARE(history.data.value(0).groupTipsElem->type, ImGroupTipsType::PinnedMessageDeleted);

        auto out = m_world.login(Out);
        QCOMPARE(QCoro::waitFor(out->sdk->pinGroupMessage(group, said.data, true)).code, ImCode::PermissionDenied);
        QCOMPARE(QCoro::waitFor(out->sdk->getPinnedGroupMessageList(group)).code, ImCode::PermissionDenied);
    }

    void localNoticesStayInTheCallersCopy()
    {
        auto owner = m_world.login(Owner);
        auto m1 = m_world.login(M1);
        QVERIFY(owner && m1);
        const QString group = m_world.createGroup(*owner, {M1});
        const QString id = QStringLiteral("group_") + group;
        const auto created = QCoro::waitFor(owner->sdk->createCustomMessage(
            QStringLiteral("{\"businessID\":\"group_create\",\"content\":\"创建群聊成功\"}"), QStringLiteral("group_create")));
        QVERIFY(created.ok());
        // M1's group conversation must have arrived before the messages are counted, or events of
        // the creation could still change the number.
        QTRY_VERIFY(!m1->events.added.isEmpty() && m1->events.added.last().conversationID == id);
        const qsizetype m1Messages = m1->events.messages.size();
        const auto stored = QCoro::waitFor(owner->sdk->insertGroupMessageToLocalStorage(created.data, group, Owner));
        QVERIFY2(stored.ok(), qPrintable(stored.desc));
        QCOMPARE(stored.data.sender, Owner);
        QCOMPARE(stored.data.groupID, group);

        // It is the owner's last message, without unread; M1 never sees it.
        QTRY_VERIFY(owner->events.lastChange(id) && owner->events.lastChange(id)->lastMessage->msgID == stored.data.msgID);
        QCOMPARE(owner->events.lastChange(id)->unreadCount, 0);
        // History is listed newest first, so the inserted notice is expected at the front.
        QCOMPARE(owner->historyIds({}, group).first(), stored.data.msgID);
        QVERIFY(!m1->historyIds({}, group).contains(stored.data.msgID));
        QVERIFY(QCoro::waitFor(m1->sdk->findMessages({stored.data.msgID})).data.isEmpty());
        QVERIFY(m1->sendText(QStringLiteral("after"), {}, group).ok()); // a round trip for M1's session
        // The count is unchanged although M1 has just sent a text: neither the owner's notice nor
        // M1's own message was reported as received.
        QCOMPARE(m1->events.messages.size(), m1Messages);
        QVERIFY(m1->conversation(id)->lastMessage->msgID != stored.data.msgID);

        // Outsiders cannot write into a group's history, nor in another's name.
        auto out = m_world.login(Out);
        // The outsider creates a message of their own, so the refusal comes from not being a
        // member. The check after it turns this round: M1 is a member but uses the owner's
        // message.
        const auto theirs = QCoro::waitFor(out->sdk->createCustomMessage(QStringLiteral("{}"), QStringLiteral("x")));
        QCOMPARE(QCoro::waitFor(out->sdk->insertGroupMessageToLocalStorage(theirs.data, group, Out)).code,
                 ImCode::PermissionDenied);
        QCOMPARE(QCoro::waitFor(m1->sdk->insertGroupMessageToLocalStorage(created.data, group, M1)).code,
                 ImCode::InvalidArguments); // another user's created message
    }
};

QTEST_GUILESS_MAIN(ImGroupsTest)
#include "test_im_groups.moc"
