// Message rows against a live stand-in: a reply's quote is looked up (once per
// quoted message) and shown on the receiver, and a received file downloads
// into the file cache and then opens its folder.

#include "dev_server_process.h"
#include "message_rendering_fixture.h"
#include "platform/file_cache.h"
#include "sign_in_fixture.h"
#include "user_sig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;
using namespace rendering;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString alice = u"demo_linxiao"_s;
const QString bob = u"demo_chenwei"_s;
const QString appId = u"1600077777"_s;
// The server is started with this key and signIn signs with it; the two must match for a login to
// be accepted.
const QByteArray sigKey = "message-rendering-test-user-sig-key";
// Upper limit for each wait on the server; the waits end as soon as their condition holds.
constexpr int kWaitMs = 20000;

} // namespace

// All tests talk to the one server started in initTestCase, and two of them use the same pair of
// users. Messages of an earlier test may therefore still be in the chat, which is why rows are
// looked up by content and not by position.
class MessageRenderingLiveTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    // Serves both as the directory handed to every client and as the place of the file that is
    // sent.
    QTemporaryDir m_files;

    // Gives a logged-in client, or null when the login fails. QVERIFY returns without a value and
    // so cannot be used in this helper; callers check the pointer instead.
    std::unique_ptr<ChatClient> signIn(const QString &user)
    {
        auto client = std::make_unique<ChatClient>(m_server.imUrl(), appId, m_files.path());
        // The signature is valid for an hour from now.
        const QString sig = devserver::issueUserSig(user, QDateTime::currentSecsSinceEpoch() + 3600, sigKey);
        if (!QCoro::waitFor(client->tim.login(user, sig)))
            return nullptr;
        QCoro::waitFor(client->sessions->getSessionList());
        return client;
    }

    // `client` opens the one-to-one chat with `peer`.
    static bool openChat(ChatClient &client, const QString &peer)
    {
        ImUserProfile profile;
        profile.userID = peer;
        client.sessions->startChatSession(ImUserInfo::stranger(profile), std::nullopt);
        // A chat counts as open once it has a last message or reports that no history is left. The
        // second condition lets an empty chat finish too; on a timeout the result is false.
        return QTest::qWaitFor(
            [&] { return client.messages->lastMessageProvider().value() || client.messages->noMoreHistory(); }, kWaitMs);
    }

    // The newest row of the window's list that matches.
    static QString rowWith(const Window &window, const std::function<bool(const ImMessage &)> &match)
    {
        // Walks from the last row back, so among several matches the one nearest the end wins. No
        // match gives an empty id, which the callers poll on.
        for (int row = window.model().rowCount() - 1; row >= 0; --row) {
            if (match(window.model().messageAt(row).message))
                return window.model().messageAt(row).message.msgID;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        // If this fails, QtTest skips the test functions, so they can rely on a running server.
        QVERIFY(m_server.start({u"--seed=demo"_s, u"--im-app-id="_s + appId,
                                u"--user-sig-key="_s + QString::fromLatin1(sigKey)}));
    }

    void replyQuoteShownOnReceiver()
    {
        auto sender = signIn(alice);
        auto receiver = signIn(bob);
        QVERIFY(sender && receiver);
        QVERIFY(QCoro::waitFor(sender->messages->sendTextMessage(u"original [TUIEmoji_Smile]"_s, {}, {}, bob)));
        QVERIFY(openChat(*sender, bob));
        QTRY_VERIFY_WITH_TIMEOUT(!sender->messages->messageListProvider().value().isEmpty(), kWaitMs);
        // The list has its newest message first; the comparison below confirms that this is the
        // one just sent.
        const ImMessage target = sender->messages->messageListProvider().value().first().message;
        QCOMPARE(target.textElem->text, u"original [TUIEmoji_Smile]"_s);
        // The quote is not an argument of the send: it is set here beforehand and goes out with
        // the next message.
        sender->reply.set(target);
        QVERIFY(QCoro::waitFor(sender->messages->sendTextMessage(u"answer"_s, {}, {}, bob)));

        Window window(*receiver, bob);
        QVERIFY(openChat(*receiver, alice));
        QString answer;
        // The assignment sits inside the condition, so every retry searches again and `answer`
        // keeps the id once the row has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!(answer = rowWith(window, [](const ImMessage &m) {
                                       return m.textElem && m.textElem->text == u"answer"_s;
                                   })).isEmpty(),
                                 kWaitMs);
        // Painting the row is what asks for its quote; the result arrives later, hence the wait
        // that follows.
        window.list().viewport()->repaint();
        QTRY_VERIFY_WITH_TIMEOUT(window.data(answer).quotedMessage.has_value(), kWaitMs);
        QCOMPARE(window.data(answer).quotedMessage->msgID, target.msgID);
        QVERIFY(!window.geometry(answer).quote.isEmpty());
        QVERIFY(!window.list().grab().isNull());
    }

    // Each quoted message is looked up once, a missing one too, however many
    // replies quote it and however often they are painted.
    void replyLookupsOncePerQuotedMessage()
    {
        const QString sender = u"demo_wangfang"_s;
        auto writer = signIn(sender);
        auto reader = signIn(alice);
        QVERIFY(writer && reader);
        Window window(*reader, alice);
        QVERIFY(openChat(*reader, sender));
        QVERIFY(openChat(*writer, alice));
        // The demo history between them quotes nothing: every lookup counted
        // from here is for the replies below.
        const std::optional<int> before = sign_in_fixture::imRequestCount(m_server, u"findMessages"_s);
        QVERIFY(before);

        QVERIFY(QCoro::waitFor(writer->messages->sendTextMessage(u"quoted twice"_s, {}, {}, alice)));
        QTRY_VERIFY_WITH_TIMEOUT(!writer->messages->messageListProvider().value().isEmpty(), kWaitMs);
        const ImMessage target = writer->messages->messageListProvider().value().first().message;
        ImMessage gone = target;
        // A copy that differs only in its id, which the server does not know, so its lookup finds
        // nothing.
        gone.msgID = u"no-such-message"_s;
        // Four replies but only two distinct ids, each quoted twice. The quote is set anew before
        // every send.
        for (const ImMessage &quoted : {target, gone, target, gone}) {
            writer->reply.set(quoted);
            QVERIFY(QCoro::waitFor(writer->messages->sendTextMessage(u"a reply"_s, {}, {}, alice)));
        }

        const auto quotedRows = [&] {
            int rows = 0;
            for (int row = 0; row < window.model().rowCount(); ++row)
                rows += window.model().messageAt(row).quotedMessage.has_value() ? 1 : 0;
            return rows;
        };
        // The comma expression repaints before each check, so replies that arrive between two
        // tries are painted and looked up as well.
        QTRY_VERIFY_WITH_TIMEOUT((window.list().viewport()->repaint(), quotedRows() >= 2), kWaitMs);
        // Further repaints with time for the event loop in between, so that a repeated lookup,
        // above all for the missing message, would show up in the count.
        for (int i = 0; i < 5; ++i) {
            window.list().viewport()->repaint();
            QTest::qWait(100);
        }
        // Only the two replies to `target` get a quote; those to `gone` stay without one.
        QCOMPARE(quotedRows(), 2);
        // One request for `target` and one for `gone`. With 3 requests before, 5 are expected; a
        // lookup per reply would give 7.
        QCOMPARE(sign_in_fixture::imRequestCount(m_server, u"findMessages"_s), std::optional(*before + 2));
    }

    void fileDownloadsThenOpensItsFolder()
    {
        auto sender = signIn(alice);
        auto receiver = signIn(bob);
        QVERIFY(sender && receiver);
        const QString path = m_files.filePath(u"notes.txt"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("meeting notes");
        // Closing flushes the text to disk before the send reads the file by its path.
        file.close();
        QVERIFY(QCoro::waitFor(sender->messages->sendFileMessage(path, u"notes.txt"_s, {}, bob)));

        // Declared before the cache and the window, so the directory is removed only after both
        // are gone.
        QTemporaryDir cacheDir;
        FileCache cache(FileCache::kFileManager, cacheDir.path());
        Window window(*receiver, bob, &cache);
        QVERIFY(openChat(*receiver, alice));
        QString id;
        QTRY_VERIFY_WITH_TIMEOUT(!(id = rowWith(window, [](const ImMessage &m) {
                                       return m.fileElem && m.fileElem->fileName == u"notes.txt"_s;
                                   })).isEmpty(),
                                 kWaitMs);
        window.list().viewport()->repaint();
        // State 1 is reached without a click, while the file is not yet downloaded; the click
        // below takes it to 2.
        QTRY_COMPARE_WITH_TIMEOUT(window.data(id).fileState, std::optional<int>(1), kWaitMs);
        window.click(window.centreOf(id, &MessageRowGeometry::fileAction));
        QTRY_COMPARE_WITH_TIMEOUT(window.data(id).fileState, std::optional<int>(2), kWaitMs);
        const QString url = window.data(id).message.fileElem->url;
        // The cache is keyed by the message's url, not by the file name.
        QVERIFY(cache.getFileFromCache(url));
        // The same spot as before, but with the file in the cache the click now opens instead of
        // downloading.
        window.click(window.centreOf(id, &MessageRowGeometry::fileAction));
        const QList<QPair<QString, bool>> opened{{url, true}};
        // Exactly one entry is expected, so the first click must not have opened anything.
        QTRY_COMPARE(window.recorded.files, opened);
    }
};

QTEST_MAIN(MessageRenderingLiveTest)
#include "test_message_rendering_live.moc"
