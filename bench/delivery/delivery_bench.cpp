// Delivery of one text message: one in-process client sends it through the
// stand-in (zelko-devserver on loopback) to another in-process client, until
// the receiver's chat window model holds its row. The baseline, measured in
// the same run and interleaved with it round by round (the machine's load
// drifts), is a bare WebSocket round trip to the same stand-in: a frame of the
// same size that it answers at once (an operation it does not know), so both
// cross the same process boundary and socket stack. A round trip to an echo
// server inside this process is printed too, for scale. Prints the medians
// and, as its last line, the ratio of delivery to the bare round trip
// ("delivery ratio: 1.23"); the goal is at most 2. A text is built by the
// sending client and sent in one request, and the receiver clears the open
// chat's unread count at most once per burst.

#include "dev_server_process.h"
#include "im/conversation/tim_session_service.h"
#include "im/message/tim_message_service.h"
#include "im/sdk/remote_im_sdk.h"
#include "im/tim_service.h"
#include "ui/chat/message_list/message_list_model.h"
#include "user_sig.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTextStream>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <memory>

using namespace zelko;

namespace {

constexpr int kRounds = 200;
constexpr int kWarmUp = 10;
constexpr int kWaitMs = 10000;
const QString kAppId = QStringLiteral("1600077777");
const QByteArray kSigKey = "delivery-bench-user-sig-key";

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// One signed-in client: the SDK connection, the IM core, and the
// conversation and message services as the state container wires them.
struct Client
{
    explicit Client(const QString &imUrl)
        : sdk(RemoteImSdk::Options{QUrl(imUrl), 8000, 100, 1000}),
          tim(sdk, TimService::Options{kAppId})
    {
        sessions = std::make_unique<TimSessionService>(sdk, tim, current, statuses, TimSessionService::Options{});
        messages = std::make_unique<TimMessageService>(sdk, tim, current, reply, *sessions,
                                                       TimMessageService::Options{});
    }
    ~Client()
    {
        messages.reset();
        sessions.reset();
    }
    bool signIn(const QString &user)
    {
        const QString sig = devserver::issueUserSig(user, QDateTime::currentSecsSinceEpoch() + 3600, kSigKey);
        return QCoro::waitFor(tim.login(user, sig));
    }

    RemoteImSdk sdk;
    State<std::optional<ImConversation>> current;
    State<QMap<QString, ImUserStatus>> statuses;
    State<std::optional<ImMessage>> reply;
    TimService tim;
    std::unique_ptr<TimSessionService> sessions;
    std::unique_ptr<TimMessageService> messages;
};

// Runs the event loop until `done` holds (false after the time-out).
template <typename Done>
bool waitUntil(Done done)
{
    return QTest::qWaitFor(done, kWaitMs);
}

// A frame of about the size of a send request.
QString frameOf(int round)
{
    return QStringLiteral(
               R"({"id":"echo-%1","op":"benchEcho","args":{"message":{"msgID":"m-000017","elemType":1,)"
               R"("textElem":{"text":"今天下午三点开会，记得带上材料 17"}},"receiver":"demo_linxiao","groupID":"",)"
               R"("priority":0,"onlineUserOnly":false,"cloudCustomData":""}})")
        .arg(round);
}

// One round trip of `socket` (a frame out, any frame back): microseconds, or
// none after the time-out.
std::optional<double> roundTrip(QWebSocket &socket, int round)
{
    bool back = false;
    QEventLoop loop;
    const QMetaObject::Connection watch = QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop,
                                                           [&](const QString &) {
                                                               back = true;
                                                               loop.quit();
                                                           });
    QElapsedTimer timer;
    timer.start();
    socket.sendTextMessage(frameOf(round));
    if (!back) {
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double us = timer.nsecsElapsed() / 1000.0;
    QObject::disconnect(watch);
    return back ? std::optional<double>(us) : std::nullopt;
}

// One message from `sender` until its row is the newest of the receiver's
// window model: microseconds, or none after the time-out.
std::optional<double> deliver(Client &sender, const QString &receiverId, MessageListModel &model, int round)
{
    const QString text = QStringLiteral("今天下午三点开会，记得带上材料 %1").arg(round);
    bool arrived = false;
    QEventLoop loop;
    const QMetaObject::Connection watch =
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &loop, [&](const QModelIndex &, int, int last) {
            if (model.index(last).data(MessageListModel::SummaryRole).toString() == text) {
                arrived = true;
                loop.quit();
            }
        });
    QElapsedTimer timer;
    timer.start();
    sender.messages->sendTextMessage(text, {}, {}, receiverId);
    if (!arrived) {
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double us = timer.nsecsElapsed() / 1000.0;
    QObject::disconnect(watch);
    // Let the sender's own completion (its sent row) settle before the next round.
    QCoreApplication::processEvents();
    return arrived ? std::optional<double>(us) : std::nullopt;
}

bool connectSocket(QWebSocket &socket, const QUrl &url)
{
    socket.open(url);
    return waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (qEnvironmentVariableIsEmpty("ZELKO_DEVSERVER"))
        qputenv("ZELKO_DEVSERVER", ZELKO_DEVSERVER_PROGRAM);

    DevServerProcess server;
    if (!server.start({QStringLiteral("--seed=demo"), QStringLiteral("--im-app-id=") + kAppId,
                       QStringLiteral("--user-sig-key=") + QString::fromLatin1(kSigKey)})) {
        out << "the stand-in did not start\n";
        return 1;
    }
    const QString senderId = QStringLiteral("demo_chenwei");
    const QString receiverId = QStringLiteral("demo_wangfang");
    Client sender(server.imUrl());
    Client receiver(server.imUrl());
    if (!sender.signIn(senderId) || !receiver.signIn(receiverId)) {
        out << "sign-in failed\n";
        return 1;
    }

    // The receiver has the sender's conversation open.
    ImUserProfile profile;
    profile.userID = senderId;
    receiver.sessions->startChatSession(ImUserInfo::stranger(profile), std::nullopt);
    if (!waitUntil([&] { return receiver.messages->lastMessageProvider().value() || receiver.messages->noMoreHistory(); })) {
        out << "the conversation did not open\n";
        return 1;
    }
    MessageListModel model(receiver.messages->messageListProvider(), receiver.messages->findLocationMessageProvider());

    QWebSocketServer echoServer(QStringLiteral("echo"), QWebSocketServer::NonSecureMode);
    if (!echoServer.listen(QHostAddress::LocalHost)) {
        out << "the echo server did not start\n";
        return 1;
    }
    QObject::connect(&echoServer, &QWebSocketServer::newConnection, &echoServer, [&echoServer] {
        QWebSocket *peer = echoServer.nextPendingConnection();
        QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                         [peer](const QString &frame) { peer->sendTextMessage(frame); });
    });
    QWebSocket bare;
    QWebSocket local;
    if (!connectSocket(bare, QUrl(server.imUrl()))
        || !connectSocket(local, QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(echoServer.serverPort())))) {
        out << "a bare WebSocket did not connect\n";
        return 1;
    }

    // For scale: the same round trip while the stand-in has nothing else to do.
    // Between deliveries (the baseline below) it also waits for the previous
    // round's follow-ups: conversation rows for both sides and the receiver's
    // read receipt.
    QList<double> idleCosts;
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
        const std::optional<double> idle = roundTrip(bare, round);
        if (!idle) {
            out << "a round did not complete\n";
            return 1;
        }
        if (round >= kWarmUp)
            idleCosts.append(*idle);
    }

    QList<double> bareCosts, localCosts, deliveryCosts;
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
        const std::optional<double> b = roundTrip(bare, round);
        const std::optional<double> l = roundTrip(local, round);
        const std::optional<double> d = deliver(sender, receiverId, model, round);
        if (!b || !l || !d) {
            out << "a round did not complete\n";
            return 1;
        }
        if (round < kWarmUp)
            continue;
        bareCosts.append(*b);
        localCosts.append(*l);
        deliveryCosts.append(*d);
    }
    const double bareUs = median(bareCosts);
    const double deliveryUs = median(deliveryCosts);
    out << QStringLiteral("WebSocket echo inside this process (median of %1): %2 us\n")
               .arg(kRounds)
               .arg(median(localCosts), 0, 'f', 1);
    out << QStringLiteral("bare WebSocket round trip to an idle stand-in (median of %1): %2 us\n")
               .arg(kRounds)
               .arg(median(idleCosts), 0, 'f', 1);
    out << QStringLiteral("bare WebSocket round trip to the stand-in (median of %1): %2 us\n")
               .arg(kRounds)
               .arg(bareUs, 0, 'f', 1);
    out << QStringLiteral("delivery to the receiver's list model (median of %1): %2 us\n")
               .arg(kRounds)
               .arg(deliveryUs, 0, 'f', 1);
    out << QStringLiteral("delivery ratio: %1").arg(deliveryUs / bareUs, 0, 'f', 2) << '\n';
    return 0;
}
