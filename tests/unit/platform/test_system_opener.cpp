// Handing files and addresses to the system: only local files and http(s)
// addresses reach it, and a downloaded file opens as a safely named copy.

#include "platform/file_cache.h"
#include "platform/system_opener.h"

#include "dev_server_process.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

using namespace zelko;

namespace {

// Receives the URLs that QDesktopServices would hand to the system.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class SystemOpenerTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyLocalFilesAndWebAddressesOpen_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https address") << QUrl(QStringLiteral("https://example.com/a?b=1")) << true;
        QTest::newRow("http address") << QUrl(QStringLiteral("http://127.0.0.1:9/x")) << true;
        QTest::newRow("scheme in capitals") << QUrl(QStringLiteral("HTTPS://example.com/")) << true;
        QTest::newRow("local file") << QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/a b #1.pdf")) << true;
        QTest::newRow("local folder") << QUrl::fromLocalFile(QDir::tempPath()) << true;
        QTest::newRow("http without host") << QUrl(QStringLiteral("http:///etc/passwd")) << false;
        QTest::newRow("mailto") << QUrl(QStringLiteral("mailto:a@example.com")) << false;
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.com/f")) << false;
        QTest::newRow("javascript") << QUrl(QStringLiteral("javascript:alert(1)")) << false;
        QTest::newRow("an application's scheme") << QUrl(QStringLiteral("zelko://open?x=1")) << false;
        QTest::newRow("relative path") << QUrl(QStringLiteral("notes/readme.txt")) << false;
        QTest::newRow("empty") << QUrl() << false;
    }

    void onlyLocalFilesAndWebAddressesOpen()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, opens);
        // Every scheme of the table goes to the catcher instead of the system,
        // so a refused URL that slipped through would show up in `opened`.
        UrlCatcher catcher;
        const QStringList schemes{QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("file"),
                                  QStringLiteral("mailto"), QStringLiteral("ftp"),   QStringLiteral("javascript"),
                                  QStringLiteral("zelko")};
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        const auto unset = qScopeGuard([&] {
            for (const QString &scheme : schemes)
                QDesktopServices::unsetUrlHandler(scheme);
        });
        QCOMPARE(openInSystem(url), opens);
        QCOMPARE(catcher.opened, opens ? QList<QUrl>{url} : QList<QUrl>{});
    }

    // A downloaded file opens as a copy in the user's download folder named
    // by its own name made safe (the cache keeps its hashed name), and its
    // folder is that folder: proper file URLs even with a space, "#" and "%"
    // in the cache's path. Opening again reuses the copy; another file of the
    // same name gets a numbered copy; an unknown URL opens nothing.
    void openFileOpensASafelyNamedCopy()
    {
        DevServerProcess server;
        QVERIFY(server.start());
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        const QString downloads = downloadFolder();
        QVERIFY2(downloads.startsWith(home.path()), qPrintable(downloads));

        QTemporaryDir base;
        const QString awkward = base.filePath(QStringLiteral("my files #1 100%"));
        FileCache cache(FileCache::kFileManager, awkward);
        const QString url = server.baseUrl() + QStringLiteral("/health");
        const QString other = server.baseUrl() + QStringLiteral("/health?again");
        const std::optional<FileCache::CachedFile> file = QCoro::waitFor(cache.downloadFile(url));
        QVERIFY(file);
        QVERIFY(file->path.startsWith(awkward));
        const std::optional<FileCache::CachedFile> second = QCoro::waitFor(cache.downloadFile(other));
        QVERIFY(second);
        {
            QFile changed(second->path);
            QVERIFY(changed.open(QIODevice::WriteOnly));
            changed.write("other contents");
        }

        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const QString name = QStringLiteral("..\\报告 #1\u202Efdp.exe. ");
        QVERIFY(openFile(cache, url, name, false));
        QVERIFY(openFile(cache, url, name, true));
        QVERIFY(openFile(cache, url, name, false));
        QVERIFY(openFile(cache, other, name, false));
        QVERIFY(!openFile(cache, server.baseUrl() + QStringLiteral("/never-downloaded"), name, false));
        QVERIFY(!openFile(cache, QString(), name, true));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        const QString safe = QDir(downloads).filePath(QStringLiteral("_报告 #1fdp.exe"));
        QCOMPARE(catcher.opened.size(), 4);
        QCOMPARE(catcher.opened[0].toLocalFile(), safe);
        QVERIFY(catcher.opened[0].isLocalFile());
        QVERIFY(!catcher.opened[0].hasFragment()); // "#1" stayed part of the path
        QFile copy(safe);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QFile cached(file->path);
        QVERIFY(cached.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), cached.readAll());
        QCOMPARE(catcher.opened[1].toLocalFile(), downloads);
        QCOMPARE(catcher.opened[2].toLocalFile(), safe); // the same copy again
        // The same name, other contents: a numbered copy beside the first.
        QCOMPARE(catcher.opened[3].toLocalFile(), QDir(downloads).filePath(QStringLiteral("_报告 #1fdp (1).exe")));
        QCOMPARE(QDir(downloads).entryList(QDir::Files).size(), 2);
    }
};

QTEST_MAIN(SystemOpenerTest)
#include "test_system_opener.moc"
