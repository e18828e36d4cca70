// RemoteImSdk against a scripted WebSocket server: replies are matched by id,
// malformed or unknown frames are dropped without harming later ones, and a
// call that gets no answer fails with a code instead of hanging.

#include "im_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <functional>

using namespace zelko;
using namespace imtest;

namespace {

// A WebSocket server on loopback whose answers each test scripts.
class ScriptedServer : public QObject
{
    Q_OBJECT
public:
    // Called for each request the client sends.
    std::function<void(const QJsonObject &request)> onRequest = [](const QJsonObject &) {};
    // Null until the first client connects. The newConnection handler replaces it on every
    // reconnect, so a pointer kept from before a drop dangles. Both send() overloads use it
    // unchecked, so a test must first wait until it is set, as connectedClient() does.
    QWebSocket *peer = nullptr;

    ScriptedServer()
    {
        // Port 0 lets the system choose a free port, so parallel runs do not collide. url() reads
        // the chosen port back and is therefore only useful after this call.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            delete peer; // a reconnecting client replaces its connection
            peer = m_server.nextPendingConnection();
            peer->setParent(this);
            // onRequest is looked up for each message, not captured once, so a test can swap the
            // script while a client is connected. Text that is not a JSON object reaches it as an
            // empty object.
            connect(peer, &QWebSocket::textMessageReceived, this,
                    [this](const QString &text) { onRequest(QJsonDocument::fromJson(text.toUtf8()).object()); });
        });
    }
    void pauseAccepting() { m_server.pauseAccepting(); }
    void resumeAccepting() { m_server.resumeAccepting(); }
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1/im").arg(m_server.serverPort()); }

    void send(const QString &text) { peer->sendTextMessage(text); }
    void send(const QJsonObject &frame)
    {
        send(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    // Copies the id out of the request, since the id is what the client pairs replies by. A
    // non-zero code also gets a non-empty desc.
    void reply(const QJsonObject &request, int code, const QJsonValue &data = {})
    {
        QJsonObject frame{{"id", request.value("id")}, {"code", code}, {"desc", code == 0 ? "OK" : "failed"}};
        if (!data.isUndefined())
            frame.insert("data", data);
        send(frame);
    }

private:
    QWebSocketServer m_server{QStringLiteral("scripted"), QWebSocketServer::NonSecureMode};
};

QJsonObject profileOf(const QString &userID)
{
    ImUserProfile profile;
    profile.userID = userID;
    return profile.toJson();
}

} // namespace

class RemoteImSdkFramesTest : public QObject
{
    Q_OBJECT

    // A client connected to `server`, not logged in.
    static std::unique_ptr<Client> connectedClient(ScriptedServer &server, int requestTimeoutMs = 2000)
    {
        // The timeout bounds how long a call waits for its reply; tests that expect silence pass a
        // small one to stay quick.
        auto client = std::make_unique<Client>(server.url(), requestTimeoutMs);
        if (!client->init(QStringLiteral("1600012345")))
            return nullptr;
        // Waits for both ends: the client may see the connection before the server has run its
        // newConnection handler, and peer would still be null. qWaitFor keeps the event loop
        // running, which the server needs to accept at all.
        if (!QTest::qWaitFor([&] { return client->sdk->isConnected() && server.peer; }, 5000))
            return nullptr;
        return client;
    }

private slots:
    void malformedFramesAreDroppedAndLaterOnesDelivered()
    {
        ScriptedServer server;
        auto client = connectedClient(server);
        QVERIFY(client);

        const QStringList garbage = {
            QStringLiteral("}{ not json"),
            QStringLiteral("[1,2,3]"),
            QStringLiteral("\"text\""),
            QStringLiteral(R"({"neither":"reply nor event"})"),
            QStringLiteral(R"({"id":"999","code":0,"desc":"OK"})"),         // reply to no request
            QStringLiteral(R"({"id":7,"code":0})"),                         // id of the wrong type
            QStringLiteral(R"({"event":"noSuchEvent","data":{}})"),
            QStringLiteral(R"({"event":"friendInfoChanged","data":[1]})"),  // data not an object
            QStringLiteral(R"({"event":"friendInfoChanged","data":{"friendList":"oops"}})"),
            QStringLiteral(R"({"event":"userStatusChanged","data":{"statusList":[1,"x",null]}})"),
            QStringLiteral(R"({"event":"newMessage","data":{"message":{"msgID":5,"elemType":"text"}}})"),
        };
        // WebSocket messages arrive in order, so once the valid event sent last has been seen,
        // everything sent here has arrived before it and the later checks need no waiting of their
        // own.
        for (const QString &frame : garbage)
            server.send(frame);
        // The explicit length matters: the data begins with a zero byte, and without a length
        // QByteArray would stop there and send an empty frame.
        server.peer->sendBinaryMessage(QByteArray("\x00\x01\x02", 3));

        ImFriendInfo changed;
        changed.userID = QStringLiteral("u1");
        changed.userProfile.nickName = QStringLiteral("后来的事件");
        server.send(QJsonObject{{"event", "friendInfoChanged"},
                                {"data", QJsonObject{{"friendList", QJsonArray{changed.toJson()}}}}});

        QTRY_COMPARE(client->events.friendChanges.size(), 1);
        QCOMPARE(client->events.friendChanges.first(), changed);
        // Mistyped fields took their defaults instead of breaking the dispatch.
        QCOMPARE(client->events.messages.size(), 1);
        // msgID was the number 5, not a string, so it reads as empty while the message itself is
        // still delivered.
        QCOMPARE(client->events.messages.first().msgID, QString());
        QVERIFY(client->events.statuses.isEmpty());
        QVERIFY(client->sdk->isConnected());
    }

    void repliesAreMatchedByIdAndChecked()
    {
        ScriptedServer server;
        auto client = connectedClient(server);
        QVERIFY(client);

        // Three calls in flight; the server answers out of order, with noise in between.
        QList<QJsonObject> requests;
        // Holds back until all three ids are known, then answers in reverse: the third gets a
        // string where a list belongs, the second a proper list, the first a frame without a code.
        // Only the second may succeed.
        server.onRequest = [&](const QJsonObject &request) {
            requests.append(request);
            if (requests.size() < 3)
                return;
            server.reply(requests[2], 0, QStringLiteral("not a list"));
            server.send(QStringLiteral("garbage"));
            server.reply(requests[1], 0, QJsonArray{profileOf(QStringLiteral("second"))});
            server.send(QJsonObject{{"id", requests[0].value("id")}, {"desc", "no code"}});
        };
        // All three calls are started before any is waited for. The server stays silent until the
        // third request, so waiting for the first one straight away would end in a timeout.
        auto first = client->sdk->getUsersInfo({QStringLiteral("first")});
        auto second = client->sdk->getUsersInfo({QStringLiteral("second")});
        auto third = client->sdk->getUsersInfo({QStringLiteral("third")});

        const auto firstResult = QCoro::waitFor(first);
        const auto secondResult = QCoro::waitFor(second);
        const auto thirdResult = QCoro::waitFor(third);
        QCOMPARE(firstResult.code, ImCode::BadReply);
        QVERIFY(secondResult.ok());
        QCOMPARE(secondResult.data.size(), 1);
        QCOMPARE(secondResult.data.first().userID, QStringLiteral("second"));
        QCOMPARE(thirdResult.code, ImCode::BadReply);

        // The requests were well-formed and carried distinct ids.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].value("op").toString(), QStringLiteral("getUsersInfo"));
        QCOMPARE(requests[1].value("args").toObject().value("userIDList").toArray(), QJsonArray{"second"});
        QVERIFY(requests[0].value("id") != requests[1].value("id"));
    }

    // The first column picks what the server does, the second the code the call must end with.
    // "silent" needs no branch in the test, because the default onRequest already ignores
    // requests.
    void unansweredCallsFailWithACode_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("code");
        QTest::newRow("silent") << "silent" << ImCode::Timeout;
        QTest::newRow("closes the connection") << "close" << ImCode::ConnectionLost;
        QTest::newRow("already gone") << "gone" << ImCode::NotConnected;
    }

    void unansweredCallsFailWithACode()
    {
        QFETCH(QString, server);
        QFETCH(int, code);
        ScriptedServer scripted;
        auto client = connectedClient(scripted, 300);
        QVERIFY(client);
        if (server == QLatin1String("close")) {
            // Closes only when the request arrives, so the connection drops while the call is in
            // flight. That separates ConnectionLost from the NotConnected of the "gone" row.
            scripted.onRequest = [&](const QJsonObject &) { scripted.peer->close(); };
        } else if (server == QLatin1String("gone")) {
            // Must come before the close; otherwise the client could be connected again by the
            // time of the call, which would then time out instead of failing with NotConnected.
            scripted.pauseAccepting(); // the reconnect attempts hang until resumed
            scripted.peer->close();
            QTRY_VERIFY(!client->sdk->isConnected());
        }

        const ImResult result = QCoro::waitFor(client->sdk->setGroupApplicationRead());
        QCOMPARE(result.code, code);
        QVERIFY(!result.desc.isEmpty());

        // The client recovers: once (re)connected, the next call is answered normally.
        scripted.onRequest = [&](const QJsonObject &request) { scripted.reply(request, 0); };
        scripted.resumeAccepting();
        QTRY_VERIFY(client->sdk->isConnected());
        // QTRY_COMPARE evaluates the expression again on each attempt, so every try issues a fresh
        // call and one that fails on a dying connection is not final.
        QTRY_COMPARE(QCoro::waitFor(client->sdk->setGroupApplicationRead()).code, int(ImCode::Ok));
    }

    void loginWaitsForTheConnectionAndKeepsItsCredentialsForReconnecting()
    {
        ScriptedServer server;
        QList<QJsonObject> logins;
        server.onRequest = [&](const QJsonObject &request) {
            if (request.value("op").toString() == QLatin1String("login"))
                logins.append(request.value("args").toObject());
            server.reply(request, 0, QJsonObject{{"userID", "u1"}});
        };
        // Built directly, because connectedClient() would wait for the connection and the login
        // below has to start before there is one.
        Client client(server.url());
        QVERIFY(client.init(QStringLiteral("1600012345")));
        // Called right after initSdk: the login waits for the connection instead of failing.
        QVERIFY(QCoro::waitFor(client.sdk->login(QStringLiteral("u1"), QStringLiteral("sig-1"))).ok());
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.first().value("appId").toString(), QStringLiteral("1600012345"));

        server.peer->close();
        QTRY_COMPARE(logins.size(), 2); // logged in again on the new connection
        QCOMPARE(logins.last().value("userID").toString(), QStringLiteral("u1"));
        QCOMPARE(logins.last().value("userSig").toString(), QStringLiteral("sig-1"));
        QCOMPARE(QCoro::waitFor(client.sdk->getLoginStatus()), ImLoginStatus::Logined);

        // After an explicit logout a dropped connection is not logged in again.
        QVERIFY(QCoro::waitFor(client.sdk->logout()).ok());
        server.peer->close();
        // isConnected() alone could still be true for the connection just closed. The count rules
        // that out: one for the start, two after the first drop, three after this one.
        QTRY_VERIFY(client.events.connected >= 3 && client.sdk->isConnected());
        // A full round trip on the new connection gives an unwanted login time to show up before
        // the count is checked.
        QVERIFY(QCoro::waitFor(client.sdk->setGroupApplicationRead()).ok());
        QCOMPARE(logins.size(), 2);
    }
};

// Both Q_OBJECT classes are defined in this .cpp, so the moc output has to be included after them.
QTEST_MAIN(RemoteImSdkFramesTest)
#include "test_remote_im_sdk_frames.moc"
