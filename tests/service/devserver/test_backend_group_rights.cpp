// Who may do what to whom through the backend's group endpoints, with real
// IM groups of accounts signed in to both halves: the owner acts on everyone,
// an administrator on ordinary members (and its own messages) only, ordinary
// members on nobody; a ban removes the member, and while it stands the member
// neither speaks, rejoins, is invited nor has an application accepted.

#include "dev_server_process.h"
#include "im/sdk/remote_im_sdk.h"
#include "signed_api_client.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <memory>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

namespace {

// Passed both to the server's --im-app-id switch and to initSdk, so the two ends name the same IM
// application.
const QString kAppId = u"1600055555"_s;

// One account signed in to the backend and to the IM service.
struct Person
{
    // Taken from the backend's login reply and then used as the user ID on the IM side, so one
    // value names the account in both halves.
    QString chatId;
    std::unique_ptr<SignedApiClient> api;
    // initSdk is given the address of this listener, so it has to outlive sdk. Members are
    // destroyed in reverse order, so declaring it before sdk means the SDK goes first. For the
    // same reason a Person stays where it was allocated and is not moved.
    ImSdkListener events;
    std::unique_ptr<RemoteImSdk> sdk;

    // Creates the message and then sends it, and returns the code of the step that decided the
    // outcome. If creation fails, nothing is sent and seq keeps the caller's value.
    int sendToGroup(const QString &groupId, qint64 *seq = nullptr)
    {
        const auto created = QCoro::waitFor(sdk->createTextMessage(u"hello from "_s + chatId));
        if (!created.ok())
            return created.code;
        ImSendOptions options;
        options.groupID = groupId;
        const auto sent = QCoro::waitFor(sdk->sendMessage(created.data, options));
        // Written before the send's result is looked at, so seq means something only when the
        // returned code is Ok.
        if (seq)
            *seq = sent.data.seq;
        return sent.code;
    }
};

} // namespace

// One server and one set of six accounts serve all the tests, while each data row makes a group of
// its own, so that a ban or a revoked message in one row cannot colour the next. m_server is
// declared first and therefore destroyed last, after the clients that talk to it.
class BackendGroupRightsTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    // Plain pointers into the objects m_store owns. They stay valid when the vector grows, because
    // growth moves the unique_ptrs and not the Person objects behind them.
    QMap<QString, Person *> m_people; // by part: owner, admin, other admin, member, other member, outsider
    std::vector<std::unique_ptr<Person>> m_store;
    int m_nextPhone = 0;

    // The part must be one that initTestCase signed in: for an unknown name the map gives a null
    // pointer, which is dereferenced here.
    Person &person(const QString &part) { return *m_people.value(part); }

    // The order is fixed by the data: the backend login yields the chat_id and the userSig that
    // the IM login needs. The phone number is a counter padded to four digits, so the first
    // account gets 13700000001 and the second 13700000002.
    bool signIn(const QString &part)
    {
        auto p = std::make_unique<Person>();
        p->api = std::make_unique<SignedApiClient>(m_server.baseUrl());
        const QJsonObject info = p->api->smsLogin(u"1370000%1"_s.arg(++m_nextPhone, 4, 10, QChar(u'0')));
        p->chatId = info.value(u"chat_id"_s).toString();
        RemoteImSdk::Options options;
        options.url = QUrl(m_server.imUrl());
        options.requestTimeoutMs = 30000;
        p->sdk = std::make_unique<RemoteImSdk>(options);
        // The conditions stop at the first failure, so the SDK is not started without a chat ID.
        // On failure p is destroyed on return and neither container has an entry for the part.
        if (p->chatId.isEmpty() || !QCoro::waitFor(p->sdk->initSdk(kAppId, &p->events)) ||
            !QCoro::waitFor(p->sdk->login(p->chatId, info.value(u"userSig"_s).toString())).ok())
            return false;
        // The pointer has to be taken before the move on the next line, which leaves p null.
        m_people.insert(part, p.get());
        m_store.push_back(std::move(p));
        return true;
    }

    // A group of the owner with two administrators and two members, anyone may join.
    QString newGroup()
    {
        // With both options at Any, a join or an invitation takes effect without anyone's
        // approval. The "lift" rows of whileBanned depend on that when they check the role
        // straight afterwards.
        ImGroupInfo info;
        info.groupType = u"Public"_s;
        info.groupName = u"rights"_s;
        info.groupAddOpt = ImGroupAddOpt::Any;
        info.approveOpt = ImGroupAddOpt::Any;
        QList<ImGroupMember> members;
        for (const auto &[part, role] : QList<std::pair<QString, int>>{{u"admin"_s, ImMemberRole::Admin},
                                                                      {u"other admin"_s, ImMemberRole::Admin},
                                                                      {u"member"_s, ImMemberRole::Member},
                                                                      {u"other member"_s, ImMemberRole::Member}}) {
            ImGroupMember member;
            member.userID = person(part).chatId;
            member.role = role;
            members.append(member);
        }
        // Only the group ID is returned and the result code is dropped, so callers check for an
        // empty ID before they go on.
        return QCoro::waitFor(person(u"owner"_s).sdk->createGroup(info, members)).data;
    }

    // The role of `part` in the group as the owner sees it, 0 when not a member.
    int roleOf(const QString &groupId, const QString &part)
    {
        // Asked through the owner because the owner stays in the group throughout, whereas the
        // part in question may just have been removed and is still looked up by chat ID.
        const auto found = QCoro::waitFor(
            person(u"owner"_s).sdk->getGroupMembersInfo(groupId, {person(part).chatId}));
        return found.data.isEmpty() ? 0 : found.data.first().role;
    }

    // Type "1" sets the ban and "2" lifts it. The return value is the code from the reply's
    // envelope, so 200, 400 and 403 in the tables are backend codes and not HTTP statuses.
    int ban(const QString &actor, const QString &groupId, const QString &target, bool lift = false)
    {
        return person(actor).api->post(u"/api/chat/group-ban"_s, {{u"group_id"_s, groupId},
                                                                  {u"chat_ids"_s, person(target).chatId},
                                                                  {u"type"_s, lift ? u"2"_s : u"1"_s}})
            .code();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start({u"--im-app-id="_s + kAppId}));
        // The part's name is the failure message, which tells which of the six logins went wrong.
        for (const QString &part : {u"owner"_s, u"admin"_s, u"other admin"_s, u"member"_s, u"other member"_s,
                                    u"outsider"_s})
            QVERIFY2(signIn(part), qPrintable(part));
    }

    void revoking_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("code");
        QTest::newRow("owner, a member's") << u"owner"_s << u"member"_s << 200;
        QTest::newRow("owner, an administrator's") << u"owner"_s << u"admin"_s << 200;
        QTest::newRow("owner, own") << u"owner"_s << u"owner"_s << 200;
        QTest::newRow("administrator, a member's") << u"admin"_s << u"member"_s << 200;
        QTest::newRow("administrator, own") << u"admin"_s << u"admin"_s << 200;
        // This row is why newGroup makes two administrators: equal rank has to be refused, and not
        // only higher rank.
        QTest::newRow("administrator, another administrator's") << u"admin"_s << u"other admin"_s << 403;
        QTest::newRow("administrator, the owner's") << u"admin"_s << u"owner"_s << 403;
        QTest::newRow("member, another member's") << u"member"_s << u"other member"_s << 403;
        // The outsider is signed in but is left out of newGroup, so this covers an actor with no
        // role in the group at all.
        QTest::newRow("outsider, a member's") << u"outsider"_s << u"member"_s << 403;
    }

    void revoking()
    {
        QFETCH(QString, actor);
        QFETCH(QString, sender);
        QFETCH(int, code);
        const QString group = newGroup();
        QVERIFY(!group.isEmpty());
        qint64 seq = 0;
        // The message goes out through the IM half and is revoked through the backend half; its
        // sequence number is what links the two.
        QCOMPARE(person(sender).sendToGroup(group, &seq), ImCode::Ok);
        QCOMPARE(person(actor).api->post(u"/api/chat/group-revoke-msg"_s, {{u"group_id"_s, group},
                                                                           {u"msg_seq"_s, QString::number(seq)},
                                                                           {u"chat_id"_s, person(actor).chatId},
                                                                           {u"reason"_s, u""_s}})
                     .code(),
                 code);
        // The group is new, so the newest message is the one just sent. A revoked message is
        // expected to stay in the history with a changed status, which is why the size is 1 in
        // both outcomes.
        const auto history = QCoro::waitFor(person(u"owner"_s).sdk->getGroupHistoryMessageList(group, 1, std::nullopt));
        QCOMPARE(history.data.size(), 1);
        // Compares two truth values, so it checks both directions: a 200 row needs the message
        // revoked, and a 403 row needs it not revoked.
        QCOMPARE(history.data.first().status == ImMessageStatus::Revoked, code == 200);
    }

    void banning_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("code");
        QTest::newRow("owner bans a member") << u"owner"_s << u"member"_s << 200;
        QTest::newRow("owner bans an administrator") << u"owner"_s << u"admin"_s << 200;
        QTest::newRow("administrator bans a member") << u"admin"_s << u"member"_s << 200;
        QTest::newRow("administrator bans another administrator") << u"admin"_s << u"other admin"_s << 403;
        QTest::newRow("administrator bans the owner") << u"admin"_s << u"owner"_s << 403;
        QTest::newRow("member bans another member") << u"member"_s << u"other member"_s << 403;
        // Expects 400 and not 403: the owner has the right to ban, but this target makes the
        // request itself invalid.
        QTest::newRow("owner bans themself") << u"owner"_s << u"owner"_s << 400;
    }

    // A ban that goes through removes the member at once; a refused one changes nothing.
    void banning()
    {
        QFETCH(QString, actor);
        QFETCH(QString, target);
        QFETCH(int, code);
        const QString group = newGroup();
        QVERIFY(!group.isEmpty());
        // Remembered so that a refused ban can be checked for any target. When an administrator
        // tries to ban the owner, for example, the code is 403 and the owner's role must be the
        // same afterwards.
        const int roleBefore = roleOf(group, target);
        QCOMPARE(ban(actor, group, target), code);
        QCOMPARE(roleOf(group, target), code == 200 ? 0 : roleBefore);
        const QJsonValue listed = person(u"owner"_s)
                                      .api->get(u"/api/chat/group-ban-user-list"_s, {{u"group_id"_s, group}})
                                      .data()
                                      .value(u"chat_id_list"_s);
        // The ban list has to agree with the answer as well: the target is on it exactly when the
        // ban returned 200.
        QCOMPARE(listed.toArray().contains(person(target).chatId), code == 200);
    }

    // The codes here are ImCode values, unlike in the other two tables, because the actions go
    // through the IM SDK. The ban is set in the backend and has to be felt in the IM service.
    void whileBanned_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("code");
        QTest::newRow("the banned member speaks") << u"speak"_s << ImCode::PermissionDenied;
        QTest::newRow("the banned member rejoins") << u"join"_s << ImCode::PermissionDenied;
        QTest::newRow("the owner invites the banned member") << u"invite by owner"_s << ImCode::PermissionDenied;
        QTest::newRow("another member invites the banned member") << u"invite by member"_s
                                                                 << ImCode::PermissionDenied;
        QTest::newRow("the owner accepts the banned member's application") << u"accept"_s
                                                                          << ImCode::PermissionDenied;
        QTest::newRow("the member rejoins once the ban is lifted") << u"lift, join"_s << ImCode::Ok;
        QTest::newRow("the owner invites once the ban is lifted") << u"lift, invite by owner"_s << ImCode::Ok;
    }

    void whileBanned()
    {
        QFETCH(QString, action);
        QFETCH(int, code);
        const QString group = newGroup();
        QVERIFY(!group.isEmpty());
        Person &owner = person(u"owner"_s);
        Person &banned = person(u"member"_s);
        std::optional<ImGroupApplication> application;
        // The application has to exist before the ban. newGroup already made this person a member,
        // so they quit first, and the group is switched to Auth so that joining files an
        // application instead of letting them in.
        if (action == u"accept"_s) {
            // Applied while a member could still be asked for (the group asks the managers).
            QCOMPARE(QCoro::waitFor(banned.sdk->quitGroup(group)).code, ImCode::Ok);
            ImGroupInfoChange change;
            change.groupID = group;
            change.groupAddOpt = ImGroupAddOpt::Auth;
            QCOMPARE(QCoro::waitFor(owner.sdk->setGroupInfo(change)).code, ImCode::Ok);
            QCOMPARE(QCoro::waitFor(banned.sdk->joinGroup(group, u"let me in"_s)).code, ImCode::Ok);
            for (const ImGroupApplication &a :
                 QCoro::waitFor(owner.sdk->getGroupApplicationList()).data.groupApplicationList) {
                // The request names no group, so the entry is picked by both group and applicant.
                if (a.groupID == group && a.fromUser == banned.chatId)
                    application = a;
            }
            QVERIFY(application);
        }
        // In the "accept" case the person has already quit, so this also expects a ban on someone
        // outside the group to succeed.
        QCOMPARE(ban(u"owner"_s, group, u"member"_s), 200);
        QCOMPARE(roleOf(group, u"member"_s), 0);
        // "lift, " is six characters long, so "lift, join" becomes "join" and runs the same branch
        // below as the row without the prefix. Only the ban's state differs between the two.
        if (action.startsWith(u"lift, "_s)) {
            QCOMPARE(ban(u"owner"_s, group, u"member"_s, true), 200);
            action = action.mid(6);
        }

        // Stays -1 when no branch matches, which marks an action name that the chain does not
        // know.
        int answered = -1;
        if (action == u"speak"_s)
            answered = banned.sendToGroup(group);
        else if (action == u"join"_s)
            answered = QCoro::waitFor(banned.sdk->joinGroup(group, QString())).code;
        else if (action == u"invite by owner"_s)
            answered = QCoro::waitFor(owner.sdk->inviteUserToGroup(group, {banned.chatId})).code;
        else if (action == u"invite by member"_s)
            answered = QCoro::waitFor(person(u"other member"_s).sdk->inviteUserToGroup(group, {banned.chatId})).code;
        else if (action == u"accept"_s)
            answered = QCoro::waitFor(owner.sdk->acceptGroupApplication(*application, QString())).code;
        QCOMPARE(answered, code);
        // The code alone is not enough: a refused action must leave the person outside, and an
        // accepted one must bring them back as an ordinary member.
        QCOMPARE(roleOf(group, u"member"_s), code == ImCode::Ok ? int(ImMemberRole::Member) : 0);
    }
};

QTEST_GUILESS_MAIN(BackendGroupRightsTest)
#include "test_backend_group_rights.moc"
