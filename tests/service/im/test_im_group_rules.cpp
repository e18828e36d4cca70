// The stand-in's group rules through RemoteImSdk, called directly as any
// client could: who may kick, mute, edit, set roles, transfer, dismiss and
// quit (a refused call changes nothing), joining and inviting by the group's
// options with applications handled by a manager, the tips message of each
// change, muting that stops sends, dismissing, and the group search.

#include "im_chat_support.h"

using namespace zelko;
using namespace imchat;

namespace {
// Roles in each new group: Admin is raised to administrator, M1 usually acts as the ordinary
// member, M2 is usually the one acted upon, and Out starts outside.
const QString Owner = QStringLiteral("rule_owner");
const QString Admin = QStringLiteral("rule_admin");
const QString M1 = QStringLiteral("rule_m1");
const QString M2 = QStringLiteral("rule_m2");
const QString Out = QStringLiteral("rule_out");

// Group events beyond what ChatListener keeps.
struct GroupEvents : ImGroupListener
{
    // Each event is kept as one string so that a test can look for it with contains(). The logs
    // are not emptied between tests; entries stay apart because every test makes its own group and
    // the group ID is part of the string.
    QStringList dismissed; // "groupID by operator"
    QStringList applications; // "groupID from applicant"
    QStringList processed; // "groupID agreed|refused"

    void onGroupDismissed(const QString &groupID, const ImGroupMemberBrief &op) override
    {
        dismissed.append(groupID + QStringLiteral(" by ") + op.userID);
    }
    void onJoinApplicationReceived(const QString &groupID, const ImGroupMemberBrief &applicant, const QString &) override
    {
        applications.append(groupID + QStringLiteral(" from ") + applicant.userID);
    }
    // Keeps the outcome only. Who handled the application and the reason given are left out, so
    // tests cannot check those through this log.
    void onApplicationProcessed(const QString &groupID, const ImGroupMemberBrief &, bool agreed, const QString &) override
    {
        processed.append(groupID + (agreed ? QStringLiteral(" agreed") : QStringLiteral(" refused")));
    }
};

// What a refused call must leave as it was: the group, its members and its history.
struct GroupSnapshot
{
    ImGroupInfo info;
    QList<ImGroupMember> members;
    QStringList history;
    // Compares the three members in turn, so a field added to this struct takes part without
    // further work, provided its type can be compared.
    bool operator==(const GroupSnapshot &) const = default;
};
} // namespace

class ImGroupRulesTest : public QObject
{
    Q_OBJECT

    ChatWorld m_world;
    // These clients stay logged in for the whole class, unlike tests that log in per function.
    // Being declared after m_world, they are destroyed before it.
    std::unique_ptr<ChatClient> m_owner, m_admin, m_m1, m_m2, m_out;
    GroupEvents m_ownerEvents, m_adminEvents, m_m1Events, m_m2Events, m_outEvents;

    // Turns a user ID from a data row into its client. A name that matches none of the first four
    // falls through to m_out and acts as the outsider, so rows should use the constants above.
    ChatClient &client(const QString &user)
    {
        return *(user == Owner ? m_owner : user == Admin ? m_admin : user == M1 ? m_m1 : user == M2 ? m_m2 : m_out);
    }

    // Owner, an administrator and two members; its ID.
    QString newGroup()
    {
        // createGroup() adds all three in the same way, and the administrator's role is then given
        // in a second step. The result is empty when either step fails, and that second step is
        // also why each group's history has a role tips right after the creation.
        const QString group = m_world.createGroup(*m_owner, {Admin, M1, M2});
        if (!group.isEmpty() && !QCoro::waitFor(m_owner->sdk->setGroupMemberRole(group, Admin, ImMemberRole::Admin)).ok())
            return {};
        return group;
    }

    // Reads the group through the owner whoever the actor was, so an outsider's refused call can
    // be judged too. It needs the owner to be still in an existing group, which is why rights()
    // takes the second snapshot only after a refusal.
    GroupSnapshot snapshot(const QString &group)
    {
        GroupSnapshot s;
        s.info = QCoro::waitFor(m_owner->sdk->getGroupsInfo({group})).data.value(0).info;
        // Reads the first page of members, which has to hold the four of a group made by
        // newGroup().
        s.members = QCoro::waitFor(m_owner->sdk->getGroupMemberList(group, ImMemberFilter::All, QStringLiteral("0")))
                        .data.memberInfoList;
        for (ImGroupMember &m : s.members)
            m.isOnline = false; // presence is not the group's state
        // Message IDs are enough here: if a refused call still wrote its tips message, the list
        // would be one entry longer.
        s.history = m_owner->historyIds({}, group);
        return s;
    }

    // Maps the op text of a data row to one SDK call made as the actor. The targets are fixed,
    // with M2 as the ordinary member, so a row with M1 as actor is about acting on somebody else.
    ImResult run(const QString &op, ChatClient &actor, const QString &group)
    {
        // Prepared for the three setGroupInfo() cases, each of which sets one more field. Fields
        // left unset are not touched: in eachChangeHasItsTips the all-mute change reports its own
        // flag and no other.
        ImGroupInfoChange change;
        change.groupID = group;
        change.groupType = QStringLiteral("Public");
        if (op == u"kick member")
            return QCoro::waitFor(actor.sdk->kickGroupMember(group, {M2}, {}));
        if (op == u"kick owner")
            return QCoro::waitFor(actor.sdk->kickGroupMember(group, {Owner}, {}));
        if (op == u"kick admin")
            return QCoro::waitFor(actor.sdk->kickGroupMember(group, {Admin}, {}));
        // The duration is in seconds; 0 would lift a mute, as mutesStopSends shows.
        if (op == u"mute member")
            return QCoro::waitFor(actor.sdk->muteGroupMember(group, M2, 600));
        if (op == u"mute owner")
            return QCoro::waitFor(actor.sdk->muteGroupMember(group, Owner, 600));
        if (op == u"rename") {
            change.groupName = QStringLiteral("新群名");
            return QCoro::waitFor(actor.sdk->setGroupInfo(change));
        }
        if (op == u"mute all") {
            change.isAllMuted = true;
            return QCoro::waitFor(actor.sdk->setGroupInfo(change));
        }
        if (op == u"join option") {
            change.groupAddOpt = ImGroupAddOpt::Any;
            return QCoro::waitFor(actor.sdk->setGroupInfo(change));
        }
        if (op == u"make admin")
            return QCoro::waitFor(actor.sdk->setGroupMemberRole(group, M2, ImMemberRole::Admin));
        if (op == u"transfer")
            return QCoro::waitFor(actor.sdk->transferGroupOwner(group, M2));
        if (op == u"dismiss")
            return QCoro::waitFor(actor.sdk->dismissGroup(group));
        if (op == u"quit")
            return QCoro::waitFor(actor.sdk->quitGroup(group));
        if (op == u"name card of M2")
            return QCoro::waitFor(actor.sdk->setGroupMemberNameCard(group, M2, QStringLiteral("改名")));
        if (op == u"member list") {
            // This call returns a page and not an ImResult, so its code and text are carried over
            // into one. rights() looks at the code and, for a refusal, at the text.
            const auto page = QCoro::waitFor(actor.sdk->getGroupMemberList(group, ImMemberFilter::All, QStringLiteral("0")));
            return ImResult::failure(page.code, page.desc);
        }
        // Rows expect either Ok or PermissionDenied, so a misspelt op ends here with
        // InvalidArguments and fails its row.
        return ImResult::failure(ImCode::InvalidArguments, QStringLiteral("unknown case"));
    }

private slots:
    // The other test functions use these clients without checking them again, so all five logins
    // are verified here; a failure makes Qt Test skip the rest. The listeners are registered by
    // address and record events of every later test.
    void initTestCase()
    {
        QVERIFY(m_world.start({Owner, Admin, M1, M2, Out}));
        m_owner = m_world.login(Owner);
        m_admin = m_world.login(Admin);
        m_m1 = m_world.login(M1);
        m_m2 = m_world.login(M2);
        m_out = m_world.login(Out);
        QVERIFY(m_owner && m_admin && m_m1 && m_m2 && m_out);
        m_owner->sdk->addGroupListener(&m_ownerEvents);
        m_admin->sdk->addGroupListener(&m_adminEvents);
        m_m1->sdk->addGroupListener(&m_m1Events);
        m_m2->sdk->addGroupListener(&m_m2Events);
        m_out->sdk->addGroupListener(&m_outEvents);
    }

    // Who may do what; a refused call answers its code and changes nothing.
    void rights_data()
    {
        // The op texts in the rows are plain literals, which Qt Test stores as QString, matching
        // the type of this column.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("actor");
        QTest::addColumn<int>("code");
        const int ok = ImCode::Ok, denied = ImCode::PermissionDenied;
        QTest::newRow("owner kicks a member") << "kick member" << Owner << ok;
        QTest::newRow("admin kicks a member") << "kick member" << Admin << ok;
        QTest::newRow("member kicks a member") << "kick member" << M1 << denied;
        QTest::newRow("outsider kicks a member") << "kick member" << Out << denied;
        QTest::newRow("admin kicks the owner") << "kick owner" << Admin << denied;
        QTest::newRow("owner kicks an admin") << "kick admin" << Owner << ok;
        // Owner is both actor and target: the right to kick members and administrators does not
        // reach to the owner's own place in the group.
        QTest::newRow("owner kicks themselves") << "kick owner" << Owner << denied;
        QTest::newRow("admin mutes a member") << "mute member" << Admin << ok;
        QTest::newRow("member mutes a member") << "mute member" << M1 << denied;
        QTest::newRow("admin mutes the owner") << "mute owner" << Admin << denied;
        QTest::newRow("admin renames") << "rename" << Admin << ok;
        QTest::newRow("member renames") << "rename" << M1 << denied;
        QTest::newRow("outsider renames") << "rename" << Out << denied;
        QTest::newRow("member mutes all") << "mute all" << M1 << denied;
        QTest::newRow("member changes the join option") << "join option" << M1 << denied;
        QTest::newRow("owner makes an admin") << "make admin" << Owner << ok;
        QTest::newRow("admin makes an admin") << "make admin" << Admin << denied;
        QTest::newRow("admin transfers") << "transfer" << Admin << denied;
        QTest::newRow("member transfers") << "transfer" << M1 << denied;
        QTest::newRow("owner transfers") << "transfer" << Owner << ok;
        QTest::newRow("admin dismisses") << "dismiss" << Admin << denied;
        QTest::newRow("member dismisses") << "dismiss" << M1 << denied;
        QTest::newRow("owner quits") << "quit" << Owner << denied;
        QTest::newRow("member quits") << "quit" << M1 << ok;
        // These three rows share one op, the name card of M2, and differ only in the actor: M1 is
        // a stranger to the card, M2 its holder, and Admin a manager.
        QTest::newRow("member sets another's name card") << "name card of M2" << M1 << denied;
        QTest::newRow("member sets their own name card") << "name card of M2" << M2 << ok;
        QTest::newRow("admin sets a member's name card") << "name card of M2" << Admin << ok;
        QTest::newRow("outsider reads the members") << "member list" << Out << denied;
    }

    void rights()
    {
        QFETCH(QString, op);
        QFETCH(QString, actor);
        QFETCH(int, code);
        // Made anew for each row, because the allowed operations kick people, change the owner or
        // have a member leave, which would spoil the next row.
        const QString group = newGroup();
        QVERIFY(!group.isEmpty());
        const GroupSnapshot before = snapshot(group);
        const ImResult result = run(op, client(actor), group);
        QCOMPARE(result.code, code);
        if (code != ImCode::Ok) {
            QVERIFY(!result.desc.isEmpty());
            // Equality of the snapshots covers the settings, the members with their roles, and the
            // history, so a call that is refused but has already done half its work is caught.
            QVERIFY(snapshot(group) == before);
        }
    }

    void unknownOrDismissedGroups()
    {
        // An ID that was never given out and, below, a group that has been dismissed are answered
        // with the same code.
        QCOMPARE(QCoro::waitFor(m_owner->sdk->quitGroup(QStringLiteral("@TGS#nothing"))).code, ImCode::GroupNotFound);
        const QString group = newGroup();
        QVERIFY(QCoro::waitFor(m_owner->sdk->dismissGroup(group)).ok());
        QCOMPARE(QCoro::waitFor(m_owner->sdk->dismissGroup(group)).code, ImCode::GroupNotFound);
        QCOMPARE(QCoro::waitFor(m_out->sdk->joinGroup(group, {})).code, ImCode::GroupNotFound);
        // The group is gone here as well, yet the answer is InvalidArguments and not
        // GroupNotFound: the role value is checked before the group is looked up.
        QCOMPARE(QCoro::waitFor(m_owner->sdk->setGroupMemberRole(group, M1, 250)).code, ImCode::InvalidArguments);
    }

    // Join option 0 refuses, 2 admits at once, 1 waits for a manager who
    // accepts or refuses; the handled application stays listed.
    void joinByOption_data()
    {
        // The code is what joinGroup() itself answers, and member is whether Out is in at the end.
        // Under Auth the two can differ: handing in an application succeeds with Ok even when an
        // administrator refuses it later. The accept column matters only for those rows.
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("member");
        QTest::newRow("nobody may join") << ImGroupAddOpt::Forbid << false << ImCode::GroupJoinRefused << false;
        QTest::newRow("anyone may join") << ImGroupAddOpt::Any << false << ImCode::Ok << true;
        QTest::newRow("approved by an admin") << ImGroupAddOpt::Auth << true << ImCode::Ok << true;
        QTest::newRow("refused by an admin") << ImGroupAddOpt::Auth << false << ImCode::Ok << false;
    }

    void joinByOption()
    {
        QFETCH(int, option);
        QFETCH(bool, accept);
        QFETCH(int, code);
        QFETCH(bool, member);
        const QString group = newGroup();
        ImGroupInfoChange change{group, QStringLiteral("Public")};
        change.groupAddOpt = option;
        QVERIFY(QCoro::waitFor(m_owner->sdk->setGroupInfo(change)).ok());
        // Applications left unread by earlier tests would add to the administrator's count.
        // Marking all as read first lets the check below expect exactly 1 for this group.
        QVERIFY(QCoro::waitFor(m_admin->sdk->setGroupApplicationRead()).ok());
        QCOMPARE(QCoro::waitFor(m_out->sdk->joinGroup(group, QStringLiteral("让我进群"))).code, code);

        if (option == ImGroupAddOpt::Auth) {
            const QString announced = group + QStringLiteral(" from ") + Out;
            QTRY_VERIFY(m_adminEvents.applications.contains(announced));
            QTRY_VERIFY(m_ownerEvents.applications.contains(announced));
            // Checked only after both managers have the announcement, so that M1 has had a fair
            // chance to receive one as well.
            QVERIFY(!m_m1Events.applications.contains(announced)); // managers only
            // Asking again while the first application is pending is not an error. The entry is
            // replaced, so the list carries the text "again" and not the earlier one.
            QCOMPARE(QCoro::waitFor(m_out->sdk->joinGroup(group, QStringLiteral("again"))).code, ImCode::Ok);
            auto pending = QCoro::waitFor(m_admin->sdk->getGroupApplicationList()).data;
            QCOMPARE(pending.unreadCount, 1); // the repeated request replaced the first
            // Handled applications from earlier rows stay in the list, so the newest has to come
            // first for value(0) to be the right one; the group ID and applicant checked next
            // confirm it.
            const ImGroupApplication application = pending.groupApplicationList.value(0);
            QCOMPARE(application.groupID, group);
            QCOMPARE(application.fromUser, Out);
            QCOMPARE(application.requestMsg, QStringLiteral("again"));
            QCOMPARE(application.type, ImGroupApplicationType::Join);
            QCOMPARE(application.handleStatus, ImGroupApplicationHandleStatus::Unhandled);
            // An ordinary member cannot handle it.
            QCOMPARE(QCoro::waitFor(m_m1->sdk->acceptGroupApplication(application, {})).code, ImCode::PermissionDenied);
            const ImResult handled = accept ? QCoro::waitFor(m_admin->sdk->acceptGroupApplication(application, {}))
                                            : QCoro::waitFor(m_admin->sdk->refuseGroupApplication(application, {}));
            QVERIFY(handled.ok());
            // The first answer settles the application for all managers: the owner's late accept
            // finds nothing left to handle, whether the administrator agreed or refused.
            QCOMPARE(QCoro::waitFor(m_owner->sdk->acceptGroupApplication(application, {})).code,
                     ImCode::NoGroupApplication); // handled once
            QTRY_VERIFY(m_outEvents.processed.contains(group + (accept ? QStringLiteral(" agreed") : QStringLiteral(" refused"))));
            const auto byAdmin = QCoro::waitFor(m_admin->sdk->getGroupApplicationList()).data;
            const auto byOwner = QCoro::waitFor(m_owner->sdk->getGroupApplicationList()).data;
            // The status depends on who reads it. The same handled application is ByMe for the
            // administrator who answered and ByOther for the owner.
            QCOMPARE(byAdmin.groupApplicationList.value(0).handleStatus, ImGroupApplicationHandleStatus::ByMe);
            QCOMPARE(byOwner.groupApplicationList.value(0).handleStatus, ImGroupApplicationHandleStatus::ByOther);
            QCOMPARE(byAdmin.groupApplicationList.value(0).handleResult,
                     accept ? ImGroupApplicationHandleResult::Agree : ImGroupApplicationHandleResult::Refuse);
            // Handling the application also took it out of the unread count; no read call was made
            // since it arrived.
            QCOMPARE(byAdmin.unreadCount, 0);
        }
        // The role in the group info is that of the user who asks, so Out asks for itself.
        // Comparing it with Member gives true or false, to match the row's member column.
        const auto roleOfOut = QCoro::waitFor(m_out->sdk->getGroupsInfo({group})).data.value(0).info.role;
        QCOMPARE(roleOfOut == ImMemberRole::Member, member);
        if (member) {
            // Joining twice is refused even where anyone may join. The conversation then has to
            // reach Out before the last check, which shows that a new member can speak.
            QCOMPARE(QCoro::waitFor(m_out->sdk->joinGroup(group, {})).code, ImCode::AlreadyInGroup);
            QTRY_VERIFY(m_out->conversation(QStringLiteral("group_") + group).has_value());
            QVERIFY(m_out->sendText(QStringLiteral("我来了"), {}, group).ok());
        }
    }

    // An ordinary member follows the invite option; managers always invite.
    void inviteByOption_data()
    {
        // The code is the answer to the inviter. With needsApproval the call gives Ok although Out
        // is not in yet, and the owner has to accept first.
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("inviter");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("needsApproval");
        QTest::newRow("forbidden for members") << ImGroupAddOpt::Forbid << M1 << ImCode::GroupJoinRefused << false;
        QTest::newRow("forbidden, but an admin") << ImGroupAddOpt::Forbid << Admin << ImCode::Ok << false;
        QTest::newRow("member, needs approval") << ImGroupAddOpt::Auth << M1 << ImCode::Ok << true;
        QTest::newRow("member, free") << ImGroupAddOpt::Any << M1 << ImCode::Ok << false;
    }

    void inviteByOption()
    {
        QFETCH(int, option);
        QFETCH(QString, inviter);
        QFETCH(int, code);
        QFETCH(bool, needsApproval);
        const QString group = newGroup();
        ImGroupInfoChange change{group, QStringLiteral("Public")};
        // Invitations follow approveOpt, a separate setting from the groupAddOpt that governs
        // joining. The group's join option is left as it was created.
        change.approveOpt = option;
        QVERIFY(QCoro::waitFor(m_owner->sdk->setGroupInfo(change)).ok());
        QCOMPARE(QCoro::waitFor(client(inviter).sdk->inviteUserToGroup(group, {Out})).code, code);
        // A lambda and not a stored value, because the role is needed twice, before and after the
        // approval, and must be asked for again each time.
        const auto roleOfOut = [&] { return QCoro::waitFor(m_out->sdk->getGroupsInfo({group})).data.value(0).info.role; };
        if (needsApproval) {
            QCOMPARE(roleOfOut(), ImMemberRole::None);
            const auto list = QCoro::waitFor(m_owner->sdk->getGroupApplicationList()).data.groupApplicationList;
            const ImGroupApplication application = list.value(0);
            QCOMPARE(application.type, ImGroupApplicationType::InviteNeedsApproval);
            // In an invitation fromUser is the inviter and toUser the one invited, whereas in a
            // join application fromUser is the applicant.
            QCOMPARE(application.fromUser, inviter);
            QCOMPARE(application.toUser, Out);
            QVERIFY(QCoro::waitFor(m_owner->sdk->acceptGroupApplication(application, {})).ok());
        }
        // Covers all rows: Out is a member wherever the invitation went through, directly or after
        // approval, and is still outside where it was refused.
        QCOMPARE(roleOfOut(), code == ImCode::Ok ? ImMemberRole::Member : ImMemberRole::None);
        if (code == ImCode::Ok)
            QCOMPARE(QCoro::waitFor(m_owner->sdk->inviteUserToGroup(group, {Out})).code, ImCode::AlreadyInGroup);
    }

    // Every change leaves its tips message in the members' history.
    void eachChangeHasItsTips()
    {
        // The steps depend on their order. Admin has to make the changes that need a manager
        // before being set back to an ordinary member, and the owner has to do the demoting and
        // kicking before handing the group over.
        const QString group = newGroup();
        ImGroupInfoChange change{group, QStringLiteral("Public")};
        // Two fields in one call make one tips message with two flags, expected below as "7 flag1
        // flag12", and not two messages.
        change.groupName = QStringLiteral("改过的名字");
        change.approveOpt = ImGroupAddOpt::Auth;
        QVERIFY(QCoro::waitFor(m_admin->sdk->setGroupInfo(change)).ok());
        ImGroupInfoChange mute{group, QStringLiteral("Public")};
        mute.isAllMuted = true;
        QVERIFY(QCoro::waitFor(m_admin->sdk->setGroupInfo(mute)).ok());
        ImGroupInfoChange protect{group, QStringLiteral("Public")};
        protect.customInfo.insert(QStringLiteral("member_protect"), QStringLiteral("1"));
        QVERIFY(QCoro::waitFor(m_admin->sdk->setGroupInfo(protect)).ok()); // stored only, no tips
        QVERIFY(QCoro::waitFor(m_admin->sdk->muteGroupMember(group, M1, 300)).ok());
        QVERIFY(QCoro::waitFor(m_owner->sdk->setGroupMemberRole(group, Admin, ImMemberRole::Member)).ok());
        QVERIFY(QCoro::waitFor(m_owner->sdk->kickGroupMember(group, {M2}, {})).ok());
        QVERIFY(QCoro::waitFor(m_m1->sdk->quitGroup(group)).ok());
        // The new owner is the former administrator, by now an ordinary member, so the group can
        // be handed to anyone in it and not just to a manager.
        QVERIFY(QCoro::waitFor(m_owner->sdk->transferGroupOwner(group, Admin)).ok());

        // Newest first, and 20 leaves room for the nine tips expected. Index 0 is the transfer, 1
        // the quitting of M1 and 2 the kick of M2, which is the entry looked for later in M2's own
        // history.
        const auto history = QCoro::waitFor(m_owner->sdk->getGroupHistoryMessageList(group, 20, std::nullopt)).data;
        QStringList kinds;
        // Walks backwards to get the oldest first, the order in which the steps were made.
        // groupTipsElem is dereferenced for each message, so no ordinary text may be sent to this
        // group.
        for (auto it = history.crbegin(); it != history.crend(); ++it) {
            const ImGroupTipsElem &tips = *it->groupTipsElem;
            // Turns each tips message into a line of its type, then change flags, then muted users
            // with seconds, then the members concerned. The mute of M1 for 300 seconds becomes "8
            // rule_m1:300s".
            QString kind = QString::number(tips.type);
            for (const ImGroupChangeInfo &c : tips.groupChangeInfoList)
                kind += QStringLiteral(" flag%1").arg(c.type);
            for (const ImGroupMemberChangeInfo &c : tips.memberChangeInfoList)
                kind += QStringLiteral(" %1:%2s").arg(c.userID).arg(c.muteTime);
            for (const ImGroupMemberBrief &m : tips.memberList)
                kind += QStringLiteral(" ") + m.userID;
            kinds.append(kind);
        }
        // The first two lines come from newGroup(), the creation and the administrator's role; the
        // other seven follow from the calls above. The change of customInfo has no line, so its
        // silence is checked here too.
        QCOMPARE(kinds, (QStringList{QStringLiteral("2 ") + Admin + " " + M1 + " " + M2, // created
                                     QStringLiteral("5 ") + Admin,
                                     QStringLiteral("7 flag1 flag12"),
                                     QStringLiteral("7 flag8"),
                                     QStringLiteral("8 ") + M1 + ":300s",
                                     QStringLiteral("6 ") + Admin,
                                     QStringLiteral("4 ") + M2,
                                     QStringLiteral("3 ") + M1,
                                     QStringLiteral("7 flag5")}));
        const ImGroupInfo info = QCoro::waitFor(m_owner->sdk->getGroupsInfo({group})).data.value(0).info;
        QCOMPARE(info.groupName, QStringLiteral("改过的名字"));
        QCOMPARE(info.owner, Admin);
        // The former owner is asking and now sees an ordinary member's role: transferring does not
        // remove them from the group or leave them as administrator.
        QCOMPARE(info.role, ImMemberRole::Member);
        QCOMPARE(info.customInfo.value(QStringLiteral("member_protect")), QStringLiteral("1"));
        QVERIFY(info.isAllMuted);
        // The kicked member saw their own removal, and the group is gone from their list.
        QVERIFY(m_m2->historyIds({}, group).contains(history.at(2).msgID));
        const auto m2Groups = QCoro::waitFor(m_m2->sdk->getJoinedGroupList()).data;
        QVERIFY(std::none_of(m2Groups.cbegin(), m2Groups.cend(), [&](const ImGroupInfo &g) { return g.groupID == group; }));
    }

    // A mute by an administrator, then all-mute, stop a member's sends; lifting them lets the member speak.
    void mutesStopSends()
    {
        const QString group = newGroup();
        QVERIFY(QCoro::waitFor(m_admin->sdk->muteGroupMember(group, M1, 3600)).ok());
        QCOMPARE(m_m1->sendText(QStringLiteral("hi"), {}, group).code, ImCode::PermissionDenied);
        // While the mute lasts, muteUntil is above zero; after the lift it must be exactly 0
        // again. The qint64 in that later check gives QCOMPARE the same type on both sides.
        QVERIFY(QCoro::waitFor(m_owner->sdk->getGroupMembersInfo(group, {M1})).data.value(0).muteUntil > 0);
        // A duration of 0 ends the mute at once, well before the 3600 seconds are over.
        QVERIFY(QCoro::waitFor(m_admin->sdk->muteGroupMember(group, M1, 0)).ok());
        QVERIFY(m_m1->sendText(QStringLiteral("hi"), {}, group).ok());
        QCOMPARE(QCoro::waitFor(m_owner->sdk->getGroupMembersInfo(group, {M1})).data.value(0).muteUntil, qint64(0));

        ImGroupInfoChange all{group, QStringLiteral("Public")};
        all.isAllMuted = true;
        QVERIFY(QCoro::waitFor(m_admin->sdk->setGroupInfo(all)).ok());
        QCOMPARE(m_m1->sendText(QStringLiteral("hi"), {}, group).code, ImCode::PermissionDenied);
        // Muting all holds back ordinary members only, so the administrator who set it can still
        // write.
        QVERIFY(m_admin->sendText(QStringLiteral("managers still speak"), {}, group).ok());
        // Reuses the same change object with the flag turned round. The false has to be sent
        // explicitly, since a field that is not set leaves the group as it is.
        all.isAllMuted = false;
        QVERIFY(QCoro::waitFor(m_admin->sdk->setGroupInfo(all)).ok());
        QVERIFY(m_m1->sendText(QStringLiteral("hi"), {}, group).ok());
    }

    // Every member, the owner included, hears the dismissal; the group leaves
    // their lists, sends stop, and a local notice can still be kept.
    void dismissReachesEveryone()
    {
        const QString group = newGroup();
        QVERIFY(QCoro::waitFor(m_owner->sdk->dismissGroup(group)).ok());
        const QString heard = group + QStringLiteral(" by ") + Owner;
        // Loops over pointers because the listeners must be looked at in place: the waits need to
        // see entries that arrive while they run.
        for (GroupEvents *events : {&m_ownerEvents, &m_adminEvents, &m_m1Events, &m_m2Events})
            QTRY_VERIFY(events->dismissed.contains(heard));
        // Out was never in this group. The check follows the four waits, so the dismissal has
        // already gone round by then.
        QVERIFY(!m_outEvents.dismissed.contains(heard));
        const auto joined = QCoro::waitFor(m_m1->sdk->getJoinedGroupList()).data;
        QVERIFY(std::none_of(joined.cbegin(), joined.cend(), [&](const ImGroupInfo &g) { return g.groupID == group; }));
        // Sending to a dismissed group answers InvalidArguments, whereas group operations on one
        // answer GroupNotFound, as unknownOrDismissedGroups shows. Callers have to expect both.
        QCOMPARE(m_m1->sendText(QStringLiteral("hello?"), {}, group).code, ImCode::InvalidArguments);
        const auto notice = QCoro::waitFor(m_m1->sdk->createCustomMessage(QStringLiteral("群主解散了群聊"),
                                                                          QStringLiteral("group_dismissed")));
        // Keeping the notice is a local matter of M1's client, so it succeeds although the group
        // no longer takes messages; M1 is named as its sender.
        QVERIFY(QCoro::waitFor(m_m1->sdk->insertGroupMessageToLocalStorage(notice.data, group, M1)).ok());
    }

    // An outsider finds a group by its exact ID only (own role 0); members also by name.
    void searchByIdForOutsiders()
    {
        const QString group = newGroup();
        ImGroupInfoChange rename{group, QStringLiteral("Public")};
        // No other test uses this name, so the search by name below can expect exactly one hit
        // even though groups from earlier tests remain.
        rename.groupName = QStringLiteral("搜索测试群");
        QVERIFY(QCoro::waitFor(m_owner->sdk->setGroupInfo(rename)).ok());
        // Hands back just the data, so a failed search would look like an empty one. The checks
        // that expect a hit, with the same kind of call, guard against that.
        const auto search = [](ChatClient &c, const QString &keyword) {
            return QCoro::waitFor(c.sdk->searchGroups({keyword}, true, true)).data;
        };
        const auto byId = search(*m_out, group);
        QCOMPARE(byId.size(), 1);
        QCOMPARE(byId.first().groupID, group);
        QCOMPARE(byId.first().role, ImMemberRole::None);
        QVERIFY(search(*m_out, QStringLiteral("搜索测试")).isEmpty());
        // The ID without its last character finds nothing, so an outsider cannot discover groups
        // by trying the beginnings of IDs.
        QVERIFY(search(*m_out, group.left(group.size() - 1)).isEmpty());
        // For a member a part of the name is enough: "搜索测试" finds "搜索测试群". The same keyword gave
        // the outsider nothing.
        const auto byName = search(*m_m1, QStringLiteral("搜索测试"));
        QCOMPARE(byName.size(), 1);
        QCOMPARE(byName.first().role, ImMemberRole::Member);
        // A search without keywords is refused as a bad argument and does not return everything or
        // an empty list.
        QCOMPARE(QCoro::waitFor(m_out->sdk->searchGroups({}, true, true)).code, ImCode::InvalidArguments);
    }
};

QTEST_GUILESS_MAIN(ImGroupRulesTest)
#include "test_im_group_rules.moc"
