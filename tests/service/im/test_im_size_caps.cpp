// What a user may make the stand-in's IM half store, sent as raw frames so
// that every field arrives exactly as written: each stored field at its cap
// and one past it, across the operations that store it; face URLs other than
// http(s) with a host; the byte budget of a history page (paging on still
// reaches every message once, and the server keeps answering meanwhile); and
// created messages that expire unsent.

#include "im_chat_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>

using namespace zelko;
using namespace imchat;
using namespace Qt::Literals::StringLiterals;

namespace {

// The users are kept apart because their state counts: Reader's chat with Peer must hold nothing
// but the paging test's messages, and Creator's created messages are counted to the exact number,
// which Writer's many creations would upset.
const QString Writer = u"cap_writer"_s;
const QString Peer = u"cap_peer"_s;
const QString Reader = u"cap_reader"_s;
const QString Creator = u"cap_creator"_s;

// The most bytes of message records one history page answers.
constexpr qsizetype kHistoryBudget = 256 * 1024;
// Created messages each user keeps, as the test's stand-in is configured.
constexpr int kCreatedPerUser = 5;

// One logged-in WebSocket connection that sends requests as written and waits
// for each reply (small ones: the history is read through the SDK).
class RawConnection
{
public:
    // Returns true only when the socket connected within 10 seconds and the login was answered
    // with code 0. The handler is attached before the socket opens, so no reply can arrive
    // unheard.
    bool open(const QString &url, const QString &user, const QString &sig, const QString &appId)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString &text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            // Replies are filed under the ID of their request, so the order in which they arrive
            // does not matter. Frames without an ID answer no request and are dropped.
            if (frame.contains(u"id"_s))
                m_replies.insert(frame.value(u"id"_s).toString(), frame);
        });
        m_socket.open(QUrl(url));
        if (!QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000))
            return false;
        // The login is an ordinary request and must be the first one on the connection. A missing
        // reply gives -1 and so counts as a failed login.
        return code(u"login"_s, {{u"userID"_s, user}, {u"userSig"_s, sig}, {u"appId"_s, appId}}) == 0;
    }

    // The reply frame, or an empty object when none came.
    QJsonObject call(const QString &op, const QJsonObject &args)
    {
        const QString id = QString::number(++m_nextId);
        m_socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{u"id"_s, id}, {u"op"_s, op}, {u"args"_s, args}}).toJson(QJsonDocument::Compact)));
        // The wait keeps the event loop running, which is what lets the socket's handler file the
        // reply. It gives up after 60 seconds.
        if (!QTest::qWaitFor([&] { return m_replies.contains(id); }, 60000))
            return {};
        // Taking the reply out keeps the table from growing over the many calls made on one
        // connection.
        return m_replies.take(id);
    }
    // The result is -1 when no reply came or the reply has no numeric code, so a timeout is not
    // mistaken for the success code 0.
    int code(const QString &op, const QJsonObject &args) { return call(op, args).value(u"code"_s).toInt(-1); }

private:
    QWebSocket m_socket;
    QHash<QString, QJsonObject> m_replies;
    int m_nextId = 0;
};

// A text of `count` characters (CJK: three UTF-8 bytes each, so a cap in
// characters is not taken for one in bytes).
QString chars(qsizetype count)
{
    // Each character is one QChar but three bytes in UTF-8: 2731 of them make 8193 bytes.
    return QString(count, QChar(0x5b57));
}

// One byte per character, for caps counted in bytes and for keys and values where an exact length
// is all that matters.
QString ascii(qsizetype count)
{
    return QString(count, u'x');
}

// The length is that of the whole URL. The prefix takes 26 characters, so a length of 2048 adds
// 2022 letters; lengths below 26 cannot be met.
QString faceUrl(qsizetype length)
{
    const QString prefix = u"https://faces.example.com/"_s;
    return prefix + ascii(length - prefix.size());
}

// `count` custom fields with keys of `keyLength` characters. The same count
// gives the same keys, so that merged fields stay as many as given.
QJsonObject customFields(int count, qsizetype keyLength = 64, qsizetype valueLength = 1)
{
    QJsonObject fields;
    // Each key starts with "k" and two digits, and the filler makes up the rest: for length 64,
    // "k00" and 61 letters. The fixed width holds for up to 100 fields.
    for (int i = 0; i < count; ++i)
        fields.insert(u"k%1"_s.arg(i, 2, 10, QChar(u'0')) + ascii(keyLength - 3), ascii(valueLength));
    return fields;
}

// Replaces the markers "$GROUP", "$CREATED" and "$SENT" in `value` by the IDs of the fixture.
QJsonValue resolve(const QJsonValue &value, const QHash<QString, QString> &ids)
{
    // A string is replaced only if the whole of it is a known marker; any other string is its own
    // default and stays as it is.
    if (value.isString())
        return ids.value(value.toString(), value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &entry : value.toArray())
            array.append(resolve(entry, ids));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        // The values are replaced through the iterator in a copy, so the caller's object keeps its
        // markers and can be resolved again with other IDs. Keys are not looked at.
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = resolve(it.value(), ids);
        return object;
    }
    return value;
}

// The given fields are inserted after the defaults and replace those of the same name, so a row
// can test groupName itself while other rows still send a valid name.
QJsonObject newGroupInfo(const QJsonObject &fields)
{
    QJsonObject info{{u"groupType"_s, u"Work"_s}, {u"groupName"_s, u"caps"_s}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        info.insert(it.key(), it.value());
    return QJsonObject{{u"info"_s, info}, {u"memberList"_s, QJsonArray()}};
}

// The group ID is still a marker here. The result has to go through resolve() before it is sent.
QJsonObject groupSettings(const QJsonObject &fields)
{
    QJsonObject args{{u"groupID"_s, u"$GROUP"_s}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        args.insert(it.key(), it.value());
    return args;
}

QJsonObject profile(const QJsonObject &fields)
{
    return QJsonObject{{u"profile"_s, fields}};
}

} // namespace

// The server, Writer's profile and the group behind "$GROUP" live through all tests, so custom
// fields stored by one row are still there for the next. The rows cope with this because
// customFields() repeats the same keys, which overwrite the old fields instead of adding to them.
class ImSizeCapsTest : public QObject
{
    Q_OBJECT

    ChatWorld m_world;
    RawConnection m_writer;
    RawConnection m_creator;
    QHash<QString, QString> m_ids; // marker -> ID

    // The signature is valid for one hour and made with the key that initTestCase() hands to the
    // server; with another key the login would not match.
    QString sigOf(const QString &user) const
    {
        return devserver::issueUserSig(user, QDateTime::currentSecsSinceEpoch() + 3600, m_world.sigKey);
    }
    // Returns the ID of a message that is created but not yet sent, or an empty string if the
    // server refused or did not answer.
    QString createText(RawConnection &connection, const QString &text)
    {
        return connection.call(u"createTextMessage"_s, {{u"text"_s, text}})
            .value(u"data"_s).toObject().value(u"msgID"_s).toString();
    }
    // The message is named by its ID alone, so its content has to come from what the server kept
    // when it was created. The result is the reply's code.
    int sendTo(RawConnection &connection, const QString &createdId, const QString &receiver)
    {
        return connection.code(u"sendMessage"_s, {{u"message"_s, QJsonObject{{u"msgID"_s, createdId}}},
                                                  {u"receiver"_s, receiver}, {u"groupID"_s, u""_s}});
    }

private slots:
    void initTestCase()
    {
        // The server is started here with its own arguments because the limit of five created
        // messages has to be set. Accounts must exist before the two connections log in.
        QVERIFY(m_world.server.start({u"--im-app-id="_s + m_world.appId,
                                      u"--user-sig-key="_s + QString::fromLatin1(m_world.sigKey),
                                      u"--im-created-per-user=%1"_s.arg(kCreatedPerUser)}));
        QVERIFY(m_world.addAccounts({Writer, Peer, Reader, Creator}));
        QVERIFY(m_writer.open(m_world.server.imUrl(), Writer, sigOf(Writer), m_world.appId));
        QVERIFY(m_creator.open(m_world.server.imUrl(), Creator, sigOf(Creator), m_world.appId));

        const QJsonObject group = m_writer.call(u"createGroup"_s, newGroupInfo({}));
        QCOMPARE(group.value(u"code"_s).toInt(-1), 0);
        m_ids.insert(u"$GROUP"_s, group.value(u"data"_s).toString());
        const QString sent = createText(m_writer, u"to merge"_s);
        QCOMPARE(sendTo(m_writer, sent, Peer), 0);
        // The ID for the merge rows is read back from the newest history entry, since merging
        // needs a message that was sent and not merely created. The null cursor means starting at
        // the newest.
        m_ids.insert(u"$SENT"_s, m_writer.call(u"getC2CHistoryMessageList"_s,
                                               {{u"userID"_s, Peer}, {u"count"_s, 1}, {u"lastMsgID"_s, QJsonValue()}})
                                     .value(u"data"_s).toArray().first().toObject().value(u"msgID"_s).toString());
        // An empty ID would make the merge rows fail for a reason that has nothing to do with
        // their caps.
        QVERIFY(!m_ids.value(u"$SENT"_s).isEmpty());
    }

    // Each row holds one operation and two argument objects that differ in a single field, at its
    // cap and just past it. Everything else is kept small, so that a refusal can come only from
    // the field named.
    void storedFieldsAreCapped_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("atCap");
        QTest::addColumn<QJsonObject>("pastCap");

        const auto row = [](const char *name, const QString &op, const QJsonObject &atCap, const QJsonObject &past) {
            QTest::newRow(name) << op << atCap << past;
        };
        // 12,000 of these characters are 36,000 bytes, so a cap wrongly counted in bytes would
        // refuse the value that must pass.
        row("text message", u"createTextMessage"_s, {{u"text"_s, chars(12000)}}, {{u"text"_s, chars(12001)}});
        row("@-text message", u"createTextAtMessage"_s, {{u"text"_s, chars(12000)}, {u"atUserList"_s, QJsonArray()}},
            {{u"text"_s, chars(12001)}, {u"atUserList"_s, QJsonArray()}});
        // Here the cap counts bytes. 8192 ASCII characters are 8192 bytes and fit; 2731 three-byte
        // characters are 8193 bytes and do not, although a count of characters would let them
        // through.
        row("custom data in bytes", u"createCustomMessage"_s, {{u"data"_s, ascii(8192)}, {u"desc"_s, u""_s}},
            {{u"data"_s, chars(2731)}, {u"desc"_s, u""_s}});
        row("custom description", u"createCustomMessage"_s, {{u"data"_s, u"{}"_s}, {u"desc"_s, chars(1000)}},
            {{u"data"_s, u"{}"_s}, {u"desc"_s, chars(1001)}});
        const QJsonObject merged{{u"msgIDList"_s, QJsonArray{u"$SENT"_s}}, {u"compatibleText"_s, u"[聊天记录]"_s}};
        QJsonObject title = merged, longTitle = merged, line = merged, longLine = merged;
        title.insert(u"title"_s, chars(100));
        title.insert(u"abstractList"_s, QJsonArray{u"a"_s});
        longTitle.insert(u"title"_s, chars(101));
        longTitle.insert(u"abstractList"_s, QJsonArray{u"a"_s});
        line.insert(u"title"_s, u"t"_s);
        // The long line is the second one, so a check that looked at the first line alone would
        // miss it.
        line.insert(u"abstractList"_s, QJsonArray{u"a"_s, chars(200)});
        longLine.insert(u"title"_s, u"t"_s);
        longLine.insert(u"abstractList"_s, QJsonArray{u"a"_s, chars(201)});
        row("merged title", u"createMergerMessage"_s, title, longTitle);
        row("merged summary line", u"createMergerMessage"_s, line, longLine);
        // The uploaded file is the same in both cases. Only the name given for the message varies,
        // not the name inside the file entry.
        const auto upload = [](const QString &fileName) {
            return QJsonObject{{u"fileName"_s, fileName},
                               {u"files"_s, QJsonArray{QJsonObject{{u"path"_s, u"a.txt"_s}, {u"name"_s, u"a.txt"_s},
                                                                   {u"data"_s, u"aGVsbG8="_s}}}}};
        };
        row("file name of an upload", u"createFileMessage"_s, upload(chars(1000)), upload(chars(1001)));
        // The marker "$CREATED" stands for a message that storedFieldsAreCapped() creates anew for
        // each row, because an ID fixed here could be pushed out by the creations of other rows.
        const auto send = [](const QString &cloud) {
            return QJsonObject{{u"message"_s, QJsonObject{{u"msgID"_s, u"$CREATED"_s}}}, {u"receiver"_s, Peer},
                               {u"groupID"_s, u""_s}, {u"cloudCustomData"_s, cloud}};
        };
        row("cloud custom data in bytes", u"sendMessage"_s, send(ascii(8192)), send(chars(2731)));

        row("nickname", u"setSelfInfo"_s, profile({{u"nickName"_s, chars(100)}}),
            profile({{u"nickName"_s, chars(101)}}));
        row("signature", u"setSelfInfo"_s, profile({{u"selfSignature"_s, chars(500)}}),
            profile({{u"selfSignature"_s, chars(501)}}));
        row("profile face URL", u"setSelfInfo"_s, profile({{u"faceUrl"_s, faceUrl(2048)}}),
            profile({{u"faceUrl"_s, faceUrl(2049)}}));
        // A key of 65 characters is a different key from the one with 64. Had the refused request
        // stored it, the count row below would find 21 fields where it expects 20 to fit.
        row("profile custom key", u"setSelfInfo"_s, profile({{u"customInfo"_s, customFields(1, 64)}}),
            profile({{u"customInfo"_s, customFields(1, 65)}}));
        row("profile custom value", u"setSelfInfo"_s, profile({{u"customInfo"_s, customFields(1, 64, 1000)}}),
            profile({{u"customInfo"_s, customFields(1, 64, 1001)}}));
        // The key stored by the two rows before is among these 20, so merging still gives 20
        // fields at the cap. The other request brings a 21st.
        row("profile custom field count", u"setSelfInfo"_s, profile({{u"customInfo"_s, customFields(20)}}),
            profile({{u"customInfo"_s, customFields(21)}}));

        const QList<std::tuple<const char *, QString, qsizetype>> groupTexts{
            {"name", u"groupName"_s, 100}, {"notification", u"notification"_s, 1000},
            {"introduction", u"introduction"_s, 1000}};
        // Each text is tested when a group is created and when its settings are changed, as both
        // operations store it. The three entries give six rows.
        for (const auto &[what, key, cap] : groupTexts) {
            QTest::addRow("new group %s", what) << u"createGroup"_s << newGroupInfo({{key, chars(cap)}})
                                                << newGroupInfo({{key, chars(cap + 1)}});
            QTest::addRow("group setting %s", what) << u"setGroupInfo"_s << groupSettings({{key, chars(cap)}})
                                                    << groupSettings({{key, chars(cap + 1)}});
        }
        // The name card sits inside an entry of the member list, so the cap has to be applied
        // there too and not just to the group's own fields.
        const auto withNameCard = [](qsizetype length) {
            QJsonObject args = newGroupInfo({});
            args.insert(u"memberList"_s, QJsonArray{QJsonObject{{u"userID"_s, Peer}, {u"nameCard"_s, chars(length)}}});
            return args;
        };
        row("new group member's name card", u"createGroup"_s, withNameCard(100), withNameCard(101));
        row("new group face URL", u"createGroup"_s, newGroupInfo({{u"faceUrl"_s, faceUrl(2048)}}),
            newGroupInfo({{u"faceUrl"_s, faceUrl(2049)}}));
        row("group setting face URL", u"setGroupInfo"_s, groupSettings({{u"faceUrl"_s, faceUrl(2048)}}),
            groupSettings({{u"faceUrl"_s, faceUrl(2049)}}));
        // As with the profile, the key used here is one of the 20 in the next row, so the two rows
        // do not add up to more fields than allowed.
        row("group custom key", u"setGroupInfo"_s, groupSettings({{u"customInfo"_s, customFields(1, 64)}}),
            groupSettings({{u"customInfo"_s, customFields(1, 65)}}));
        row("group custom field count", u"setGroupInfo"_s, groupSettings({{u"customInfo"_s, customFields(20)}}),
            groupSettings({{u"customInfo"_s, customFields(21)}}));
    }

    void storedFieldsAreCapped()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, atCap);
        QFETCH(QJsonObject, pastCap);
        // Created afresh for every row, since only the five newest created messages of a user can
        // be sent and many rows create more of them.
        m_ids.insert(u"$CREATED"_s, createText(m_writer, u"with cloud data"_s));

        // The request past the cap goes first. If a refused request stored part of its content or
        // used up the created message, the accepted one after it could fail, so the order checks
        // more than two separate codes.
        const QJsonObject refused = m_writer.call(op, resolve(pastCap, m_ids).toObject());
        QCOMPARE(refused.value(u"code"_s).toInt(-1), ImCode::TooLarge);
        QVERIFY(!refused.value(u"desc"_s).toString().isEmpty());
        const QJsonObject accepted = m_writer.call(op, resolve(atCap, m_ids).toObject());
        QCOMPARE(accepted.value(u"code"_s).toInt(-1), ImCode::Ok);
    }

    // The custom fields a profile or group holds in all are capped, not only those of one request.
    void customFieldsAreCappedAfterMerging()
    {
        // These are the same 20 keys the rows above may have stored already, so the profile ends
        // at exactly 20 whether or not those rows ran.
        QCOMPARE(m_writer.code(u"setSelfInfo"_s, profile({{u"customInfo"_s, customFields(20)}})), ImCode::Ok);
        // One field is far below the cap by itself; it is refused because 20 stored and 1 new
        // would make 21.
        QCOMPARE(m_writer.code(u"setSelfInfo"_s, profile({{u"customInfo"_s, QJsonObject{{u"extra"_s, u"1"_s}}}})),
                 ImCode::TooLarge);
        // A profile that is full must still accept a new value for a key it has: the count stays
        // at 20.
        QCOMPARE(m_writer.code(u"setSelfInfo"_s, profile({{u"customInfo"_s, customFields(1, 64, 7)}})), ImCode::Ok);

        const QJsonObject settings = groupSettings({{u"customInfo"_s, customFields(20)}});
        QCOMPARE(m_writer.code(u"setGroupInfo"_s, resolve(settings, m_ids).toObject()), ImCode::Ok);
        // The same rule for groups: the request holds a single new key, and the 20 already stored
        // make it one too many.
        const QJsonObject oneMore = groupSettings({{u"customInfo"_s, QJsonObject{{u"extra"_s, u"1"_s}}}});
        QCOMPARE(m_writer.code(u"setGroupInfo"_s, resolve(oneMore, m_ids).toObject()), ImCode::TooLarge);
    }

    void faceUrlSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("code");
        QTest::newRow("http") << u"http://faces.example.com/a.png"_s << ImCode::Ok;
        QTest::newRow("https with port and query") << u"https://faces.example.com:8443/a.png?s=2"_s << ImCode::Ok;
        // The empty string is neither http nor https but has to pass, as it is the way to remove a
        // face.
        QTest::newRow("empty clears the face") << u""_s << ImCode::Ok;
        QTest::newRow("file") << u"file:///etc/passwd"_s << ImCode::InvalidArguments;
        QTest::newRow("smb") << u"smb://fileserver/share/a.png"_s << ImCode::InvalidArguments;
        // After the C++ escapes this is a path with two leading backslashes, a host and a share.
        // It has no scheme at all.
        QTest::newRow("UNC path") << u"\\\\fileserver\\share\\a.png"_s << ImCode::InvalidArguments;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << ImCode::InvalidArguments;
        QTest::newRow("scheme-relative") << u"//faces.example.com/a.png"_s << ImCode::InvalidArguments;
        // The scheme is allowed here, so the refusal shows that the host is checked as well.
        QTest::newRow("http without host") << u"http:///a.png"_s << ImCode::InvalidArguments;
        QTest::newRow("data") << u"data:image/png;base64,AAAA"_s << ImCode::InvalidArguments;
    }

    void faceUrlSchemes()
    {
        QFETCH(QString, url);
        QFETCH(int, code);
        // The same URL goes through all three operations that store a face and must get the same
        // code from each, so none of them can be laxer than the others.
        QCOMPARE(m_writer.code(u"setSelfInfo"_s, profile({{u"faceUrl"_s, url}})), code);
        QCOMPARE(m_writer.code(u"createGroup"_s, newGroupInfo({{u"faceUrl"_s, url}})), code);
        QCOMPARE(m_writer.code(u"setGroupInfo"_s, resolve(groupSettings({{u"faceUrl"_s, url}}), m_ids).toObject()),
                 code);
        // An accepted URL is read back and must be unchanged, with port and query kept and an
        // empty one staying empty.
        if (code == ImCode::Ok) {
            const QJsonArray profiles =
                m_writer.call(u"getUsersInfo"_s, {{u"userIDList"_s, QJsonArray{Writer}}}).value(u"data"_s).toArray();
            QCOMPARE(profiles.first().toObject().value(u"faceUrl"_s).toString(), url);
        }
    }

    // A history full of capped texts, read by the client's SDK: every page
    // stays within the byte budget (so it holds fewer messages than asked),
    // paging on from the oldest message of each page reaches every message
    // exactly once, and the server answers others all along.
    void historyPagesKeepToTheirByteBudget()
    {
        const auto reader = m_world.login(Reader);
        QVERIFY(reader);
        QStringList sent;
        // The texts alone come to 40 times 36,000 bytes, or 1,440,000, against a budget of 262,144
        // a page. Seven texts make 252,000 bytes and eight 288,000, so a page holds at most seven
        // and at least six pages are needed.
        for (int i = 0; i < 40; ++i) {
            const auto message = reader->sendText(chars(12000), Peer);
            QCOMPARE(message.code, ImCode::Ok);
            sent.prepend(message.data.msgID);
        }

        QNetworkAccessManager http;
        QStringList paged;
        std::optional<QString> cursor; // none: from the newest
        int pages = 0;
        // The loop ends at the first empty page, which marks the end of the history. A short page
        // does not, because the budget can cut any page below the count asked for.
        for (;;) {
            // 100 is more than the 40 messages there are, so the count never limits a page and
            // what limits it is the budget.
            const auto page = QCoro::waitFor(reader->sdk->getC2CHistoryMessageList(Peer, 100, cursor));
            QCOMPARE(page.code, ImCode::Ok);
            if (page.data.isEmpty())
                break;
            qsizetype bytes = 0;
            for (const ImMessage &m : page.data) {
                // The size is measured by writing each received message out again as compact JSON.
                bytes += QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact).size();
                paged.append(m.msgID);
            }
            QVERIFY2(bytes <= kHistoryBudget, qPrintable(u"a page of %1 bytes"_s.arg(bytes)));
            QVERIFY(page.data.size() < sent.size());
            // The last ID collected is the oldest of this page. Messages the budget left out are
            // older still, so they come first on the next page.
            cursor = paged.last();
            ++pages;
            // A cursor that made no progress would keep the loop running for ever. More pages than
            // messages can only mean that.
            QVERIFY(pages <= sent.size());

            // A plain HTTP request is made after each page, so a server kept busy by the history
            // would show up as a missing answer within 30 seconds.
            std::unique_ptr<QNetworkReply> health(
                http.get(QNetworkRequest(QUrl(m_world.server.baseUrl() + u"/health"_s))));
            QVERIFY(QTest::qWaitFor([&] { return health->isFinished(); }, 30000));
            QCOMPARE(health->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        }
        QVERIFY(pages > 1);
        // Comparing whole lists shows that each message came exactly once and in order, also
        // across pages cut by the budget.
        QCOMPARE(paged, sent);
    }

    // A created message is sent only until it expires (aged here in the
    // database instead of waited for) and while it is among its creator's newest.
    void createdMessagesExpireUnsent()
    {
        const QString aged = createText(m_creator, u"old draft"_s);
        const QString fresh = createText(m_creator, u"new draft"_s);
        // Moving the creation time back by an hour ages one message and leaves the other alone.
        // The check for exactly one changed row fails the test if the ID matched nothing, in which
        // case nothing would have been aged.
        QVERIFY(m_world.sql([&](QSqlQuery &query) {
            query.prepare(u"UPDATE im_created SET created_at = created_at - 3600 WHERE msg_id = ?"_s);
            query.addBindValue(aged);
            return query.exec() && query.numRowsAffected() == 1;
        }));
        QCOMPARE(sendTo(m_creator, aged, Peer), ImCode::InvalidArguments);
        // The second message is created just after the first and still goes out, so the refusal
        // before it is due to age.
        QCOMPARE(sendTo(m_creator, fresh, Peer), ImCode::Ok);
        QCOMPARE(sendTo(m_creator, fresh, Peer), ImCode::Ok); // sent again while it lives

        QStringList created;
        // The loop runs from 0 to 5 and creates six messages, one more than the five kept. That
        // pushes out number 0 and everything created before it.
        for (int i = 0; i <= kCreatedPerUser; ++i)
            created.append(createText(m_creator, u"draft %1"_s.arg(i)));
        QCOMPARE(sendTo(m_creator, created.first(), Peer), ImCode::InvalidArguments); // pushed out
        // Having been sent does not protect a created message: the one that went out twice above
        // is refused once five newer ones exist.
        QCOMPARE(sendTo(m_creator, fresh, Peer), ImCode::InvalidArguments);
        for (const QString &id : created.mid(1))
            QCOMPARE(sendTo(m_creator, id, Peer), ImCode::Ok);
        // Starting from -1 keeps a failed query apart from a count of zero, and the callback
        // reports failure for it.
        int stored = -1;
        QVERIFY(m_world.sql([&](QSqlQuery &query) {
            query.prepare(u"SELECT COUNT(*) FROM im_created WHERE owner_id = ?"_s);
            query.addBindValue(Creator);
            stored = query.exec() && query.next() ? query.value(0).toInt() : -1;
            return stored >= 0;
        }));
        // The count is taken from the table itself: messages that were pushed out have to be
        // deleted and not just refused, or more than five rows would remain.
        QCOMPARE(stored, kCreatedPerUser);
    }
};

// The tests need only a QCoreApplication, and the moc file is included below because the Q_OBJECT
// class is defined in this source.
QTEST_GUILESS_MAIN(ImSizeCapsTest)
#include "test_im_size_caps.moc"
