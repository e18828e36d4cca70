// RemoteImSdk against a live stand-in: login by user signature, presence and
// profile events between friends, kicking, reconnecting after the stand-in
// restarts, and the stand-in's answers to malformed requests.

#include "dev_server_process.h"
#include "im_test_support.h"
#include "user_sig.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoro/QCoroNetworkReply>
#include <QUrlQuery>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QWebSocket>
#include <QtTest>

using namespace zelko;
using namespace imtest;

namespace {
// Demo accounts of the stand-in (--seed=demo). A and B are friends; C is nobody's friend.
const QString A = QStringLiteral("demo_linxiao");
// B is the observer in these tests: it is seeded with A as a friend under a remark, so the events
// B receives show what a friend gets to hear.
const QString B = QStringLiteral("demo_chenwei");
const QString C = QStringLiteral("demo_wangfang");
// D must be logged out while presenceAndProfileReachFriendsOnly runs, because that test expects
// its status to be Offline. The kicking test and the raw socket tests log in as D.
const QString D = QStringLiteral("demo_zhaolei");
} // namespace

class RemoteImSdkTest : public QObject
{
    Q_OBJECT

    // The stand-in runs with these settings (given on its command line).
    const QString m_appId = QStringLiteral("1600077777");
    const QByteArray m_sigKey = "im-test-user-sig-key";
    DevServerProcess m_server;

    // An empty key stands for m_sigKey. A negative validForSecs gives a correctly signed signature
    // that has already run out: -60 puts its expiry one minute in the past.
    QString sigFor(const QString &user, qint64 validForSecs = 3600, const QByteArray &key = {}) const
    {
        return devserver::issueUserSig(user, QDateTime::currentSecsSinceEpoch() + validForSecs,
                                       key.isEmpty() ? m_sigKey : key);
    }

    // A client of the stand-in, logged in as `user`.
    std::unique_ptr<Client> loggedIn(const QString &user)
    {
        auto client = std::make_unique<Client>(m_server.imUrl());
        // Failure is reported as a null pointer because QVERIFY returns without a value and so
        // cannot be used in a function with a result. Callers have to check the pointer before
        // using it.
        if (!client->init(m_appId))
            return nullptr;
        // waitFor runs an event loop until the login is answered, so pushed events and signals can
        // also arrive during this call.
        const ImResult result = QCoro::waitFor(client->sdk->login(user, sigFor(user)));
        if (!result.ok()) {
            qWarning() << "login of" << user << "failed:" << result.code << result.desc;
            return nullptr;
        }
        return client;
    }

    // getUsersInfo needs a login, so success shows that the connection is up and that its session
    // is logged in. After a reconnect it can fail for a while, which is why callers there poll it
    // with QTRY_VERIFY.
    static bool callSucceeds(Client &client, const QString &user)
    {
        return QCoro::waitFor(client.sdk->getUsersInfo({user})).ok();
    }

    // Has the stand-in push an event of about `bytes` to every session of `user`.
    bool pushPadding(const QString &user, qint64 bytes)
    {
        QNetworkAccessManager net;
        QUrl url(m_server.baseUrl() + QStringLiteral("/_test/im-push-padding"));
        url.setQuery(QUrlQuery{{QStringLiteral("user"), user}, {QStringLiteral("bytes"), QString::number(bytes)}});
        QNetworkRequest request(url);
        // The parameters travel in the query and the body is empty. The header is still set
        // because Qt warns about a POST without a content type.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = net.post(request, QByteArray());
        QCoro::waitFor(qCoro(reply).waitForFinished());
        // This only queues the deletion, so the reply can still be read in the return statement
        // below. The reply must not be used after this function, since net owns it and is
        // destroyed on return.
        reply->deleteLater();
        // Zero sessions counts as failure: if nobody received the padding, the checks that follow
        // in the test would prove nothing.
        return reply->error() == QNetworkReply::NoError
            && QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("sessions")).toInt() > 0;
    }

private slots:
    void initTestCase()
    {
        // The application ID and key given here must be the ones that init and sigFor use,
        // otherwise every login in the tests is refused.
        QVERIFY(m_server.start({QStringLiteral("--seed=demo"), QStringLiteral("--im-app-id=") + m_appId,
                                QStringLiteral("--user-sig-key=") + QString::fromLatin1(m_sigKey)}));
        // Friend relations are seeded straight into the stand-in's database.
        {
            // The connection lives in its own block so that the database handle and the query are
            // gone before removeDatabase. Qt complains about a connection still in use if either
            // of them outlives it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
            db.setDatabaseName(m_server.dataDir() + QStringLiteral("/devserver.sqlite"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            query.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
            const QString insert = QStringLiteral("INSERT INTO im_friends (owner_id, friend_id, remark) VALUES (?, ?, ?)");
            QVERIFY2(query.prepare(insert), qPrintable(query.lastError().text()));
            // A friendship takes two rows, one per direction, and the remark belongs to the owner
            // of the row. B calls A 小林, while A has no remark for B; the presence test later looks
            // for 小林 in what B receives.
            for (const auto &[owner, friendId, remark] :
                 {std::tuple{B, A, QStringLiteral("小林")}, std::tuple{A, B, QStringLiteral("")}}) {
                // Values are bound by position, and the count starts again after each exec, so the
                // prepared statement serves both rows.
                query.addBindValue(owner);
                query.addBindValue(friendId);
                query.addBindValue(remark);
                QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    }

    void loginChecksTheUserSignature_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("sig");
        QTest::addColumn<QString>("appId");
        QTest::addColumn<int>("code");
        const QString appId = m_appId;
        QTest::newRow("valid") << A << sigFor(A) << appId << ImCode::Ok;
        // Only the key differs from the valid row, so the refusal must come from checking the
        // signature itself.
        QTest::newRow("signed with another key") << A << sigFor(A, 3600, "not-the-key") << appId
                                                 << ImCode::UserSigInvalid;
        // The signature is genuine and current but was issued for B, so it must not let A in.
        QTest::newRow("another user's signature") << A << sigFor(B) << appId << ImCode::UserSigInvalid;
        QTest::newRow("not a signature") << A << QStringLiteral("garbage") << appId << ImCode::UserSigInvalid;
        QTest::newRow("expired") << A << sigFor(A, -60) << appId << ImCode::UserSigExpired;
        // The signature is valid for this name, so the login gets past the signature check and
        // fails on the missing account.
        QTest::newRow("no such account") << QStringLiteral("nobody") << sigFor(QStringLiteral("nobody")) << appId
                                         << ImCode::UnknownUser;
        QTest::newRow("other application") << A << sigFor(A) << QStringLiteral("1600012345") << ImCode::AppIdMismatch;
    }

    void loginChecksTheUserSignature()
    {
        QFETCH(QString, user);
        QFETCH(QString, sig);
        QFETCH(QString, appId);
        QFETCH(int, code);
        // The client is built by hand instead of through loggedIn, which would turn the expected
        // refusals into a null pointer and lose the code.
        Client client(m_server.imUrl());
        QVERIFY(client.init(appId));
        QCOMPARE(QCoro::waitFor(client.sdk->getLoginStatus()), ImLoginStatus::Logout);

        const ImResult result = QCoro::waitFor(client.sdk->login(user, sig));
        QCOMPARE(result.code, code);
        QVERIFY(!result.desc.isEmpty());
        // Compared without waiting, so the expiry event must have been raised by the time the
        // login returns, and exactly once. The other refusals must not raise it.
        QCOMPARE(client.events.sigExpired, code == ImCode::UserSigExpired ? 1 : 0);
        const bool in = code == ImCode::Ok;
        QCOMPARE(QCoro::waitFor(client.sdk->getLoginStatus()), in ? ImLoginStatus::Logined : ImLoginStatus::Logout);
        QCOMPARE(QCoro::waitFor(client.sdk->getLoginUser()), in ? user : QString());
        // The service agrees: operations that need a login answer accordingly.
        QCOMPARE(QCoro::waitFor(client.sdk->getUsersInfo({A})).code, in ? ImCode::Ok : ImCode::NotLoggedIn);
    }

    void presenceAndProfileReachFriendsOnly()
    {
        // B and C log in before A, so that A coming online happens while both are listening and
        // reaches B as an event.
        auto b = loggedIn(B);
        auto c = loggedIn(C);
        QVERIFY(b && c);
        auto a = loggedIn(A);
        QVERIFY(a);
        QTRY_COMPARE(b->events.lastStatusOf(A), int(ImUserStatusType::Online));

        // The two updates carry different custom keys: Area in the first, OLStatus in the second.
        // If the second replaced the whole set, Area would be missing from what B sees below.
        ImUserProfileChange area;
        area.customInfo = {{QStringLiteral("Area"), QStringLiteral("广东 深圳")}};
        QCOMPARE(QCoro::waitFor(a->sdk->setSelfInfo(area)).desc, QStringLiteral("OK"));
        ImUserProfileChange change;
        change.nickName = QStringLiteral("林晓晓");
        change.customInfo = {{QStringLiteral("OLStatus"), QStringLiteral("invisible")}};
        QVERIFY(QCoro::waitFor(a->sdk->setSelfInfo(change)).ok());

        // The friend hears of it with its own remark; custom keys were merged, not replaced.
        QTRY_COMPARE(b->events.friendChanges.size(), 2);
        const ImFriendInfo seen = b->events.friendChanges.last();
        QCOMPARE(seen.userID, A);
        QCOMPARE(seen.friendRemark, QStringLiteral("小林"));
        QCOMPARE(seen.userProfile.nickName, QStringLiteral("林晓晓"));
        QCOMPARE(seen.userProfile.customInfo.value(QStringLiteral("OLStatus")), QStringLiteral("invisible"));
        QCOMPARE(seen.userProfile.customInfo.value(QStringLiteral("Area")), QStringLiteral("广东 深圳"));
        // A hears of its own changes too, through a separate event, once for each of the two
        // accepted updates.
        QTRY_COMPARE(a->events.selfUpdates.size(), 2);

        // A refused update changes nothing.
        ImUserProfileChange bad;
        // The nickname alone would be acceptable; the gender makes the update invalid. The profile
        // read below must still show 林晓晓, which proves that no part of a refused update is stored.
        bad.nickName = QStringLiteral("不该保存");
        bad.gender = 7;
        QCOMPARE(QCoro::waitFor(a->sdk->setSelfInfo(bad)).code, ImCode::InvalidArguments);

        // An unknown ID is left out of the answer and does not make the call fail, so two IDs give
        // one profile.
        const auto profiles = QCoro::waitFor(b->sdk->getUsersInfo({A, QStringLiteral("nobody")}));
        QVERIFY(profiles.ok());
        QCOMPARE(profiles.data.size(), 1);
        QCOMPARE(profiles.data.first().nickName, QStringLiteral("林晓晓"));
        QCOMPARE(profiles.data.first().customInfo.size(), 2);

        // Asking is open to C although it is no friend of A; only the pushed events are limited to
        // friends. The answers keep the order of the request, with the unknown ID left out.
        const auto statuses = QCoro::waitFor(c->sdk->getUserStatus({A, D, QStringLiteral("nobody")}));
        QVERIFY(statuses.ok());
        QCOMPARE(statuses.data.size(), 2);
        QCOMPARE(statuses.data.at(0).statusType, int(ImUserStatusType::Online));
        QCOMPARE(statuses.data.at(1).statusType, int(ImUserStatusType::Offline));

        // A list longer than the service takes in one request (a large friend
        // list) goes in batches: known users on both sides of a batch edge come back.
        QStringList many;
        for (int i = 0; i < 2100; ++i)
            many << QStringLiteral("nobody%1").arg(i);
        // Counting from 0, index 999 is the last entry of a first batch of 1000 and index 1000
        // opens the second. An off-by-one in the splitting would lose one of the two known users.
        many[999] = A;
        many[1000] = D;
        const auto manyStatuses = QCoro::waitFor(c->sdk->getUserStatus(many));
        QVERIFY2(manyStatuses.ok(), qPrintable(manyStatuses.desc));
        QCOMPARE(manyStatuses.data.size(), 2);
        QCOMPARE(QCoro::waitFor(c->sdk->getUsersInfo(many)).data.size(), 2);

        QVERIFY(QCoro::waitFor(a->sdk->logout()).ok());
        QTRY_COMPARE(b->events.lastStatusOf(A), int(ImUserStatusType::Offline));
        QCOMPARE(QCoro::waitFor(b->sdk->getUserStatus({A})).data.value(0).statusType, int(ImUserStatusType::Offline));
        // Losing the connection counts as going offline too.
        QVERIFY(QCoro::waitFor(a->sdk->login(A, sigFor(A))).ok());
        QTRY_COMPARE(b->events.lastStatusOf(A), int(ImUserStatusType::Online));
        a.reset();
        QTRY_COMPARE(b->events.lastStatusOf(A), int(ImUserStatusType::Offline));
        // C is nobody's friend and sees none of it.
        QVERIFY(c->events.statuses.isEmpty());
        QVERIFY(c->events.friendChanges.isEmpty());
    }

    void secondLoginKicksTheFirst()
    {
        auto first = loggedIn(D);
        QVERIFY(first);
        auto second = loggedIn(D);
        QVERIFY(second);
        // The kick is pushed to the first client separately from the answer to the second login,
        // so it may arrive a little later.
        QTRY_COMPARE(first->events.kicked, 1);
        QCOMPARE(QCoro::waitFor(first->sdk->getLoginStatus()), ImLoginStatus::Logout);
        QCOMPARE(QCoro::waitFor(first->sdk->getLoginUser()), QString());

        // The kicked client reconnects but does not log in again (which would kick the other back).
        QTRY_VERIFY(first->events.connected >= 2 && first->sdk->isConnected());
        // NotLoggedIn rather than NotConnected shows that the new connection works but carries no
        // session.
        QCOMPARE(QCoro::waitFor(first->sdk->getUsersInfo({D})).code, ImCode::NotLoggedIn);
        QVERIFY(callSucceeds(*second, D));
        QCOMPARE(second->events.kicked, 0);
        QCOMPARE(QCoro::waitFor(second->sdk->getLoginStatus()), ImLoginStatus::Logined);
    }

    void reconnectsAndLogsInAgainAfterTheStandInRestarts()
    {
        auto a = loggedIn(A);
        auto b = loggedIn(B);
        QVERIFY(a && b);
        // Connects are compared with this count, because the connection made at login would
        // otherwise satisfy the check after the restart.
        const int connectsBefore = a->events.connected;

        m_server.kill();
        // Waits until the client has noticed the loss; before that, the next call might not yet
        // fail with NotConnected.
        QTRY_VERIFY(!a->sdk->isConnected());
        // While the service is down a call fails at once with a code; the login itself is kept.
        QCOMPARE(QCoro::waitFor(a->sdk->getUsersInfo({A})).code, ImCode::NotConnected);
        // Logined here means that the client still intends to be logged in, not that the service
        // has a session for it. This differs from a kick, which resets the status to Logout.
        QCOMPARE(QCoro::waitFor(a->sdk->getLoginStatus()), ImLoginStatus::Logined);
        // At least one attempt to reconnect has to fail before the restart, so the test also
        // covers that a failed attempt does not end the retrying.
        QTRY_VERIFY(a->events.connectFailed > 0);

        QVERIFY(m_server.restart());
        QTRY_VERIFY(a->events.connected > connectsBefore);
        // The connected event can come before the new login has finished, so the call is repeated
        // until it succeeds. B must be back as well before A changes its profile, or it would have
        // no session to receive the event.
        QTRY_VERIFY(callSucceeds(*a, A));
        QTRY_VERIFY(callSucceeds(*b, B));
        QCOMPARE(QCoro::waitFor(a->sdk->getLoginUser()), A);

        // Events flow again on the new sessions.
        const qsizetype heard = b->events.friendChanges.size();
        ImUserProfileChange change;
        change.selfSignature = QStringLiteral("重连之后");
        QVERIFY(QCoro::waitFor(a->sdk->setSelfInfo(change)).ok());
        QTRY_COMPARE(b->events.friendChanges.size(), heard + 1);
        QCOMPARE(b->events.friendChanges.last().userProfile.selfSignature, QStringLiteral("重连之后"));
    }

    // A frame past the client's limit ends the connection (one under it does
    // not); the client connects again and its session comes back by itself.
    void oversizedFrameEndsTheConnectionThenTheSessionComesBack()
    {
        auto a = loggedIn(A);
        QVERIFY(a);
        // Read from the SDK's default options, so the sizes pushed below follow if that default
        // changes.
        const qint64 limit = RemoteImSdk::Options{}.maxIncomingFrameBytes;
        // Created after the login, so the spy does not record the first connect, and its first
        // entry must be the drop.
        QSignalSpy connection(a->sdk.get(), &RemoteImSdk::connectedChanged);
        const int connectsBefore = a->events.connected;

        // The padding sets only the approximate size of the event, so 1024 bytes are left for what
        // surrounds it in the frame.
        QVERIFY(pushPadding(A, limit - 1024));
        QVERIFY(callSucceeds(*a, A)); // answered behind the pushed frame
        QCOMPARE(connection.size(), 0);

        QVERIFY(pushPadding(A, limit + 1));
        QTRY_VERIFY(!connection.isEmpty());
        // The signal carries the new state. False first means that the connection was lost, before
        // the later reconnect reports true.
        QCOMPARE(connection.first().first().toBool(), false);
        QTRY_VERIFY(a->events.connected > connectsBefore);
        QTRY_VERIFY(callSucceeds(*a, A));
        QCOMPARE(QCoro::waitFor(a->sdk->getLoginStatus()), ImLoginStatus::Logined);
        QCOMPARE(QCoro::waitFor(a->sdk->getLoginUser()), A);
    }

    // The stand-in caps every ID list (1003 above the cap, counted before
    // repeats are dropped); repeats are answered once, in the order first
    // given, also when the IDs span several database queries. Raw frames: the
    // SDK itself splits a long list into requests under the cap.
    void idListsAreCappedAndRepeatsDropped_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("answered");
        // Builds IDs that belong to no account, numbered from `from`: unknown(3) gives unknown_0
        // to unknown_2. They fill a list without adding to the answer.
        const auto unknown = [](int count, int from = 0) {
            QStringList ids;
            for (int i = 0; i < count; ++i)
                ids.append(QStringLiteral("unknown_%1").arg(from + i));
            return ids;
        };
        // Exactly 1000 IDs, so the list is just within the cap. The known users sit at the start,
        // at 250 and 500 and at the very end, and must come back as A, B, C, D.
        QStringList spread = unknown(1000);
        spread[0] = A;
        spread[250] = B;
        spread[500] = C;
        spread[999] = D;
        for (const QString op : {QStringLiteral("getUsersInfo"), QStringLiteral("getUserStatus")}) {
            // Returns the row with the op column already filled, so each use below adds the other
            // three. The op is part of the name to keep the rows of the two operations apart.
            const auto row = [&op](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(op), name) << op; };
            row("repeats dropped, order kept") << QStringList{B, A, B, B, A, QStringLiteral("nobody")} << ImCode::Ok
                                               << QStringList{B, A};
            // One known ID and 999 unknown ones make 1000, the largest list accepted. The row with
            // 1000 unknown ones makes 1001 and is refused.
            row("at the cap") << QStringList{B} + unknown(999) << ImCode::Ok << QStringList{B};
            row("across query batches") << spread << ImCode::Ok << QStringList{A, B, C, D};
            row("one above the cap") << QStringList{B} + unknown(1000) << ImCode::InvalidArguments << QStringList{};
            // There is just one distinct ID here, but 1001 entries. Dropping repeats before
            // counting would let this list through.
            row("one ID past the cap") << QStringList(1001, A) << ImCode::InvalidArguments << QStringList{};
        }
    }

    void idListsAreCappedAndRepeatsDropped()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, ids);
        QFETCH(int, code);
        QFETCH(QStringList, answered);
        QWebSocket socket;
        // The spy has to exist before open is called, or it could miss the signal that the test
        // waits for.
        QSignalSpy opened(&socket, &QWebSocket::connected);
        socket.open(QUrl(m_server.imUrl()));
        QVERIFY(opened.wait(10000));
        QHash<QString, QJsonObject> replies;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&replies](const QString &text) {
            const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
            replies.insert(reply.value("id").toString(), reply);
        });
        const auto send = [&socket](const QJsonObject &frame) {
            socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
        };
        send({{"id", "login"}, {"op", "login"},
              {"args", QJsonObject{{"userID", D}, {"userSig", sigFor(D)}, {"appId", m_appId}}}});
        send({{"id", "ids"}, {"op", op}, {"args", QJsonObject{{"userIDList", QJsonArray::fromStringList(ids)}}}});
        QTRY_VERIFY(replies.contains("ids"));
        // Only the second reply was waited for. The login reply has to be there by now, since it
        // is sent first.
        QCOMPARE(replies.value("login").value("code").toInt(), ImCode::Ok);
        const QJsonObject reply = replies.value("ids");
        QStringList got;
        // A refused request yields an empty array here, whether data is empty or absent, which
        // matches the empty list expected in those rows.
        for (const QJsonValue &entry : reply.value("data").toArray())
            got.append(entry.toObject().value("userID").toString());
        QCOMPARE(reply.value("code").toInt(), code);
        QCOMPARE(got, answered);
    }

    // A connection that has not logged in may send only small frames; a
    // bigger one closes it. After the login the large limit applies.
    void framesAreSmallUntilLogin_data()
    {
        QTest::addColumn<bool>("logIn");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("code"); // -1: the connection is closed instead
        // NotLoggedIn is an answer, so the frame was accepted and read; only the operation was
        // refused.
        QTest::newRow("before login, 1 KiB") << false << 1024 << ImCode::NotLoggedIn;
        QTest::newRow("before login, 64 KiB") << false << 64 * 1024 << -1;
        QTest::newRow("logged in, 1 MiB") << true << 1024 * 1024 << ImCode::Ok;
    }

    void framesAreSmallUntilLogin()
    {
        QFETCH(bool, logIn);
        QFETCH(int, padding);
        QFETCH(int, code);
        QWebSocket socket;
        QSignalSpy opened(&socket, &QWebSocket::connected);
        QSignalSpy closed(&socket, &QWebSocket::disconnected);
        socket.open(QUrl(m_server.imUrl()));
        QVERIFY(opened.wait(10000));
        QHash<QString, QJsonObject> replies;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&replies](const QString &text) {
            const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
            replies.insert(reply.value("id").toString(), reply);
        });
        // Unlike the ID list test, this waits for the login reply before sending more, because the
        // large limit applies only once the login is done.
        if (logIn) {
            const QJsonObject login{{"id", "login"}, {"op", "login"},
                                    {"args", QJsonObject{{"userID", D}, {"userSig", sigFor(D)}, {"appId", m_appId}}}};
            socket.sendTextMessage(QString::fromUtf8(QJsonDocument(login).toJson(QJsonDocument::Compact)));
            QTRY_VERIFY(replies.contains("login"));
            QCOMPARE(replies.value("login").value("code").toInt(), ImCode::Ok);
        }
        // The pad argument is there only for its size. Each x is one byte in UTF-8, so 64 * 1024
        // of them make a frame slightly larger than 64 KiB. In the logged in row the extra
        // argument must not disturb the operation.
        const QJsonObject big{{"id", "big"}, {"op", "getUsersInfo"},
                              {"args", QJsonObject{{"userIDList", QJsonArray{D}}, {"pad", QString(padding, u'x')}}}};
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(big).toJson(QJsonDocument::Compact)));
        if (code < 0) {
            QTRY_COMPARE(closed.size(), 1);
            // The close code tells a frame that was too big from a connection lost for another
            // reason.
            QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
            QVERIFY(!replies.contains("big"));
        } else {
            QTRY_VERIFY(replies.contains("big"));
            QCOMPARE(replies.value("big").value("code").toInt(), code);
            QCOMPARE(closed.size(), 0);
        }
    }

    void standInAnswersMalformedRequests_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("code"); // -1: dropped without a reply
        const auto row = [](const char *name, const char *frame, int code) {
            QTest::newRow(name) << QString::fromUtf8(frame) << code;
        };
        // This row and the next two offer no id that a reply could refer to, so silence is
        // expected.
        row("not JSON", "}{", -1);
        row("JSON array", "[1,2]", -1);
        row("no id", R"({"op":"logout","args":{}})", -1);
        row("no op", R"({"id":"r","args":{}})", ImCode::MalformedRequest);
        row("args not an object", R"({"id":"r","op":"login","args":[1]})", ImCode::MalformedRequest);
        row("unknown op", R"({"id":"r","op":"noSuchOperation","args":{}})", ImCode::UnknownOperation);
        // The list is empty, yet the answer is NotLoggedIn: the missing login is reported whatever
        // the arguments hold.
        row("needs a login", R"({"id":"r","op":"getUsersInfo","args":{"userIDList":[]}})", ImCode::NotLoggedIn);
        row("mistyped login", R"({"id":"r","op":"login","args":{"userID":5,"userSig":true}})",
            ImCode::InvalidArguments);
    }

    void standInAnswersMalformedRequests()
    {
        QFETCH(QString, frame);
        QFETCH(int, code);
        QWebSocket socket;
        QSignalSpy opened(&socket, &QWebSocket::connected);
        socket.open(QUrl(m_server.imUrl()));
        QVERIFY(opened.wait(5000));
        // A list rather than a map by id, because the number of replies and their order are part
        // of what is checked.
        QList<QJsonObject> replies;
        connect(&socket, &QWebSocket::textMessageReceived, this,
                [&replies](const QString &text) { replies.append(QJsonDocument::fromJson(text.toUtf8()).object()); });

        socket.sendTextMessage(frame);
        // A well-formed request afterwards is still answered, and after any reply to the first.
        socket.sendTextMessage(QStringLiteral(R"({"id":"next","op":"logout","args":{}})"));
        QTRY_VERIFY(!replies.isEmpty() && replies.last().value("id").toString() == QStringLiteral("next"));
        // The connection never logged in successfully, so a logout without a login must count as a
        // success.
        QCOMPARE(replies.last().value("code").toInt(), 0);
        QCOMPARE(replies.last().value("desc").toString(), QStringLiteral("OK"));
        // With a code of -1 only the reply to the second request may exist. Otherwise there are
        // two, with the reply to the tested frame first.
        QCOMPARE(replies.size(), code < 0 ? 1 : 2);
        if (code >= 0) {
            QCOMPARE(replies.first().value("id").toString(), QStringLiteral("r"));
            QCOMPARE(replies.first().value("code").toInt(), code);
            QVERIFY(!replies.first().value("desc").toString().isEmpty());
        }
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so the output of moc has to be included
// after it, as the next line does.
QTEST_MAIN(RemoteImSdkTest)
#include "test_remote_im_sdk.moc"
