// Message rows against a live stand-in: a reply's quote is looked up (once per
// quoted message) and shown on the receiver, a received file downloads into
// the file cache and then opens (as a safely named copy in the download
// folder) with its folder, and only the local files this device sent are
// ever used, whatever path fields a message carries.

#include "dev_server_process.h"
#include "signed_in_world.h"
#include "platform/system_opener.h"
#include "message_rendering_fixture.h"
#include "platform/file_cache.h"
#include "ui/chat/message_list/message_element_painter.h"
#include "sign_in_fixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;
using world::ChatClient;
using world::SignedInWorld;
using namespace rendering;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString alice = u"demo_linxiao"_s;
const QString bob = u"demo_chenwei"_s;
constexpr int kWaitMs = 20000;

// Receives the URLs that QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MessageRenderingLiveTest : public QObject
{
    Q_OBJECT

    SignedInWorld m_world;
    QTemporaryDir m_files;
    QTemporaryDir m_home;

    std::unique_ptr<ChatClient> signIn(const QString &user)
    {
        return m_world.signInClient(user);
    }

    // `client` opens the one-to-one chat with `peer`.
    static bool openChat(ChatClient &client, const QString &peer)
    {
        ImUserProfile profile;
        profile.userID = peer;
        client.sessions->startChatSession(ImUserInfo::stranger(profile), std::nullopt);
        return QTest::qWaitFor(
            [&] { return client.messages->lastMessageProvider().value() || client.messages->noMoreHistory(); }, kWaitMs);
    }

    // The newest row of the window's list that matches.
    static QString rowWith(const Window &window, const std::function<bool(const ImMessage &)> &match)
    {
        for (int row = window.model().rowCount() - 1; row >= 0; --row) {
            if (match(window.model().messageAt(row).message))
                return window.model().messageAt(row).message.msgID;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // The download folder (files opened from messages are copied there)
        // is under a home folder of this test's own.
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u".config"_s)));
        QVERIFY(downloadFolder().startsWith(m_home.path()));
        QVERIFY(m_files.isValid());
        QVERIFY(m_world.start());
    }

    void replyQuoteShownOnReceiver()
    {
        auto sender = signIn(alice);
        auto receiver = signIn(bob);
        QVERIFY(sender && receiver);
        QVERIFY(QCoro::waitFor(sender->messages->sendTextMessage(u"original [TUIEmoji_Smile]"_s, {}, {}, bob)));
        QVERIFY(openChat(*sender, bob));
        QTRY_VERIFY_WITH_TIMEOUT(!sender->messages->messageListProvider().value().isEmpty(), kWaitMs);
        const ImMessage target = sender->messages->messageListProvider().value().first().message;
        QCOMPARE(target.textElem->text, u"original [TUIEmoji_Smile]"_s);
        sender->reply.set(target);
        QVERIFY(QCoro::waitFor(sender->messages->sendTextMessage(u"answer"_s, {}, {}, bob)));

        Window window(*receiver, bob);
        QVERIFY(openChat(*receiver, alice));
        QString answer;
        QTRY_VERIFY_WITH_TIMEOUT(!(answer = rowWith(window, [](const ImMessage &m) {
                                       return m.textElem && m.textElem->text == u"answer"_s;
                                   })).isEmpty(),
                                 kWaitMs);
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
        const std::optional<int> before = sign_in_fixture::imRequestCount(m_world.server(), u"findMessages"_s);
        QVERIFY(before);

        QVERIFY(QCoro::waitFor(writer->messages->sendTextMessage(u"quoted twice"_s, {}, {}, alice)));
        QTRY_VERIFY_WITH_TIMEOUT(!writer->messages->messageListProvider().value().isEmpty(), kWaitMs);
        const ImMessage target = writer->messages->messageListProvider().value().first().message;
        ImMessage gone = target;
        gone.msgID = u"no-such-message"_s;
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
        QTRY_VERIFY_WITH_TIMEOUT((window.list().viewport()->repaint(), quotedRows() >= 2), kWaitMs);
        for (int i = 0; i < 5; ++i) {
            window.list().viewport()->repaint();
            QTest::qWait(100);
        }
        QCOMPARE(quotedRows(), 2);
        QCOMPARE(sign_in_fixture::imRequestCount(m_world.server(), u"findMessages"_s), std::optional(*before + 2));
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
        file.close();
        QVERIFY(QCoro::waitFor(sender->messages->sendFileMessage(path, u"notes.txt"_s, {}, bob)));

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
        QTRY_COMPARE_WITH_TIMEOUT(window.data(id).fileState, std::optional<int>(1), kWaitMs);
        window.click(window.centreOf(id, &MessageRowGeometry::fileAction));
        QTRY_COMPARE_WITH_TIMEOUT(window.data(id).fileState, std::optional<int>(2), kWaitMs);
        const QString url = window.data(id).message.fileElem->url;
        QVERIFY(cache.getFileFromCache(url));
        window.click(window.centreOf(id, &MessageRowGeometry::fileAction));
        const QList<QPair<QString, bool>> opened{{url, true}};
        QTRY_COMPARE(window.recorded.files, opened);
    }

    // A received file opens through the row's own action as a copy in the
    // download folder named by its own name made safe (not the cache's
    // hashed name), and "打开目录" opens that folder. Only the desktop's
    // handler of file URLs is caught.
    void receivedFileOpensUnderItsOwnSafeName()
    {
        auto sender = signIn(alice);
        auto receiver = signIn(bob);
        QVERIFY(sender && receiver);
        const QString path = m_files.filePath(u"source.pdf"_s);
        QVERIFY(writeFile(path, "quarterly numbers"));
        const QString sentName = u"CON.季度报告.pdf"_s; // a device name on Windows
        QVERIFY(QCoro::waitFor(sender->messages->sendFileMessage(path, sentName, {}, bob)));

        QTemporaryDir cacheDir;
        FileCache cache(FileCache::kFileManager, cacheDir.path());
        Window window(*receiver, bob, &cache, {}, false);
        QVERIFY(openChat(*receiver, alice));
        QString id;
        QTRY_VERIFY_WITH_TIMEOUT(!(id = rowWith(window, [&](const ImMessage &m) {
                                       return m.fileElem && m.fileElem->fileName == sentName;
                                   })).isEmpty(),
                                 kWaitMs);
        window.list().viewport()->repaint();
        QTRY_COMPARE_WITH_TIMEOUT(window.data(id).fileState, std::optional<int>(1), kWaitMs);
        window.click(window.centreOf(id, &MessageRowGeometry::fileAction));
        QTRY_COMPARE_WITH_TIMEOUT(window.data(id).fileState, std::optional<int>(2), kWaitMs);

        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_s); });
        QTest::mouseDClick(window.list().viewport(), Qt::LeftButton, {}, window.centreOf(id, &MessageRowGeometry::element_));
        QTRY_COMPARE(catcher.opened.size(), 1);
        const QString copy = QDir(downloadFolder()).filePath(u"_CON.季度报告.pdf"_s);
        QCOMPARE(catcher.opened[0].toLocalFile(), copy);
        QCOMPARE(contents(copy), QByteArray("quarterly numbers"));

        QTest::qWait(QApplication::doubleClickInterval() + 50); // the next click is no double click
        window.click(window.centreOf(id, &MessageRowGeometry::fileAction));
        QTRY_COMPARE(catcher.opened.size(), 2);
        QCOMPARE(catcher.opened[1].toLocalFile(), downloadFolder());
    }

    // Path fields come from the wire (the stand-in echoes the sender's to
    // the sender, and a forward may carry them on): only the file this
    // device recorded when it sent the message is used. The receiver (on the
    // same machine, so the sender's path names a file that is there) and the
    // receiver's own forward of that message offer a download, never the
    // local file.
    void localPathsOnlyFromThisDevicesOwnSends()
    {
        auto sender = signIn(alice);
        auto receiver = signIn(bob);
        QVERIFY(sender && receiver);
        const QString folder = m_files.filePath(u"own"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(u"plan.txt"_s);
        QVERIFY(writeFile(path, "plan"));
        QVERIFY(QCoro::waitFor(sender->messages->sendFileMessage(path, u"plan.txt"_s, {}, bob)));
        const auto isPlan = [](const ImMessage &m) { return m.fileElem && m.fileElem->fileName == u"plan.txt"_s; };

        {
            // The sender's own row: the recorded file, and its folder opens.
            Window window(*sender, alice);
            QVERIFY(openChat(*sender, bob));
            QString id;
            QTRY_VERIFY_WITH_TIMEOUT(!(id = rowWith(window, isPlan)).isEmpty(), kWaitMs);
            window.list().viewport()->repaint();
            QTRY_COMPARE_WITH_TIMEOUT(window.data(id).fileState, std::optional<int>(0), kWaitMs);
            window.click(window.centreOf(id, &MessageRowGeometry::fileAction));
            QTRY_COMPARE(window.recorded.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
        }

        QTemporaryDir cacheDir;
        FileCache cache(FileCache::kFileManager, cacheDir.path());
        Window window(*receiver, bob, &cache);
        QVERIFY(openChat(*receiver, alice));
        QString received;
        QTRY_VERIFY_WITH_TIMEOUT(!(received = rowWith(window, isPlan)).isEmpty(), kWaitMs);
        window.list().viewport()->repaint();
        QTRY_COMPARE_WITH_TIMEOUT(window.data(received).fileState, std::optional<int>(1), kWaitMs);

        // Bob forwards it back to Alice: his own message, with whatever path it carries.
        const MessageData row = window.data(received);
        QVERIFY(QCoro::waitFor(receiver->messages->sendForwardMessage({}, {alice}, false, row)));
        QVERIFY(QCoro::waitFor(receiver->messages->getC2CHistoryMessageList(alice, std::nullopt)));
        QString forwarded;
        QTRY_VERIFY_WITH_TIMEOUT(!(forwarded = rowWith(window, [&](const ImMessage &m) {
                                       return isPlan(m) && m.sender == bob;
                                   })).isEmpty(),
                                 kWaitMs);
        window.list().viewport()->repaint();
        QTRY_COMPARE_WITH_TIMEOUT(window.data(forwarded).fileState, std::optional<int>(1), kWaitMs);
        window.click(window.centreOf(forwarded, &MessageRowGeometry::fileAction));
        QTRY_COMPARE_WITH_TIMEOUT(window.data(forwarded).fileState, std::optional<int>(2), kWaitMs);
        QVERIFY(window.recorded.urls.isEmpty());
    }
};

QTEST_MAIN(MessageRenderingLiveTest)
#include "test_message_rendering_live.moc"
