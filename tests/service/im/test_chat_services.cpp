// The conversation, message and composer services of signed-in clients
// against a live stand-in: what one user does through the services reaches
// the others through the SDK's events.

#include "dev_server_process.h"
#include "signed_in_world.h"
#include "im/message_summary.h"
#include "im/member_name.h"
#include "im/records/custom_payloads.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace zelko;
using world::ChatClient;
using world::SignedInWorld;
using namespace Qt::Literals::StringLiterals;

namespace {

// Demo accounts of the stand-in (--seed=demo).
const QString alice = u"demo_linxiao"_s;
const QString bob = u"demo_chenwei"_s;
const QString carol = u"demo_wangfang"_s;
const QString dave = u"demo_zhaolei"_s;

// Upper bound in milliseconds for each wait on a live event. The waits poll and return as soon as
// their condition holds, so a generous value costs time only when a check is about to fail.
constexpr int kWaitMs = 20000;

// Returns a copy of the top-level row as it stands now, so a test calls this again after each
// event instead of keeping the result. Folder rows are found as well, under "more_" plus the
// folder name, while a conversation that sits inside a folder gives nullopt. A bare `->` on the
// result needs an earlier wait or check that the row exists.
std::optional<ZelkoConversation> rowOf(const ChatClient &client, const QString &conversationID)
{
    for (const ZelkoConversation &row : client.sessions->sessionListProvider().value()) {
        if (row.conversation.conversationID == conversationID)
            return row;
    }
    return std::nullopt;
}

// The main list's row for a message, found by a predicate.
std::optional<MessageData> topRow(const ChatClient &client)
{
    // The list runs newest first, so its first row is the latest message. An empty list gives
    // nullopt, which lets a polling check run before the first message has arrived.
    const QList<MessageData> rows = client.messages->messageListProvider().value();
    return rows.isEmpty() ? std::nullopt : std::optional<MessageData>(rows.first());
}

// A missing row and a message without a text element both give a null string. Polled comparisons
// can therefore call this before the expected message is there, and simply do not match yet.
QString textOf(const std::optional<MessageData> &row)
{
    return row && row->message.textElem ? row->message.textElem->text : QString();
}

// The ID doubles as the nickname, so the result names a peer for startChatSession without any
// profile lookup.
ImUserInfo userInfo(const QString &id)
{
    ImUserProfile profile;
    profile.userID = id;
    profile.nickName = id;
    return ImUserInfo::stranger(profile);
}

} // namespace

// Each test signs in its own clients, acts through one client's services and polls the providers
// of another until the events arrive. The world and the demo accounts are shared by all the tests,
// so a later one can find messages and conversations left by an earlier one. That is why checks
// compare with a remembered state, use a new group or send a distinctive text, and why pins and
// folders are undone at the end.
class TestChatServices : public QObject
{
    Q_OBJECT

private:
    SignedInWorld m_world;
    QTemporaryDir m_files;

    // Each call makes a separate client, owned by the caller, even for a user who is already
    // signed in; several tests use that to see what a second login shows. The pointer can be null,
    // so it is checked before use.
    std::unique_ptr<ChatClient> signIn(const QString &user)
    {
        return m_world.signInClient(user);
    }

    // Opens the one-to-one chat of `client` with `peer` and waits for its
    // first page.
    static bool openChat(ChatClient &client, const QString &peer)
    {
        // A chat that has messages ends the wait through the last message, an empty one through
        // noMoreHistory. Waiting for the first condition alone would run into the timeout whenever
        // two users have not yet talked.
        client.sessions->startChatSession(userInfo(peer), std::nullopt);
        return QTest::qWaitFor(
            [&] { return client.messages->lastMessageProvider().value() || client.messages->noMoreHistory(); },
            kWaitMs);
    }

    // Creates the group through the owner's SDK, so the owner is not listed in `members`. A
    // failure gives an empty string, and that must be checked before the ID is used: an empty
    // group ID is also how the send calls mark a one-to-one message.
    QString createGroup(ChatClient &owner, const QStringList &members)
    {
        ImGroupInfo info;
        info.groupType = ImGroupType::Public;
        info.groupName = u"chat test"_s;
        info.groupAddOpt = ImGroupAddOpt::Auth;
        info.approveOpt = ImGroupAddOpt::Any;
        QList<ImGroupMember> list;
        for (const QString &id : members) {
            ImGroupMember m;
            m.userID = id;
            m.role = ImMemberRole::Member;
            list << m;
        }
        const ImResultOf<QString> created = QCoro::waitFor(owner.sdk.createGroup(info, list));
        return created.ok() ? created.data : QString();
    }

    // Returns the full path, or an empty string when the file cannot be opened. The QFile is
    // closed, and its data flushed, when the function returns, so the bytes are on disk before a
    // service reads the path. Using a name again replaces the earlier content.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return path;
    }

    // Writes a real, decodable picture; QImage takes the format from the suffix of `name`. An
    // empty string means that saving failed.
    QString writePng(const QString &name)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = m_files.filePath(name);
        return image.save(path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs initTestCase before the other slots and runs none of them when a check here
        // fails, so the tests can rely on a started world and a usable directory.
        QVERIFY(m_files.isValid());
        QVERIFY(m_world.start());
    }

    // Qt Test runs everyKindReachesTheOpenChat once for each row. `kind` picks the way of sending
    // and the extra checks, `elemType` is the element type that both sides must end up with.
    // Several kinds go through the same sendFileByKind call, so their rows tell which type it
    // settles on for each file.
    void everyKindReachesTheOpenChat_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("elemType");
        QTest::newRow("text with emoji and markup") << u"text"_s << ImElemType::Text;
        QTest::newRow("12,000-character text (the longest stored)") << u"long"_s << ImElemType::Text;
        QTest::newRow("picked picture") << u"picture"_s << ImElemType::Image;
        QTest::newRow("picked file without extension") << u"file"_s << ImElemType::File;
        QTest::newRow("picked mp3") << u"mp3"_s << ImElemType::File;
        // The .mp4 name alone must not make a video message: the content is plain text, and the
        // file has to arrive as an ordinary file.
        QTest::newRow("picked video that does not decode") << u"badvideo"_s << ImElemType::File;
        // This row calls sendVideoMessage directly with a ready snapshot, so filler bytes are
        // enough for the video and the type stays Video.
        QTest::newRow("video") << u"video"_s << ImElemType::Video;
        QTest::newRow("voice") << u"voice"_s << ImElemType::Sound;
        QTest::newRow("contact card") << u"card"_s << ImElemType::Custom;
        QTest::newRow("custom data that is not JSON") << u"badjson"_s << ImElemType::Custom;
        QTest::newRow("text with non-http links") << u"links"_s << ImElemType::Text;
    }

    void everyKindReachesTheOpenChat()
    {
        QFETCH(QString, kind);
        QFETCH(int, elemType);
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        QVERIFY(openChat(*a, bob));
        QVERIFY(openChat(*b, alice));
        QCOMPARE(a->current.value()->conversationID, u"c2c_"_s + bob);
        // Rows of this test share the same two users, so the previous row's message is usually on
        // top already. Remembering its ID lets the wait below recognise the new arrival; an empty
        // string stands for a chat with no messages yet.
        const QString before = topRow(*b) ? topRow(*b)->message.msgID : QString();

        // The long text is 12,000 characters of three UTF-8 bytes each, 36,000 bytes on the wire,
        // so a limit counted in bytes instead of characters would show up here. The default text
        // mixes an emoji code, Chinese and markup, which must arrive unchanged.
        const QString text = kind == u"long"_s    ? QString(12000, u'长')
                             : kind == u"links"_s ? u"file:///etc/passwd javascript:alert(1) ftp://x/y"_s
                                                  : u"[TUIEmoji_Smile] 你好 <b>bold</b> <img src=x>"_s;
        if (kind == u"text"_s || kind == u"long"_s || kind == u"links"_s) {
            // The added spaces and line break must be gone on arrival, while the text between them
            // stays exactly as typed.
            a->composer->textFieldProvider().set(ComposerText{u"  "_s + text + u"\n"_s, -1, {}});
            a->composer->sendTextMessage({}, bob);
            // The send is not awaited, so this requires the input box to be emptied before the
            // call returns, not when the service answers.
            QCOMPARE(a->composer->textFieldProvider().value(), ComposerText{});
        } else if (kind == u"picture"_s) {
            // sendFileByKind gets a path and no receiver, so it depends on the chat opened above.
            // The same holds for the three file kinds that follow.
            QVERIFY(QCoro::waitFor(a->composer->sendFileByKind(writePng(u"pic.png"_s))));
        } else if (kind == u"file"_s) {
            QVERIFY(QCoro::waitFor(a->composer->sendFileByKind(writeFile(u"README"_s, "plain bytes"))));
        } else if (kind == u"mp3"_s) {
            QVERIFY(QCoro::waitFor(a->composer->sendFileByKind(writeFile(u"song.mp3"_s, "ID3 not really"))));
        } else if (kind == u"badvideo"_s) {
            QVERIFY(QCoro::waitFor(a->composer->sendFileByKind(writeFile(u"clip.mp4"_s, "not a video"))));
        } else if (kind == u"video"_s) {
            QVERIFY(QCoro::waitFor(a->messages->sendVideoMessage(writeFile(u"v.mp4"_s, QByteArray(4096, 'v')),
                                                                 writePng(u"snap.png"_s), {}, bob)));
        } else if (kind == u"voice"_s) {
            QVERIFY(QCoro::waitFor(a->messages->sendVoiceMessage(writeFile(u"clip.wav"_s, "RIFF....WAVE"), 3, {}, bob)));
        } else if (kind == u"badjson"_s) {
            // The JSON is cut off on purpose. It is built with the SDK and handed to _sendMessage,
            // since the point is how both sides cope with data that cannot be parsed.
            ImResultOf<ImMessage> created = QCoro::waitFor(a->sdk.createCustomMessage(u"{\"businessID\": "_s, QString()));
            QVERIFY(QCoro::waitFor(a->messages->_sendMessage(created, bob, {})));
        } else if (kind == u"card"_s) {
            // The card describes carol but goes to bob, so mixing up the subject and the receiver
            // would be noticed in the check of the card's user ID.
            ImUserProfile card;
            card.userID = carol;
            card.nickName = u"王芳"_s;
            QVERIFY(QCoro::waitFor(a->messages->sendBusinessNameMessage(card, {bob}, {})));
        }

        // The receiver's open chat gets it on top; the sender's row carries
        // the ID the receiver sees.
        QTRY_VERIFY_WITH_TIMEOUT(topRow(*b) && topRow(*b)->message.msgID != before, kWaitMs);
        const ImMessage received = topRow(*b)->message;
        QCOMPARE(received.elemType, elemType);
        // The text kinds were sent without waiting for the answer, so the sender's row may not
        // carry its final ID yet; this one has to be polled.
        QTRY_COMPARE_WITH_TIMEOUT(topRow(*a)->message.msgID, received.msgID, kWaitMs);
        QCOMPARE(topRow(*a)->message.elemType, elemType);
        if (elemType == ImElemType::Text)
            QCOMPARE(received.textElem->text, text); // trimmed, otherwise as typed
        if (kind == u"card"_s) {
            const auto card = ContactCard::fromData(received.customElem->data);
            QVERIFY(card);
            QCOMPARE(card->userID, carol);
        }
        if (kind == u"badjson"_s) {
            QCOMPARE(received.customElem->data, u"{\"businessID\": "_s); // as sent
            // The raw data is kept in the message, yet its summary is empty, so broken JSON does
            // not leak into the text shown for it.
            QCOMPARE(messageToText(received), QString());
        }
        if (kind == u"picture"_s)
            QVERIFY(received.imageElem && !received.imageElem->imageList.isEmpty());
        if (kind == u"video"_s)
            QVERIFY(received.videoElem && !received.videoElem->snapshotUrl.isEmpty());
        if (kind == u"voice"_s)
            QCOMPARE(received.soundElem->duration, 3);
        // Open on both sides: nothing stays unread.
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(*b, u"c2c_"_s + alice)->conversation.unreadCount, 0, kWaitMs);
    }

    void unreadMentionsAndClearingOnOpen()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        const QString group = createGroup(*a, {bob, carol});
        QVERIFY(!group.isEmpty());
        // Bob has not opened the group, so all three messages stay unread: one mentions him, one
        // mentions everybody, and the plain one must raise the count without adding a mention.
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"@bob look"_s, {bob}, group, {})));
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"@all look"_s, {kImAtAllUserId}, group, {})));
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"plain"_s, {}, group, {})));

        const QString id = u"group_"_s + group;
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*b, id) && rowOf(*b, id)->conversation.unreadCount == 3, kWaitMs);
        QList<int> kinds;
        // Held in a named variable because the loop below walks a list inside it. Before C++23, a
        // range-for over a member of the temporary returned by rowOf would read it after its
        // destruction.
        const ZelkoConversation mentioned = *rowOf(*b, id);
        for (const ImGroupAtInfo &at : mentioned.conversation.groupAtInfoList)
            kinds << at.atType;
        // Sorting makes the comparison independent of the order in which the mentions are listed.
        std::sort(kinds.begin(), kinds.end());
        QCOMPARE(kinds, (QList<int>{ImAtType::AtMe, ImAtType::AtAll}));
        QCOMPARE(textOf(MessageData{*rowOf(*b, id)->conversation.lastMessage}), u"plain"_s);

        // Opening clears the count and the mentions, and loads the history.
        b->sessions->_selectSession(rowOf(*b, id)->conversation);
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(*b, id)->conversation.unreadCount, 0, kWaitMs);
        // Checked without another wait: once the count shows 0, the mentions must be gone too.
        QVERIFY(rowOf(*b, id)->conversation.groupAtInfoList.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(textOf(topRow(*b)), u"plain"_s, kWaitMs);
    }

    void burstIntoTheOpenChatEndsRead_data()
    {
        QTest::addColumn<bool>("inGroup");
        QTest::newRow("one-to-one") << false;
        QTest::newRow("group") << true;
    }

    // Every message into the open chat asks to clear its unread count; asked
    // for while a clear is running, one more follows it, so the count ends
    // at 0 on both sides whatever the timing.
    void burstIntoTheOpenChatEndsRead()
    {
        QFETCH(bool, inGroup);
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        // An empty group ID selects the one-to-one case. The sends below pass both a group and a
        // receiver, with exactly one of them filled.
        const QString group = inGroup ? createGroup(*a, {bob}) : QString();
        QVERIFY(!inGroup || !group.isEmpty());
        // The ID is the one bob sees: his one-to-one conversation is named after the peer, alice,
        // while a group has the same ID for all its members.
        const QString id = inGroup ? u"group_"_s + group : u"c2c_"_s + alice;
        if (inGroup) {
            ImGroupInfo info;
            info.groupID = group;
            b->sessions->startChatSession(std::nullopt, info);
        } else {
            b->sessions->startChatSession(userInfo(alice), std::nullopt);
        }
        // The burst must hit a chat that is really open. Sending before the first page is there
        // would mix incoming messages with the initial load.
        QTRY_VERIFY_WITH_TIMEOUT(b->messages->lastMessageProvider().value() || b->messages->noMoreHistory(), kWaitMs);
        QCOMPARE(b->current.value()->conversationID, id);

        // Every send starts before the first answer is back.
        constexpr int kBurst = 30;
        // QCoro tasks start running when they are called, not when they are awaited. The loop thus
        // issues all 30 sends before control goes back to the event loop; awaiting inside it would
        // send one at a time and never overlap the clearing of the unread count.
        std::vector<QCoro::Task<bool>> sends;
        for (int i = 0; i < kBurst; ++i)
            sends.push_back(a->messages->sendTextMessage(u"burst %1"_s.arg(i), {}, group, inGroup ? QString() : bob));
        // A task can be moved but not copied, hence the reference and the move. Each one is
        // awaited, so a single failed send fails the test.
        for (QCoro::Task<bool> &send : sends)
            QVERIFY(QCoro::waitFor(std::move(send)));
        // With 30 sends the last text is "burst 29". Seeing it on top means that the newest
        // message was not overtaken by an earlier one.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(topRow(*b)), u"burst %1"_s.arg(kBurst - 1), kWaitMs);

        // Asks the service itself, because the client's own list could show 0 while the stored
        // count is higher. A conversation missing from the first page gives -1, which cannot be
        // mistaken for a cleared count. Each poll fetches the page again.
        const auto serviceUnread = [&] {
            const auto page = QCoro::waitFor(b->sdk.getConversationList(u"0"_s, 100));
            for (const ImConversation &c : page.data.conversationList) {
                if (c.conversationID == id)
                    return c.unreadCount;
            }
            return -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(serviceUnread(), 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*b, id) && rowOf(*b, id)->conversation.unreadCount == 0, kWaitMs);
    }

    void typingIsShownNotListed()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        openChat(*b, alice);
        QTRY_VERIFY_WITH_TIMEOUT(b->messages->lastMessageProvider().value() || b->messages->noMoreHistory(), kWaitMs);
        // The rows before the notice, compared in full at the end, so a replaced or altered row
        // would be noticed as well as an added one.
        const QList<MessageData> before = b->messages->messageListProvider().value();
        QVERIFY(QCoro::waitFor(a->messages->sendInputtingMessage(bob)));
        // Waiting for the indicator first proves that the notice has arrived. Without it, the
        // comparison below could pass merely because nothing had been received yet.
        QTRY_VERIFY_WITH_TIMEOUT(b->messages->inputtingProvider().value(), kWaitMs);
        QCOMPARE(b->messages->messageListProvider().value(), before);
    }

    void pinAndReceiveOptionRoundTrips()
    {
        auto a = signIn(alice);
        QVERIFY(a);
        // Sending a message makes sure that alice has a conversation with carol to pin.
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"hello"_s, {}, {}, carol)));
        const QString id = u"c2c_"_s + carol;
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*a, id), kWaitMs);

        QVERIFY(QCoro::waitFor(a->sessions->pinConversation(rowOf(*a, id)->conversation, true)));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*a, id)->conversation.isPinned, kWaitMs);
        // A pinned conversation goes to the head of the whole list.
        QCOMPARE(a->sessions->sessionListProvider().value().first().conversation.conversationID, id);
        // The call is not awaited; its effect is seen when the changed option comes back in the
        // conversation's row. `true` turns notifications off and `false` restores them.
        a->messages->setMessageNotNotify(std::nullopt, true, carol);
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(*a, id)->conversation.recvOpt, ImReceiveOpt::NotNotify, kWaitMs);
        a->messages->setMessageNotNotify(std::nullopt, false, carol);
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(*a, id)->conversation.recvOpt, ImReceiveOpt::Receive, kWaitMs);
        QVERIFY(QCoro::waitFor(a->sessions->pinConversation(rowOf(*a, id)->conversation, false)));
        QTRY_VERIFY_WITH_TIMEOUT(!rowOf(*a, id)->conversation.isPinned, kWaitMs);

        // A fresh login shows the same state.
        auto again = signIn(alice);
        QVERIFY(again);
        // Read without polling, so it relies on signIn returning a client whose session list is
        // already loaded.
        QVERIFY(rowOf(*again, id) && !rowOf(*again, id)->conversation.isPinned);
    }

    void folders()
    {
        auto a = signIn(alice);
        QVERIFY(a);
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"to dave"_s, {}, {}, dave)));
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"to carol"_s, {}, {}, carol)));
        const QString daveId = u"c2c_"_s + dave;
        const QString carolId = u"c2c_"_s + carol;
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*a, daveId) && rowOf(*a, carolId), kWaitMs);

        // A new folder sorts at the top of the unpinned rows.
        QCOMPARE(QCoro::waitFor(a->sessions->createConversationGroup(u"工作"_s)), 0);
        // rowIds writes a folder as "folder:", its name and its members in brackets, so "[]" is a
        // folder that exists but is empty.
        QVERIFY(a->rowIds().contains(u"folder:工作[]"_s));
        QVERIFY(QCoro::waitFor(a->sessions->createConversationGroup(u"工作"_s)) != 0); // the name is taken

        // Added (as by a drop): shown only inside the folder; in two folders: in both.
        QCOMPARE(QCoro::waitFor(a->sessions->addConversationsToGroup(u"工作"_s, daveId)), 0);
        QTRY_VERIFY_WITH_TIMEOUT(a->rowIds().contains(u"folder:工作[%1]"_s.arg(daveId)), kWaitMs);
        // rowOf looks at top-level rows only, so nullopt here means that the conversation has left
        // the main list for the folder.
        QVERIFY(!rowOf(*a, daveId));
        QCOMPARE(QCoro::waitFor(a->sessions->createConversationGroup(u"家"_s)), 0);
        QCOMPARE(QCoro::waitFor(a->sessions->addConversationsToGroup(u"家"_s, daveId)), 0);
        QTRY_VERIFY_WITH_TIMEOUT(a->rowIds().contains(u"folder:家[%1]"_s.arg(daveId)), kWaitMs);
        QVERIFY(a->rowIds().contains(u"folder:工作[%1]"_s.arg(daveId)));

        // Opening the chat of a conversation inside a folder opens the panel.
        openChat(*a, dave);
        // Dave's chat is no longer a top-level row, so opening it has to show the panel listing
        // the folder's members, with dave as the current conversation.
        QVERIFY(a->sessions->showHideSessionProvider().value());
        QCOMPARE(a->sessions->hideSessionListProvider().value().first().conversationID, daveId);
        QCOMPARE(a->current.value()->conversationID, daveId);

        // Rename, remove a member, delete a folder: each through its events.
        QCoro::waitFor(a->sessions->renameGroup(u"项目"_s, u"工作"_s));
        QTRY_VERIFY_WITH_TIMEOUT(a->rowIds().contains(u"folder:项目[%1]"_s.arg(daveId)), kWaitMs);
        // The row ID of a folder is "more_" plus its name, and `members` holds the conversations
        // inside. Dave's chat is still in "项目" after this, so it does not return to the main list
        // yet.
        QCoro::waitFor(a->sessions->removeHideConversation(u"家"_s, rowOf(*a, u"more_家"_s)->members->first()));
        QTRY_VERIFY_WITH_TIMEOUT(a->rowIds().contains(u"folder:家[]"_s), kWaitMs);
        // This removes the last folder that holds dave's chat. The conversation itself must
        // survive and come back as a top-level row.
        QCoro::waitFor(a->sessions->removeHideGroup(u"项目"_s));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*a, daveId), kWaitMs);
        QVERIFY(!rowOf(*a, u"more_项目"_s));

        // The next login builds the same list from the service.
        auto again = signIn(alice);
        QVERIFY(again);
        QVERIFY(again->rowIds().contains(u"folder:家[]"_s));
        QVERIFY(rowOf(*again, daveId));
        // Folders are kept by the service, so the remaining one is deleted here; otherwise later
        // logins of alice would still show it.
        QCoro::waitFor(again->sessions->removeHideGroup(u"家"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!rowOf(*again, u"more_家"_s), kWaitMs);
    }

    void historyPagingToTheEndAndLocate()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        const QString group = createGroup(*a, {bob});
        QVERIFY(!group.isEmpty());
        QStringList ids; // oldest first
        for (int i = 0; i < 45; ++i) {
            // Sent through the SDK one at a time, each awaited, so the order n0 to n44 is fixed
            // and every final message ID is known. `ids.first()` is later used as the message
            // furthest from the first page.
            const ImResultOf<ImMessage> created = QCoro::waitFor(a->sdk.createTextMessage(u"n%1"_s.arg(i)));
            ImSendOptions options;
            options.groupID = group;
            const ImResultOf<ImMessage> sent = QCoro::waitFor(a->sdk.sendMessage(created.data, options));
            QVERIFY(sent.ok());
            ids << sent.data.msgID;
        }
        ImGroupInfo info;
        info.groupID = group;
        b->sessions->startChatSession(std::nullopt, info);
        // The first page, then the group's tips and messages in pages of 20.
        QTRY_COMPARE_WITH_TIMEOUT(b->messages->messageListProvider().value().size(), 20, kWaitMs);
        QCOMPARE(textOf(topRow(*b)), u"n44"_s);

        // The same page asked twice while it is on its way is loaded once.
        const std::optional<QString> anchor = b->messages->lastMessageProvider().value()->msgID;
        // The first request starts at once and is left pending, so the second call with the same
        // anchor meets it in flight and must return nullopt instead of a page.
        auto first = b->messages->getGroupHistoryMessageList(group, anchor);
        const std::optional<QList<ImMessage>> doubled =
            QCoro::waitFor(b->messages->getGroupHistoryMessageList(group, anchor));
        QVERIFY(!doubled);
        QVERIFY(QCoro::waitFor(std::move(first)));
        // One page of 20 was added to the 20 already there. A result of 60 would mean that the
        // same page had been appended twice.
        QCOMPARE(b->messages->messageListProvider().value().size(), 40);

        // Scrolling near the oldest end loads until the history is exhausted.
        int guard = 0;
        // The guard allows at most 19 rounds, so a noMoreHistory that never turns true ends in a
        // failed check below and not in an endless loop. After 40 rows only five of the messages,
        // plus the group's tips, can be left.
        while (!b->messages->noMoreHistory() && ++guard < 20) {
            const int before = b->messages->messageListProvider().value().size();
            b->messages->onScrolled(1000, 1000);
            QTRY_VERIFY_WITH_TIMEOUT(b->messages->messageListProvider().value().size() > before
                                         || b->messages->noMoreHistory(), kWaitMs);
            b->messages->onScrolled(0, 1000); // away from the end
        }
        QVERIFY(b->messages->noMoreHistory());
        const int all = b->messages->messageListProvider().value().size();
        // Not an exact count, because the group's own tips are rows of the list too, next to the
        // 45 messages.
        QVERIFY(all >= 45);
        // With the history exhausted, another scroll to the oldest end must not add or repeat
        // rows.
        b->messages->onScrolled(1000, 1000);
        QCOMPARE(b->messages->messageListProvider().value().size(), all);

        // Locating in a fresh list loads pages until the message shows.
        auto c = signIn(bob);
        QVERIFY(c);
        c->sessions->startChatSession(std::nullopt, info);
        QTRY_COMPARE_WITH_TIMEOUT(c->messages->messageListProvider().value().size(), 20, kWaitMs);
        const std::optional<int> index = QCoro::waitFor(c->messages->locationMessageById(ids.first(), group, {}));
        QVERIFY(index);
        // The index refers to the list as it is after the extra pages were loaded, so the provider
        // is read again here.
        QCOMPARE(c->messages->messageListProvider().value().at(*index).message.msgID, ids.first());
        QCOMPARE(*c->messages->findLocationMessageProvider().value(), ids.first());
        // An unknown ID must end the search with nullopt once there are no more pages, instead of
        // loading forever.
        QVERIFY(!QCoro::waitFor(c->messages->locationMessageById(u"no-such-message"_s, group, {})));
        QSignalSpy scrolled(c->messages, &TimMessageService::scrollToRowRequested);
        c->messages->jumpToIndex(*index);
        QCOMPARE(scrolled.size(), 1);
        // The mark is reset to an empty string, not to nullopt, and a plain comparison tells the
        // two apart.
        QTRY_COMPARE_WITH_TIMEOUT(c->messages->findLocationMessageProvider().value(), std::optional<QString>(QString()),
                                  kWaitMs);
    }

    void revokeDeleteAndClear()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        openChat(*a, dave);
        openChat(*a, bob);
        openChat(*b, alice);
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"oops"_s, {}, {}, bob)));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(topRow(*b)), u"oops"_s, kWaitMs);

        // Revoked within the limit: both lists show it revoked.
        QCOMPARE(QCoro::waitFor(a->messages->sendRevokeMessage(*topRow(*a))), 0);
        // The sender's list must be up to date once the call has been awaited; bob's list learns
        // of it through an event and is polled.
        QVERIFY(isRevoked(topRow(*a)->message));
        QTRY_VERIFY_WITH_TIMEOUT(isRevoked(topRow(*b)->message), kWaitMs);
        // A message that does not exist must be reported as an error code, not as a success.
        MessageData unknown;
        unknown.message.msgID = u"no-such-message"_s;
        QCOMPARE(QCoro::waitFor(a->messages->sendRevokeMessage(unknown)), 10030);

        // Deleted from the history dialog: gone from the lists that show it,
        // for this user only.
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"keep"_s, {}, {}, bob)));
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"drop"_s, {}, {}, bob)));
        // The newest row is "drop", sent after "keep", so this is the ID that must disappear.
        const QString dropped = topRow(*a)->message.msgID;
        QCoro::waitFor(a->messages->getHistoryMessageList({}, bob, std::nullopt));
        QCOMPARE(a->messages->historyMessageProvider().value().first().message.msgID, dropped);
        // deleteMessage takes no message ID: it works on the rows selected in the history dialog,
        // which `true` refers to. The selection therefore has to be made before the call.
        a->messages->historyMessageProvider().setSelected(dropped, true);
        a->messages->deleteMessage(true, std::nullopt);
        // Checked right after a call that is not awaited: both of alice's lists must drop the row
        // before it returns. Bob's chat keeps it.
        QCOMPARE(textOf(topRow(*a)), u"keep"_s);
        QCOMPARE(a->messages->historyMessageProvider().value().first().message.textElem->text, u"keep"_s);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(topRow(*b)), u"drop"_s, kWaitMs);
        // The service no longer gives it to alice either.
        a->messages->historyMessageProvider().clearMessage();
        QCoro::waitFor(a->messages->getHistoryMessageList({}, bob, std::nullopt));
        QCOMPARE(a->messages->historyMessageProvider().value().first().message.textElem->text, u"keep"_s);

        // Cleared for alice only.
        QVERIFY(QCoro::waitFor(a->messages->clearHistoryMessageList(std::nullopt, bob)));
        QVERIFY(a->messages->messageListProvider().value().isEmpty());
        a->messages->historyMessageProvider().clearMessage();
        QCoro::waitFor(a->messages->getHistoryMessageList({}, bob, std::nullopt));
        QVERIFY(a->messages->historyMessageProvider().value().isEmpty());
        QCoro::waitFor(b->messages->getHistoryMessageList({}, alice, std::nullopt));
        QCOMPARE(b->messages->historyMessageProvider().value().first().message.textElem->text, u"drop"_s);
        // With neither a group nor a user there is nothing to clear, and the call must say so by
        // returning false.
        QVERIFY(!QCoro::waitFor(a->messages->clearHistoryMessageList(std::nullopt, std::nullopt)));
    }

    void forwardAndMergeReachAThirdUser()
    {
        auto a = signIn(alice);
        auto c = signIn(carol);
        QVERIFY(a && c);
        openChat(*a, bob);
        for (const QString &text : {u"one"_s, u"two"_s, u"three"_s, u"four"_s})
            QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(text, {}, {}, bob)));
        // Rows are selected by message ID, so the newest row needs its ID before the loop runs.
        QTRY_VERIFY_WITH_TIMEOUT(!topRow(*a)->message.msgID.isEmpty(), kWaitMs);
        for (int i = 0; i < 4; ++i)
            a->messages->messageListProvider().setSelected(a->messages->messageListProvider().value().at(i).message.msgID,
                                                           true);

        // Every selected message is merged; the summary stops at three lines.
        QVERIFY(QCoro::waitFor(a->messages->sendMergerMessage({}, false, u"聊天记录"_s, {carol})));
        openChat(*c, alice);
        QTRY_VERIFY_WITH_TIMEOUT(topRow(*c) && topRow(*c)->message.elemType == ImElemType::Merger, kWaitMs);
        const ImMessage merged = topRow(*c)->message;
        QCOMPARE(merged.mergerElem->title, u"聊天记录"_s);
        // Four messages were selected but only three summary lines are kept; the download below
        // must still give all four.
        QCOMPARE(merged.mergerElem->abstractList.size(), 3);
        const std::optional<QList<ImMessage>> inside = QCoro::waitFor(c->messages->downloadMessageList(merged));
        QVERIFY(inside);
        QStringList texts;
        for (const ImMessage &m : *inside)
            texts << (m.textElem ? m.textElem->text : QString());
        // The merged messages keep the newest-first order of the list they were selected in.
        QCOMPARE(texts, (QStringList{u"four"_s, u"three"_s, u"two"_s, u"one"_s}));
        QCOMPARE(c->messages->mergerMessageListProvider().value(), *inside);

        // A forward is a copy from the forwarder.
        QVERIFY(QCoro::waitFor(
            a->messages->sendForwardMessage({}, {carol}, false, a->messages->messageListProvider().value().at(1))));
        // Row 1 was forwarded. With "four" at index 0, that is "three".
        QTRY_COMPARE_WITH_TIMEOUT(textOf(topRow(*c)), u"three"_s, kWaitMs);
        QCOMPARE(topRow(*c)->message.sender, alice);
    }

    void pinnedGroupMessages()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        const QString group = createGroup(*a, {bob});
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"notice this"_s, {}, group, {})));
        ImGroupInfo info;
        info.groupID = group;
        a->sessions->startChatSession(std::nullopt, info);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(topRow(*a)), u"notice this"_s, kWaitMs);
        const ImMessage message = topRow(*a)->message;
        QCOMPARE(QCoro::waitFor(a->messages->pinGroupMessage(group, true, message)), 0);
        QCOMPARE(a->messages->pinedMessageListProvider().value().size(), 1);
        // Pinning the same message again is refused with an error code, so the list cannot hold it
        // twice.
        QCOMPARE(QCoro::waitFor(a->messages->pinGroupMessage(group, true, message)), 10004);
        // Shared by the members: shown when bob opens the group.
        b->sessions->startChatSession(std::nullopt, info);
        QTRY_COMPARE_WITH_TIMEOUT(b->messages->pinedMessageListProvider().value().size(), 1, kWaitMs);
        QCOMPARE(b->messages->pinedMessageListProvider().value().first().msgID, message.msgID);
        QCOMPARE(QCoro::waitFor(a->messages->pinGroupMessage(group, false, message)), 0);
        QVERIFY(a->messages->pinedMessageListProvider().value().isEmpty());
    }

    // Group tips name people by ID and profile; each reader's rows name them
    // by that reader's own remarks (林晓 calls 赵磊 "运维老赵", 陈伟 keeps none),
    // in the opened chat, on a new tips message and in the history dialog.
    void groupTipsShowTheReadersOwnRemarks()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        QVERIFY(a && b);
        // Bob owns the group, so alice is a plain member whose remarks have to apply to tips
        // caused by someone else.
        const QString group = createGroup(*b, {alice});
        QVERIFY(!group.isEmpty());
        ImGroupInfo info;
        info.groupID = group;
        // The names the newest tips row shows for the people it names.
        const auto tipsNames = [](const QList<MessageData> &rows) {
            // Stays empty when there are no rows or the newest one is not a tips message, so the
            // polling checks keep waiting until tips are on top.
            QStringList names;
            if (!rows.isEmpty() && rows.first().message.groupTipsElem) {
                for (const ImGroupMemberBrief &person : rows.first().message.groupTipsElem->memberList)
                    names.append(getName(person));
            }
            return names;
        };
        // Both have the group open (its creation tips shown) when 赵磊 is invited.
        for (ChatClient *client : {a.get(), b.get()}) {
            client->sessions->startChatSession(std::nullopt, info);
            QTRY_VERIFY_WITH_TIMEOUT(!tipsNames(client->messages->messageListProvider().value()).isEmpty(), kWaitMs);
        }
        QVERIFY(QCoro::waitFor(b->sdk.inviteUserToGroup(group, {dave})).ok());
        QTRY_COMPARE_WITH_TIMEOUT(tipsNames(a->messages->messageListProvider().value()), QStringList{u"运维老赵"_s},
                                  kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!tipsNames(b->messages->messageListProvider().value()).isEmpty(), kWaitMs);
        QVERIFY(tipsNames(b->messages->messageListProvider().value()) != QStringList{u"运维老赵"_s});

        // Opened again (a first page) and in the history dialog.
        a->sessions->startChatSession(userInfo(bob), std::nullopt);
        // Going to another chat and back makes the list load from the history, a different path
        // from the event that delivered the tips message above.
        a->sessions->startChatSession(std::nullopt, info);
        QTRY_COMPARE_WITH_TIMEOUT(tipsNames(a->messages->messageListProvider().value()), QStringList{u"运维老赵"_s},
                                  kWaitMs);
        QCoro::waitFor(a->messages->getHistoryMessageList(group, {}, std::nullopt));
        QTRY_COMPARE_WITH_TIMEOUT(tipsNames(a->messages->historyMessageProvider().value()), QStringList{u"运维老赵"_s},
                                  kWaitMs);
    }

    void searchFindsConversationsThatArrivedLater()
    {
        auto c = signIn(carol);
        auto d = signIn(dave);
        QVERIFY(c && d);
        // The current time makes the keyword unique, so messages left by earlier searches cannot
        // add to the single hit expected below.
        const QString keyword = u"kiwi%1"_s.arg(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(QCoro::waitFor(d->messages->sendTextMessage(u"a "_s + keyword + u" b"_s, {}, {}, carol)));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*c, u"c2c_"_s + dave), kWaitMs);

        c->sessions->search(keyword);
        QTRY_VERIFY_WITH_TIMEOUT(c->sessions->searchLocalMessageProvider().value(), kWaitMs);
        const LocalMessageResult hits = *c->sessions->searchLocalMessageProvider().value();
        QCOMPARE(hits.items.size(), 1);
        QCOMPARE(hits.items.first().conversation.conversationID, u"c2c_"_s + dave);
        // The summary is split around the match: "a " is run 0, the keyword run 1 and " b" run 2.
        // Only the position and colour of run 1 are checked.
        QCOMPARE(hits.items.first().summaryRuns.at(1).text, keyword);
        QCOMPARE(hits.items.first().summaryRuns.at(1).color, RunColor::Keyword);

        // Emptying the box clears the hits at once.
        c->sessions->search(QString());
        QVERIFY(!c->sessions->searchLocalMessageProvider().value());
    }

    void replyGoesOnlyToTheOpenConversation()
    {
        auto a = signIn(alice);
        auto b = signIn(bob);
        auto c = signIn(carol);
        QVERIFY(a && b && c);
        openChat(*a, bob);
        openChat(*b, alice);
        openChat(*c, alice);
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"question"_s, {}, {}, bob)));
        // Stores the question as the pending reply. The steps below check which kinds of sending
        // leave it in place and which one uses it up.
        a->composer->reply(topRow(*a)->message);

        // A card shared with someone else carries no quote and keeps the reply.
        ImUserProfile card;
        card.userID = dave;
        QVERIFY(QCoro::waitFor(a->messages->sendBusinessNameMessage(card, {carol}, {})));
        QTRY_VERIFY_WITH_TIMEOUT(topRow(*c) && topRow(*c)->message.elemType == ImElemType::Custom, kWaitMs);
        QCOMPARE(topRow(*c)->message.cloudCustomData, QString());
        QVERIFY(a->reply.value());
        // A typing notice does not use it up either.
        QVERIFY(QCoro::waitFor(a->messages->sendInputtingMessage(bob)));
        QVERIFY(a->reply.value());

        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"answer"_s, {}, {}, bob)));
        // A text sent to the conversation being replied in consumes the pending reply, so the next
        // message would not quote it again.
        QVERIFY(!a->reply.value());
        QTRY_COMPARE_WITH_TIMEOUT(textOf(topRow(*b)), u"answer"_s, kWaitMs);
        const auto reference = ReplyReference::fromCloudCustomData(topRow(*b)->message.cloudCustomData);
        QVERIFY(reference);
        QCOMPARE(reference->replyToContent, u"question"_s);
        // Bob looks the original up by the quoted ID, which shows that the reference carries an ID
        // valid for the receiver and not one known only to the sender.
        const std::optional<ImMessage> quoted = QCoro::waitFor(b->messages->findMessageById(reference->replyToId));
        QVERIFY(quoted);
        QCOMPARE(quoted->textElem->text, u"question"_s);
    }

    void newConversationAfterStartIsNotDoubled()
    {
        auto d = signIn(dave);
        QVERIFY(d);
        // A chat started with someone new, then the first message: one row.
        const QString stranger = u"demo_chenwei"_s;
        openChat(*d, stranger);
        QVERIFY(QCoro::waitFor(d->messages->sendTextMessage(u"first"_s, {}, {}, stranger)));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*d, u"c2c_"_s + stranger)->conversation.lastMessage, kWaitMs);
        // Opening the chat creates a row before any message exists. The first message must fill
        // that row, not add a second one with the same ID.
        QCOMPARE(d->rowIds().count(u"c2c_"_s + stranger), 1);
    }

    void logoutForgetsTheUser()
    {
        auto a = signIn(alice);
        QVERIFY(a);
        openChat(*a, bob);
        QVERIFY(QCoro::waitFor(a->messages->sendTextMessage(u"bye"_s, {}, {}, bob)));
        // The search and the pending reply give the client something to forget; without them the
        // checks after the logout would pass on state that was never set.
        a->sessions->search(u"bye"_s);
        a->composer->reply(topRow(*a)->message);
        QTRY_VERIFY_WITH_TIMEOUT(a->sessions->searchLocalMessageProvider().value(), kWaitMs);
        QCoro::waitFor(a->tim.logout());
        // None of these checks polls, so every service must have reset itself by the time the
        // awaited logout returns.
        QVERIFY(a->sessions->sessionListProvider().value().isEmpty());
        QVERIFY(!a->current.value());
        QVERIFY(a->messages->messageListProvider().value().isEmpty());
        QVERIFY(!a->sessions->searchLocalMessageProvider().value());
        QCOMPARE(a->sessions->searchSessionProvider().value(), QString());
        QVERIFY(!a->reply.value());

        // Another user on the same client sees only their own list.
        QVERIFY(QCoro::waitFor(a->tim.login(carol, world::sigOf(carol))));
        QTRY_VERIFY_WITH_TIMEOUT(!a->sessions->sessionListProvider().value().isEmpty(), kWaitMs);
        // Carol may have a conversation with bob of her own, so its row is allowed. What must not
        // appear is "bye" as its last message, which belongs to alice's chat with him.
        QVERIFY(!rowOf(*a, u"c2c_"_s + bob) || rowOf(*a, u"c2c_"_s + bob)->conversation.lastMessage->textElem->text
                                                   != u"bye"_s);
    }
};

// The class carries Q_OBJECT in a source file, so the moc output included below has to stay in
// this file, after the class definition.
QTEST_MAIN(TestChatServices)
#include "test_chat_services.moc"
