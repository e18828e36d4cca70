#include "dev_server_process.h"
#include "im/records/custom_payloads.h"
#include "im/sdk/im_error_codes.h"
#include "im/sdk/remote_im_sdk.h"
#include "im/tim_service.h"
#include "signed_in_world.h"
#include "user_sig.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(zelko::ImMessage)
Q_DECLARE_METATYPE(std::optional<zelko::ImConversation>)

namespace {

// Demo accounts of the stand-in (--seed=demo).
const QString alice = u"demo_linxiao"_s;
const QString bob = u"demo_chenwei"_s;
const QString carol = u"demo_wangfang"_s;
const QString dave = u"demo_zhaolei"_s;

// Another user's plain SDK connection.
struct Peer
{
    explicit Peer(const QString &imUrl) : sdk(RemoteImSdk::Options{QUrl(imUrl), 5000, 100, 1000}) {}
    ImSdkListener quiet; // connection events are not looked at
    RemoteImSdk sdk;
};

ImConversation c2cConversation(const QString &peer)
{
    ImConversation c;
    c.conversationID = u"c2c_"_s + peer;
    c.type = ImConversationType::C2C;
    c.userID = peer;
    return c;
}

ImConversation groupConversation(const QString &groupID)
{
    ImConversation c;
    c.conversationID = u"group_"_s + groupID;
    c.type = ImConversationType::Group;
    c.groupID = groupID;
    return c;
}

ImMessage typingFrom(const QString &sender, const QString &groupID = {})
{
    ImMessage m;
    m.msgID = u"t-"_s + sender;
    m.sender = sender;
    m.userID = groupID.isEmpty() ? sender : QString();
    m.groupID = groupID;
    m.elemType = ImElemType::Custom;
    m.isOnlineUserOnly = true;
    m.customElem = ImCustomElem{TypingIndicator::data(), {}};
    return m;
}

} // namespace

class TestTimService : public QObject
{
    Q_OBJECT

private:
    world::SignedInWorld m_world;
    // A client as the product wires it; its IM session.
    std::unique_ptr<world::ChatClient> m_me;
    TimService *m_tim = nullptr;

    static QString sigOf(const QString &chatId) { return world::sigOf(chatId); }

    // Another user, logged in on its own connection, with a chosen presence.
    std::unique_ptr<Peer> connectPeer(const QString &chatId, const std::optional<QString> &olStatus)
    {
        auto peer = std::make_unique<Peer>(m_world.server().imUrl());
        if (!QCoro::waitFor(peer->sdk.initSdk(world::kAppId, &peer->quiet)))
            return nullptr;
        if (!QCoro::waitFor(peer->sdk.login(chatId, sigOf(chatId))).ok())
            return nullptr;
        if (olStatus) {
            ImUserProfileChange change;
            change.customInfo.insert(ImProfileKey::OnlineStatus, *olStatus);
            if (!QCoro::waitFor(peer->sdk.setSelfInfo(change)).ok())
                return nullptr;
        }
        return peer;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_world.start());
    }

    void init()
    {
        m_me = std::make_unique<world::ChatClient>(m_world.server().imUrl());
        m_tim = &m_me->tim;
    }

    void cleanup()
    {
        m_tim = nullptr;
        m_me.reset();
    }

    void missingArgumentsTouchNothing()
    {
        QVERIFY(!QCoro::waitFor(m_tim->login(std::nullopt, sigOf(alice))));
        QVERIFY(!QCoro::waitFor(m_tim->login(alice, std::nullopt)));
        QVERIFY(!m_tim->isInitialised());
        QVERIFY(!m_tim->isListening());
    }

    void loginPaths()
    {
        // Fresh login.
        QVERIFY(QCoro::waitFor(m_tim->login(alice, sigOf(alice))));
        QVERIFY(m_tim->isInitialised());
        QVERIFY(m_tim->isListening());
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginUser()), alice);

        // The same user again: no new login (a wrong signature is not even
        // looked at), listeners reinstalled.
        QVERIFY(QCoro::waitFor(m_tim->login(alice, u"not-checked"_s)));
        QVERIFY(m_tim->isListening());
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginStatus()), ImLoginStatus::Logined);

        // Another user: the first is logged out, then the second logs in.
        QVERIFY(QCoro::waitFor(m_tim->login(bob, sigOf(bob))));
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginUser()), bob);

        // Another user with a forged signature: logged out, login refused.
        QVERIFY(!QCoro::waitFor(m_tim->login(carol, sigOf(dave))));
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginStatus()), ImLoginStatus::Logout);

        QVERIFY(QCoro::waitFor(m_tim->login(carol, sigOf(carol))));
        QCoro::waitFor(m_tim->logout());
        QVERIFY(!m_tim->isListening());
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginStatus()), ImLoginStatus::Logout);
    }

    void loginWhileLoggingInAnswersFalse()
    {
        QCoro::waitFor(m_tim->initSdk());
        QCoro::Task<ImResult> pending = m_me->sdk.login(alice, sigOf(alice));
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginStatus()), ImLoginStatus::Logining);
        QVERIFY(!QCoro::waitFor(m_tim->login(alice, sigOf(alice))));
        QVERIFY(!m_tim->isListening());
        QVERIFY(QCoro::waitFor(pending).ok());
    }

    // A typing indicator shows only for the peer of the open one-to-one
    // conversation, and is never treated as a message.
    void typingOnlyFromOpenPeer_data()
    {
        QTest::addColumn<std::optional<ImConversation>>("open");
        QTest::addColumn<ImMessage>("message");
        QTest::addColumn<bool>("typing");
        const auto open = [](ImConversation c) { return std::optional<ImConversation>(std::move(c)); };
        QTest::newRow("peer of the open chat") << open(c2cConversation(bob)) << typingFrom(bob) << true;
        ImConversation byIdOnly;
        byIdOnly.conversationID = u"c2c_"_s + bob;
        QTest::newRow("open chat known by its ID only") << open(byIdOnly) << typingFrom(bob) << true;
        QTest::newRow("someone else") << open(c2cConversation(bob)) << typingFrom(carol) << false;
        QTest::newRow("no open chat") << std::optional<ImConversation>() << typingFrom(bob) << false;
        QTest::newRow("open group") << open(groupConversation(u"g1"_s)) << typingFrom(bob, u"g1"_s) << false;
        ImMessage stored = typingFrom(bob);
        stored.isOnlineUserOnly = false;
        QTest::newRow("stored message with typing data") << open(c2cConversation(bob)) << stored << false;
        ImMessage broken = typingFrom(bob);
        broken.customElem->data = u"{\"type\":\"typ"_s;
        QTest::newRow("undecodable data") << open(c2cConversation(bob)) << broken << false;
    }

    void typingOnlyFromOpenPeer()
    {
        QFETCH(std::optional<ImConversation>, open);
        QFETCH(ImMessage, message);
        QFETCH(bool, typing);
        m_me->current.set(open);
        m_me->messages->onNewMessage(message);
        QCOMPARE(m_me->messages->inputtingProvider().value(), typing);
        QCOMPARE(m_me->current.value(), open); // nothing else changed
    }

    void typingRearmsItsReset()
    {
        m_me->current.set(c2cConversation(bob));
        m_me->messages->onNewMessage(typingFrom(bob));
        QVERIFY(m_me->messages->inputtingProvider().value());
        QTest::qWait(800);
        m_me->messages->onNewMessage(typingFrom(bob));
        QTest::qWait(300); // 1.1 s after the first: still shown, for the second
        QVERIFY(m_me->messages->inputtingProvider().value());
        QTRY_VERIFY_WITH_TIMEOUT(!m_me->messages->inputtingProvider().value(), 3000);
    }

    void changedConversationReplacesTheOpenOne()
    {
        ImConversation open = c2cConversation(bob);
        m_me->current.set(open);
        ImConversation other = c2cConversation(carol);
        other.unreadCount = 4;
        ImConversation updated = open;
        updated.unreadCount = 2;
        updated.showName = u"Bobby"_s;
        m_me->sessions->onConversationsChanged({other, updated});
        QCOMPARE(m_me->current.value(), updated);

        m_me->sessions->onConversationsChanged({other});
        QCOMPARE(m_me->current.value(), updated);
        m_me->current.set(std::nullopt);
        m_me->sessions->onConversationsChanged({updated});
        QCOMPARE(m_me->current.value(), std::nullopt);
    }

    // Presence takes the reported status, except that a user who chose to be
    // invisible shows offline.
    void presenceTakesReportedStatusExceptInvisible()
    {
        QVERIFY(QCoro::waitFor(m_tim->login(alice, sigOf(alice))));
        const auto bobClient = connectPeer(bob, ProfileFieldValue::Invisible);
        const auto carolClient = connectPeer(carol, ProfileFieldValue::Online);
        const auto daveClient = connectPeer(dave, std::nullopt);
        QVERIFY(bobClient && carolClient && daveClient);

        m_me->context->userPresence().onUserStatusChanged({
            ImUserStatus{bob, ImUserStatusType::Online, {}},     // invisible: shown offline
            ImUserStatus{carol, ImUserStatusType::Offline, {}},  // chose online, reported offline
            ImUserStatus{dave, ImUserStatusType::Online, {}},    // no chosen presence
            ImUserStatus{{}, ImUserStatusType::Online, {}},      // no user: skipped
        });
        QTRY_COMPARE(m_me->userStatus.value().size(), 3);
        const UserStatusMap map = m_me->userStatus.value();
        QCOMPARE(map.value(bob).statusType, ImUserStatusType::Offline);
        QCOMPARE(map.value(carol).statusType, ImUserStatusType::Offline);
        QCOMPARE(map.value(dave).statusType, ImUserStatusType::Online);

        // A later report for a visible user takes over.
        m_me->context->userPresence().onUserStatusChanged({ImUserStatus{carol, ImUserStatusType::Online, {}}});
        QTRY_COMPARE(m_me->userStatus.value().value(carol).statusType, ImUserStatusType::Online);
    }

    // A friend's profile change: "invisible" shows offline at once; "online"
    // shows the friend's real connection state; no field changes nothing.
    void friendInfoChangeUsesRealStateForVisibleFriends()
    {
        QVERIFY(QCoro::waitFor(m_tim->login(alice, sigOf(alice))));
        const auto daveClient = connectPeer(dave, ProfileFieldValue::Online); // connected and visible
        QVERIFY(daveClient);

        const auto friendWith = [](const QString &id, const std::optional<QString> &olStatus) {
            ImFriendInfo info;
            info.userID = id;
            info.userProfile.userID = id;
            if (olStatus)
                info.userProfile.customInfo.insert(ImProfileKey::OnlineStatus, *olStatus);
            return info;
        };
        const QString untouched = u"no-field"_s;
        m_me->userStatus.set({{untouched, ImUserStatus{untouched, ImUserStatusType::Online, {}}}});
        m_me->context->userPresence().onFriendInfoChanged({
            friendWith(bob, ProfileFieldValue::Invisible),
            friendWith(carol, ProfileFieldValue::Online), // not connected
            friendWith(dave, ProfileFieldValue::Online),
            friendWith(untouched, std::nullopt),
        });
        QTRY_COMPARE(m_me->userStatus.value().size(), 4);
        const UserStatusMap map = m_me->userStatus.value();
        QCOMPARE(map.value(bob).statusType, ImUserStatusType::Offline);
        QCOMPARE(map.value(carol).statusType, ImUserStatusType::Offline);
        QCOMPARE(map.value(dave).statusType, ImUserStatusType::Online);
        QCOMPARE(map.value(untouched).statusType, ImUserStatusType::Online);
    }

    // Every service listens for its own events, installed once per login: a
    // second login of the same user reinstalls them rather than adding them
    // again, so a message to the open chat lands in its list once (all
    // listeners of a kind run for the same frame), and its conversation row
    // and the open conversation's record follow.
    void eventsReachEachServiceOnce()
    {
        QVERIFY(QCoro::waitFor(m_tim->login(alice, sigOf(alice))));
        QVERIFY(QCoro::waitFor(m_tim->login(alice, sigOf(alice))));
        QVERIFY(m_tim->isListening());
        const auto bobClient = connectPeer(bob, std::nullopt);
        QVERIFY(bobClient);
        m_me->sessions->onInsertConversation(c2cConversation(bob));
        QCOMPARE(m_me->current.value()->conversationID, u"c2c_"_s + bob);

        const ImResultOf<ImMessage> created = QCoro::waitFor(bobClient->sdk.createTextMessage(u"once"_s));
        QVERIFY(created.ok());
        ImSendOptions options;
        options.receiver = alice;
        const ImResultOf<ImMessage> sent = QCoro::waitFor(bobClient->sdk.sendMessage(created.data, options));
        QVERIFY(sent.ok());
        const auto rowsOf = [&](const QString &msgID) {
            const QList<MessageData> rows = m_me->messages->messageListProvider().value();
            return std::count_if(rows.cbegin(), rows.cend(),
                                 [&](const MessageData &row) { return row.message.msgID == msgID; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(rowsOf(sent.data.msgID) > 0, 10000);
        QCOMPARE(rowsOf(sent.data.msgID), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_me->current.value()->lastMessage
                                     && m_me->current.value()->lastMessage->msgID == sent.data.msgID,
                                 10000);
        QCOMPARE(m_me->rowIds().count(u"c2c_"_s + bob), 1);

        // After the logout nothing of the session is left, and the SDK
        // keeps none of the services' listeners.
        QCoro::waitFor(m_tim->logout());
        QVERIFY(!m_tim->isListening());
        QVERIFY(m_me->messages->messageListProvider().value().isEmpty());
        QVERIFY(m_me->rowIds().isEmpty());
        QVERIFY(!m_me->current.value());
    }

    // The stand-in is down when the user signs in: the login fails for lack
    // of a connection, the state says so, and the session comes up by itself
    // once the stand-in is back (same port, same data).
    void loginComesBackWithTheService()
    {
        QList<ImConnectionState::Status> seen;
        connect(&m_tim->imConnectionProvider(), &StateSignals::changed, this,
                [&] { seen << m_tim->imConnectionProvider().value().status; });
        QSignalSpy refused(m_tim, &TimService::loginRefused);

        m_world.server().stop();
        QVERIFY(!QCoro::waitFor(m_tim->login(alice, sigOf(alice))));
        const ImConnectionState down = m_tim->imConnectionProvider().value();
        QCOMPARE(down.status, ImConnectionState::Status::failed);
        QVERIFY2(down.code == ImCode::NotConnected || down.code == ImCode::ConnectionLost, qPrintable(down.reason));
        QVERIFY(!down.reason.isEmpty());
        QVERIFY(!m_tim->isListening());

        QVERIFY(m_world.server().restart());
        QTRY_VERIFY_WITH_TIMEOUT(m_tim->isListening(), 30000);
        QCOMPARE(m_tim->imConnectionProvider().value().status, ImConnectionState::Status::connected);
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginUser()), alice);
        QCOMPARE(seen.first(), ImConnectionState::Status::connecting);
        QVERIFY(seen.contains(ImConnectionState::Status::failed));
        QCOMPARE(refused.count(), 0);

        // A logout ends it: nothing is tried again.
        QCoro::waitFor(m_tim->logout());
        QCOMPARE(m_tim->imConnectionProvider().value(), ImConnectionState{});
    }

    // A signature the service refuses is reported once and not tried again.
    void refusedSignatureIsReported_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<int>("code");
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QTest::newRow("expired") << alice << devserver::issueUserSig(alice, now - 60, world::kSigKey)
                                 << int(ImCode::UserSigExpired);
        QTest::newRow("another user's") << alice << sigOf(bob) << int(ImCode::UserSigInvalid);
        QTest::newRow("another key") << alice << devserver::issueUserSig(alice, now + 3600, "not-the-key")
                                     << int(ImCode::UserSigInvalid);
        QTest::newRow("no such user") << u"demo_nobody"_s << sigOf(u"demo_nobody"_s) << int(ImCode::UnknownUser);
    }
    void refusedSignatureIsReported()
    {
        QFETCH(QString, user);
        QFETCH(QString, signature);
        QFETCH(int, code);
        QSignalSpy refused(m_tim, &TimService::loginRefused);
        QVERIFY(!QCoro::waitFor(m_tim->login(user, signature)));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(0).toInt(), code);
        const ImConnectionState state = m_tim->imConnectionProvider().value();
        QCOMPARE(state.status, ImConnectionState::Status::failed);
        QCOMPARE(state.code, code);
        QVERIFY(!m_tim->isListening());
    }
};

QTEST_GUILESS_MAIN(TestTimService)
#include "test_tim_service.moc"
