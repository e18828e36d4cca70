// The one-request send: a message the client built itself goes to the
// stand-in whole. The kinds it accepts reach the receiver as sent; malformed,
// oversized and spoofed messages are refused as raw frames (exactly as
// written) and leave nothing behind; the client's message ID is kept when it
// is a free UUID and replaced when it is taken.

#include "im_chat_support.h"
#include "im/sdk/message_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QWebSocket>

// These tests send client-built messages in one request and check what the sender is answered,
// what the receivers hear and what the histories hold. One world with three logged-in clients and
// one group serves the whole run. Well-formed messages go through sendNew on the sender's SDK and
// are awaited with heard at the receiving client. Broken ones are put together as JSON by the
// small helpers and go out over a RawConnection. Event lists, histories and mentions carry over
// from row to row, so tests compare against an earlier count or clear what they caused.
Q_DECLARE_METATYPE(zelko::ImMessage)

using namespace zelko;
using namespace imchat;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString Sender = u"built_sender"_s;
const QString Peer = u"built_peer"_s;
const QString Member = u"built_member"_s;
// Has no SDK client and no accepted message, so the peer's history with this user has to stay
// empty through all the refusal rows.
const QString RawUser = u"built_raw"_s; // sends the raw frames

// An upper limit, not a delay: qWaitFor returns as soon as its condition holds, so only a failing
// wait takes this long.
constexpr int kWaitMs = 20000;

// One logged-in WebSocket connection that sends requests as written.
class RawConnection
{
public:
    // True only when the socket connects in time and the login is answered with code 0; a login
    // without a reply gives -1 and so counts as failed.
    bool open(const QString &url, const QString &user, const QString &sig, const QString &appId)
    {
        // Connected before the socket opens, so that no frame is missed. Replies are filed under
        // the ID of their request; a frame without an ID answers no request and is dropped.
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString &text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            if (frame.contains(u"id"_s))
                m_replies.insert(frame.value(u"id"_s).toString(), frame);
        });
        m_socket.open(QUrl(url));
        if (!QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, kWaitMs))
            return false;
        return code(u"login"_s, {{u"userID"_s, user}, {u"userSig"_s, sig}, {u"appId"_s, appId}}) == 0;
    }

    // The reply's code, -1 when none came.
    int code(const QString &op, const QJsonObject &args)
    {
        // Sent as a string because the handler reads the ID with toString(), which gives an empty
        // string for a JSON number. The first request is "1", the next "2".
        const QString id = QString::number(++m_nextId);
        m_socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{u"id"_s, id}, {u"op"_s, op}, {u"args"_s, args}}).toJson(QJsonDocument::Compact)));
        // The wait runs the event loop, and this is what lets the message handler fill m_replies
        // in the meantime.
        if (!QTest::qWaitFor([&] { return m_replies.contains(id); }, kWaitMs))
            return -1;
        // Taking the reply out keeps the table from growing. A reply whose code is missing or not
        // a number also ends up as -1.
        return m_replies.take(id).value(u"code"_s).toInt(-1);
    }

private:
    QWebSocket m_socket;
    QHash<QString, QJsonObject> m_replies;
    int m_nextId = 0;
};

// Takes a JSON value instead of a string so that a row can put a wrong type in place of the text,
// such as the number 42.
QJsonObject text(const QJsonValue &value)
{
    return {{u"elemType"_s, ImElemType::Text}, {u"textElem"_s, QJsonObject{{u"text"_s, value}}}};
}

// A default QJsonValue is JSON null, so custom(QJsonValue()) still has the "data" key, with null
// in it. The description defaults to an empty string, which leaves the data as the only thing
// wrong in such a row.
QJsonObject custom(const QJsonValue &data, const QJsonValue &desc = u""_s)
{
    return {{u"elemType"_s, ImElemType::Custom}, {u"customElem"_s, QJsonObject{{u"data"_s, data}, {u"desc"_s, desc}}}};
}

// Works on its own copy. An existing key is overwritten and a new one added, so a valid message
// can be spoiled in exactly one place.
QJsonObject with(QJsonObject message, const QString &key, const QJsonValue &value)
{
    message.insert(key, value);
    return message;
}

// The length matters because QUuid::fromString also accepts the form in braces, which has 38
// characters. The 36 are 32 hex digits and four hyphens. The all-zero UUID is refused too.
bool isUuid(const QString &id)
{
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

} // namespace

// Qt Test runs initTestCase first, then the other slots in the order they are declared, and calls
// a test once for each row of its _data slot.
class ImBuiltSendTest : public QObject
{
    Q_OBJECT

    ChatWorld m_world;
    // The clients are null until initTestCase logs them in. They are declared after m_world and
    // are therefore destroyed before it.
    std::unique_ptr<ChatClient> m_sender;
    std::unique_ptr<ChatClient> m_peer;
    std::unique_ptr<ChatClient> m_member;
    // Created by the sender with Member added; Peer is not on the list, so group rows are checked
    // at m_member and one-to-one rows at m_peer.
    QString m_group;

    // The sending account is m_sender whatever sender the message names. Callers fill in either
    // the receiver or the group and leave the other empty. waitFor keeps the event loop running
    // until the answer is there, so pushes can arrive during the call.
    ImResultOf<ImMessage> sendNew(const ImMessage &built, const QString &receiver, const QString &groupID = {},
                                  bool onlineOnly = false)
    {
        ImSendOptions options;
        options.receiver = receiver;
        options.groupID = groupID;
        options.onlineUserOnly = onlineOnly;
        return QCoro::waitFor(m_sender->sdk->sendNewMessage(built, options));
    }

    // The message `client` heard of with this ID, once it arrived.
    static std::optional<ImMessage> heard(const ChatClient &client, const QString &msgID)
    {
        // Gives up with nullopt after the time limit, which callers turn into a failure with
        // QVERIFY. The message is returned as a copy, so it stays valid while the event list
        // grows.
        if (!QTest::qWaitFor([&] { return client.events.gotMessage(msgID); }, kWaitMs))
            return std::nullopt;
        for (const ImMessage &m : client.events.messages) {
            if (m.msgID == msgID)
                return m;
        }
        return std::nullopt;
    }

private slots:
    // When a check fails here, Qt Test skips the test functions, so they can use the clients and
    // the group without testing them again.
    void initTestCase()
    {
        QVERIFY(m_world.start({Sender, Peer, Member, RawUser}));
        m_sender = m_world.login(Sender);
        m_peer = m_world.login(Peer);
        m_member = m_world.login(Member);
        QVERIFY(m_sender && m_peer && m_member);
        m_group = m_world.createGroup(*m_sender, {Member});
        QVERIFY(!m_group.isEmpty());
    }

    void acceptedKindsReachTheReceiver_data()
    {
        // Column names and types have to match the QFETCH lines of the test. ImMessage can be a
        // column because it is declared as a metatype at the top.
        QTest::addColumn<ImMessage>("built");
        QTest::addColumn<bool>("toGroup");
        QTest::addColumn<bool>("onlineOnly");
        QTest::addColumn<int>("mention"); // the member's mention kind in the group conversation

        QTest::newRow("text with emoji and markup")
            << MessageBuilder::text(Sender, u"[TUIEmoji_Smile] 你好 <b>bold</b>"_s) << false << false << 0;
        // The character takes three bytes in UTF-8, so these 12000 characters are 36000 bytes.
        // Passing here, while 12001 are refused further down, shows that the cap counts
        // characters, not bytes.
        QTest::newRow("text at its cap") << MessageBuilder::text(Sender, QString(12000, QChar(0x5b57))) << false
                                         << false << 0;
        QTest::newRow("text with a mention in a group")
            << MessageBuilder::text(Sender, u"@member 看一下"_s, {Member}) << true << false << ImAtType::AtMe;
        QTest::newRow("text mentioning everyone") << MessageBuilder::text(Sender, u"@所有人"_s, {kImAtAllUserId})
                                                  << true << false << ImAtType::AtAll;
        // Both caps at once: 8192 one-byte characters of data, and a description of 1000
        // characters that takes 3000 bytes, so the description is counted in characters.
        QTest::newRow("custom at its caps")
            << MessageBuilder::custom(Sender, QString(8192, u'x'), QString(1000, QChar(0x5b57))) << false << false
            << 0;
        // The message names no sender, yet the test expects the logged-in account as the sender in
        // the answer and at the receiver.
        QTest::newRow("custom without description, no sender given")
            << MessageBuilder::custom(QString(), u"{\"businessID\":\"card\"}"_s) << true << false << 0;
        QTest::newRow("online-only custom") << MessageBuilder::custom(Sender, u"{\"typing\":1}"_s) << false << true
                                            << 0;
    }

    void acceptedKindsReachTheReceiver()
    {
        QFETCH(ImMessage, built);
        QFETCH(bool, toGroup);
        QFETCH(bool, onlineOnly);
        QFETCH(int, mention);
        ChatClient &receiver = toGroup ? *m_member : *m_peer;

        // Exactly one of receiver and group is set, matching the client chosen above.
        const ImResultOf<ImMessage> sent = sendNew(built, toGroup ? QString() : Peer, toGroup ? m_group : QString(),
                                                   onlineOnly);
        QCOMPARE(sent.code, 0);
        // The ID has to come back unchanged, since the lookup at the receiver and in the history
        // goes by the built one.
        QCOMPARE(sent.data.msgID, built.msgID);
        QCOMPARE(sent.data.sender, Sender);
        QCOMPARE(sent.data.status, ImMessageStatus::SendSucc);
        const std::optional<ImMessage> got = heard(receiver, built.msgID);
        QVERIFY(got);
        QCOMPARE(got->sender, Sender);
        QCOMPARE(got->elemType, built.elemType);
        QCOMPARE(got->textElem, built.textElem);
        QCOMPARE(got->customElem, built.customElem);
        QCOMPARE(got->groupAtUserList, toGroup ? built.groupAtUserList : QStringList());
        // Stored ones are in the receiver's history; online-only ones nowhere.
        const QStringList history = toGroup ? receiver.historyIds({}, m_group, 5) : receiver.historyIds(Sender, {}, 5);
        // Checks both ways: a normal message must be in the history, an online-only one must not.
        // It has already been heard at this point, so an absent one is not merely late.
        QCOMPARE(history.contains(built.msgID), !onlineOnly);
        if (toGroup) {
            const auto conversation = receiver.conversation(ImConversationPrefix::Group + m_group);
            QVERIFY(conversation);
            QList<int> mentions;
            for (const ImGroupAtInfo &at : conversation->groupAtInfoList)
                mentions.append(at.atType);
            // The whole list is compared, so a row with a mention needs exactly that one entry and
            // a row with 0 needs none. A mention left from an earlier row would fail here.
            QCOMPARE(mentions, mention != 0 ? QList<int>{mention} : QList<int>());
            // Read: the next row starts without mentions.
            QVERIFY(QCoro::waitFor(receiver.sdk->cleanConversationUnreadMessageCount(conversation->conversationID))
                        .ok());
        }
    }

    void malformedMessagesAreRefused_data()
    {
        QTest::addColumn<QJsonValue>("message");
        QTest::addColumn<int>("code");

        // A real UUID, so that the row with braces is wrong only because of the braces.
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The parameter types turn each object into a QJsonValue and each code into an int.
        // Streaming a QJsonObject straight into the row would not match the column's type.
        const auto row = [](const char *name, const QJsonValue &message, int code) {
            QTest::newRow(name) << message << code;
        };
        row("not an object", QJsonValue(u"hello"_s), ImCode::InvalidArguments);
        row("no kind", QJsonObject{{u"textElem"_s, QJsonObject{{u"text"_s, u"x"_s}}}}, ImCode::InvalidArguments);
        row("kind as text", with(text(u"x"_s), u"elemType"_s, u"1"_s), ImCode::InvalidArguments);
        row("picture built in the client",
            QJsonObject{{u"elemType"_s, ImElemType::Image},
                        {u"imageElem"_s, QJsonObject{{u"path"_s, u"/tmp/a.png"_s},
                                                     {u"imageList"_s, QJsonArray{QJsonObject{
                                                                          {u"url"_s, u"http://evil.example/a.png"_s}}}}}}},
            ImCode::InvalidArguments);
        row("file built in the client",
            QJsonObject{{u"elemType"_s, ImElemType::File},
                        {u"fileElem"_s, QJsonObject{{u"url"_s, u"http://evil.example/f"_s}}}},
            ImCode::InvalidArguments);
        row("merged forward built in the client",
            QJsonObject{{u"elemType"_s, ImElemType::Merger}, {u"mergerElem"_s, QJsonObject{{u"title"_s, u"t"_s}}}},
            ImCode::InvalidArguments);
        row("group tips built in the client",
            QJsonObject{{u"elemType"_s, ImElemType::GroupTips}, {u"groupTipsElem"_s, QJsonObject{{u"type"_s, 1}}}},
            ImCode::InvalidArguments);
        row("text without its element", QJsonObject{{u"elemType"_s, ImElemType::Text}}, ImCode::InvalidArguments);
        row("text that is a number", text(42), ImCode::InvalidArguments);
        // Even an empty picture list is enough for refusal: the extra element itself is the fault.
        row("text carrying a picture too",
            with(text(u"x"_s), u"imageElem"_s, QJsonObject{{u"imageList"_s, QJsonArray()}}), ImCode::InvalidArguments);
        row("custom without data", custom(QJsonValue()), ImCode::InvalidArguments);
        row("custom with a numeric description", custom(u"{}"_s, 7), ImCode::InvalidArguments);
        row("custom with mentions", with(custom(u"{}"_s), u"groupAtUserList"_s, QJsonArray{Peer}),
            ImCode::InvalidArguments);
        row("mentions that are not IDs", with(text(u"x"_s), u"groupAtUserList"_s, QJsonArray{1, 2}),
            ImCode::InvalidArguments);
        row("text past its cap", text(QString(12001, QChar(0x5b57))), ImCode::TooLarge);
        // 2731 characters of three bytes are 8193 bytes, one more than the 8192 accepted above.
        // The character count is far below that, so only a cap in bytes refuses this.
        row("custom data past its cap in bytes", custom(QString(2731, QChar(0x5b57))), ImCode::TooLarge);
        row("custom description past its cap", custom(u"{}"_s, QString(1001, u'x')), ImCode::TooLarge);
        // The raw connection is logged in as RawUser, which makes Peer somebody else. The code
        // differs from the one for a sender of the wrong type in the next row.
        row("sent as another user", with(text(u"x"_s), u"sender"_s, Peer), ImCode::PermissionDenied);
        row("sender that is not a text", with(text(u"x"_s), u"sender"_s, 1), ImCode::InvalidArguments);
        row("ID that is not a UUID", with(text(u"x"_s), u"msgID"_s, u"my-own-id"_s), ImCode::InvalidArguments);
        row("ID in braces", with(text(u"x"_s), u"msgID"_s, u"{"_s + uuid + u"}"_s), ImCode::InvalidArguments);
        row("ID that is a number", with(text(u"x"_s), u"msgID"_s, 12), ImCode::InvalidArguments);
    }

    void malformedMessagesAreRefused()
    {
        QFETCH(QJsonValue, message);
        QFETCH(int, code);
        // Each row logs in on a fresh connection, so no row depends on the state in which the one
        // before left its socket.
        RawConnection raw;
        QVERIFY(raw.open(m_world.server.imUrl(), RawUser,
                         devserver::issueUserSig(RawUser, QDateTime::currentSecsSinceEpoch() + 3600, m_world.sigKey),
                         m_world.appId));
        // Taken before the bad frame goes out, so that a push caused by it would be counted.
        const qsizetype heardBefore = m_peer->events.messages.size();
        QCOMPARE(raw.code(u"sendMessage"_s, {{u"built"_s, true},
                                             {u"message"_s, message},
                                             {u"receiver"_s, Peer},
                                             {u"groupID"_s, u""_s}}),
                 code);
        // Nothing was stored or pushed: a message the peer would hear would
        // have come before this marker.
        const ImResultOf<ImMessage> marker = sendNew(MessageBuilder::text(Sender, u"after a refusal"_s), Peer);
        QCOMPARE(marker.code, 0);
        QVERIFY(heard(*m_peer, marker.data.msgID));
        // Only the marker may have been added: with 7 messages before, there must be 8 now. This
        // relies on earlier tests having waited for what they sent to the peer.
        QCOMPARE(m_peer->events.messages.size(), heardBefore + 1);
        QCOMPARE(m_peer->historyIds(RawUser), QStringList());
    }

    void clientIdsAreKeptOrReplaced_data()
    {
        QTest::addColumn<QString>("idKind");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a new UUID is kept") << u"new"_s << true;
        QTest::newRow("an empty ID gets one made by the server") << u"empty"_s << false;
        QTest::newRow("the ID of a message already sent is replaced") << u"sent"_s << false;
        QTest::newRow("the ID of another user's sent message is replaced") << u"peer"_s << false;
        QTest::newRow("the ID of a created message is replaced") << u"created"_s << false;
    }

    void clientIdsAreKeptOrReplaced()
    {
        QFETCH(QString, idKind);
        QFETCH(bool, kept);
        // The text names the row, so the receiver's copy can be told from the message whose ID is
        // reused.
        ImMessage built = MessageBuilder::text(Sender, u"ID "_s + idKind);
        std::optional<ImMessage> taken; // the message whose ID is reused
        if (idKind == u"empty"_s) {
            built.msgID.clear();
        } else if (idKind == u"sent"_s) {
            const ImResultOf<ImMessage> first = sendNew(MessageBuilder::text(Sender, u"first"_s), Peer);
            QCOMPARE(first.code, 0);
            taken = first.data;
        } else if (idKind == u"peer"_s) {
            const ImResultOf<ImMessage> theirs = m_peer->sendText(u"the peer's own"_s, Sender);
            QCOMPARE(theirs.code, 0);
            taken = theirs.data;
        } else if (idKind == u"created"_s) {
            // Created but not sent: its ID is taken although no conversation holds the message.
            const auto created = QCoro::waitFor(m_peer->sdk->createTextMessage(u"created, unsent"_s));
            QCOMPARE(created.code, 0);
            taken = created.data;
        }
        if (taken)
            built.msgID = taken->msgID;

        const ImResultOf<ImMessage> sent = sendNew(built, Peer);
        QCOMPARE(sent.code, 0);
        QVERIFY(isUuid(sent.data.msgID));
        // For the empty ID the comparison is between a UUID and an empty string, so it is false,
        // as the row expects.
        QCOMPARE(sent.data.msgID == built.msgID, kept);
        // The receiver holds the ID the sender was answered with, and the
        // message whose ID was asked for is untouched.
        const std::optional<ImMessage> got = heard(*m_peer, sent.data.msgID);
        QVERIFY(got);
        QCOMPARE(got->textElem->text, u"ID "_s + idKind);
        // The created message is left out because it has not been sent, so there is nothing to
        // look up yet. In the other two rows the peer is receiver or sender of the message and can
        // find it.
        if (taken && idKind != u"created"_s) {
            const auto found = QCoro::waitFor(m_peer->sdk->findMessages({taken->msgID}));
            QCOMPARE(found.data.size(), 1);
            QCOMPARE(found.data.first().textElem, taken->textElem);
            QCOMPARE(found.data.first().sender, taken->sender);
        }
        if (idKind == u"created"_s) // the creator still sends their own content under a new ID
            QCOMPARE(m_peer->send(*taken, Sender).code, 0);
    }

    // A local notice built in the client is stored in the caller's own copy
    // of the group history only, under its ID; its checks are the send's.
    void builtLocalNoticeStaysWithItsOwner()
    {
        const ImMessage notice = MessageBuilder::custom(Sender, u"群聊已创建"_s, u"local"_s);
        const auto stored = QCoro::waitFor(m_sender->sdk->insertNewGroupMessageToLocalStorage(notice, m_group));
        QCOMPARE(stored.code, 0);
        QCOMPARE(stored.data.msgID, notice.msgID);
        QCOMPARE(stored.data.customElem, notice.customElem);
        QVERIFY(m_sender->historyIds({}, m_group, 5).contains(notice.msgID));
        QVERIFY(!m_member->historyIds({}, m_group, 5).contains(notice.msgID));
        QVERIFY(!m_member->events.gotMessage(notice.msgID));

        // Names Member as the sender while m_sender makes the call, which is the spoofing case of
        // the raw frames, this time for a local notice.
        ImMessage spoofed = MessageBuilder::custom(Member, u"not mine"_s);
        QCOMPARE(QCoro::waitFor(m_sender->sdk->insertNewGroupMessageToLocalStorage(spoofed, m_group)).code,
                 ImCode::PermissionDenied);
        ImMessage picture = MessageBuilder::custom(Sender, u"x"_s);
        // Only the kind is changed; the custom element stays in place. The refusal therefore comes
        // from a kind that may not be built in the client or does not fit its element.
        picture.elemType = ImElemType::Image;
        QCOMPARE(QCoro::waitFor(m_sender->sdk->insertNewGroupMessageToLocalStorage(picture, m_group)).code,
                 ImCode::InvalidArguments);
    }

    void oneBuiltMessageSentTwiceIsTwoMessages()
    {
        const ImMessage built = MessageBuilder::text(Sender, u"twice"_s);
        // Both sends carry the same ID. The second goes to another conversation and must still get
        // a different one, so an ID counts as taken across conversations, not just within one.
        const ImResultOf<ImMessage> first = sendNew(built, Peer);
        const ImResultOf<ImMessage> second = sendNew(built, QString(), m_group);
        QCOMPARE(first.code, 0);
        QCOMPARE(second.code, 0);
        QVERIFY(first.data.msgID != second.data.msgID);
        QVERIFY(heard(*m_peer, first.data.msgID));
        QVERIFY(heard(*m_member, second.data.msgID));
    }
};

// Supplies main with an application object, which the event loop waits need. The class with
// Q_OBJECT is defined in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(ImBuiltSendTest)
#include "test_im_built_send.moc"
