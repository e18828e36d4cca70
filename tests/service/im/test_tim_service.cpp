#include "common/app_config.h"
#include "dev_server_process.h"
#include "im/records/custom_payloads.h"
#include "im/sdk/remote_im_sdk.h"
#include "im/tim_service.h"
#include "user_sig.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(zelko::ImMessage)
Q_DECLARE_METATYPE(std::optional<zelko::ImConversation>)

namespace {

// One client of the stand-in: an SDK connection and its own state holders.
struct Client
{
    explicit Client(const QString &imUrl)
        : sdk(RemoteImSdk::Options{QUrl(imUrl), 5000, 100, 1000})
    {
    }
    ImSdkListener quiet; // connection events are not looked at
    RemoteImSdk sdk;
    State<std::optional<ImConversation>> currentConversation;
    State<UserStatusMap> userStatus;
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
    m.customElem = ImCustomElem{TypingIndicator::data(), {}, {}};
    return m;
}

} // namespace

class TestTimService : public QObject
{
    Q_OBJECT

private:
    DevServerProcess m_server;
    AppConfig m_config = AppConfig::load();
    std::unique_ptr<Client> m_me;
    std::unique_ptr<TimService> m_tim;
    int m_accounts = 0;

    // An account as the backend half creates it, and a signature as it issues.
    void addAccount(const QString &chatId, const QString &nickname)
    {
        const QString connection = u"accounts-"_s + chatId;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
            db.setDatabaseName(QDir(m_server.dataDir()).filePath(u"devserver.sqlite"_s));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery insert(db);
            insert.prepare(u"INSERT INTO accounts (uid, phone, chat_id, chat_no, nickname, invite_code, created_at)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
            const int n = ++m_accounts;
            insert.addBindValue(900000 + n);
            insert.addBindValue(u"1390000%1"_s.arg(n, 4, 10, QLatin1Char('0')));
            insert.addBindValue(chatId);
            insert.addBindValue(u"8800%1"_s.arg(n));
            insert.addBindValue(nickname);
            insert.addBindValue(u"INV%1"_s.arg(n));
            insert.addBindValue(QDateTime::currentSecsSinceEpoch());
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        QSqlDatabase::removeDatabase(connection);
    }

    QString sigOf(const QString &chatId)
    {
        return devserver::issueUserSig(chatId, QDateTime::currentSecsSinceEpoch() + 3600,
                                       m_config.userSigKey().toUtf8());
    }

    // Another user, logged in on its own connection, with a chosen presence.
    std::unique_ptr<Client> connectPeer(const QString &chatId, const std::optional<QString> &olStatus)
    {
        auto peer = std::make_unique<Client>(m_server.imUrl());
        if (!QCoro::waitFor(peer->sdk.initSdk(m_config.imAppId(), &peer->quiet)))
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
        QVERIFY(m_server.start({u"--test-hooks"_s}));
        for (const char *id : {"alice", "bob", "carol", "dave", "erin", "frank"})
            addAccount(QString::fromLatin1(id), QString::fromLatin1(id).toUpper());
    }

    void init()
    {
        m_me = std::make_unique<Client>(m_server.imUrl());
        m_tim = std::make_unique<TimService>(m_me->sdk, TimService::Options{m_config.imAppId(), 1000},
                                             m_me->currentConversation, m_me->userStatus);
    }

    void cleanup()
    {
        m_tim.reset();
        m_me.reset();
    }

    void missingArgumentsTouchNothing()
    {
        QVERIFY(!QCoro::waitFor(m_tim->login(std::nullopt, sigOf(u"alice"_s))));
        QVERIFY(!QCoro::waitFor(m_tim->login(u"alice"_s, std::nullopt)));
        QVERIFY(!m_tim->isInitialised());
        QVERIFY(!m_tim->isListening());
    }

    void loginPaths()
    {
        // Fresh login.
        QVERIFY(QCoro::waitFor(m_tim->login(u"alice"_s, sigOf(u"alice"_s))));
        QVERIFY(m_tim->isInitialised());
        QVERIFY(m_tim->isListening());
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginUser()), u"alice"_s);

        // The same user again: no new login (a wrong signature is not even
        // looked at), listeners reinstalled.
        QVERIFY(QCoro::waitFor(m_tim->login(u"alice"_s, u"not-checked"_s)));
        QVERIFY(m_tim->isListening());
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginStatus()), ImLoginStatus::Logined);

        // Another user: the first is logged out, then the second logs in.
        QVERIFY(QCoro::waitFor(m_tim->login(u"bob"_s, sigOf(u"bob"_s))));
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginUser()), u"bob"_s);

        // Another user with a forged signature: logged out, login refused.
        QVERIFY(!QCoro::waitFor(m_tim->login(u"carol"_s, sigOf(u"dave"_s))));
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginStatus()), ImLoginStatus::Logout);

        QVERIFY(QCoro::waitFor(m_tim->login(u"carol"_s, sigOf(u"carol"_s))));
        QCoro::waitFor(m_tim->logout());
        QVERIFY(!m_tim->isListening());
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginStatus()), ImLoginStatus::Logout);
    }

    void loginWhileLoggingInAnswersFalse()
    {
        QCoro::waitFor(m_tim->initSdk());
        QCoro::Task<ImResult> pending = m_me->sdk.login(u"alice"_s, sigOf(u"alice"_s));
        QCOMPARE(QCoro::waitFor(m_me->sdk.getLoginStatus()), ImLoginStatus::Logining);
        QVERIFY(!QCoro::waitFor(m_tim->login(u"alice"_s, sigOf(u"alice"_s))));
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
        QTest::newRow("peer of the open chat") << open(c2cConversation(u"bob"_s)) << typingFrom(u"bob"_s) << true;
        QTest::newRow("someone else") << open(c2cConversation(u"bob"_s)) << typingFrom(u"carol"_s) << false;
        QTest::newRow("no open chat") << std::optional<ImConversation>() << typingFrom(u"bob"_s) << false;
        QTest::newRow("open group") << open(groupConversation(u"g1"_s)) << typingFrom(u"bob"_s, u"g1"_s) << false;
        ImMessage stored = typingFrom(u"bob"_s);
        stored.isOnlineUserOnly = false;
        QTest::newRow("stored message with typing data") << open(c2cConversation(u"bob"_s)) << stored << false;
        ImMessage broken = typingFrom(u"bob"_s);
        broken.customElem->data = u"{\"type\":\"typ"_s;
        QTest::newRow("undecodable data") << open(c2cConversation(u"bob"_s)) << broken << false;
    }

    void typingOnlyFromOpenPeer()
    {
        QFETCH(std::optional<ImConversation>, open);
        QFETCH(ImMessage, message);
        QFETCH(bool, typing);
        m_me->currentConversation.set(open);
        m_tim->onNewMessage(message);
        QCOMPARE(m_tim->inputtingProvider().value(), typing);
        QCOMPARE(m_me->currentConversation.value(), open); // nothing else changed
    }

    void typingRearmsItsReset()
    {
        m_me->currentConversation.set(c2cConversation(u"bob"_s));
        m_tim->onNewMessage(typingFrom(u"bob"_s));
        QVERIFY(m_tim->inputtingProvider().value());
        QTest::qWait(800);
        m_tim->onNewMessage(typingFrom(u"bob"_s));
        QTest::qWait(300); // 1.1 s after the first: still shown, for the second
        QVERIFY(m_tim->inputtingProvider().value());
        QTRY_VERIFY_WITH_TIMEOUT(!m_tim->inputtingProvider().value(), 3000);
    }

    void changedConversationReplacesTheOpenOne()
    {
        ImConversation open = c2cConversation(u"bob"_s);
        m_me->currentConversation.set(open);
        ImConversation other = c2cConversation(u"carol"_s);
        other.unreadCount = 4;
        ImConversation updated = open;
        updated.unreadCount = 2;
        updated.showName = u"Bobby"_s;
        m_tim->onConversationsChanged({other, updated});
        QCOMPARE(m_me->currentConversation.value(), updated);

        m_tim->onConversationsChanged({other});
        QCOMPARE(m_me->currentConversation.value(), updated);
        m_me->currentConversation.set(std::nullopt);
        m_tim->onConversationsChanged({updated});
        QCOMPARE(m_me->currentConversation.value(), std::nullopt);
    }

    // Presence takes the reported status, except that a user who chose to be
    // invisible shows offline.
    void presenceTakesReportedStatusExceptInvisible()
    {
        QVERIFY(QCoro::waitFor(m_tim->login(u"alice"_s, sigOf(u"alice"_s))));
        const auto bob = connectPeer(u"bob"_s, ProfileFieldValue::Invisible);
        const auto carol = connectPeer(u"carol"_s, ProfileFieldValue::Online);
        QVERIFY(bob && carol);

        m_tim->onUserStatusChanged({
            ImUserStatus{u"bob"_s, ImUserStatusType::Online, {}},   // invisible: shown offline
            ImUserStatus{u"carol"_s, ImUserStatusType::Offline, {}}, // chose online, is offline
            ImUserStatus{u"dave"_s, ImUserStatusType::Online, {}},   // no chosen presence
            ImUserStatus{{}, ImUserStatusType::Online, {}},          // no user: skipped
        });
        QTRY_COMPARE(m_me->userStatus.value().size(), 3);
        const UserStatusMap map = m_me->userStatus.value();
        QCOMPARE(map.value(u"bob"_s).statusType, ImUserStatusType::Offline);
        QCOMPARE(map.value(u"carol"_s).statusType, ImUserStatusType::Offline);
        QCOMPARE(map.value(u"dave"_s).statusType, ImUserStatusType::Online);

        // A later report for a visible user takes over.
        m_tim->onUserStatusChanged({ImUserStatus{u"carol"_s, ImUserStatusType::Online, {}}});
        QTRY_COMPARE(m_me->userStatus.value().value(u"carol"_s).statusType, ImUserStatusType::Online);
    }

    // A friend's profile change: "invisible" shows offline at once; "online"
    // shows the friend's real connection state; no field changes nothing.
    void friendInfoChangeUsesRealStateForVisibleFriends()
    {
        QVERIFY(QCoro::waitFor(m_tim->login(u"alice"_s, sigOf(u"alice"_s))));
        const auto frank = connectPeer(u"frank"_s, ProfileFieldValue::Online); // online and visible
        QVERIFY(frank);

        const auto friendWith = [](const QString &id, const std::optional<QString> &olStatus) {
            ImFriendInfo info;
            info.userID = id;
            info.userProfile.userID = id;
            if (olStatus)
                info.userProfile.customInfo.insert(ImProfileKey::OnlineStatus, *olStatus);
            return info;
        };
        m_me->userStatus.set({{u"dave"_s, ImUserStatus{u"dave"_s, ImUserStatusType::Online, {}}}});
        m_tim->onFriendInfoChanged({
            friendWith(u"bob"_s, ProfileFieldValue::Invisible),
            friendWith(u"erin"_s, ProfileFieldValue::Online), // never connected
            friendWith(u"frank"_s, ProfileFieldValue::Online),
            friendWith(u"dave"_s, std::nullopt),
        });
        QTRY_COMPARE(m_me->userStatus.value().size(), 4);
        const UserStatusMap map = m_me->userStatus.value();
        QCOMPARE(map.value(u"bob"_s).statusType, ImUserStatusType::Offline);
        QCOMPARE(map.value(u"erin"_s).statusType, ImUserStatusType::Offline);
        QCOMPARE(map.value(u"frank"_s).statusType, ImUserStatusType::Online);
        QCOMPARE(map.value(u"dave"_s).statusType, ImUserStatusType::Online); // untouched
    }
};

QTEST_GUILESS_MAIN(TestTimService)
#include "test_tim_service.moc"
