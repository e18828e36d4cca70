// The friend, friend-group and user services of signed-in clients against a
// live stand-in: requests with their kept statuses and badge, requests made
// while offline, remarks, friend groups, delete, block list, presence, the
// login steps that set the IM profile and the default friend group, and that
// nothing of one user's friends survives a logout or a switch of user.

#include "account/auth_notifier.h"
#include "account/auth_service.h"
#include "account/storage_service.h"
#include "context/app_context.h"
#include "signed_in_world.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/friend/tim_friend_service.h"
#include "im/records/custom_payloads.h"
#include "im/sdk/im_sdk.h"
#include "im/tim_service.h"
#include "im/user/tim_user_service.h"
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

// The kept application of `userId`, or none.
std::optional<NewFriendApply> keptFrom(const QList<NewFriendApply> &list, const QString &userId)
{
    // The first match is returned as a copy, so a result stays usable after the provider's list
    // has changed. Callers that apply * or -> to it directly must first know that the entry is
    // there.
    for (const NewFriendApply &entry : list) {
        if (entry.apply.userID == userId)
            return entry;
    }
    return std::nullopt;
}

// An entry holds either a header letter or a FriendInfo; get_if yields null for a header, so
// headers are skipped. A list of "Q" followed by one friend gives just that friend's ID.
QStringList friendIdsShown(const QList<FriendListEntry> &entries)
{
    QStringList ids;
    for (const FriendListEntry &entry : entries) {
        if (const auto *f = std::get_if<FriendInfo>(&entry))
            ids.append(f->friendInfo.userID);
    }
    return ids;
}

// The order of the groups is kept, so comparing the result with a list checks position as well as
// content.
QStringList groupNames(const QList<FriendGroup> &groups)
{
    QStringList names;
    for (const FriendGroup &group : groups)
        names.append(group.name);
    return names;
}

} // namespace

// Service calls are coroutines run to their end with QCoro::waitFor. What one client does reaches
// another client's providers later, so those are polled with waitUntil. Most tests create their
// own users, which keeps their friends and badges apart; the last one uses demo accounts.
class FriendServicesTest : public QObject
{
    Q_OBJECT

    SignedInWorld m_clients;

    std::unique_ptr<AppContext> newContext() { return m_clients.newContext(); }
    QStringList newUsers(const QStringList &stems) { return m_clients.newUsers(stems); }

    // Gives null when the sign-in fails, so each caller checks the pointer first. On success the
    // friend groups have been loaded once before the test goes on.
    std::unique_ptr<AppContext> signIn(const QString &id)
    {
        auto context = m_clients.signIn(id);
        if (context)
            QCoro::waitFor(context->timFriendGroupService().getFriendGroups()); // the login's first load
        return context;
    }

    // `from` asks `to`, `to` accepts into its default group.
    static bool befriend(AppContext &from, AppContext &to, const QString &fromId, const QString &toId)
    {
        // The result is ignored on purpose of repeat use: creating a name that exists gives false,
        // and the group may be there from the login or an earlier call for the same `to`.
        QCoro::waitFor(to.timFriendGroupService().createFriendGroup(TimFriendGroupService::kDefaultFriendGroup));
        if (!QCoro::waitFor(from.timFriendService().addFriend(toId, u"我的好友"_s, u"hi"_s)))
            return false;
        // The request reaches `to` by its own connection after addFriend has finished, so
        // accepting has to wait until the application is in the kept list.
        if (!waitUntil([&] { return keptFrom(to.timFriendService().newFriendApplicationProvider().value(), fromId).has_value(); }))
            return false;
        // True means that the acceptance went through. The friend lists of the two clients may
        // still lag behind, so tests that read friendsOf poll it afterwards.
        return QCoro::waitFor(to.timFriendService().acceptAddFriend(fromId, u"我的好友"_s));
    }

    // The login takes its phone and password from the service's input states, so both must be set
    // before passwordLogin runs.
    bool passwordSignIn(AppContext &context, const QString &phone)
    {
        AuthService &auth = context.authService();
        auth.phoneInput().set(phone);
        auth.passwordInput().set(u"zelko2024"_s);
        // The result is an optional text: an empty optional counts as failure just as an error
        // text does. The login state is waited for only after the call itself has succeeded.
        return QCoro::waitFor(auth.passwordLogin()) == std::optional(QString()) &&
               waitLoginState(context.loginProvider(), true);
    }

private slots:
    // Qt Test runs this once before the tests and skips them if it fails, so the tests can rely on
    // a started world.
    void initTestCase()
    {
        QVERIFY(m_clients.start());
        QCoro::waitFor(PlatformInfo::init()); // the backend login wants the device facts
    }

    // A request with a greeting and a friend group: kept on both sides (only
    // the incoming one counts in the badge); accepting or refusing sets the
    // statuses on both sides, and they are stored.
    void requestAnswered_data()
    {
        // Column names and types must match the QFETCH lines of requestAnswered, or the fetch
        // aborts the run.
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("status");
        QTest::newRow("accepted") << true << NewFriendApply::StatusFriend;
        QTest::newRow("refused") << false << NewFriendApply::StatusDeleted;
    }

    void requestAnswered()
    {
        QFETCH(bool, accept);
        QFETCH(int, status);
        const QStringList ids = newUsers({u"pa"_s, u"qa"_s});
        // An empty list means that the users could not be made; checking here keeps ids[0] and
        // ids[1] within range. The IDs come in the order of the stems.
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        QVERIFY(p && q);
        // These references point into the two contexts, so p and q must outlive them.
        TimFriendService &pf = p->timFriendService();
        TimFriendService &qf = q->timFriendService();
        // The receiver's group exists before the acceptance names it. The sender never creates 同学
        // here, yet the friend is looked for in it further down.
        QVERIFY(QCoro::waitFor(q->timFriendGroupService().createFriendGroup(u"新朋友"_s)));

        QVERIFY(QCoro::waitFor(pf.addFriend(ids[1], u"同学"_s, u"你好，我是 P"_s)));
        // Both kept lists are filled some time after the call returns. Without these two waits the
        // unchecked dereference below could hit an empty optional.
        QVERIFY(waitUntil([&] { return keptFrom(qf.newFriendApplicationProvider().value(), ids[0]).has_value(); }));
        QVERIFY(waitUntil([&] { return keptFrom(pf.newFriendApplicationProvider().value(), ids[1]).has_value(); }));
        // A copy taken before the answer, so the checks on it see the application as it first
        // arrived.
        const NewFriendApply incoming = *keptFrom(qf.newFriendApplicationProvider().value(), ids[0]);
        QCOMPARE(incoming.status, NewFriendApply::StatusNew);
        QCOMPARE(incoming.apply.addWording, u"你好，我是 P"_s);
        QCOMPARE(qf.newFriendApplicationCountProvider().value(), 1);
        QCOMPARE(pf.newFriendApplicationCountProvider().value(), 0); // outgoing ones never count

        if (accept)
            QVERIFY(QCoro::waitFor(qf.acceptAddFriend(ids[0], u"新朋友"_s)));
        else
            QVERIFY(QCoro::waitFor(qf.refuseAddFriend(ids[0])));
        // The entry is dereferenced on every poll, which relies on an answered application staying
        // in the list with a new status instead of being removed.
        QVERIFY(waitUntil([&] { return keptFrom(qf.newFriendApplicationProvider().value(), ids[0])->status == status; }));
        // The sender took no step of its own here: its status changes because the other side
        // answered.
        QVERIFY(waitUntil([&] { return keptFrom(pf.newFriendApplicationProvider().value(), ids[1])->status == status; }));
        // The answered entry is still in the list, so the badge follows the status and is not the
        // size of the list.
        QCOMPARE(qf.newFriendApplicationCountProvider().value(), 0);
        // Kept on this computer: a fresh read gives the same.
        QCOMPARE(keptFrom(q->storageService().getNewFriendApplication(), ids[0])->status, status);
        QCOMPARE(QCoro::waitFor(pf.isFriend({ids[1]})), accept);

        if (accept) {
            // Each side finds the other in the chosen friend group.
            TimFriendGroupService &pg = p->timFriendGroupService();
            TimFriendGroupService &qg = q->timFriendGroupService();
            // The receiver files the friend under the group given on accepting, the sender under
            // the one named in the request.
            QVERIFY(waitUntil([&] { return qg.friendsOf(u"新朋友"_s).size() == 1; }));
            QVERIFY(waitUntil([&] { return pg.friendsOf(u"同学"_s).size() == 1; }));
            // This call is not awaited and its result is read on the next line, so the friend must
            // already be loaded; the wait above ensures that.
            pg.getFriendGroupInfoList(u"同学"_s);
            QCOMPARE(friendIdsShown(pg.friendGroupInfosProvider().value()), QStringList{ids[1]});
            // friendIdsShown skips headers, so the letter is checked apart. The friend was made
            // from the stem "qa" and is shown in capitals, which puts them under "Q".
            QCOMPARE(pg.friendGroupInfosProvider().value().first(), FriendListEntry(u"Q"_s));
        }
    }

    // A request made while the target was offline is kept once they sign in.
    void requestWhileOfflineAppearsAtLogin()
    {
        const QStringList ids = newUsers({u"po"_s, u"qo"_s});
        QVERIFY(!ids.isEmpty());
        // Just the sender is signed in while the request is made. Signing in the target any
        // earlier would turn this into the live case that requestAnswered covers.
        auto p = signIn(ids[0]);
        QVERIFY(p);
        QVERIFY(QCoro::waitFor(p->timFriendService().addFriend(ids[1], u"我的好友"_s, u"在吗"_s)));

        auto q = signIn(ids[1]);
        QVERIFY(q);
        TimFriendService &qf = q->timFriendService();
        // The list is read once right after this wait, so the entry has to be in it by the time
        // the count reaches 1.
        QVERIFY(waitUntil([&] { return qf.newFriendApplicationCountProvider().value() == 1; }));
        const auto kept = keptFrom(qf.newFriendApplicationProvider().value(), ids[0]);
        QVERIFY(kept);
        QCOMPARE(kept->apply.addWording, u"在吗"_s);
        QCOMPARE(kept->apply.type, ImFriendApplicationType::ComeIn);
    }

    // Remarks, the user as shown (friend record or stranger profile), and the
    // messages when no user is chosen.
    void remarksAndUsers()
    {
        const QStringList ids = newUsers({u"pm"_s, u"qm"_s, u"rm"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        // The third user is created but never signs in or befriends anyone, and so serves as the
        // stranger below.
        QVERIFY(p && q && befriend(*p, *q, ids[0], ids[1]));
        TimFriendService &pf = p->timFriendService();
        // These calls report by text: "OK" for success, otherwise a message to show. Without a
        // user ID each operation has a message of its own.
        QCOMPARE(QCoro::waitFor(pf.setFriendRemark(u"张三"_s, ids[1])), u"OK"_s);
        QCOMPARE(QCoro::waitFor(pf.setFriendRemark(u"x"_s, std::nullopt)), u"修改备注失败，未选择好友"_s);
        QCOMPARE(QCoro::waitFor(pf.deleteFriend(std::nullopt)), u"删除好友失败，未选择好友"_s);
        QCOMPARE(QCoro::waitFor(pf.addToBlackList(true, std::nullopt)), u"操作失败，未选择好友"_s);

        TimUserService &users = p->timUserService();
        // For a friend the record is filled in and getName prefers the remark; for a stranger
        // there is only the profile, and getName falls back to its nickname, the ID in capitals.
        const std::optional<ImUserInfo> friendShown = QCoro::waitFor(users.getUserInfo(ids[1]));
        QVERIFY(friendShown && friendShown->friendInfo);
        QCOMPARE(friendShown->getName(), u"张三"_s);
        const std::optional<ImUserInfo> stranger = QCoro::waitFor(users.getUserInfo(ids[2]));
        QVERIFY(stranger && stranger->userProfile && !stranger->friendInfo);
        QCOMPARE(stranger->getName(), ids[2].toUpper());
        // No ID and an unknown ID both end in an empty optional.
        QVERIFY(!QCoro::waitFor(users.getUserInfo(std::nullopt)));
        QVERIFY(!QCoro::waitFor(users.getUserInfo(u"nobody-at-all"_s)));

        // The remark sets the index letter, and the search finds him by it.
        TimFriendGroupService &pg = p->timFriendGroupService();
        QCoro::waitFor(pg.getFriendGroups());
        // value(0) gives a default entry while the list is still empty, so polling cannot go out
        // of range. 张三 is filed under "Z" for Zhang; the nickname would have given "Q".
        QVERIFY(waitUntil([&] { return pg.friendsOf(u"我的好友"_s).value(0).firstLetter == u"Z"_s; }));
        QCoro::waitFor(pf.searchLocalFriend(u"张"_s));
        const auto hits = pf.searchLocalFriendProvider().value();
        QVERIFY(hits && hits->size() == 1);
        QCOMPARE(hits->first().userId, ids[1]);
        // The remark is split into coloured runs. The keyword 张 is the first character of 张三, so
        // the first run carries the keyword colour.
        QCOMPARE(hits->first().remarkRuns.first().color, RunColor::Keyword);
    }

    // Runs one group through create, fill, rename and delete, checking both what each call returns
    // and what the providers publish. The steps build on each other, so their order matters.
    void friendGroupEdits()
    {
        const QStringList ids = newUsers({u"pg"_s, u"qg"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        // Here q asks and p accepts, so befriend makes sure of the default group on p's side; that
        // is why it comes first in the name lists below.
        QVERIFY(p && q && befriend(*q, *p, ids[1], ids[0]));
        TimFriendGroupService &pg = p->timFriendGroupService();

        QVERIFY(QCoro::waitFor(pg.createFriendGroup(u"同事"_s)));
        QVERIFY(!QCoro::waitFor(pg.createFriendGroup(u"同事"_s)));
        // The result lists the IDs that were really added. "nobody" is not a friend and is left
        // out without failing the call: two IDs go in, one comes back.
        QCOMPARE(QCoro::waitFor(pg.addFriendToFriendGroup(u"同事"_s, {ids[1], u"nobody"_s})), QStringList{ids[1]});
        QVERIFY(waitUntil([&] { return pg.friendsOf(u"同事"_s).size() == 1; }));
        // The new name comes first, the old one second. After this 同事 no longer exists, so the
        // next rename has nothing to act on and gives false.
        QVERIFY(QCoro::waitFor(pg.renameFriendGroup(u"老同事"_s, u"同事"_s)));
        QVERIFY(!QCoro::waitFor(pg.renameFriendGroup(u"x"_s, u"同事"_s)));
        QCOMPARE(QCoro::waitFor(pg.getFriendGroupNames()), (QStringList{u"我的好友"_s, u"老同事"_s}));
        // The names are published by the time getFriendGroupNames returns, so no polling is
        // needed; the full group list follows on its own and is polled.
        QCOMPARE(pg.friendGroupNameListProvider().value(), (QStringList{u"我的好友"_s, u"老同事"_s}));
        QVERIFY(waitUntil([&] { return groupNames(pg.friendGroupListProvider().value()) ==
                                       QStringList({u"我的好友"_s, u"老同事"_s}); }));
        QVERIFY(QCoro::waitFor(pg.deleteFriendGroup({u"老同事"_s})));
        QVERIFY(waitUntil([&] { return groupNames(pg.friendGroupListProvider().value()) ==
                                       QStringList({u"我的好友"_s}); }));
        // Asking for a group that is gone gives an empty list, not an error.
        QVERIFY(pg.friendsOf(u"老同事"_s).isEmpty());
    }

    // Picker ticks: a group is ticked when all its friends are; the selection
    // lists every ticked friend.
    void pickerSelection()
    {
        const QStringList ids = newUsers({u"ps"_s, u"qs"_s, u"rs"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        auto r = signIn(ids[2]);
        // The two friendships are made one after the other, and p accepts both into the same
        // default group.
        QVERIFY(p && q && r && befriend(*q, *p, ids[1], ids[0]) && befriend(*r, *p, ids[2], ids[0]));
        TimFriendGroupService &pg = p->timFriendGroupService();
        const QString group = TimFriendGroupService::kDefaultFriendGroup;
        QCoro::waitFor(pg.getFriendGroups());
        // Both friends must be loaded before ticking starts. With one of them missing, the first
        // tick would already cover the whole group and the check after it would fail.
        QVERIFY(waitUntil([&] { return pg.friendsOf(group).size() == 2; }));
        // Reads the tick of the first group, which is the default one, the only group p has been
        // given here.
        const auto groupTicked = [&] { return pg.friendGroupListProvider().value().value(0).isSelected; };

        // With two friends, one tick leaves the group unticked, the second ticks it, and taking
        // the first away unticks it again and leaves ids[2] alone in the selection.
        pg.selectFriend(group, ids[1], true);
        QVERIFY(!groupTicked());
        pg.selectFriend(group, ids[2], true);
        QVERIFY(groupTicked());
        QCOMPARE(pg.selectedFriendListProvider().value().size(), 2);
        pg.selectFriend(group, ids[1], false);
        QVERIFY(!groupTicked());
        QCOMPARE(pg.selectedFriendListProvider().value().value(0).friendInfo.userID, ids[2]);

        // ids[2] is still ticked at this point; ticking the group adds ids[1] and does not list
        // ids[2] twice, so the count is 2.
        pg.selectedFriendGroup(group, true);
        QCOMPARE(pg.selectedFriendListProvider().value().size(), 2);
        pg.resetSelectedFriendCount();
        QVERIFY(pg.selectedFriendListProvider().value().isEmpty());
        // The ticks live in the stored friends as well as in the selection list, so a reset has to
        // clear both or old ticks would show again.
        const QList<FriendInfo> stored = pg.friendsOf(group);
        QVERIFY(std::none_of(stored.begin(), stored.end(), [](const FriendInfo &f) { return f.isSelected; }));
    }

    // Deleting and blocking take the user out of the contacts list and every
    // friend group; the block list shows without letter headers.
    void deleteAndBlock_data()
    {
        QTest::addColumn<bool>("block");
        QTest::newRow("delete") << false;
        QTest::newRow("block") << true;
    }

    void deleteAndBlock()
    {
        QFETCH(bool, block);
        const QStringList ids = newUsers({u"pd"_s, u"qd"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        QVERIFY(p && q && befriend(*q, *p, ids[1], ids[0]));
        TimFriendService &pf = p->timFriendService();
        TimFriendGroupService &pg = p->timFriendGroupService();
        QVERIFY(waitUntil([&] { return pg.friendsOf(u"我的好友"_s).size() == 1; }));
        // Puts the group's friends into the shown contacts list, so that the later check for an
        // empty list has something to lose.
        pg.getFriendGroupInfoList(u"我的好友"_s);
        QCOMPARE(friendIdsShown(pg.friendGroupInfosProvider().value()), QStringList{ids[1]});
        // The friend's card is open during the operation: deleting closes it, blocking leaves it
        // open.
        p->activeCardIdProvider().set(ids[1]);

        const QString desc = block ? QCoro::waitFor(pf.addToBlackList(true, ids[1]))
                                   : QCoro::waitFor(pf.deleteFriend(ids[1]));
        QCOMPARE(desc, u"OK"_s);
        // Checked without polling: the shown list must be updated by the time the call returns.
        // The stored group on the next line may follow later.
        QVERIFY(friendIdsShown(pg.friendGroupInfosProvider().value()).isEmpty());
        QVERIFY(waitUntil([&] { return pg.friendsOf(u"我的好友"_s).isEmpty(); }));
        QVERIFY(!QCoro::waitFor(pf.isFriend({ids[1]})));
        // The friendship ends on both sides, although just one of them acted.
        QVERIFY(!QCoro::waitFor(q->timFriendService().isFriend({ids[0]})));
        QCOMPARE(p->activeCardIdProvider().value(), block ? std::optional(ids[1]) : std::nullopt);
        if (!block)
            return;

        // The block list is published through the same provider as the contacts list, replacing
        // what was shown; the returned text tells only how the call went.
        QCOMPARE(QCoro::waitFor(pf.getBlackList()), u"OK"_s);
        const QList<FriendListEntry> shown = pg.friendGroupInfosProvider().value();
        QCOMPARE(shown.size(), 1); // no header
        // std::get throws if the entry is a header, so this also depends on the single entry being
        // a user.
        const FriendInfo blocked = std::get<FriendInfo>(shown.first());
        QVERIFY(blocked.isBlacklisted);
        QCOMPARE(blocked.firstLetter, QString());
        QCOMPARE(blocked.friendInfo.userID, ids[1]);
        QCOMPARE(QCoro::waitFor(pf.addToBlackList(false, ids[1])), u"OK"_s);
        // Unblocking takes the user out of the shown list without another getBlackList call.
        QVERIFY(pg.friendGroupInfosProvider().value().isEmpty());
        QVERIFY(!QCoro::waitFor(pf.isFriend({ids[1]}))); // unblocking restores nothing
    }

    // Friends' presence follows their connection: loaded with the friend
    // groups, then pushed on connect and disconnect.
    void presenceOfFriends()
    {
        const QStringList ids = newUsers({u"pp"_s, u"qp"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        QVERIFY(p && q && befriend(*q, *p, ids[1], ids[0]));
        // This call is not awaited. The poll below reads q's profile back until the field has
        // arrived, so that p's next load can find it.
        q->timUserService().setUserCustomInfo(false); // "OLStatus": "online"
        const auto statusOfQ = [&] { return p->userStatusProvider().value().value(ids[1]).statusType; };
        QVERIFY(waitUntil([&] {
            return QCoro::waitFor(q->imSdk().getUsersInfo({ids[1]})).data.value(0).customInfo.contains(u"OLStatus"_s);
        }));
        // Clears what earlier pushes may have left, so an Online seen from here on was set after
        // this point.
        p->userStatusProvider().set({});
        QCoro::waitFor(p->timFriendGroupService().getFriendGroups());
        QVERIFY(waitUntil([&] { return statusOfQ() == ImUserStatusType::Online; }));

        // Destroying the context ends q's connection. p calls nothing in between, so the change to
        // Offline has to reach it as a push.
        q.reset();
        QVERIFY(waitUntil([&] { return statusOfQ() == ImUserStatusType::Offline; }));
        q = signIn(ids[1]);
        QVERIFY(q);
        QVERIFY(waitUntil([&] { return statusOfQ() == ImUserStatusType::Online; }));
    }

    // The login sets the IM profile from the account and creates the default
    // friend group. Logging out, or signing in as someone else, drops every
    // friend, group, status and kept application of the previous user, and
    // nothing of theirs is merged into the next user's kept list.
    void loginStepsAndNoStateAcrossUsers()
    {
        const QString linxiao = u"demo_linxiao"_s; // 王芳 has asked to be friends (demo world)
        const QString chenwei = u"demo_chenwei"_s;
        // One context serves all three logins of this test, since leftovers of a user can only
        // show up in a client that is used again.
        auto context = newContext();
        // The restoring of a kept login must be over before the password login starts, or the two
        // could overlap.
        QVERIFY(waitRestored(context->loginProvider()));
        QVERIFY(passwordSignIn(*context, u"13800000001"_s));
        TimFriendService &friends = context->timFriendService();
        TimFriendGroupService &groups = context->timFriendGroupService();
        QVERIFY(waitUntil([&] { return keptFrom(friends.newFriendApplicationProvider().value(), u"demo_wangfang"_s).has_value(); }));
        QCOMPARE(friends.newFriendApplicationCountProvider().value(), 1);
        QVERIFY(QCoro::waitFor(groups.getFriendGroupNames()).contains(TimFriendGroupService::kDefaultFriendGroup));
        const ImUserProfile profile = QCoro::waitFor(context->imSdk().getUsersInfo({linxiao})).data.value(0);
        QCOMPARE(profile.customInfo.value(u"Area"_s), u"广东省 深圳市"_s);
        QVERIFY(!profile.customInfo.value(u"ChatNo"_s).isEmpty());
        QCoro::waitFor(groups.getFriendGroups());
        // The group has to hold friends now; otherwise its being empty after the logout would
        // prove nothing.
        QVERIFY(waitUntil([&] { return !groups.friendsOf(u"同事"_s).isEmpty(); }));

        // Reads the providers afresh on each call. The service references stay valid across logins
        // because the context itself is kept.
        const auto nothingShown = [&] {
            return friends.newFriendApplicationProvider().value().isEmpty() &&
                   friends.newFriendApplicationCountProvider().value() == 0 &&
                   groups.friendGroupListProvider().value().isEmpty() && groups.friendsOf(u"同事"_s).isEmpty() &&
                   context->userStatusProvider().value().isEmpty();
        };
        QCoro::waitFor(context->loginProvider().logout());
        // There is no polling here: the states must be cleared by the time logout has finished.
        QVERIFY(nothingShown());

        // 陈伟 signs in; a new request reaches him.
        const QStringList ids = newUsers({u"asker"_s});
        QVERIFY(!ids.isEmpty());
        QVERIFY(passwordSignIn(*context, u"13800000002"_s));
        auto asker = signIn(ids[0]);
        QVERIFY(asker && QCoro::waitFor(asker->timFriendService().addFriend(chenwei, {}, u"hi"_s)));
        // Waiting for the new request first gives the absence check below its meaning, as the new
        // user's list has been filled by then.
        QVERIFY(waitUntil([&] { return keptFrom(friends.newFriendApplicationProvider().value(), ids[0]).has_value(); }));
        QVERIFY(!keptFrom(friends.newFriendApplicationProvider().value(), u"demo_wangfang"_s));
        // The stored list is checked too: had the previous user's application been merged in,
        // there would be 2 entries.
        QCOMPARE(context->storageService().getNewFriendApplication().size(), 1);

        // Straight to 林晓 without a logout: her own kept list again, not his.
        QVERIFY(passwordSignIn(*context, u"13800000001"_s));
        // The client was already signed in before this login, so being signed in does not show
        // that the switch is done. The chat ID does, and the list is read only once it matches.
        QVERIFY(waitUntil([&] {
            return context->loginProvider().value().data->userInfo.chatId == linxiao &&
                   keptFrom(friends.newFriendApplicationProvider().value(), u"demo_wangfang"_s).has_value();
        }));
        QVERIFY(!keptFrom(friends.newFriendApplicationProvider().value(), ids[0]));
        QCoro::waitFor(context->loginProvider().logout());
    }
};

// Runs with a QCoreApplication, so no display is needed while the waits still get an event loop.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(FriendServicesTest)
#include "test_friend_services.moc"
