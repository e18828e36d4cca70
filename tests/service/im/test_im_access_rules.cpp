// Who reads and posts what in the stand-in's IM half, called through
// RemoteImSdk (and raw frames where the SDK would not send the request):
// former members (removed or gone) stop reading a group from their leaving on
// and read it again from their return; nobody is put in a group by someone
// they blocked; whoever may not send to a group may not pin there either;
// group tips name people without anybody's friend remarks; a revoked
// message's content is gone from every read path; a forward carries no local
// path; ID lists are counted as sent.

#include "im_chat_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebSocket>

using namespace zelko;
using namespace imchat;

namespace {
// initTestCase logs all ten accounts in once and the slots share those sessions. What an account
// may do follows from the setup there, not from its ID. Third and Late stay out of the table's
// group, so the other slots can put them in groups of their own.
const QString Owner = QStringLiteral("acc_owner");
const QString Admin = QStringLiteral("acc_admin");
const QString Member = QStringLiteral("acc_member");
const QString Kicked = QStringLiteral("acc_kicked");
const QString Quit = QStringLiteral("acc_quit");
const QString Outsider = QStringLiteral("acc_outsider");
const QString Blocked = QStringLiteral("acc_blocked");
const QString Blocker = QStringLiteral("acc_blocker");
const QString Third = QStringLiteral("acc_third");
const QString Late = QStringLiteral("acc_late");

// The outcome of a read: the message is left out (not an error code).
constexpr int kLeftOut = -1;

// A connection of its own, logged in as one user, for requests as any
// client could send them (the SDK splits long ID lists, this sends them whole).
class RawSession
{
public:
    // Blocks until the login is answered. When the connection does not open, the constructor
    // returns early and m_loggedIn stays false, so callers check isLoggedIn() before the first
    // call().
    RawSession(ChatWorld &world, const QString &user)
    {
        // Replies are filed under their request ID as they arrive, so call() can pick out its own
        // whatever else comes in between.
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString &text) {
            const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
            // A frame without an "id" answers no request and is dropped.
            if (reply.contains(QStringLiteral("id")))
                m_replies.insert(reply.value(QStringLiteral("id")).toString(), reply);
        });
        // The spy is set up before open(), so the signal cannot be missed.
        QSignalSpy opened(&m_socket, &QWebSocket::connected);
        m_socket.open(QUrl(world.server.imUrl()));
        if (!opened.wait(10000))
            return;
        // The signature runs out 3600 seconds, one hour, from now, which is ample for one row.
        const QString sig = devserver::issueUserSig(user, QDateTime::currentSecsSinceEpoch() + 3600, world.sigKey);
        // With no reply, or one without a code, toInt(-1) gives -1, which counts as a failed
        // login.
        m_loggedIn = call(QStringLiteral("login"), {{"userID", user}, {"userSig", sig}, {"appId", world.appId}})
                         .value(QStringLiteral("code"))
                         .toInt(-1) == ImCode::Ok;
    }

    bool isLoggedIn() const { return m_loggedIn; }

    // The reply (empty when none came).
    QJsonObject call(const QString &op, const QJsonObject &args)
    {
        // The counter makes each ID unique within this session: "1" for the login, "2" for the
        // next request. A late reply can therefore not be taken for the answer to a newer request.
        const QString id = QString::number(++m_serial);
        const QJsonObject frame{{"id", id}, {"op", op}, {"args", args}};
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
        // qWaitFor keeps the event loop running, which lets the handler from the constructor fill
        // m_replies during the wait. After 30 seconds the call gives up with an empty object, in
        // which a code reads as missing.
        if (!QTest::qWaitFor([&] { return m_replies.contains(id); }, 30000))
            return {};
        return m_replies.take(id);
    }

    // A text sent to a user; its ID ("" on failure).
    QString sendText(const QString &text, const QString &receiver)
    {
        // Sending takes two requests: the first returns a message object, which goes unchanged
        // into the second. The empty groupID marks a one-to-one message. If either step fails, the
        // chained value() calls run over missing fields and end in an empty string instead of an
        // error.
        const QJsonObject created = call(QStringLiteral("createTextMessage"), {{"text", text}});
        const QJsonObject sent = call(QStringLiteral("sendMessage"),
                                      {{"message", created.value(QStringLiteral("data"))},
                                       {"receiver", receiver},
                                       {"groupID", QString()}});
        return sent.value(QStringLiteral("data")).toObject().value(QStringLiteral("msgID")).toString();
    }

private:
    QWebSocket m_socket;
    // Replies not yet collected, keyed by request ID; call() takes its own out again.
    QHash<QString, QJsonObject> m_replies;
    int m_serial = 0;
    bool m_loggedIn = false;
};

bool hasId(const QList<ImMessage> &messages, const QString &msgID)
{
    return std::any_of(messages.cbegin(), messages.cend(), [&](const ImMessage &m) { return m.msgID == msgID; });
}

// Every local path a message names.
QStringList localPaths(const ImMessage &m)
{
    // Gathers the paths of picture, file, sound and video elements; a video has two, its own and
    // its snapshot's.
    QStringList paths;
    if (m.imageElem)
        paths.append(m.imageElem->path);
    if (m.fileElem)
        paths.append(m.fileElem->path);
    if (m.soundElem)
        paths.append(m.soundElem->path);
    if (m.videoElem)
        paths += {m.videoElem->videoPath, m.videoElem->snapshotPath};
    // Blank paths are dropped. A null and an empty QString compare equal, so both go, and a
    // message without local paths gives an empty list that tests can compare with QStringList().
    paths.removeAll(QString());
    return paths;
}
} // namespace

// Qt Test runs initTestCase first and then each slot once for every row of its _data function. The
// world, the logins and the table's group live through the whole run, so a slot either makes its
// own groups and accounts or puts the shared ones back after use.
class ImAccessRulesTest : public QObject
{
    Q_OBJECT

    ChatWorld m_world;
    // Holds the files that aForwardCarriesNoLocalPath sends; the directory is deleted together
    // with this object.
    QTemporaryDir m_files;
    // A std::map because the values are unique_ptr, which Qt's copy-on-write maps cannot hold.
    // Declared after m_world, so the clients are destroyed before the world they are connected to.
    std::map<QString, std::unique_ptr<ChatClient>> m_clients;
    // Shared by all uses of fresh(), so no number comes twice in a run.
    int m_serial = 0;

    // The group of the access table: the owner, an administrator and a member;
    // one member removed and one gone before `m_after` was sent, both after `m_before`.
    QString m_group;
    QString m_blockedOwnGroup; // a group of the blocked user's own
    // Both are set in initTestCase as the server returned them, and the table rows then look for
    // them by message ID.
    ImMessage m_before, m_after;
    // The whole text of m_after. The search rows count hits for it, so no other message may
    // contain these words.
    QString m_afterKeyword;

    // at() throws for a user that initTestCase did not log in, so a new account has to be added to
    // its list first.
    ChatClient &client(const QString &user) { return *m_clients.at(user); }

    // Gives a name not used before in this run: with m_serial at 0, "acc_raw" becomes "acc_raw1",
    // and a following "acc_friend" becomes "acc_friend2".
    QString fresh(const QString &stem) { return stem + QString::number(++m_serial); }

    // Sent as the owner, with the change object's other fields left at their defaults. Callers
    // that mute must also unmute, since the group is shared by all rows.
    ImResult setAllMuted(const QString &group, bool muted)
    {
        ImGroupInfoChange change;
        change.groupID = group;
        change.groupType = QStringLiteral("Public");
        change.isAllMuted = muted;
        return QCoro::waitFor(client(Owner).sdk->setGroupInfo(change));
    }

    // Asks as the owner, whose view does not depend on the actor's rights, so the answer is about
    // the group itself.
    bool isPinned(const QString &msgID)
    {
        const auto pins = QCoro::waitFor(client(Owner).sdk->getPinnedGroupMessageList(m_group));
        return hasId(pins.data, msgID);
    }

    // Every page of the group's history as `sdk`'s user reads it.
    static QList<ImMessage> wholeHistory(RemoteImSdk &sdk, const QString &group)
    {
        // Walks back page by page, up to 100 messages each, with the last message of a page as the
        // cursor for the next. Only an empty page ends the loop: a group with 5 messages takes two
        // calls, one returning 5 and one returning none. This relies on a page not including its
        // cursor message, as otherwise no page would be empty.
        QList<ImMessage> all;
        std::optional<QString> cursor;
        for (;;) {
            const auto page = QCoro::waitFor(sdk.getGroupHistoryMessageList(group, 100, cursor));
            if (page.data.isEmpty())
                return all;
            all += page.data;
            cursor = page.data.last().msgID;
        }
    }

    // The outcome of `op` by `actor` on the table's group: a reply code, or
    // for the reads 0 when `m_after` is among the answer and kLeftOut when not.
    int attempt(const QString &op, ChatClient &actor)
    {
        RemoteImSdk &sdk = *actor.sdk;
        // Turns "found or not" into a number, so that reads and writes can share the one expected
        // column of the table.
        const auto seen = [](bool found) { return found ? ImCode::Ok : kLeftOut; };
        if (op == u"history")
            return seen(hasId(wholeHistory(sdk, m_group), m_after.msgID));
        if (op == u"history before leaving")
            return seen(hasId(wholeHistory(sdk, m_group), m_before.msgID));
        // Asks by message ID, so this covers a user who knows the ID without being able to see it
        // in the history.
        if (op == u"findMessages")
            return seen(hasId(QCoro::waitFor(sdk.findMessages(QStringList{m_after.msgID})).data, m_after.msgID));
        // A refused search returns its own code, so it cannot pass for a search that ran and left
        // the message out.
        if (op == u"search") {
            const auto found = QCoro::waitFor(sdk.searchLocalMessages({m_afterKeyword}, {}, std::nullopt));
            return found.ok() ? seen(found.data.totalCount > 0) : found.code;
        }
        // The two forward operations stop at creating the message. That is where the original is
        // read, so the code of this step is the one to compare.
        if (op == u"forward")
            return QCoro::waitFor(sdk.createForwardMessage(m_after.msgID)).code;
        if (op == u"merged forward")
            return QCoro::waitFor(sdk.createMergerMessage(QStringList{m_after.msgID}, QStringLiteral("记录"), QStringList(), QString())).code;
        // An accepted text stays in the group for later rows. They look for particular message IDs
        // or for m_afterKeyword, so the extra messages do not disturb them.
        if (op == u"send")
            return actor.sendText(QStringLiteral("发言"), {}, m_group).code;
        // The pin targets m_before, which Kicked and Quit can still read. Their refusal therefore
        // comes from no longer being in the group, not from a message hidden from them.
        if (op == u"pin")
            return QCoro::waitFor(sdk.pinGroupMessage(m_group, m_before, true)).code;
        if (op == u"unpin")
            return QCoro::waitFor(sdk.pinGroupMessage(m_group, m_before, false)).code;
        if (op == u"create group with the blocker") {
            ImGroupInfo info;
            info.groupType = QStringLiteral("Public");
            info.groupName = QStringLiteral("拉黑测试");
            ImGroupMember blocker;
            blocker.userID = Blocker;
            return QCoro::waitFor(sdk.createGroup(info, {blocker})).code;
        }
        // Uses the group that the blocked user owns, so a lack of rights in the group cannot be
        // the reason for a refusal.
        if (op == u"invite the blocker")
            return QCoro::waitFor(sdk.inviteUserToGroup(m_blockedOwnGroup, {Blocker})).code;
        if (op == u"send to the blocker")
            return actor.sendText(QStringLiteral("你好"), Blocker).code;
        // Aborts the run, so a misspelt operation in the table cannot go unnoticed. It does not
        // return, which is why no return statement follows.
        qFatal("unknown operation %s", qPrintable(op));
    }

private slots:
    // If a check fails here, Qt Test skips the test slots, so they may take the group, both
    // messages and all logins as given.
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        const QStringList users{Owner, Admin, Member, Kicked, Quit, Outsider, Blocked, Blocker, Third, Late};
        QVERIFY(m_world.start(users));
        for (const QString &user : users) {
            auto c = m_world.login(user);
            QVERIFY2(c, qPrintable(user));
            m_clients[user] = std::move(c);
        }
        // Kicked and Quit join at creation and leave further down. The order of message,
        // departures, message is what gives m_before and m_after their meaning; moving a send
        // across the departures would turn the expected results around.
        m_group = m_world.createGroup(client(Owner), {Admin, Member, Kicked, Quit});
        QVERIFY(!m_group.isEmpty());
        QVERIFY(QCoro::waitFor(client(Owner).sdk->setGroupMemberRole(m_group, Admin, ImMemberRole::Admin)).ok());
        const auto before = client(Member).sendText(QStringLiteral("离开之前的消息"), {}, m_group);
        QVERIFY(before.ok());
        m_before = before.data;
        // One member is removed by the owner and the other goes by themselves, as the two ways out
        // are separate requests and the table checks both.
        QVERIFY(QCoro::waitFor(client(Owner).sdk->kickGroupMember(m_group, {Kicked}, {})).ok());
        QVERIFY(QCoro::waitFor(client(Quit).sdk->quitGroup(m_group)).ok());
        m_afterKeyword = QStringLiteral("离开之后的机密");
        const auto after = client(Member).sendText(m_afterKeyword, {}, m_group);
        QVERIFY(after.ok());
        m_after = after.data;

        // The block goes one way: Blocker has Blocked on the list, not the reverse.
        QVERIFY(QCoro::waitFor(client(Blocker).sdk->addToBlackList({Blocked})).ok());
        // Outsider fills this group as a neutral member; Blocker must not be in it, or the
        // invitation row would prove nothing.
        m_blockedOwnGroup = m_world.createGroup(client(Blocked), {Outsider});
        QVERIFY(!m_blockedOwnGroup.isEmpty());
    }

    // Each actor against each operation. Former members keep what they read
    // before leaving and nothing after; nobody who may not send may pin; a
    // user is put in no group by someone they blocked.
    void accessTable_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("condition"); // "", "muted" (by the owner) or "all-muted"
        QTest::addColumn<int>("expected");
        // The row name is built from its values, as in "acc_member: pin, all-muted", or
        // "acc_owner: history" without a condition. Two rows with the same three values would get
        // the same name.
        const auto row = [](const QString &actor, const QString &op, const QString &condition, int expected) {
            QTest::addRow("%s: %s%s%s", qPrintable(actor), qPrintable(op), condition.isEmpty() ? "" : ", ",
                          qPrintable(condition))
                << actor << op << condition << expected;
        };
        const int denied = ImCode::PermissionDenied;
        const int invalid = ImCode::InvalidArguments;
        // The rows of current members are the counterpart to the refusals: they show that the
        // message can be found, searched and forwarded by those entitled to it.
        for (const QString &actor : {Owner, Admin, Member}) {
            for (const QString &op : {QStringLiteral("history"), QStringLiteral("findMessages"),
                                      QStringLiteral("search"), QStringLiteral("forward"),
                                      QStringLiteral("merged forward"), QStringLiteral("send")})
                row(actor, op, {}, ImCode::Ok);
        }
        // An outsider gets the same results as a former member for anything sent after the
        // departure. Reads leave the message out without an error, while actions return a code.
        for (const QString &actor : {Kicked, Quit, Outsider}) {
            for (const QString &op : {QStringLiteral("history"), QStringLiteral("findMessages"),
                                      QStringLiteral("search")})
                row(actor, op, {}, kLeftOut);
            // Forwarding a message one may not read is answered as a bad argument; a missing right
            // to send or pin is answered as a denied permission.
            row(actor, QStringLiteral("forward"), {}, invalid);
            row(actor, QStringLiteral("merged forward"), {}, invalid);
            row(actor, QStringLiteral("send"), {}, denied);
            row(actor, QStringLiteral("pin"), {}, denied);
        }
        // Former members keep the earlier part of the history. The outsider, who was not in the
        // group at the time, does not get that part either.
        row(Kicked, QStringLiteral("history before leaving"), {}, ImCode::Ok);
        row(Quit, QStringLiteral("history before leaving"), {}, ImCode::Ok);
        row(Outsider, QStringLiteral("history before leaving"), {}, kLeftOut);

        // Without a mute an ordinary member may pin, so the refusals in the following rows are due
        // to the mute and not to the role.
        row(Member, QStringLiteral("pin"), {}, ImCode::Ok);
        // A mute aimed at one person binds an administrator too, whereas the mute of the whole
        // group, below, spares the owner and the administrator.
        for (const QString &actor : {Admin, Member}) {
            row(actor, QStringLiteral("send"), QStringLiteral("muted"), denied);
            row(actor, QStringLiteral("pin"), QStringLiteral("muted"), denied);
            row(actor, QStringLiteral("unpin"), QStringLiteral("muted"), denied);
        }
        row(Owner, QStringLiteral("pin"), QStringLiteral("all-muted"), ImCode::Ok);
        row(Admin, QStringLiteral("pin"), QStringLiteral("all-muted"), ImCode::Ok);
        row(Member, QStringLiteral("pin"), QStringLiteral("all-muted"), denied);
        row(Member, QStringLiteral("unpin"), QStringLiteral("all-muted"), denied);
        row(Member, QStringLiteral("send"), QStringLiteral("all-muted"), denied);

        row(Blocked, QStringLiteral("create group with the blocker"), {}, ImCode::Blocked);
        row(Blocked, QStringLiteral("invite the blocker"), {}, ImCode::Blocked);
        row(Blocked, QStringLiteral("send to the blocker"), {}, ImCode::Blocked);
        // The same request from someone who is not blocked goes through, so the Blocked codes
        // above come from the block list.
        row(Outsider, QStringLiteral("create group with the blocker"), {}, ImCode::Ok);
    }

    // The pin check after the attempt follows from op and expected. An allowed pin gives true ==
    // true, so the message must be pinned. A refused pin gives true == false, so it must not be. A
    // refused unpin gives false == false, so it must still be pinned.
    void accessTable()
    {
        QFETCH(QString, actor);
        QFETCH(QString, op);
        QFETCH(QString, condition);
        QFETCH(int, expected);
        ChatClient &owner = client(Owner);
        // There must be a pin to remove, or a refused unpin would look the same as one that took
        // effect. The owner sets it before any mute is in force.
        if (op == u"unpin")
            QVERIFY(QCoro::waitFor(owner.sdk->pinGroupMessage(m_group, m_before, true)).ok());
        // The mute has to last through the attempt; the same call with 0 lifts it afterwards.
        if (condition == u"muted")
            QVERIFY(QCoro::waitFor(owner.sdk->muteGroupMember(m_group, actor, 600)).ok());
        if (condition == u"all-muted")
            QVERIFY(setAllMuted(m_group, true).ok());

        QCOMPARE(attempt(op, client(actor)), expected);

        // The refused pin changed nothing; then the group is as it was for the next row.
        if (op == u"pin" || op == u"unpin")
            QCOMPARE(isPinned(m_before.msgID), (op == u"pin") == (expected == ImCode::Ok));
        if (condition == u"muted")
            QVERIFY(QCoro::waitFor(owner.sdk->muteGroupMember(m_group, actor, 0)).ok());
        if (condition == u"all-muted")
            QVERIFY(setAllMuted(m_group, false).ok());
        // A pin is left over after an allowed pin and after a refused unpin. The owner removes it
        // here, so the next row starts without one.
        if (isPinned(m_before.msgID))
            QVERIFY(QCoro::waitFor(owner.sdk->pinGroupMessage(m_group, m_before, false)).ok());
        // The code alone does not show that nobody was added, so the member list is read as well,
        // through the group's owner.
        if (op == u"invite the blocker") {
            const auto members = QCoro::waitFor(
                client(Blocked).sdk->getGroupMembersInfo(m_blockedOwnGroup, {Blocker}));
            QVERIFY(members.data.isEmpty());
        }
    }

    // A member who left and came back reads the group from their return on:
    // what was said before leaving and after the return, nothing in between.
    void aReturningMemberMissesWhatWasSaidWhileAway_data()
    {
        QTest::addColumn<bool>("kicked");
        QTest::newRow("removed, invited back") << true;
        QTest::newRow("quit, invited back") << false;
    }

    // A new group for each row keeps the messages and absences of one row out of the other.
    void aReturningMemberMissesWhatWasSaidWhileAway()
    {
        QFETCH(bool, kicked);
        ChatClient &owner = client(Owner);
        ChatClient &back = client(Late);
        const QString group = m_world.createGroup(owner, {Member, Late});
        QVERIFY(!group.isEmpty());
        const auto before = owner.sendText(QStringLiteral("大家好"), {}, group);
        QVERIFY(before.ok());
        QVERIFY((kicked ? QCoro::waitFor(owner.sdk->kickGroupMember(group, {Late}, {}))
                        : QCoro::waitFor(back.sdk->quitGroup(group)))
                    .ok());
        // The keyword is new for each row, so the search below is about this row's message.
        const QString awayKeyword = fresh(QStringLiteral("离开期间"));
        const auto away = client(Member).sendText(awayKeyword, {}, group);
        QVERIFY(away.ok());
        // The invitation has to come before the next text, since the reading right starts again at
        // the return. Sent the other way round, that text would fall into the absence.
        QVERIFY(QCoro::waitFor(owner.sdk->inviteUserToGroup(group, {Late})).ok());
        const auto returned = client(Member).sendText(QStringLiteral("欢迎回来"), {}, group);
        QVERIFY(returned.ok());

        // One page of 100 is enough here, as the group holds three texts and a few tips.
        const auto history = QCoro::waitFor(back.sdk->getGroupHistoryMessageList(group, 100, std::nullopt));
        QVERIFY(history.ok());
        QVERIFY(hasId(history.data, before.data.msgID));
        QVERIFY(hasId(history.data, returned.data.msgID));
        QVERIFY(!hasId(history.data, away.data.msgID));
        // The history is one way to the message; the calls from here on try the others, by ID, by
        // keyword, by forwarding and by merging. Each has to apply the same gap.
        QVERIFY(QCoro::waitFor(back.sdk->findMessages(QStringList{away.data.msgID})).data.isEmpty());
        QCOMPARE(QCoro::waitFor(back.sdk->searchLocalMessages({awayKeyword}, {}, std::nullopt)).data.totalCount, 0);
        QCOMPARE(QCoro::waitFor(back.sdk->createForwardMessage(away.data.msgID)).code, ImCode::InvalidArguments);
        QCOMPARE(QCoro::waitFor(back.sdk->createMergerMessage(QStringList{away.data.msgID}, QStringLiteral("记录"), QStringList(), QString())).code,
                 ImCode::InvalidArguments);
        // Pinned while away: not theirs to read either.
        QVERIFY(QCoro::waitFor(owner.sdk->pinGroupMessage(group, away.data, true)).ok());
        // The pinned list hands out whole messages, so the gap has to hold there too, even though
        // the returned member is in the group again.
        QVERIFY(!hasId(QCoro::waitFor(back.sdk->getPinnedGroupMessageList(group)).data, away.data.msgID));
        // The members who stayed read everything.
        QVERIFY(hasId(QCoro::waitFor(owner.sdk->findMessages(QStringList{away.data.msgID})).data, away.data.msgID));
    }

    // The operator has a remark for the person a tips message names; a third
    // member reads the tips (history and push) with IDs and nicknames only.
    void groupTipsCarryNoRemarks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("tipsType");
        // Creating a group with members yields tips of the invite type, the same as a later
        // invitation.
        QTest::newRow("create") << QStringLiteral("create") << ImGroupTipsType::Invite;
        QTest::newRow("invite") << QStringLiteral("invite") << ImGroupTipsType::Invite;
        QTest::newRow("kick") << QStringLiteral("kick") << ImGroupTipsType::Kicked;
        QTest::newRow("set administrator") << QStringLiteral("set administrator") << ImGroupTipsType::SetAdmin;
    }

    void groupTipsCarryNoRemarks()
    {
        QFETCH(QString, change);
        QFETCH(int, tipsType);
        // A new friend for each row, since friendship and remark outlast the group. The account
        // also needs a login of its own to accept the application.
        const QString friendId = fresh(QStringLiteral("acc_friend"));
        QVERIFY(m_world.addAccounts({friendId}));
        auto friendClient = m_world.login(friendId);
        QVERIFY(friendClient);
        ChatClient &owner = client(Owner);
        ChatClient &third = client(Third);
        QVERIFY(QCoro::waitFor(owner.sdk->addFriend(friendId, QString(), QStringLiteral("你好"), QString())).ok());
        QVERIFY(QCoro::waitFor(friendClient->sdk->acceptFriendApplication(Owner)).ok());
        const QString remark = QStringLiteral("只有我知道的备注");
        QVERIFY(QCoro::waitFor(owner.sdk->setFriendRemark(friendId, remark)).ok());
        // Remarks are set in both directions, so both people named in the tips, the owner as
        // operator and the friend as the one concerned, have one that could slip through.
        QVERIFY(QCoro::waitFor(friendClient->sdk->setFriendRemark(Owner, remark)).ok());

        // In the creation row the friend is in the group from the start. In the others the group
        // begins with Third alone, so that a later step produces the tips about the friend.
        const bool atCreation = change == u"create";
        const QString group = m_world.createGroup(owner, atCreation ? QStringList{Third, friendId} : QStringList{Third});
        QVERIFY(!group.isEmpty());
        // Removing or promoting the friend needs them in the group first. Those rows then have
        // tips for the invitation as well, but the last change is the one that ends up newest.
        if (change == u"invite" || change == u"kick" || change == u"set administrator")
            QVERIFY(QCoro::waitFor(owner.sdk->inviteUserToGroup(group, {friendId})).ok());
        if (change == u"kick")
            QVERIFY(QCoro::waitFor(owner.sdk->kickGroupMember(group, {friendId}, {})).ok());
        if (change == u"set administrator")
            QVERIFY(QCoro::waitFor(owner.sdk->setGroupMemberRole(group, friendId, ImMemberRole::Admin)).ok());

        // Asks for a single message, which is the newest. The result is empty both when there is
        // no history and when the newest message is not a tips message, and the QVERIFY after each
        // use catches either case.
        const auto newestTips = [&](ChatClient &viewer) -> std::optional<ImGroupTipsElem> {
            const auto history = QCoro::waitFor(viewer.sdk->getGroupHistoryMessageList(group, 1, std::nullopt));
            if (history.data.isEmpty())
                return std::nullopt;
            return history.data.first().groupTipsElem;
        };
        const auto tips = newestTips(third);
        QVERIFY(tips);
        QCOMPARE(tips->type, tipsType);
        QCOMPARE(tips->opMember.userID, Owner);
        QStringList named;
        // The operator is added to the list so that one loop covers everyone named. Each must
        // carry the plain nickname, such as "Nick acc_owner", and no remark.
        for (const ImGroupMemberBrief &person : tips->memberList + QList{tips->opMember}) {
            named.append(person.userID);
            QVERIFY2(person.friendRemark.isEmpty(), qPrintable(person.friendRemark));
            QCOMPARE(person.nickName, QStringLiteral("Nick ") + person.userID);
        }
        // The loop would also pass with the friend missing from the tips, so their presence is
        // checked separately.
        QVERIFY(named.contains(friendId));
        // Nor does the tips message pushed to the third member, nor anyone's own copy.
        QTRY_VERIFY(std::any_of(third.events.messages.cbegin(), third.events.messages.cend(),
                                [&](const ImMessage &m) { return m.groupID == group && m.groupTipsElem; }));
        // Goes over all tips Third has received so far, including those of earlier groups, as the
        // client is shared. as_const keeps the loop from detaching the list.
        for (const ImMessage &m : std::as_const(third.events.messages)) {
            if (m.groupTipsElem) {
                for (const ImGroupMemberBrief &person : m.groupTipsElem->memberList + QList{m.groupTipsElem->opMember})
                    QVERIFY(person.friendRemark.isEmpty());
            }
        }
        // The owner did set a remark for the friend, so their own copy is where it would be most
        // likely to appear.
        const auto ownersView = newestTips(owner);
        QVERIFY(ownersView);
        for (const ImGroupMemberBrief &person : ownersView->memberList)
            QVERIFY(person.friendRemark != remark);
    }

    // After a revoke only the notice is left: who revoked it and when it was
    // sent; its text and custom data are gone for everyone, later joiners included.
    void aRevokedMessageKeepsNoContent_data()
    {
        QTest::addColumn<bool>("inGroup");
        QTest::newRow("one-to-one") << false;
        QTest::newRow("group") << true;
    }

    void aRevokedMessageKeepsNoContent()
    {
        QFETCH(bool, inGroup);
        ChatClient &sender = client(Admin);
        ChatClient &reader = client(Third);
        const QString late = fresh(QStringLiteral("acc_joiner"));
        QVERIFY(m_world.addAccounts({late}));
        // An empty group ID stands for the one-to-one case from here on, both when sending and
        // when reading back.
        const QString group = inGroup ? m_world.createGroup(sender, {Third}) : QString();
        QVERIFY(!inGroup || !group.isEmpty());
        // The text is new for each row, so a hit in the searches or in the serialized message can
        // only come from this message.
        const QString secret = fresh(QStringLiteral("撤回的秘密"));
        const auto created = QCoro::waitFor(sender.sdk->createTextMessage(secret));
        QVERIFY(created.ok());
        // The custom data is sent along so that its removal can be checked too; without it, the
        // check for empty custom data would hold from the start.
        const auto sent = sender.send(created.data, inGroup ? QString() : Third, group, false,
                                      QStringLiteral("{\"replyToId\":\"secret-reply\"}"));
        QVERIFY(sent.ok());
        // The reader must have the original first, so that the revoke is tested on a message
        // already delivered.
        QTRY_VERIFY(reader.events.gotMessage(sent.data.msgID));
        // Counted before the revoke, so that the wait further down asks for at least one change
        // event after this point.
        const qsizetype changesBefore = reader.events.changed.size();
        QVERIFY(QCoro::waitFor(sender.sdk->revokeMessage(sent.data)).ok());
        QTRY_VERIFY(std::any_of(reader.events.revoked.cbegin(), reader.events.revoked.cend(),
                                [&](const auto &r) { return r.first == sent.data.msgID; }));

        // Checks one copy of the message. The macros return from this lambda only: a failure is
        // recorded, and the calling slot carries on.
        const auto blank = [&](const ImMessage &m) {
            QCOMPARE(m.status, ImMessageStatus::Revoked);
            QVERIFY(m.revoker);
            QCOMPARE(m.revoker->userID, Admin);
            // The notice keeps the original sending time, not the time of the revoke.
            QCOMPARE(m.timestamp, sent.data.timestamp);
            QVERIFY(!m.textElem || m.textElem->text.isEmpty());
            QVERIFY(m.cloudCustomData.isEmpty());
            // Searches the message as a whole, so the text is also noticed in a field that the
            // checks above do not name. QJsonDocument writes Chinese characters as plain UTF-8, so
            // a direct comparison works.
            QVERIFY(!QString::fromUtf8(QJsonDocument(m.toJson()).toJson()).contains(secret));
        };
        // Looks the message up as the viewer sees it. A one-to-one history is asked for by the
        // other party: Admin asks for Third, and Third asks for Admin.
        const auto find = [&](ChatClient &viewer) -> std::optional<ImMessage> {
            const auto history = QCoro::waitFor(inGroup ? viewer.sdk->getGroupHistoryMessageList(group, 100, std::nullopt)
                                                        : viewer.sdk->getC2CHistoryMessageList(
                                                              viewer.user == Admin ? Third : Admin, 100, std::nullopt));
            for (const ImMessage &m : history.data) {
                if (m.msgID == sent.data.msgID)
                    return m;
            }
            return std::nullopt;
        };
        for (ChatClient *viewer : {&sender, &reader}) {
            const auto inHistory = find(*viewer);
            QVERIFY(inHistory);
            blank(*inHistory);
            const auto found = QCoro::waitFor(viewer->sdk->findMessages(QStringList{sent.data.msgID}));
            // The revoked message is still found by its ID. What must be gone is its content, not
            // the entry.
            QCOMPARE(found.data.size(), 1);
            blank(found.data.first());
            QCOMPARE(QCoro::waitFor(viewer->sdk->searchLocalMessages({secret}, {}, std::nullopt)).data.totalCount, 0);
        }
        // The conversation's last message as the change event carries it.
        const QString conversationId =
            inGroup ? QStringLiteral("group_") + group : QStringLiteral("c2c_") + Admin;
        // A change event from the original send may still arrive after the count was taken, so the
        // wait also asks for the revoked status. The order of the conditions matters: each makes
        // sure that what the next one reads is there.
        QTRY_VERIFY(reader.events.changed.size() > changesBefore && reader.events.lastChange(conversationId) &&
                    reader.events.lastChange(conversationId)->lastMessage &&
                    reader.events.lastChange(conversationId)->lastMessage->status == ImMessageStatus::Revoked);
        blank(*reader.events.lastChange(conversationId)->lastMessage);
        // Someone who joins later sees messages from before their time, the revoked one among
        // them, so their copy is checked as well. They are invited after the revoke and thus had
        // no chance to see the original.
        if (inGroup) {
            auto joiner = m_world.login(late);
            QVERIFY(joiner);
            QVERIFY(QCoro::waitFor(sender.sdk->inviteUserToGroup(group, {late})).ok());
            const auto inHistory = find(*joiner);
            QVERIFY(inHistory);
            blank(*inHistory);
        }
    }

    // Forwarded one by one or merged, a file or picture message carries no
    // local path of the original sender's device: not in the forwarder's
    // message, the receiver's, or the merged copies (its own sender's included).
    void aForwardCarriesNoLocalPath_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("merged");
        QTest::newRow("file, forwarded") << false << false;
        QTest::newRow("file, merged") << false << true;
        QTest::newRow("picture, forwarded") << true << false;
        QTest::newRow("picture, merged") << true << true;
    }

    void aForwardCarriesNoLocalPath()
    {
        QFETCH(bool, picture);
        QFETCH(bool, merged);
        ChatClient &origin = client(Member);
        ChatClient &forwarder = client(Third);
        ChatClient &receiver = client(Late);
        // Both file rows write the same path, as do both picture rows; opening for writing empties
        // the old file.
        const QString path = m_files.filePath(picture ? QStringLiteral("photo.png") : QStringLiteral("notes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (picture) {
            // Real PNG data, since this goes out as a picture message. QImage works without a GUI
            // application, which this program does not start.
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QVERIFY(image.save(&file, "PNG"));
        } else {
            file.write("meeting notes\n");
        }
        // Closing writes out what QFile still buffers, so the file is complete when the SDK reads
        // it.
        file.close();
        const auto created = QCoro::waitFor(picture ? origin.sdk->createImageMessage(path)
                                                    : origin.sdk->createFileMessage(path, QStringLiteral("notes.txt")));
        QVERIFY(created.ok());
        // The original goes to the forwarder first, because a message can be forwarded only by
        // someone who may read it.
        const auto original = origin.send(created.data, Third);
        QVERIFY(original.ok());

        const auto forward = QCoro::waitFor(
            merged ? forwarder.sdk->createMergerMessage(QStringList{original.data.msgID}, QStringLiteral("记录"), QStringList(), QString())
                   : forwarder.sdk->createForwardMessage(original.data.msgID));
        QVERIFY(forward.ok());
        // Checked right after creation and again after sending, as the two steps return separate
        // message objects.
        QCOMPARE(localPaths(forward.data), QStringList());
        const auto sent = forwarder.send(forward.data, Late);
        QVERIFY(sent.ok());
        QCOMPARE(localPaths(sent.data), QStringList());
        // Reads the message back by ID, so the stored copy is checked and not just the reply to
        // the send.
        const auto forwarderCopy = QCoro::waitFor(forwarder.sdk->findMessages(QStringList{sent.data.msgID}));
        QCOMPARE(forwarderCopy.data.size(), 1);
        QCOMPARE(localPaths(forwarderCopy.data.first()), QStringList());
        QTRY_VERIFY(receiver.events.gotMessage(sent.data.msgID));
        if (merged) {
            // A merged forward keeps its originals in a list that is fetched separately, so the
            // message's own elements say nothing about them. One ID was merged, so one item must
            // come back.
            for (ChatClient *viewer : {&forwarder, &receiver}) {
                const auto items = QCoro::waitFor(viewer->sdk->downloadMergerMessage(sent.data));
                QCOMPARE(items.data.size(), 1);
                QCOMPARE(localPaths(items.data.first()), QStringList());
            }
            // The original sender merging their own message.
            const auto own = QCoro::waitFor(origin.sdk->createMergerMessage(QStringList{original.data.msgID}, QStringLiteral("记录"), QStringList(), QString()));
            // The path belongs to this very user here, and it still must not enter the merged
            // copy. The message is created but not sent; downloading works from the created one.
            QVERIFY(own.ok());
            const auto items = QCoro::waitFor(origin.sdk->downloadMergerMessage(own.data));
            QCOMPARE(items.data.size(), 1);
            QCOMPARE(localPaths(items.data.first()), QStringList());
        }
    }

    // Every ID list is counted as sent: one ID repeated past the cap is
    // refused like as many different ones, and nothing is done. A merged
    // forward takes at most 100 messages.
    void idListsAreCountedAsSent_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("repeated"); // one ID `count` times, else `count` different ones
        QTest::addColumn<int>("code");
        // With repeats dropped before counting, 1001 copies would shrink to a single valid ID and
        // be accepted. The refusal shows that the list is counted as it came.
        QTest::newRow("findMessages, 1001 repeats") << QStringLiteral("findMessages") << QStringLiteral("msgIDList")
                                                    << 1001 << true << ImCode::InvalidArguments;
        QTest::newRow("deleteMessages, 1001 repeats") << QStringLiteral("deleteMessages") << QStringLiteral("msgIDList")
                                                      << 1001 << true << ImCode::InvalidArguments;
        QTest::newRow("inviteUserToGroup, 1001 repeats")
            << QStringLiteral("inviteUserToGroup") << QStringLiteral("userIDList") << 1001 << true
            << ImCode::InvalidArguments;
        QTest::newRow("getGroupsInfo, 1001 repeats") << QStringLiteral("getGroupsInfo") << QStringLiteral("groupIDList")
                                                     << 1001 << true << ImCode::InvalidArguments;
        QTest::newRow("createConversationGroup, 1001 repeats")
            << QStringLiteral("createConversationGroup") << QStringLiteral("conversationIDList") << 1001 << true
            << ImCode::InvalidArguments;
        QTest::newRow("setC2CReceiveMessageOpt, 1001 repeats")
            << QStringLiteral("setC2CReceiveMessageOpt") << QStringLiteral("userIDList") << 1001 << true
            << ImCode::InvalidArguments;
        // Just under the limit: 1000 are accepted and 1001 refused, so the cap is 1000, and
        // repeats as such are no reason for a refusal.
        QTest::newRow("findMessages, 1000 repeats") << QStringLiteral("findMessages") << QStringLiteral("msgIDList")
                                                    << 1000 << true << ImCode::Ok;
        // These rows use different messages, so the pair of 100 and 101 tests the smaller cap for
        // merging without repeats playing a part.
        QTest::newRow("merged forward, 100 messages") << QStringLiteral("createMergerMessage")
                                                      << QStringLiteral("msgIDList") << 100 << false << ImCode::Ok;
        QTest::newRow("merged forward, 101 messages") << QStringLiteral("createMergerMessage")
                                                      << QStringLiteral("msgIDList") << 101 << false
                                                      << ImCode::InvalidArguments;
        QTest::newRow("merged forward, 101 repeats") << QStringLiteral("createMergerMessage")
                                                     << QStringLiteral("msgIDList") << 101 << true
                                                     << ImCode::InvalidArguments;
    }

    // Runs over RawSession with a new user for each row, so whatever the final reads find was made
    // by this row alone.
    void idListsAreCountedAsSent()
    {
        QFETCH(QString, op);
        QFETCH(QString, listKey);
        QFETCH(int, count);
        QFETCH(bool, repeated);
        QFETCH(int, code);
        // A user of its own with a private chat holding enough messages to merge, and a group to invite to.
        const QString user = fresh(QStringLiteral("acc_raw"));
        QVERIFY(m_world.addAccounts({user}));
        RawSession raw(m_world, user);
        QVERIFY(raw.isLoggedIn());
        QStringList sentIds;
        // Repeats need one message; otherwise as many are sent as the list is long, so 101
        // different IDs take 101 sends. Each send is checked, since an empty ID would spoil the
        // list.
        for (int i = 0; i < (repeated ? 1 : count); ++i) {
            sentIds.append(raw.sendText(QStringLiteral("第 %1 条").arg(i), Outsider));
            QVERIFY(!sentIds.last().isEmpty());
        }
        const QJsonObject created = raw.call(
            QStringLiteral("createGroup"),
            {{"info", QJsonObject{{"groupType", "Public"}, {"groupName", "名单测试"}}}, {"memberList", QJsonArray()}});
        // The reply's data is the group ID itself, not an object.
        const QString group = created.value(QStringLiteral("data")).toString();
        QVERIFY(!group.isEmpty());
        // Chooses an existing ID of the kind the list asks for, the message ID unless one of the
        // cases below applies. With a valid ID the length of the list is the one thing to object
        // to.
        QString id = sentIds.first();
        if (listKey == u"userIDList")
            id = Outsider;
        if (listKey == u"groupIDList")
            id = group;
        if (listKey == u"conversationIDList")
            id = QStringLiteral("c2c_") + Outsider;
        // QStringList(count, id) makes a list of count copies of the same ID.
        const QStringList ids = repeated ? QStringList(count, id) : sentIds;

        // Starts with the list under its key; the lines below add what each operation needs
        // besides, so that a refusal is not due to a missing argument.
        QJsonObject args{{listKey, QJsonArray::fromStringList(ids)}};
        if (op == u"inviteUserToGroup")
            args.insert(QStringLiteral("groupID"), group);
        if (op == u"createConversationGroup")
            args.insert(QStringLiteral("groupName"), QStringLiteral("分组"));
        if (op == u"setC2CReceiveMessageOpt")
            args.insert(QStringLiteral("opt"), 2);
        if (op == u"createMergerMessage") {
            args.insert(QStringLiteral("title"), QStringLiteral("记录"));
            args.insert(QStringLiteral("abstractList"), QJsonArray());
        }
        const QJsonObject reply = raw.call(op, args);
        // A missing reply reads as -1 and fails the comparison instead of passing for a refusal.
        QCOMPARE(reply.value(QStringLiteral("code")).toInt(-1), code);
        if (code == ImCode::Ok)
            return;

        // Refused: nothing was done.
        const auto data = [&](const QString &readOp, const QJsonObject &readArgs) {
            return raw.call(readOp, readArgs).value(QStringLiteral("data"));
        };
        // Exactly one message was sent in this row, so the chat must still hold that one, with the
        // same ID.
        if (op == u"deleteMessages") {
            const QJsonArray history = data(QStringLiteral("getC2CHistoryMessageList"),
                                            {{"userID", Outsider}, {"count", 100}, {"lastMsgID", QJsonValue()}})
                                           .toArray();
            QCOMPARE(history.size(), 1);
            QCOMPARE(history.first().toObject().value(QStringLiteral("msgID")).toString(), id);
        }
        if (op == u"inviteUserToGroup")
            QCOMPARE(data(QStringLiteral("getGroupMembersInfo"),
                          {{"groupID", group}, {"userIDList", QJsonArray{Outsider}}})
                         .toArray()
                         .size(),
                     0);
        // The user is new, so a conversation group found here could only stem from the refused
        // request.
        if (op == u"createConversationGroup")
            QCOMPARE(data(QStringLiteral("getConversationGroupList"), {}).toArray(), QJsonArray());
        if (op == u"setC2CReceiveMessageOpt") {
            const QJsonArray list = data(QStringLiteral("getConversationList"), {{"nextSeq", "0"}, {"count", 100}})
                                        .toObject()
                                        .value(QStringLiteral("conversationList"))
                                        .toArray();
            // The list may also hold the group created above, so the chat is picked by its ID. It
            // must exist, as a text was sent there, and its setting must be unchanged.
            const auto c2c = std::find_if(list.cbegin(), list.cend(), [](const QJsonValue &c) {
                return c.toObject().value(QStringLiteral("conversationID")).toString() == QStringLiteral("c2c_") + Outsider;
            });
            QVERIFY(c2c != list.cend());
            QCOMPARE(ImConversation::fromJson(c2c->toObject()).recvOpt, ImReceiveOpt::Receive);
        }
    }
};

// Starts the tests with a QCoreApplication, which provides the event loop for sockets and waits
// and needs no display.
QTEST_GUILESS_MAIN(ImAccessRulesTest)
#include "test_im_access_rules.moc"
