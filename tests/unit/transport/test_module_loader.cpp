// The network module's loader: when the module is missing or broken, every
// HTTP exchange, web socket and keychain call fails with the reason instead
// of the client crashing or waiting forever.

#include "transport/transport.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zelko::transport;

namespace {

// Runs an event loop until the task is done, which lets a test read from top to bottom. There is
// no time limit: a task that never finishes hangs the test.
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

// Points the loader at a temporary folder with no usable module, then checks that the Module it
// still returns answers each kind of call with a failure. The first test covers the reported
// reasons, the second that a link destroyed after open() stays silent.
class TestModuleLoader : public QObject
{
    Q_OBJECT

private slots:
    // Empty content means that no file is written at all.
    void unloadableModuleFailsEveryCall_data()
    {
        QTest::addColumn<QByteArray>("fileContent");
        QTest::newRow("no module in the folder") << QByteArray();
        QTest::newRow("a file that is no module") << QByteArray("not a shared library");
    }

    void unloadableModuleFailsEveryCall()
    {
        QFETCH(QByteArray, fileContent);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (!fileContent.isEmpty()) {
            QFile junk(folder.filePath(QStringLiteral("libzelko-transport.so")));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(fileContent);
        }
        // Must be registered before the load. It also acts as a check, since Qt Test fails the
        // test when the announced message never comes.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("network module cannot be loaded")));
        Module &loaded = loadModule({folder.path()});

        HttpCall call;
        call.url = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        const HttpOutcome outcome = await(loaded.createHttpSession()->exchange(call));
        QCOMPARE(outcome.failure, HttpOutcome::Failure::Network);
        // Status 0 because no HTTP response was ever received.
        QCOMPARE(outcome.status, 0);
        QVERIFY2(outcome.errorText.contains(QStringLiteral("network module")), qPrintable(outcome.errorText));

        std::unique_ptr<WebSocketLink> link = loaded.createWebSocket();
        QString failure;
        bool connected = false;
        WebSocketLink::Handlers handlers;
        handlers.failed = [&](int, const QString &text) { failure = text; };
        handlers.connected = [&] { connected = true; };
        link->setHandlers(handlers);
        QVERIFY(link->isClosed());
        link->open(QUrl(QStringLiteral("ws://127.0.0.1:9/im")));
        // The failure may arrive through the event loop after open() has returned, so keep
        // processing events until it does or the wait times out.
        QTRY_VERIFY(!failure.isEmpty());
        QVERIFY(failure.contains(QStringLiteral("network module")));
        QVERIFY(!connected);

        QCOMPARE(await(loaded.readSecret(QStringLiteral("zelko"), QStringLiteral("k"))).status,
                 KeychainAnswer::Status::Unreachable);
        QCOMPARE(await(loaded.writeSecret(QStringLiteral("zelko"), QStringLiteral("k"), QStringLiteral("v"))).status,
                 KeychainAnswer::Status::Unreachable);
    }

    void destroyedLinkReportsNothing()
    {
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("network module cannot be loaded")));
        QTemporaryDir folder;
        Module &loaded = loadModule({folder.path()});
        bool called = false;
        {
            // The link dies at the end of this block, right after open() and before the test runs
            // the event loop again.
            std::unique_ptr<WebSocketLink> link = loaded.createWebSocket();
            WebSocketLink::Handlers handlers;
            handlers.failed = [&](int, const QString &) { called = true; };
            link->setHandlers(handlers);
            link->open(QUrl(QStringLiteral("ws://127.0.0.1:9/im")));
        }
        // Gives a failure that was still queued the chance to be delivered; without this wait the
        // check below would pass without proving anything.
        QTest::qWait(20);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestModuleLoader)
#include "test_module_loader.moc"
