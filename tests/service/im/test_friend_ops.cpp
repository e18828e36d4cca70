// The stand-in's friendship operations through RemoteImSdk: requests both
// ways with their events, accept and refuse, replay of pending requests at
// login, delete, block list, remarks per viewer, friend groups, search,
// presence between new friends, and that nobody acts on another user's
// friend list.

#include "dev_server_process.h"
#include "friend_test_support.h"
#include "im_test_support.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <QtTest>

#include <memory>

using namespace zelko;
using namespace friendtest;
using namespace Qt::Literals::StringLiterals;

namespace {

// One signed-in user of the stand-in with the events it received.
struct User
{
    QString id;
    FriendshipEvents friendship;
    imtest::RecordingListener sdkEvents;
    // Declared last so that it is destroyed first: it holds pointers to the two listeners above,
    // which have to outlive it. For the same reason a User must stay at one address, and signIn()
    // keeps it on the heap.
    std::unique_ptr<RemoteImSdk> sdk;

    // The empty name list asks for all groups. The call runs the event loop until the answer is
    // in, so events can be delivered meanwhile.
    ImResultOf<QList<ImFriendGroup>> groups() const { return QCoro::waitFor(sdk->getFriendGroups({})); }
    // Gives an empty list for a group without members, for an unknown group and for a failed
    // request alike. A test that expects "empty" therefore learns that nobody is listed there, not
    // that the group still exists.
    QStringList groupMembers(const QString &name) const
    {
        // Binding the loop to the data member of the returned object keeps that whole temporary
        // alive until the loop ends.
        for (const ImFriendGroup &group : groups().data) {
            if (group.name == name)
                return group.friendIDList;
        }
        return {};
    }
    // The relation as this user sees it, so tests ask both sides. A failed or empty answer gives
    // -1, which keeps it apart from a real answer of "no relation" in the comparisons.
    int relationTo(const QString &other) const
    {
        const auto answer = QCoro::waitFor(sdk->checkFriend({other}, true));
        return answer.ok() && !answer.data.isEmpty() ? answer.data.first().relation : -1;
    }
    // A round trip: every event sent before it has arrived.
    void sync() const { QCoro::waitFor(sdk->getUserStatus({id})); }
};

// Returns the first match as a pointer into the caller's list, or null if there is none. The
// pointer holds only until the list changes, and the listeners' lists can grow whenever the event
// loop runs, so a result kept across a wait has to be copied.
const ImFriendApplication *applicationFrom(const QList<ImFriendApplication> &list, const QString &userId)
{
    for (const ImFriendApplication &application : list) {
        if (application.userID == userId)
            return &application;
    }
    return nullptr;
}

} // namespace

class FriendOpsTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    // Raised by each newUsers() call, since the tests share one server and its accounts: the first
    // call turns "pa" into "pa1", the next one ends its IDs in 2. No test meets friends, groups or
    // requests left by an earlier one.
    int m_serial = 0;

    // Fresh accounts for one test: "<stem><serial>".
    QStringList newUsers(const QStringList &stems)
    {
        ++m_serial;
        QStringList ids;
        for (const QString &stem : stems)
            ids.append(stem + QString::number(m_serial));
        // An empty list stands for failure, so callers check isEmpty() before they index the IDs.
        return addAccounts(m_server, ids) ? ids : QStringList();
    }

    // Opens a session with empty event lists and returns null if the connection or the login
    // fails; tests check the pointer before use. Destroying the returned User ends the session,
    // which tests use to take someone offline.
    std::unique_ptr<User> signIn(const QString &id)
    {
        auto user = std::make_unique<User>();
        user->id = id;
        RemoteImSdk::Options options;
        options.url = QUrl(m_server.imUrl());
        options.requestTimeoutMs = 10000;
        user->sdk = std::make_unique<RemoteImSdk>(options);
        // Registered before the login, because the replay of pending requests follows the login
        // and would otherwise reach no listener.
        user->sdk->addFriendshipListener(&user->friendship);
        if (!QCoro::waitFor(user->sdk->initSdk(kAppId, &user->sdkEvents)))
            return nullptr;
        if (!QCoro::waitFor(user->sdk->login(id, sigOf(id))).ok())
            return nullptr;
        user->sync(); // the first request after a login brings the pending requests
        return user;
    }

    // `from` asks `to`, who accepts: friends both ways.
    static bool befriend(User &from, User &to, const QString &group = QStringLiteral("我的好友"))
    {
        // The order matters: the request must exist before it can be accepted, and && skips the
        // accept if the request failed. Only the request carries a group, so the friend is filed
        // on the side of `from` and not on the side of `to`.
        return QCoro::waitFor(from.sdk->addFriend(to.id, group, QStringLiteral("hi"), {})).ok() &&
               QCoro::waitFor(to.sdk->acceptFriendApplication(from.id)).ok();
    }

private slots:
    // Runs once before the tests, and a failure here keeps them from running. The one server then
    // serves the whole class.
    void initTestCase() { QVERIFY(m_server.start(serverArgs())); }

    // A request reaches both sides (incoming and outgoing), a repeated one
    // replaces it, accepting makes friends both ways in the requester's
    // chosen group, and no "deleted" follows the "added".
    void requestAndAccept()
    {
        const QStringList ids = newUsers({u"pa"_s, u"qa"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        QVERIFY(p && q);

        QCOMPARE(QCoro::waitFor(p->sdk->addFriend(q->id, u"同学"_s, u"你好"_s, u"search"_s)).code, 0);
        // The answer to addFriend() and the event at the other user travel on different
        // connections, so the event has to be polled for.
        QTRY_VERIFY(applicationFrom(q->friendship.applicationsAdded, p->id));
        // Copied, because a later event may add to the list and move its elements.
        const ImFriendApplication incoming = *applicationFrom(q->friendship.applicationsAdded, p->id);
        QCOMPARE(incoming.type, ImFriendApplicationType::ComeIn);
        QCOMPARE(incoming.addWording, u"你好"_s);
        QCOMPARE(incoming.nickname, p->id.toUpper());
        QVERIFY(incoming.addTime > 0);
        QTRY_VERIFY(applicationFrom(p->friendship.applicationsAdded, q->id));
        QCOMPARE(applicationFrom(p->friendship.applicationsAdded, q->id)->type, ImFriendApplicationType::SendOut);

        // Asking again replaces the greeting; still one pending request.
        QCOMPARE(QCoro::waitFor(p->sdk->addFriend(q->id, u"同学"_s, u"还记得我吗"_s, {})).code, 0);
        // last() is valid here because the wait above has already seen one request.
        QTRY_COMPARE(q->friendship.applicationsAdded.last().addWording, u"还记得我吗"_s);
        // The old session is closed before the new one opens. The new User starts with empty
        // lists, so whatever they hold afterwards comes from the replay: one event with one
        // request, carrying the second greeting.
        q.reset();
        q = signIn(ids[1]);
        QVERIFY(q);
        QTRY_COMPARE(q->friendship.applicationEvents, 1);
        QCOMPARE(q->friendship.applicationsAdded.size(), 1);
        QCOMPARE(q->friendship.applicationsAdded.first().addWording, u"还记得我吗"_s);

        QCOMPARE(QCoro::waitFor(q->sdk->acceptFriendApplication(p->id)).code, 0);
        QTRY_VERIFY(!p->friendship.friendsAdded.isEmpty() && !q->friendship.friendsAdded.isEmpty());
        QCOMPARE(p->friendship.friendsAdded.first().userID, q->id);
        QCOMPARE(q->friendship.friendsAdded.first().userID, p->id);
        QCOMPARE(p->relationTo(q->id), ImFriendRelation::BothWay);
        QCOMPARE(q->relationTo(p->id), ImFriendRelation::BothWay);
        // The group named in the request takes effect only now, on the requester's side.
        QCOMPARE(p->groupMembers(u"同学"_s), QStringList{q->id});
        // That something did not arrive cannot be polled for. The round trip on both connections
        // first brings in whatever was sent before, and only then do the empty lists prove
        // anything.
        p->sync();
        q->sync();
        QVERIFY(p->friendship.applicationsDeleted.isEmpty());
        QVERIFY(q->friendship.applicationsDeleted.isEmpty());
        // Handled: nothing is replayed any more, and a second accept fails.
        QCOMPARE(QCoro::waitFor(q->sdk->acceptFriendApplication(p->id)).code, ImCode::NoFriendApplication);
        QCOMPARE(QCoro::waitFor(p->sdk->addFriend(q->id, {}, {}, {})).code, ImCode::AlreadyFriends);

        // New friends see each other's presence.
        p.reset();
        // Waiting for Offline first matters: q may already hold an Online for this user, and
        // without this step the check after the new login could pass on that old value. The ID
        // comes from ids, as p is null by now.
        QTRY_COMPARE(q->sdkEvents.lastStatusOf(ids[0]), int(ImUserStatusType::Offline));
        p = signIn(ids[0]);
        QTRY_COMPARE(q->sdkEvents.lastStatusOf(ids[0]), int(ImUserStatusType::Online));
    }

    void refuseTellsBothSides()
    {
        const QStringList ids = newUsers({u"pr"_s, u"qr"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        QVERIFY(p && q);
        QVERIFY(QCoro::waitFor(p->sdk->addFriend(q->id, {}, u"hi"_s, {})).ok());
        // Makes sure the request has arrived before it is refused, so the two events come in a
        // known order.
        QTRY_VERIFY(applicationFrom(q->friendship.applicationsAdded, p->id));

        QCOMPARE(QCoro::waitFor(q->sdk->refuseFriendApplication(p->id)).code, 0);
        // Each side is told the ID of the other one: q hears of p, and p hears of q.
        QTRY_COMPARE(q->friendship.applicationsDeleted, QStringList{p->id});
        QTRY_COMPARE(p->friendship.applicationsDeleted, QStringList{q->id});
        // The refusal used up the request, so neither a late accept nor a second refusal finds
        // anything to act on.
        QCOMPARE(QCoro::waitFor(q->sdk->acceptFriendApplication(p->id)).code, ImCode::NoFriendApplication);
        QCOMPARE(QCoro::waitFor(q->sdk->refuseFriendApplication(p->id)).code, ImCode::NoFriendApplication);
        QCOMPARE(p->relationTo(q->id), ImFriendRelation::None);
    }

    // Requests made while a user was offline, in both directions, arrive as
    // one event right after the next login.
    void pendingRequestsReplayAtLogin()
    {
        const QStringList ids = newUsers({u"po"_s, u"qo"_s, u"ro"_s});
        QVERIFY(!ids.isEmpty());
        {
            // The inner scope ends both sessions at its closing brace. q is not signed in while
            // p's request is made, and p has to sign in again below to get a replay.
            auto p = signIn(ids[0]);
            auto r = signIn(ids[2]);
            QVERIFY(p && r);
            QVERIFY(QCoro::waitFor(p->sdk->addFriend(ids[1], {}, u"离线时发的"_s, {})).ok());
            QVERIFY(QCoro::waitFor(r->sdk->addFriend(ids[0], {}, u"r 找 p"_s, {})).ok());
        }
        auto q = signIn(ids[1]);
        QVERIFY(q);
        QTRY_COMPARE(q->friendship.applicationEvents, 1);
        QCOMPARE(q->friendship.applicationsAdded.size(), 1);
        QCOMPARE(q->friendship.applicationsAdded.first().userID, ids[0]);
        QCOMPARE(q->friendship.applicationsAdded.first().type, ImFriendApplicationType::ComeIn);
        QCOMPARE(q->friendship.applicationsAdded.first().addWording, u"离线时发的"_s);

        auto p = signIn(ids[0]);
        QVERIFY(p);
        // One event has to carry both requests: the one p sent to q as SendOut and the one r sent
        // to p as ComeIn. Two events with one request each would fail here.
        QTRY_COMPARE(p->friendship.applicationEvents, 1);
        QCOMPARE(p->friendship.applicationsAdded.size(), 2);
        QCOMPARE(applicationFrom(p->friendship.applicationsAdded, ids[1])->type, ImFriendApplicationType::SendOut);
        QCOMPARE(applicationFrom(p->friendship.applicationsAdded, ids[2])->type, ImFriendApplicationType::ComeIn);
    }

    // Deleting ends the friendship both ways and empties both sides' groups.
    void deleteEndsFriendshipBothWays()
    {
        const QStringList ids = newUsers({u"pd"_s, u"qd"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        QVERIFY(p && q && befriend(*p, *q, u"同事"_s));
        // befriend() filed q only in p's group. With p put into a group of q as well, both sides
        // have a member to lose.
        QVERIFY(QCoro::waitFor(q->sdk->createFriendGroup(u"我的好友"_s, {p->id})).ok());
        QCOMPARE(q->groupMembers(u"我的好友"_s), QStringList{p->id});

        const auto answer = QCoro::waitFor(p->sdk->deleteFromFriendList({q->id}));
        QCOMPARE(answer.code, 0);
        QCOMPARE(answer.desc, u"OK"_s);
        QCOMPARE(p->relationTo(q->id), ImFriendRelation::None);
        QCOMPARE(q->relationTo(p->id), ImFriendRelation::None);
        QVERIFY(p->groupMembers(u"同事"_s).isEmpty());
        QVERIFY(q->groupMembers(u"我的好友"_s).isEmpty());
        // q did nothing, so this event is how q learns that the friendship has ended.
        QTRY_COMPARE(q->friendship.friendsDeleted, QStringList{p->id});
        // The friendship is already gone, so deleting again is an error and not a silent success.
        QCOMPARE(QCoro::waitFor(p->sdk->deleteFromFriendList({q->id})).code, ImCode::NotFriends);
    }

    // Blocking ends the friendship both ways, takes the user out of every
    // friend group and refuses their requests; unblocking only unblocks.
    void blockList()
    {
        const QStringList ids = newUsers({u"pb"_s, u"qb"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        QVERIFY(p && q && befriend(*p, *q, u"同事"_s));
        // Gives the blocked side a group entry too, so the checks below can show that it is
        // removed from there as well.
        QVERIFY(QCoro::waitFor(q->sdk->createFriendGroup(u"朋友"_s, {p->id})).ok());

        const auto blocked = QCoro::waitFor(p->sdk->addToBlackList({q->id}));
        QCOMPARE(blocked.code, 0);
        QCOMPARE(blocked.desc, u"OK"_s);
        QCOMPARE(p->relationTo(q->id), ImFriendRelation::None);
        QVERIFY(p->groupMembers(u"同事"_s).isEmpty());
        QVERIFY(q->groupMembers(u"朋友"_s).isEmpty());
        const auto list = QCoro::waitFor(p->sdk->getBlackList());
        QVERIFY(list.ok());
        QCOMPARE(list.data.size(), 1);
        QCOMPARE(list.data.first().userID, q->id);
        QCOMPARE(list.data.first().userProfile.nickName, q->id.toUpper());
        QTRY_COMPARE(p->friendship.blacklistAdded.size(), 1);

        // Requests between them are refused either way while the block stands.
        QCOMPARE(QCoro::waitFor(q->sdk->addFriend(p->id, {}, u"hi"_s, {})).code, ImCode::Blocked);
        QCOMPARE(QCoro::waitFor(p->sdk->addFriend(q->id, {}, u"hi"_s, {})).code, ImCode::Blocked);
        // The block list is the caller's own.
        QVERIFY(QCoro::waitFor(q->sdk->getBlackList()).data.isEmpty());
        // The blocked user's messages are refused at the sender; the other way goes.
        const auto sendText = [](User &from, const QString &to) {
            const auto created = QCoro::waitFor(from.sdk->createTextMessage(u"hi"_s));
            ImSendOptions options;
            options.receiver = to;
            return QCoro::waitFor(from.sdk->sendMessage(created.data, options)).code;
        };
        // The block works in one direction for messages: q, who is blocked, is refused, while p
        // can still write to q.
        QCOMPARE(sendText(*q, p->id), ImCode::Blocked);
        QCOMPARE(sendText(*p, q->id), 0);

        const auto unblocked = QCoro::waitFor(p->sdk->deleteFromBlackList({q->id}));
        QCOMPARE(unblocked.desc, u"OK"_s);
        QVERIFY(QCoro::waitFor(p->sdk->getBlackList()).data.isEmpty());
        // Lifting the block does not bring the friendship back. The request at the end succeeds
        // again, which shows that only the refusal is gone.
        QCOMPARE(p->relationTo(q->id), ImFriendRelation::None);
        QTRY_COMPARE(p->friendship.blacklistDeleted, QStringList{q->id});
        QCOMPARE(QCoro::waitFor(q->sdk->addFriend(p->id, {}, u"hi"_s, {})).code, 0);
    }

    // A block drops pending requests of the pair; both sides hear of it.
    void blockDropsPendingRequests()
    {
        const QStringList ids = newUsers({u"pq"_s, u"qq"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        QVERIFY(p && q);
        // The request runs from q to p, and it is p, who received it, who then blocks q.
        QVERIFY(QCoro::waitFor(q->sdk->addFriend(p->id, {}, u"hi"_s, {})).ok());
        QVERIFY(QCoro::waitFor(p->sdk->addToBlackList({q->id})).ok());
        QTRY_COMPARE(q->friendship.applicationsDeleted, QStringList{p->id});
        // The request is gone on p's side too, so there is nothing left to accept.
        QCOMPARE(QCoro::waitFor(p->sdk->acceptFriendApplication(q->id)).code, ImCode::NoFriendApplication);
    }

    // A remark belongs to the one who set it.
    void remarksArePerViewer()
    {
        const QStringList ids = newUsers({u"pm"_s, u"qm"_s, u"rm"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        auto r = signIn(ids[2]);
        QVERIFY(p && q && r && befriend(*p, *q));

        QCOMPARE(QCoro::waitFor(p->sdk->setFriendRemark(q->id, u"老同学"_s)).desc, u"OK"_s);
        QTRY_VERIFY(!p->friendship.infoChanged.isEmpty());
        QCOMPARE(p->friendship.infoChanged.last().friendRemark, u"老同学"_s);
        // value(0) gives a default-made entry for an empty list, where first() would be undefined,
        // so an empty answer fails the comparison instead of crashing the test.
        const auto mine = QCoro::waitFor(p->sdk->getFriendsInfo({q->id}));
        QCOMPARE(mine.data.value(0).friendInfo.friendRemark, u"老同学"_s);
        QCOMPARE(mine.data.value(0).relation, ImFriendRelation::BothWay);
        QCOMPARE(QCoro::waitFor(q->sdk->getFriendsInfo({p->id})).data.value(0).friendInfo.friendRemark, QString());
        // r is a stranger to q, and a remark can be set only on a friend.
        QCOMPARE(QCoro::waitFor(r->sdk->setFriendRemark(q->id, u"x"_s)).code, ImCode::NotFriends);
    }

    // Friend groups: create, duplicate, rename, add, delete; every failure changes nothing.
    void friendGroups()
    {
        const QStringList ids = newUsers({u"pg"_s, u"qg"_s, u"rg"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        QVERIFY(p && q && befriend(*p, *q, QString())); // placed in no group
        QVERIFY(QCoro::waitFor(p->sdk->createFriendGroup(u"我的好友"_s, {})).ok());
        QCOMPARE(QCoro::waitFor(p->sdk->createFriendGroup(u"我的好友"_s, {})).code, ImCode::FriendGroupExists);
        QVERIFY(QCoro::waitFor(p->sdk->createFriendGroup(u"同事"_s, {q->id})).ok());

        // The call succeeds as a whole although one of its two entries fails. The results follow
        // the order of the IDs, so index 1 belongs to ids[2], an account that p never befriended.
        const auto added = QCoro::waitFor(p->sdk->addFriendsToFriendGroup(u"我的好友"_s, {q->id, ids[2]}));
        QVERIFY(added.ok());
        QCOMPARE(added.data.size(), 2);
        QCOMPARE(added.data.at(0).resultCode, 0);
        QCOMPARE(added.data.at(1).resultCode, ImCode::NotFriends); // not a friend
        QCOMPARE(QCoro::waitFor(p->sdk->addFriendsToFriendGroup(u"无此分组"_s, {q->id})).code, ImCode::NoFriendGroup);

        // Renaming onto a name in use is refused and does not merge the two groups.
        QCOMPARE(QCoro::waitFor(p->sdk->renameFriendGroup(u"同事"_s, u"我的好友"_s)).code, ImCode::FriendGroupExists);
        QCOMPARE(QCoro::waitFor(p->sdk->renameFriendGroup(u"无此分组"_s, u"x"_s)).code, ImCode::NoFriendGroup);
        QVERIFY(QCoro::waitFor(p->sdk->renameFriendGroup(u"同事"_s, u"老同事"_s)).ok());
        // One unknown name makes the whole call fail, and the known group is not deleted either:
        // two groups are still counted below.
        QCOMPARE(QCoro::waitFor(p->sdk->deleteFriendGroups({u"老同事"_s, u"无此分组"_s})).code, ImCode::NoFriendGroup);

        auto groups = p->groups();
        QVERIFY(groups.ok());
        QCOMPARE(groups.data.size(), 2);
        // The groups come in the order they were created, and the renamed one keeps its place and
        // its member. That the first one holds just q shows that the refused ID was not stored.
        QCOMPARE(groups.data.at(0).name, u"我的好友"_s);
        QCOMPARE(groups.data.at(0).friendIDList, QStringList{q->id});
        QCOMPARE(groups.data.at(1).name, u"老同事"_s);
        QCOMPARE(groups.data.at(1).friendCount, 1);
        // The friend's own record names the same groups in the same order. The extra parentheses
        // around the expected list keep its comma from splitting the macro's arguments.
        QCOMPARE(QCoro::waitFor(p->sdk->getFriendsInfo({q->id})).data.value(0).friendInfo.friendGroups,
                 (QStringList{u"我的好友"_s, u"老同事"_s}));

        QVERIFY(QCoro::waitFor(p->sdk->deleteFriendGroups({u"老同事"_s})).ok());
        groups = p->groups();
        QCOMPARE(groups.data.size(), 1);
        // Another user's groups are theirs alone.
        QVERIFY(q->groups().data.isEmpty());
    }

    // Nobody can handle, delete or annotate someone else's relations: the
    // user is always the session's.
    void nobodyActsOnAnotherUsersList()
    {
        const QStringList ids = newUsers({u"px"_s, u"qx"_s, u"rx"_s, u"sx"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        auto r = signIn(ids[2]);
        auto s = signIn(ids[3]);
        QVERIFY(p && q && r && s);
        QVERIFY(QCoro::waitFor(p->sdk->addFriend(q->id, {}, u"hi"_s, {})).ok());
        // p's request went to q, so r has none from p to accept or refuse.
        QCOMPARE(QCoro::waitFor(r->sdk->acceptFriendApplication(p->id)).code, ImCode::NoFriendApplication);
        QCOMPARE(QCoro::waitFor(r->sdk->refuseFriendApplication(p->id)).code, ImCode::NoFriendApplication);
        QCOMPARE(r->relationTo(p->id), ImFriendRelation::None);
        // That q can still accept shows that r's two attempts left the request in place.
        QVERIFY(QCoro::waitFor(q->sdk->acceptFriendApplication(p->id)).ok());

        // Gives r a friend and the default group, so the NotFriends answers below are about p and
        // not about an empty list or an unknown group.
        QVERIFY(befriend(*r, *s));
        QCOMPARE(QCoro::waitFor(r->sdk->deleteFromFriendList({p->id})).code, ImCode::NotFriends);
        QCOMPARE(QCoro::waitFor(r->sdk->setFriendRemark(p->id, u"x"_s)).code, ImCode::NotFriends);
        // With no valid entry in the list the call itself fails, unlike the mixed list in
        // friendGroups(), which succeeds and reports the failure per entry.
        QCOMPARE(QCoro::waitFor(r->sdk->addFriendsToFriendGroup(u"我的好友"_s, {p->id})).code,
                 ImCode::NotFriends);
        QCOMPARE(p->relationTo(q->id), ImFriendRelation::BothWay);
    }

    // The search looks at nicknames and remarks as asked, never at IDs unless asked.
    void searchFriends_data()
    {
        // The user searched for has an ID starting with "ps", the same in capitals as nickname,
        // and a remark that contains the remark keyword. "PS" thus matches only the nickname, "ps"
        // only the ID, and "Ps" neither, which lets each row show which field was searched.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("byId");
        QTest::addColumn<bool>("byNickname");
        QTest::addColumn<bool>("byRemark");
        QTest::addColumn<bool>("found");
        QTest::newRow("nickname") << u"PS"_s << false << true << true << true;
        QTest::newRow("nickname, case matters") << u"Ps"_s << false << true << true << false;
        QTest::newRow("remark") << u"搭档"_s << false << true << true << true;
        QTest::newRow("remark switched off") << u"搭档"_s << false << true << false << false;
        QTest::newRow("user ID not searched") << u"ps"_s << false << true << true << false;
        QTest::newRow("user ID searched") << u"ps"_s << true << false << false << true;
    }

    void searchFriends()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, byId);
        QFETCH(bool, byNickname);
        QFETCH(bool, byRemark);
        QFETCH(bool, found);
        // The slot runs once per table row. Static variables keep the two users signed in between
        // the rows, so accounts, friendship and remark are set up only the first time.
        static QStringList ids;
        static std::unique_ptr<User> p, q;
        if (ids.isEmpty()) {
            ids = newUsers({u"ps"_s, u"qs"_s});
            QVERIFY(!ids.isEmpty());
            p = signIn(ids[0]);
            q = signIn(ids[1]);
            // q sends the request and later does the searching; the remark on p is q's own.
            QVERIFY(p && q && befriend(*q, *p));
            QVERIFY(QCoro::waitFor(q->sdk->setFriendRemark(p->id, u"好搭档"_s)).ok());
        }
        const auto hits = QCoro::waitFor(q->sdk->searchFriends({keyword}, byId, byNickname, byRemark));
        QVERIFY(hits.ok());
        QCOMPARE(!hits.data.isEmpty(), found);
        if (found)
            QCOMPARE(hits.data.first().friendInfo.userID, p->id);
        // p has no friend called that: the search covers the caller's friends only.
        QVERIFY(QCoro::waitFor(p->sdk->searchFriends({u"好搭档"_s}, true, true, true)).data.isEmpty());
    }

    void friendAddPermission_data()
    {
        QTest::addColumn<int>("allowType");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("relation");
        // With 1 the request is accepted by the server with code 0 but the two are not friends
        // yet; with 2 it is refused with an error code.
        QTest::newRow("anyone: friends at once") << 0 << 0 << ImFriendRelation::BothWay;
        QTest::newRow("needs confirmation") << 1 << 0 << ImFriendRelation::None;
        QTest::newRow("nobody") << 2 << ImCode::FriendRequestsRefused << ImFriendRelation::None;
    }

    void friendAddPermission()
    {
        QFETCH(int, allowType);
        QFETCH(int, code);
        QFETCH(int, relation);
        const QStringList ids = newUsers({u"pp"_s, u"qp"_s});
        QVERIFY(!ids.isEmpty());
        auto p = signIn(ids[0]);
        auto q = signIn(ids[1]);
        QVERIFY(p && q);
        ImUserProfileChange change;
        change.allowType = allowType;
        // Has to be done before p asks, since q's setting decides what happens to the request.
        QVERIFY(QCoro::waitFor(q->sdk->setSelfInfo(change)).ok());
        QCOMPARE(QCoro::waitFor(p->sdk->addFriend(q->id, u"同事"_s, u"hi"_s, {})).code, code);
        QCOMPARE(p->relationTo(q->id), relation);
        if (relation == ImFriendRelation::BothWay) {
            // No accept was sent, yet q gets the "added" event and p's chosen group is already
            // filled.
            QTRY_COMPARE(q->friendship.friendsAdded.size(), 1);
            QCOMPARE(p->groupMembers(u"同事"_s), QStringList{q->id});
        }
    }

    void badArgumentsChangeNothing_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("args");
        // Holds 1001 IDs, "u0" to "u1000".
        QStringList tooMany;
        for (int i = 0; i < 1001; ++i)
            tooMany.append(u"u"_s + QString::number(i));
        // The account is created only when the test runs, so SELF marks the place where its ID is
        // put in.
        QTest::newRow("add myself") << u"addFriend"_s << QJsonObject{{u"userID"_s, u"SELF"_s}};
        QTest::newRow("add, no user") << u"addFriend"_s << QJsonObject{{u"addWording"_s, u"x"_s}};
        QTest::newRow("delete, ID list not a list") << u"deleteFromFriendList"_s
                                                    << QJsonObject{{u"userIDList"_s, u"x"_s}};
        QTest::newRow("block, too many IDs") << u"addToBlackList"_s
                                             << QJsonObject{{u"userIDList"_s, QJsonArray::fromStringList(tooMany)}};
        // The name is a single space, which has to count as empty.
        QTest::newRow("group, empty name") << u"createFriendGroup"_s
                                           << QJsonObject{{u"groupName"_s, u" "_s}, {u"userIDList"_s, QJsonArray()}};
        QTest::newRow("remark, not a text") << u"setFriendRemark"_s
                                            << QJsonObject{{u"userID"_s, u"x"_s}, {u"friendRemark"_s, 5}};
    }

    void badArgumentsChangeNothing()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, args);
        const QStringList ids = newUsers({u"pz"_s});
        QVERIFY(!ids.isEmpty());
        // A row without a userID gives an empty string here and stays as it is.
        if (args.value(u"userID"_s).toString() == u"SELF"_s)
            args.insert(u"userID"_s, ids[0]);
        // Raw frames: the SDK would not send these.
        QWebSocket socket;
        QMap<QString, QJsonObject> replies;
        // Keeps only frames with an id, that is, answers to the requests below. Events pushed by
        // the server carry none and must not count towards the four replies.
        connect(&socket, &QWebSocket::textMessageReceived, this, [&replies](const QString &text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            if (frame.contains(u"id"_s))
                replies.insert(frame.value(u"id"_s).toString(), frame);
        });
        socket.open(QUrl(m_server.imUrl()));
        // open() returns before the connection is up, and a frame sent too early would be lost.
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        const auto send = [&socket](const QString &id, const QString &name, const QJsonObject &arguments) {
            socket.sendTextMessage(QString::fromUtf8(
                QJsonDocument(QJsonObject{{u"id"_s, id}, {u"op"_s, name}, {u"args"_s, arguments}}).toJson()));
        };
        // The login goes first on this socket, because the requests after it act for the session's
        // user. The frames are sent without waiting for each answer; the ids "1" to "4" tell the
        // replies apart.
        send(u"1"_s, u"login"_s, {{u"userID"_s, ids[0]}, {u"userSig"_s, sigOf(ids[0])}, {u"appId"_s, kAppId}});
        send(u"2"_s, op, args);
        // Both lists are read after the refused operation. They must still be empty, as they are
        // for a new account.
        send(u"3"_s, u"getBlackList"_s, {});
        send(u"4"_s, u"getFriendGroups"_s, {{u"groupNameList"_s, QJsonArray()}});
        QTRY_COMPARE(replies.size(), 4);
        QCOMPARE(replies.value(u"1"_s).value(u"code"_s).toInt(), 0);
        QCOMPARE(replies.value(u"2"_s).value(u"code"_s).toInt(), ImCode::InvalidArguments);
        QCOMPARE(replies.value(u"3"_s).value(u"data"_s).toArray(), QJsonArray());
        QCOMPARE(replies.value(u"4"_s).value(u"data"_s).toArray(), QJsonArray());
    }
};

// Runs on a QCoreApplication without a GUI. The event loop is still needed, for the sockets and
// for the waits.
QTEST_GUILESS_MAIN(FriendOpsTest)
#include "test_friend_ops.moc"
