// The group service of three signed-in clients against a live stand-in:
// creating (with its local notice), inviting, joining by the join option with
// an application handled by an administrator, roles, muting and all-mute (a
// muted member cannot send), kicking, quitting, transferring, dismissing (a
// local notice for every member), name cards, the search of a group by its ID
// for a non-member, what an ordinary member may not do, the administrators'
// revoke and ban list through the backend, and that nothing of one user's
// groups survives a logout or a switch of user.

#include "account/auth_notifier.h"
#include "account/auth_service.h"
#include "account/storage_service.h"
#include "backend/api_service_with_logging.h"
#include "context/app_context.h"
#include "im/conversation/tim_session_service.h"
#include "signed_in_world.h"
#include "im/group/tim_group_service.h"
#include "im/message/tim_message_service.h"
#include "im/records/custom_payloads.h"
#include "im/sdk/im_sdk.h"
#include "im/tim_service.h"
#include "platform/platform_info.h"
#include "platform/preferences_store.h"
#include "sign_in_fixture.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;
using namespace world;
using sign_in_fixture::waitLoginState;
using sign_in_fixture::waitRestored;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTeamGroup = u"@TGS#demo_team"_s; // 林晓 owns it, 陈伟 manages it, 王芳 is a member

FriendInfo friendOf(const QString &userId)
{
    FriendInfo f;
    f.friendInfo.userID = userId;
    f.friendInfo.userProfile.userID = userId;
    f.friendInfo.userProfile.nickName = userId.toUpper();
    return f;
}

QStringList idsOf(const QList<ImGroupMember> &members)
{
    QStringList ids;
    for (const ImGroupMember &m : members)
        ids.append(m.userID);
    return ids;
}

bool hasGroup(const QList<ImGroupInfo> &groups, const QString &groupId)
{
    return std::any_of(groups.cbegin(), groups.cend(), [&](const ImGroupInfo &g) { return g.groupID == groupId; });
}

// Message revocations a client heard.
struct RevokedEvents : ImMessageListener
{
    QStringList ids;
    void onMessageRevoked(const QString &msgID, const ImGroupMemberBrief &) override { ids.append(msgID); }
};

} // namespace

class GroupServicesTest : public QObject
{
    Q_OBJECT

    SignedInWorld m_clients;

    std::unique_ptr<AppContext> newContext() { return m_clients.newContext(); }
    QStringList newUsers(const QStringList &stems) { return m_clients.newUsers(stems); }

    std::unique_ptr<AppContext> signIn(const QString &id) { return m_clients.signIn(id); }

    struct Trio
    {
        QStringList ids;
        std::unique_ptr<AppContext> a, b, c;
        QString group;
    };

    // Three signed-in users; `a` creates a group with `b` (and `c` when asked).
    Trio trio(bool withC)
    {
        Trio t;
        t.ids = newUsers({u"ga"_s, u"gb"_s, u"gc"_s});
        if (t.ids.isEmpty())
            return t;
        t.a = signIn(t.ids[0]);
        t.b = signIn(t.ids[1]);
        t.c = signIn(t.ids[2]);
        if (!t.a || !t.b || !t.c)
            return t;
        QList<FriendInfo> members{friendOf(t.ids[1])};
        if (withC)
            members.append(friendOf(t.ids[2]));
        TimGroupService &groups = t.a->timGroupService();
        if (!QCoro::waitFor(groups.createGroup(members)))
            return t;
        QCoro::waitFor(groups.getAllGroup());
        t.group = groups.joinedGroupListProvider().value().value(0).groupID;
        return t;
    }

    static QList<ImMessage> history(AppContext &context, const QString &group)
    {
        return QCoro::waitFor(context.imSdk().getGroupHistoryMessageList(group, 50, std::nullopt)).data;
    }

    // The local notices of `kind` in the user's copy of the group's history.
    static QStringList notices(AppContext &context, const QString &group, const QString &kind)
    {
        QStringList texts;
        for (const ImMessage &m : history(context, group)) {
            if (m.customElem && m.customElem->desc == kind)
                texts.append(m.customElem->data);
        }
        return texts;
    }

    bool passwordSignIn(AppContext &context, const QString &phone)
    {
        AuthService &auth = context.authService();
        auth.phoneInput().set(phone);
        auth.passwordInput().set(u"zelko2024"_s);
        return QCoro::waitFor(auth.passwordLogin()) == std::optional(QString()) &&
               waitLoginState(context.loginProvider(), true);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_clients.start());
        QCoro::waitFor(PlatformInfo::init()); // the backend login wants the device facts
    }

    // Creating names the group after the friends and keeps "创建群聊成功" in
    // the creator's history; an invited friend joins at once; the open
    // group's states list the owner first; a name card shows for everyone.
    void createInviteAndNameCards()
    {
        Trio t = trio(false);
        QVERIFY(!t.group.isEmpty());
        TimGroupService &ga = t.a->timGroupService();
        QCOMPARE(ga.joinedGroupListProvider().value().value(0).groupName, t.ids[1].toUpper());
        QCOMPARE(ga.joinedGroupListProvider().value().value(0).role, ImMemberRole::Owner);
        QVERIFY(waitUntil([&] {
            return notices(*t.a, t.group, LocalNotice::kCreateGroupSuccess) == QStringList{u"创建群聊成功"_s};
        }));
        QVERIFY(notices(*t.b, t.group, LocalNotice::kCreateGroupSuccess).isEmpty());

        QVERIFY(QCoro::waitFor(ga.inviteGroup(t.group, {friendOf(t.ids[2])})));
        QCoro::waitFor(t.c->timGroupService().getAllGroup());
        QVERIFY(hasGroup(t.c->timGroupService().joinedGroupListProvider().value(), t.group));

        QVERIFY(QCoro::waitFor(t.b->timGroupService().editGroupInfoNickname(t.group, u"小贝"_s)));
        QCoro::waitFor(ga.getGroupMembers(t.group));
        QCOMPARE(idsOf(ga.groupSettingMemberListProvider().value()).value(0), t.ids[0]);
        QCOMPARE(idsOf(ga.groupSettingMemberListProvider().value()).size(), 3);
        QVERIFY(waitUntil([&] { return ga.groupMyselfInfoProvider().value().has_value(); }));
        QCOMPARE(ga.groupMyselfInfoProvider().value()->role, ImMemberRole::Owner);
        QCoro::waitFor(ga.getGroupAllMembers(t.group));
        const QList<GroupMemberListEntry> entries = ga.groupAllMemberListProvider().value();
        QCOMPARE(entries.size(), 5); // "G" with the two others, "X" with 小贝
        QCOMPARE(std::get<QString>(entries.at(0)), u"G"_s);
        QCOMPARE(std::get<QString>(entries.at(3)), u"X"_s);
        QCOMPARE(std::get<GroupMemberInfo>(entries.at(4)).member.nameCard, u"小贝"_s);
        QCOMPARE(ga.groupAllMemberListProvider().getAllMemberId().size(), 3);
    }

    // A group of 1 owner, 3 administrators and 20 members: the settings grid
    // shows the owner, the administrators and the first 7 members; the name
    // made from 23 friends' names is cut to 32 characters.
    void settingGridAndLongNames()
    {
        QStringList stems{u"go"_s};
        for (int i = 0; i < 23; ++i)
            stems.append(u"gm%1x"_s.arg(i, 2, 10, QLatin1Char('0')));
        const QStringList ids = newUsers(stems);
        QVERIFY(!ids.isEmpty());
        auto owner = signIn(ids[0]);
        QVERIFY(owner);
        TimGroupService &groups = owner->timGroupService();
        QList<FriendInfo> friends;
        QStringList names;
        for (const QString &id : ids.mid(1)) {
            friends.append(friendOf(id));
            names.append(id.toUpper().left(10));
        }
        QVERIFY(QCoro::waitFor(groups.createGroup(friends)));
        QCoro::waitFor(groups.getAllGroup());
        const ImGroupInfo group = groups.joinedGroupListProvider().value().value(0);
        QCOMPARE(group.groupName, names.join(u"、"_s).left(32));
        QCOMPARE(group.memberCount, 24);
        const QStringList admins = ids.mid(21, 3); // the last three joined
        for (const QString &admin : admins)
            QVERIFY(QCoro::waitFor(groups.setMemberAdmin(group.groupID, true, admin)));
        QCoro::waitFor(groups.getGroupMembers(group.groupID));
        QCOMPARE(idsOf(groups.groupSettingMemberListProvider().value()),
                 QStringList{ids[0]} + admins + ids.mid(1, 7));
    }

    // Join option 2 admits at once, 0 refuses, 1 leaves an application that
    // an administrator sees (with the badge) and accepts; a non-member found
    // the group by its ID first.
    void joinByOption_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("needsApproval");
        QTest::newRow("anyone") << ImGroupAddOpt::Any << true << false;
        QTest::newRow("approval") << ImGroupAddOpt::Auth << true << true;
        QTest::newRow("nobody") << ImGroupAddOpt::Forbid << false << false;
    }

    void joinByOption()
    {
        QFETCH(int, option);
        QFETCH(bool, asked);
        QFETCH(bool, needsApproval);
        Trio t = trio(false);
        QVERIFY(!t.group.isEmpty());
        TimGroupService &ga = t.a->timGroupService();
        TimGroupService &gb = t.b->timGroupService();
        TimGroupService &gc = t.c->timGroupService();
        QVERIFY(QCoro::waitFor(ga.setMemberAdmin(t.group, true, t.ids[1])));
        QVERIFY(QCoro::waitFor(ga.editGroupAddType(t.group, ImGroupType::Public, option)));
        QVERIFY(waitUntil([&] { return ga.groupInfoProvider().value() && ga.groupInfoProvider().value()->groupAddOpt == option; }));

        // The non-member finds the group by its ID, as one it is not in.
        auto &hits = t.c->timSessionService().searchGroupFriendProvider();
        QCoro::waitFor(gc.searchLocalGroup(t.group));
        QVERIFY(hits.value() && hits.value()->size() == 1);
        QCOMPARE(hits.value()->first().group.role, ImMemberRole::None);

        QCOMPARE(QCoro::waitFor(gc.joinGroup(t.group, u"请让我加入"_s)), asked);
        if (needsApproval) {
            QVERIFY(waitUntil([&] { return gb.newGroupNoticeCountProvider().value() == 1; }));
            QVERIFY(waitUntil([&] { return gb.newGroupApplicationProvider().value().size() == 1; }));
            const GroupApplication entry = gb.newGroupApplicationProvider().value().first();
            QCOMPARE(entry.groupId, t.group);
            QCOMPARE(entry.pendingCount, 1);
            QCOMPARE(entry.applications.first().fromUser, t.ids[2]);
            QCOMPARE(entry.applications.first().requestMsg, u"请让我加入"_s);
            gb.setGroupApplicationRead();
            QCOMPARE(gb.newGroupNoticeCountProvider().value(), 0);
            QCoro::waitFor(gb.acceptGroupApplication(entry.applications.first()));
            QVERIFY(waitUntil([&] {
                const auto list = gb.newGroupApplicationProvider().value();
                return list.size() == 1 && list.first().pendingCount == 0 &&
                       list.first().applications.first().handleStatus == ImGroupApplicationHandleStatus::ByMe;
            }));
        }
        QCoro::waitFor(gc.getAllGroup());
        QCOMPARE(hasGroup(gc.joinedGroupListProvider().value(), t.group), asked);
    }

    // An administrator mutes a member (whose send is refused), lifts it, and
    // mutes the whole group (ordinary members refused, managers not).
    void rolesAndMutes()
    {
        Trio t = trio(true);
        QVERIFY(!t.group.isEmpty());
        TimGroupService &gb = t.b->timGroupService();
        TimMessageService &cm = t.c->timMessageService();
        TimMessageService &bm = t.b->timMessageService();
        QVERIFY(QCoro::waitFor(t.a->timGroupService().setMemberAdmin(t.group, true, t.ids[1])));
        QCoro::waitFor(gb.getGroupMembers(t.group));
        QVERIFY(waitUntil([&] { return gb.groupMyselfInfoProvider().value() &&
                                       gb.groupMyselfInfoProvider().value()->role == ImMemberRole::Admin; }));

        QVERIFY(QCoro::waitFor(gb.setMemberMute(t.group, 600, t.ids[2])));
        QVERIFY(!QCoro::waitFor(cm.sendTextMessage(u"被禁言了吗"_s, {}, t.group, {})));
        QVERIFY(QCoro::waitFor(gb.setMemberMute(t.group, 0, t.ids[2])));
        QVERIFY(QCoro::waitFor(cm.sendTextMessage(u"可以说话了"_s, {}, t.group, {})));

        QVERIFY(QCoro::waitFor(gb.setAllMemberMute(t.group, true)));
        QVERIFY(!QCoro::waitFor(cm.sendTextMessage(u"全员禁言"_s, {}, t.group, {})));
        QVERIFY(QCoro::waitFor(bm.sendTextMessage(u"管理员照常发言"_s, {}, t.group, {})));
        QVERIFY(QCoro::waitFor(gb.setAllMemberMute(t.group, false)));
        QVERIFY(QCoro::waitFor(cm.sendTextMessage(u"解除了"_s, {}, t.group, {})));
        QVERIFY(QCoro::waitFor(gb.setMemberAdmin(t.group, true, t.ids[2])) == false); // only the owner sets roles
    }

    // A member who is not an administrator is refused every managing
    // operation, and the group stays as it was.
    void memberMayNotManage_data()
    {
        QTest::addColumn<QString>("op");
        for (const char *op : {"kick", "mute", "rename", "all mute", "join option", "make admin", "transfer", "dismiss"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }

    void memberMayNotManage()
    {
        QFETCH(QString, op);
        Trio t = trio(true);
        QVERIFY(!t.group.isEmpty());
        TimGroupService &gc = t.c->timGroupService();
        TimGroupService &ga = t.a->timGroupService();
        const auto before = QCoro::waitFor(ga.getGroupInfo(t.group));
        QCoro::waitFor(ga.getGroupAllMembers(t.group));
        const QList<GroupMemberListEntry> membersBefore = ga.groupAllMemberListProvider().value();
        const QString b = t.ids[1];
        bool done = true;
        if (op == u"kick")
            done = QCoro::waitFor(gc.deleteMember(t.group, {b}));
        else if (op == u"mute")
            done = QCoro::waitFor(gc.setMemberMute(t.group, 600, b));
        else if (op == u"rename")
            done = QCoro::waitFor(gc.editGroupInfoName(t.group, ImGroupType::Public, u"夺权"_s));
        else if (op == u"all mute")
            done = QCoro::waitFor(gc.setAllMemberMute(t.group, true));
        else if (op == u"join option")
            done = QCoro::waitFor(gc.editGroupAddType(t.group, ImGroupType::Public, ImGroupAddOpt::Any));
        else if (op == u"make admin")
            done = QCoro::waitFor(gc.setMemberAdmin(t.group, true, b));
        else if (op == u"transfer")
            done = QCoro::waitFor(gc.transferGroupOwner(t.group, b));
        else if (op == u"dismiss")
            done = QCoro::waitFor(gc.dismissGroupOwner(t.group));
        QVERIFY(!done);
        QVERIFY(QCoro::waitFor(ga.getGroupInfo(t.group)) == before);
        QCoro::waitFor(ga.getGroupAllMembers(t.group));
        QCOMPARE(ga.groupAllMemberListProvider().value().size(), membersBefore.size());
        QVERIFY(ga.groupAllMemberListProvider().value() == membersBefore);
    }

    // The owner hands the group over and may then quit; the new owner kicks
    // a member, whose group list follows by itself; the owner cannot quit.
    void transferQuitAndKick()
    {
        Trio t = trio(true);
        QVERIFY(!t.group.isEmpty());
        TimGroupService &ga = t.a->timGroupService();
        TimGroupService &gb = t.b->timGroupService();
        TimGroupService &gc = t.c->timGroupService();
        QVERIFY(!QCoro::waitFor(ga.exitGroupOwner(t.group)));
        QVERIFY(QCoro::waitFor(ga.transferGroupOwner(t.group, t.ids[1])));
        QCOMPARE(QCoro::waitFor(gb.getGroupInfo(t.group))->owner, t.ids[1]);
        QVERIFY(QCoro::waitFor(ga.exitGroupOwner(t.group)));

        QCoro::waitFor(gc.getAllGroup());
        QVERIFY(hasGroup(gc.joinedGroupListProvider().value(), t.group));
        QVERIFY(QCoro::waitFor(gb.deleteMember(t.group, {t.ids[2]})));
        // The kick event refreshes the kicked member's groups: now none.
        QVERIFY(waitUntil([&] { return gc.joinedGroupListProvider().value().isEmpty(); }));
        QCoro::waitFor(gb.getGroupAllMembers(t.group));
        QCOMPARE(gb.groupAllMemberListProvider().getAllMemberId(), QStringList{t.ids[1]});
    }

    // Every member keeps a local notice of the dismissal: "你解散了群聊" for
    // the owner, "<owner>解散了群聊" for the others.
    void dismissLeavesANoticeWithEveryone()
    {
        Trio t = trio(true);
        QVERIFY(!t.group.isEmpty());
        QVERIFY(QCoro::waitFor(t.a->timGroupService().dismissGroupOwner(t.group)));
        const QString byOwner = t.ids[0].toUpper() + u"解散了群聊"_s;
        QVERIFY(waitUntil([&] { return notices(*t.a, t.group, LocalNotice::kGroupDismissed) == QStringList{u"你解散了群聊"_s}; }));
        QVERIFY(waitUntil([&] { return notices(*t.b, t.group, LocalNotice::kGroupDismissed) == QStringList{byOwner}; }));
        QVERIFY(waitUntil([&] { return notices(*t.c, t.group, LocalNotice::kGroupDismissed) == QStringList{byOwner}; }));
        QVERIFY(!QCoro::waitFor(t.c->timMessageService().sendTextMessage(u"还在吗"_s, {}, t.group, {})));
    }

    // Through the backend: the owner and an administrator revoke a member's
    // message by its sequence (every member hears it) and read the ban list;
    // an ordinary member may do neither, even for another's message.
    void administratorsRevokeAndReadBans_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("owner") << u"13800000001"_s << true;
        QTest::newRow("administrator") << u"13800000002"_s << true;
        QTest::newRow("member") << u"13800000003"_s << false;
    }

    void administratorsRevokeAndReadBans()
    {
        QFETCH(QString, phone);
        QFETCH(bool, allowed);
        const QStringList phones{u"13800000001"_s, u"13800000002"_s, u"13800000003"_s};
        std::vector<std::unique_ptr<AppContext>> clients;
        std::vector<std::unique_ptr<RevokedEvents>> heard;
        AppContext *actor = nullptr;
        for (const QString &p : phones) {
            clients.push_back(newContext());
            QVERIFY(waitRestored(clients.back()->loginProvider()));
            QVERIFY(passwordSignIn(*clients.back(), p));
            heard.push_back(std::make_unique<RevokedEvents>());
            clients.back()->imSdk().addMessageListener(heard.back().get());
            if (p == phone)
                actor = clients.back().get();
        }
        // 陈伟 speaks when the member is the actor (not their own message), else 王芳.
        AppContext &speaker = allowed ? *clients[2] : *clients[1];
        QVERIFY(QCoro::waitFor(speaker.timMessageService().sendTextMessage(u"请撤回这条"_s, {}, kTeamGroup, {})));
        const ImMessage said = history(speaker, kTeamGroup).first();
        QCOMPARE(said.textElem.value_or(ImTextElem{}).text, u"请撤回这条"_s);
        const auto revoked = QCoro::waitFor(actor->apiService().revokeMessage(
            kTeamGroup, QString::number(said.seq), actor->timService().loggedInUser(), u"违规"_s));
        QCOMPARE(revoked == std::optional(true), allowed);
        if (allowed) {
            for (const auto &events : heard)
                QVERIFY(waitUntil([&] { return events->ids.contains(said.msgID); }));
        }
        QCOMPARE(history(speaker, kTeamGroup).first().status == ImMessageStatus::Revoked, allowed);
        // A revoked message keeps no text for anyone.
        QCOMPARE(history(speaker, kTeamGroup).first().textElem.value_or(ImTextElem{}).text.isEmpty(), allowed);
        QCOMPARE(QCoro::waitFor(actor->apiService().getGroupBanList(kTeamGroup)).has_value(), allowed);
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i]->imSdk().removeMessageListener(heard[i].get());
            QCoro::waitFor(clients[i]->loginProvider().logout());
        }
    }

    // Leaving a last group publishes an empty list (not the old one), and a
    // logout or another user's login drops every group state of the user.
    void nothingStaysAcrossUsers()
    {
        Trio t = trio(true);
        QVERIFY(!t.group.isEmpty());
        TimGroupService &gc = t.c->timGroupService();
        QCoro::waitFor(gc.getAllGroup());
        QCOMPARE(gc.joinedGroupListProvider().value().size(), 1);
        QVERIFY(QCoro::waitFor(gc.exitGroupOwner(t.group)));
        QCoro::waitFor(gc.getAllGroup());
        QVERIFY(gc.joinedGroupListProvider().value().isEmpty());

        // 1: the owner's states are filled ...
        TimGroupService &ga = t.a->timGroupService();
        QVERIFY(QCoro::waitFor(ga.editGroupAddType(t.group, ImGroupType::Public, ImGroupAddOpt::Auth)));
        QVERIFY(QCoro::waitFor(t.c->timGroupService().joinGroup(t.group, u"回来"_s)));
        QVERIFY(waitUntil([&] { return ga.newGroupNoticeCountProvider().value() == 1; }));
        QCoro::waitFor(ga.getAllGroup());
        ga.showTagGroupList(u"1"_s);
        QCoro::waitFor(ga.getGroupMembers(t.group));
        QCoro::waitFor(ga.getGroupAllMembers(t.group));
        QVERIFY(waitUntil([&] { return ga.groupMyselfInfoProvider().value().has_value(); }));
        QCOMPARE(ga.myGroupListProvider().value().size(), 1);
        const auto empty = [&] {
            return !ga.groupInfoProvider().value() && ga.groupSettingMemberListProvider().value().isEmpty() &&
                   !ga.groupMyselfInfoProvider().value() && ga.groupAllMemberListProvider().value().isEmpty() &&
                   ga.joinedGroupListProvider().value().isEmpty() && ga.myGroupListProvider().value().isEmpty() &&
                   ga.newGroupApplicationProvider().value().isEmpty() && ga.newGroupNoticeCountProvider().value() == 0;
        };
        // ... and gone with another user's login on the same client ...
        const QString other = newUsers({u"gd"_s}).value(0);
        QVERIFY(!other.isEmpty());
        QVERIFY(QCoro::waitFor(t.a->timService().login(other, sigOf(other))));
        QVERIFY(empty());
        QCoro::waitFor(ga.getAllGroup());
        QVERIFY(empty());
        // ... and with a logout.
        QVERIFY(QCoro::waitFor(t.a->timService().login(t.ids[0], sigOf(t.ids[0]))));
        QVERIFY(waitUntil([&] { return ga.newGroupNoticeCountProvider().value() == 1; }));
        QCoro::waitFor(t.a->timService().logout());
        QVERIFY(empty());
    }
};

QTEST_GUILESS_MAIN(GroupServicesTest)
#include "test_group_services.moc"
