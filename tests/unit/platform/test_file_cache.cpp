/*
 * Runs the file cache against real HTTP on the local machine and checks what it returns, what it
 * keeps on disk and what it drops. Most downloads go to a dev server's health page or to the small
 * in-process server, whose failures are chosen per path and whose request counts show when the
 * cache answered alone. Each test row gets a fresh base folder and a fixed clock that the test
 * moves by hand, so age and order of use do not depend on real time. Restarts are played by
 * destroying a cache and building another on the same folder. The tests wait on coroutines with an
 * event loop running, which also lets the in-process server answer.
 */
#include "platform/file_cache.h"

#include "dev_server_process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace zelko;

namespace {

// A small HTTP server. Paths under /ok/ answer 200 with the path as body
// unless `modes` names a failure for the path: "404", "500", "truncated"
// (announces more than it sends, then closes), "close" (closes without an
// answer), "stall" (never answers), "fixed:N" (N bytes with their length),
// "stream:N" (N bytes with no length, then closes), "endless" (bytes with no
// length until the client goes), "announced" (announces 1 GB, then the same
// endless bytes). Endless answers stop at kStreamBound bytes, so a client
// that never stops still ends. It counts the requests per path.
class TestHttpServer : public QTcpServer
{
public:
    TestHttpServer()
    {
        // One newConnection signal can stand for several waiting connections, so the loop takes
        // them until nextPendingConnection() returns null. Each readyRead handler has its socket
        // as context and so ends with that socket.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
        });
    }
    // The port is known only once listen() has succeeded, so URLs can be built from initTestCase
    // onwards.
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
    // Keyed by the request target as sent, query included. A path never asked for reads as 0
    // through value().
    QHash<QString, int> requests;
    // Looked up when a request arrives, so a test can change how a path answers between two
    // downloads of the same URL.
    QHash<QString, QString> modes;

private:
    void onData(QTcpSocket *socket)
    {
        // A request may arrive in several pieces; they are gathered per socket until the blank
        // line that ends the headers. The tests send no bodies, so nothing after it is awaited.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The second word of the request line is the target: "GET /ok/a HTTP/1.1" gives "/ok/a".
        // It is copied out before the next line removes the buffer, because the reference is dead
        // after that.
        const QString path = QString::fromLatin1(buffer.split(' ').value(1));
        m_buffers.remove(socket);
        ++requests[path];
        // An entry in modes wins over the default, which is "ok" below /ok/ and "404" elsewhere.
        const QString mode = modes.value(path, path.startsWith(QLatin1String("/ok/")) ? QStringLiteral("ok") : QStringLiteral("404"));
        if (mode == QLatin1String("ok"))
            reply(socket, "200 OK", path.toUtf8());
        else if (mode == QLatin1String("404"))
            reply(socket, "404 Not Found", "missing");
        else if (mode == QLatin1String("500"))
            reply(socket, "500 Internal Server Error", "{\"code\":500}");
        else if (mode == QLatin1String("truncated")) {
            // Seven bytes of the promised 1000 are sent before the close, so the client can notice
            // the gap only by comparing with the announced length.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\npartial");
            // disconnectFromHost() closes after the pending bytes are written, so the partial body
            // still reaches the client.
            socket->disconnectFromHost();
        } else if (mode == QLatin1String("close")) {
            socket->disconnectFromHost();
        } else if (mode.startsWith(QLatin1String("fixed:"))) {
            // The number follows the colon: "fixed:2000" gives a body of 2000 bytes.
            reply(socket, "200 OK", QByteArray(mode.section(QLatin1Char(':'), 1).toInt(), 'x'));
        } else if (mode.startsWith(QLatin1String("stream:"))) {
            // Without a Content-Length the end of the body is the closing of the connection, so
            // the client has to count bytes as they come.
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            socket->write(QByteArray(mode.section(QLatin1Char(':'), 1).toInt(), 'x'));
            socket->disconnectFromHost();
        } else if (mode == QLatin1String("endless") || mode == QLatin1String("announced")) {
            socket->write(mode == QLatin1String("announced")
                              ? "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\nConnection: close\r\n\r\n"
                              : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            stream(socket);
        }
        // "stall": no answer
    }
    // Sends a complete answer whose length matches the body, then closes, so each request arrives
    // on a connection of its own.
    static void reply(QTcpSocket *socket, const QByteArray &status, const QByteArray &body)
    {
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    // Keeps the socket's send buffer filled until the bound.
    void stream(QTcpSocket *socket)
    {
        // The counter is shared because the lambda is copied into the connection below; a plain
        // captured value would give each copy its own count.
        auto sent = std::make_shared<qint64>(0);
        const auto more = [socket, sent] {
            // Writes another chunk only while less than one is waiting, so memory stays small
            // however slowly the client reads. It stops as soon as the client has gone, which is
            // how a capped download ends the stream.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kChunk
                   && *sent < kStreamBound) {
                socket->write(QByteArray(kChunk, 'x'));
                *sent += kChunk;
            }
            if (*sent >= kStreamBound)
                socket->disconnectFromHost();
        };
        // Each time bytes leave, the buffer is topped up again; the direct call after this fills
        // it for the first time.
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }
    static constexpr qint64 kChunk = 16 * 1024;
    // 64 MiB is 4096 chunks of 16 KiB, a thousand times the 64 KiB cap used in
    // oversizedDownloadStops.
    static constexpr qint64 kStreamBound = 64LL * 1024 * 1024;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// A file that cannot be opened reads as empty, so comparing with a non-empty body also proves that
// the file exists.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class FileCacheTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    TestHttpServer m_http;
    // Replaced in init(), which deletes the previous folder with its contents. Caches are local to
    // the tests and are gone by then.
    std::unique_ptr<QTemporaryDir> m_base;
    // The clock handed to each cache. The cache calls back for it, so moving this value takes
    // effect on a cache that is already open.
    QDateTime m_now;
    // The limit of three entries lets evictsLeastRecentlyUsed pass it with a fourth download. The
    // store name also names the index file, which storedFiles leaves out.
    const FileCache::Settings m_settings{QStringLiteral("zelko/test_cache"), QStringLiteral("test_cache"), 3};

    // Caches made in one test share the base folder, so a second one finds the index and files of
    // the first. The clock lambda captures the test object, which outlives them.
    std::unique_ptr<FileCache> makeCache(const FileCache::Settings &settings)
    {
        return std::make_unique<FileCache>(settings, m_base->path(), [this] { return m_now; });
    }
    std::unique_ptr<FileCache> makeCache() { return makeCache(m_settings); }

    // The tag changes only the query, giving as many distinct cache entries as needed from one
    // page of the dev server.
    QString health(const QString &tag) const { return m_server.baseUrl() + QStringLiteral("/health?n=") + tag; }

    // The files of the cache folder other than its index.
    QStringList storedFiles(const FileCache &cache) const
    {
        // Hidden files are listed too, so a leftover partial download would be counted even under
        // a name starting with a dot.
        QStringList files = QDir(cache.folder()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(m_settings.storeName + QStringLiteral(".json"));
        return files;
    }

    static std::optional<FileCache::CachedFile> download(FileCache &cache, const QString &url)
    {
        // waitFor() runs an event loop until the task ends, so the in-process server can answer on
        // this same thread.
        return QCoro::waitFor(cache.downloadFile(url));
    }

private slots:
    void initTestCase()
    {
        // Points the standard locations at test folders. folderNotPrivateIsNotUsed makes the cache
        // fall back to such a location and deletes the folder afterwards, which must not touch the
        // user's own cache.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_server.start());
        QVERIFY(m_http.listen(QHostAddress::LocalHost));
    }

    // Runs before each data row too, not just once per test function, so counts, modes and files
    // do not carry over from one row to the next.
    void init()
    {
        m_base = std::make_unique<QTemporaryDir>();
        QVERIFY(m_base->isValid());
        m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        m_http.requests.clear();
        m_http.modes.clear();
    }

    void downloadThenLookup()
    {
        auto cache = makeCache();
        const QString url = health(QStringLiteral("1"));
        // A lookup alone does not fetch anything; the URL stays unknown until downloadFile has
        // stored it.
        QVERIFY(!cache->getFileFromCache(url));

        const auto downloaded = download(*cache, url);
        QVERIFY(downloaded);
        QCOMPARE(downloaded->url, url);
        QCOMPARE(downloaded->fetchedAt, m_now);
        QVERIFY(contents(downloaded->path).contains("\"ok\""));
        QCOMPARE(QFileInfo(downloaded->path).absolutePath(), cache->folder());

        const auto cached = cache->getFileFromCache(url);
        QVERIFY(cached);
        QCOMPARE(cached->path, downloaded->path);
        // Same page, other query: the whole URL is the key, so this is a different entry.
        QVERIFY(!cache->getFileFromCache(health(QStringLiteral("2"))));

        // getSingleFile answers from the cache without a request.
        const auto single = QCoro::waitFor(cache->getSingleFile(m_http.url(QStringLiteral("/ok/single"))));
        QVERIFY(single);
        QCOMPARE(QCoro::waitFor(cache->getSingleFile(m_http.url(QStringLiteral("/ok/single"))))->path, single->path);
        // Two calls but one request, which shows that the second was answered from disk.
        // downloadFile differs: it asks the server again even for a cached URL.
        QCOMPARE(m_http.requests.value(QStringLiteral("/ok/single")), 1);
    }

    // Names come from a hash of the whole URL; only a plain extension is kept.
    void fileNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        QTest::newRow("png") << "http://h.example/a/photo.png" << ".png";
        // The query belongs to the hash but not to the extension, so ".exe" in a parameter cannot
        // become the suffix of the stored file.
        QTest::newRow("query ignored") << "https://h.example/a.jpg?name=evil.exe" << ".jpg";
        QTest::newRow("last suffix") << "http://h.example/a.tar.gz" << ".gz";
        QTest::newRow("none") << "http://h.example/download" << "";
        QTest::newRow("dot in folder only") << "http://h.example/v1.2/file" << "";
        QTest::newRow("trailing dot") << "http://h.example/file." << "";
        // Decoded, the name would contain slashes and "..". Such a suffix is dropped, which keeps
        // the stored path inside the cache folder.
        QTest::newRow("encoded slash") << "http://h.example/a.p%2F..%2Fx" << "";
        // The suffix has eleven letters, and a name that long is left without an extension.
        QTest::newRow("too long") << "http://h.example/a.abcdefghijk" << "";
        QTest::newRow("not ascii") << "http://h.example/a.图片" << "";
        QTest::newRow("fragment ignored") << "http://h.example/a.mp4#t=1.exe" << ".mp4";
    }
    void fileNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, extension);
        auto cache = makeCache();
        // The expected name is built independently: SHA-256 over the complete URL text, query and
        // fragment included, as 64 hex digits, then the extension if one is kept. filePathFor
        // needs no download to give it.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
        QCOMPARE(cache->filePathFor(url), QDir(cache->folder()).filePath(hash + extension));
    }

    void persistsAcrossInstances()
    {
        const QString url = health(QStringLiteral("persist"));
        QString path;
        {
            auto cache = makeCache();
            path = download(*cache, url)->path;
        }
        auto reopened = makeCache();
        // Read before any lookup, so the count has to come from the stored index.
        QCOMPARE(reopened->count(), 1);
        const auto cached = reopened->getFileFromCache(url);
        QVERIFY(cached);
        QCOMPARE(cached->path, path);
        QCOMPARE(cached->fetchedAt, m_now);
    }

    // Thirty days is the limit and still counts as fresh; one second more is stale. The ages are
    // qint64 because the row values must have exactly the type of their column.
    void staleness_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<bool>("hit");
        const qint64 day = 24 * 3600;
        QTest::newRow("29 days") << 29 * day << false << true;
        QTest::newRow("exactly 30 days") << 30 * day << false << true;
        QTest::newRow("30 days and a second") << 30 * day + 1 << false << false;
        QTest::newRow("31 days, after restart") << 31 * day << true << false;
        QTest::newRow("29 days, after restart") << 29 * day << true << true;
    }
    void staleness()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, reopen);
        QFETCH(bool, hit);
        auto cache = makeCache();
        const QString url = health(QStringLiteral("stale"));
        const QString path = download(*cache, url)->path;
        m_now = m_now.addSecs(ageSeconds);
        if (reopen) {
            // Dropped before the new cache is built: a bare assignment would construct the second
            // instance while the first was still open on the same folder.
            cache.reset();
            cache = makeCache();
        }
        // A stale entry loses its file as well as its place in the index, so after the lookup the
        // file exists exactly when there was a hit.
        QCOMPARE(bool(cache->getFileFromCache(url)), hit);
        QCOMPARE(QFileInfo::exists(path), hit);
    }

    // Past the limit the least recently used entry goes, file included; a
    // lookup counts as a use, and the order survives a restart.
    void evictsLeastRecentlyUsed()
    {
        auto cache = makeCache();
        QStringList paths;
        for (const QString &tag : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            paths << download(*cache, health(tag))->path;
            // Moving the clock after each download gives the entries distinct times of use, so
            // which one is oldest is never a tie.
            m_now = m_now.addSecs(1);
        }
        // With the start as second 0, a, b and c were stored at 0, 1 and 2. This lookup moves a to
        // 3 and leaves b the oldest, so the download of d has to push out b.
        QVERIFY(cache->getFileFromCache(health(QStringLiteral("a"))));
        m_now = m_now.addSecs(1);
        cache.reset(); // the use of "a" must have been saved
        cache = makeCache();

        QVERIFY(download(*cache, health(QStringLiteral("d"))));
        m_now = m_now.addSecs(1);
        QCOMPARE(cache->count(), 3);
        QVERIFY(!cache->getFileFromCache(health(QStringLiteral("b"))));
        QVERIFY(!QFileInfo::exists(paths[1]));
        // These two lookups are uses as well. They move a and c to second 5, past d at 4, which is
        // why the download of e below removes d although it was the newest file.
        QVERIFY(cache->getFileFromCache(health(QStringLiteral("a"))));
        QVERIFY(cache->getFileFromCache(health(QStringLiteral("c"))));
        QCOMPARE(storedFiles(*cache).size(), 3);

        m_now = m_now.addSecs(1);
        QVERIFY(download(*cache, health(QStringLiteral("e"))));
        QVERIFY(!cache->getFileFromCache(health(QStringLiteral("d"))));
    }

    // A smaller limit than the stored index holds trims it on opening.
    void smallerLimitTrimsOnOpen()
    {
        {
            auto cache = makeCache();
            for (const QString &tag : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}) {
                QVERIFY(download(*cache, health(tag)));
                m_now = m_now.addSecs(1);
            }
        }
        // Only the limit differs; folder and store name stay the same, so this cache opens the
        // index the first one wrote. Of x, y and z the last was used most recently and is the one
        // to stay.
        FileCache::Settings one = m_settings;
        one.maxEntries = 1;
        auto cache = makeCache(one);
        QCOMPARE(cache->count(), 1);
        QVERIFY(cache->getFileFromCache(health(QStringLiteral("z"))));
        QCOMPARE(storedFiles(*cache).size(), 1);
    }

    void concurrentDownloadsShareOneRequest()
    {
        auto cache = makeCache();
        const QString shared = m_http.url(QStringLiteral("/ok/shared.bin"));
        // All four tasks are started before any event loop runs, so the second and third calls
        // find the first still under way and join it. The other URL checks that joining goes by
        // URL.
        auto first = cache->downloadFile(shared);
        auto second = cache->downloadFile(shared);
        auto third = cache->downloadFile(shared);
        auto other = cache->downloadFile(m_http.url(QStringLiteral("/ok/other")));
        // A task can only be moved, and waiting on the first also lets the others make progress.
        const auto a = QCoro::waitFor(std::move(first));
        const auto b = QCoro::waitFor(std::move(second));
        const auto t = QCoro::waitFor(std::move(third));
        const auto c = QCoro::waitFor(std::move(other));
        QVERIFY(a && b && t && c);
        // Every waiter gets the file, not only the first one to resume.
        QCOMPARE(a->path, b->path);
        QCOMPARE(t->path, b->path);
        QCOMPARE(contents(b->path), QByteArray("/ok/shared.bin"));
        QCOMPARE(m_http.requests.value(QStringLiteral("/ok/shared.bin")), 1);
        QCOMPARE(m_http.requests.value(QStringLiteral("/ok/other")), 1);

        // Once finished, a new download is a new request.
        QVERIFY(download(*cache, shared));
        // The count goes from 1 to 2: sharing applies to downloads that are running, not to files
        // that are already stored.
        QCOMPARE(m_http.requests.value(QStringLiteral("/ok/shared.bin")), 2);
    }

    void refusesUrlsThatAreNotHttp_data()
    {
        QTest::addColumn<QString>("url");
        // Names a file that really exists, so a refusal comes from the scheme and not from a
        // missing file. The next row gives the same file as a bare path.
        QTest::newRow("file") << QStringLiteral("file://") + QFINDTESTDATA("test_file_cache.cpp");
        QTest::newRow("local path") << QFINDTESTDATA("test_file_cache.cpp");
        QTest::newRow("ftp") << "ftp://127.0.0.1/file";
        QTest::newRow("data") << "data:text/plain,hello";
        QTest::newRow("javascript") << "javascript:alert(1)";
        // The scheme is accepted but the host is empty, so checking the scheme alone would not be
        // enough.
        QTest::newRow("no host") << "http:///etc/hostname";
        QTest::newRow("empty") << "";
    }
    void refusesUrlsThatAreNotHttp()
    {
        QFETCH(QString, url);
        auto cache = makeCache();
        QVERIFY(!download(*cache, url));
        // Both ways of fetching must refuse, and the lookup must not find an entry either; the
        // folder and the count then show that nothing was stored on the way.
        QVERIFY(!QCoro::waitFor(cache->getSingleFile(url)));
        QVERIFY(!cache->getFileFromCache(url));
        QCOMPARE(storedFiles(*cache), QStringList());
        QCOMPARE(cache->count(), 0);
    }

    // A failed download stores nothing, and a failed refresh of a cached URL
    // keeps the file that was cached before.
    void failedDownloadLeavesNothing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("404") << "404";
        QTest::newRow("500") << "500";
        QTest::newRow("truncated body") << "truncated";
        QTest::newRow("closed without answer") << "close";
    }
    void failedDownloadLeavesNothing()
    {
        QFETCH(QString, mode);
        auto cache = makeCache();
        m_http.modes.clear();
        // The mode is set before the first request, so this URL never has a good copy; /ok/refresh
        // below gets one first and fails afterwards.
        m_http.modes.insert(QStringLiteral("/ok/fresh"), mode);
        const QString fresh = m_http.url(QStringLiteral("/ok/fresh"));
        QVERIFY(!download(*cache, fresh));
        QVERIFY(!cache->getFileFromCache(fresh));
        QCOMPARE(storedFiles(*cache), QStringList());

        const QString cached = m_http.url(QStringLiteral("/ok/refresh"));
        const QString path = download(*cache, cached)->path;
        m_http.modes.insert(QStringLiteral("/ok/refresh"), mode);
        QVERIFY(!download(*cache, cached));
        // The old bytes must survive the failed refresh, which would not hold if the new body were
        // written straight over the stored file.
        QCOMPARE(contents(path), QByteArray("/ok/refresh"));
        QVERIFY(cache->getFileFromCache(cached));
        // One file means that the failed attempts left no partial file beside the good one.
        QCOMPARE(storedFiles(*cache).size(), 1);
        m_http.modes.clear();
    }

    // A download that passes its cap (the cache's, or the smaller one of the
    // call), announced up front or counted as it arrives, stops and leaves
    // no file; one that fits is kept whole.
    void oversizedDownloadStops_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("callCap");
        QTest::addColumn<bool>("kept");
        // Zero stands for no cap from the call, leaving the cache's own cap of 65536 bytes in
        // force.
        const qint64 noCallCap = 0;
        QTest::newRow("endless, no length") << "endless" << noCallCap << false;
        QTest::newRow("announced length past the cap") << "announced" << noCallCap << false;
        // 65537 is one past the cap, and "exactly the cap" below is kept, so the limit is
        // inclusive. Both sizes are tried with and without an announced length, because a client
        // checks the first up front and can only count the second.
        QTest::newRow("no length, one byte past the cap") << "stream:65537" << noCallCap << false;
        QTest::newRow("length one byte past the cap") << "fixed:65537" << noCallCap << false;
        QTest::newRow("exactly the cap") << "fixed:65536" << noCallCap << true;
        QTest::newRow("exactly the cap, no length") << "stream:65536" << noCallCap << true;
        QTest::newRow("past the call's own cap") << "fixed:2000" << qint64(1999) << false;
        QTest::newRow("within the call's own cap") << "fixed:2000" << qint64(2000) << true;
        // 1 << 30 is far above 65536; the smaller of the two caps decides, so a call can tighten
        // the cache's limit but not loosen it.
        QTest::newRow("a call cap above the cache's counts as the cache's") << "fixed:65537" << qint64(1 << 30) << false;
    }
    void oversizedDownloadStops()
    {
        QFETCH(QString, mode);
        QFETCH(qint64, callCap);
        QFETCH(bool, kept);
        FileCache::Settings capped = m_settings;
        capped.maxFileBytes = 64 * 1024;
        auto cache = makeCache(capped);
        m_http.modes.insert(QStringLiteral("/ok/big"), mode);
        const QString url = m_http.url(QStringLiteral("/ok/big"));
        const std::optional<FileCache::CachedFile> file = QCoro::waitFor(cache->downloadFile(url, callCap));
        QCOMPARE(bool(file), kept);
        QCOMPARE(bool(cache->getFileFromCache(url)), kept);
        QCOMPARE(storedFiles(*cache).size(), kept ? 1 : 0);
        // The expected size is the number in the mode, so a file cut off at the cap would not pass
        // as kept.
        if (kept)
            QCOMPARE(QFileInfo(file->path).size(), QString(mode).section(QLatin1Char(':'), 1).toLongLong());
        // A picture too large for a smaller cap is not handed out from the cache either.
        if (kept)
            QVERIFY(!QCoro::waitFor(cache->getSingleFile(url, 100)));
    }

    // Past the total size the least recently used files go; the newest one
    // stays even when it alone passes the total.
    void keepsToTotalSize()
    {
        FileCache::Settings capped = m_settings;
        // Set high so that the entry count plays no part and only the total size can cause
        // removals.
        capped.maxEntries = 100;
        capped.maxTotalBytes = 3000;
        auto cache = makeCache(capped);
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}) {
            m_http.modes.insert(QStringLiteral("/ok/") + name, QStringLiteral("fixed:1000"));
            QVERIFY(download(*cache, m_http.url(QStringLiteral("/ok/") + name)));
            m_now = m_now.addSecs(1);
        }
        // Four files of 1000 bytes make 4000, over the total of 3000. Removing a, the oldest,
        // brings it to exactly 3000, which is allowed.
        QCOMPARE(cache->totalBytes(), qint64(3000));
        QVERIFY(!cache->getFileFromCache(m_http.url(QStringLiteral("/ok/a"))));
        QCOMPARE(storedFiles(*cache).size(), 3);

        // A smaller total is kept on opening too (sizes read from the disk).
        cache.reset();
        capped.maxTotalBytes = 2000;
        // With a total of 2000, b has to go as well, leaving c and d.
        cache = makeCache(capped);
        QCOMPARE(cache->count(), 2);
        QVERIFY(!cache->getFileFromCache(m_http.url(QStringLiteral("/ok/b"))));
        QCOMPARE(storedFiles(*cache).size(), 2);

        m_http.modes.insert(QStringLiteral("/ok/huge"), QStringLiteral("fixed:5000"));
        // 5000 bytes exceed the total of 2000 alone. c and d are removed first, and the new file
        // stays, so a download that succeeded always has a file to return; totalBytes may then
        // exceed the limit.
        QVERIFY(download(*cache, m_http.url(QStringLiteral("/ok/huge"))));
        QCOMPARE(cache->count(), 1);
        QCOMPARE(cache->totalBytes(), qint64(5000));
        QCOMPARE(storedFiles(*cache).size(), 1);
    }

    // Destroying the cache ends a running download: its waiters get nothing
    // and no file is left.
    void destroyedDuringDownload()
    {
        auto cache = makeCache();
        // Copied now because the folder is inspected after the cache is gone, which is also why
        // storedFiles cannot be used at the end.
        const QString folder = cache->folder();
        const QString url = m_http.url(QStringLiteral("/ok/stall"));
        m_http.modes.insert(QStringLiteral("/ok/stall"), QStringLiteral("stall"));
        auto first = cache->downloadFile(url);
        auto second = cache->downloadFile(url);
        // Waits until the server has seen the request, so the cache is destroyed in the middle of
        // a download and not before it began. The count of 1 also shows that the second call
        // joined the first.
        QTRY_COMPARE(m_http.requests.value(QStringLiteral("/ok/stall")), 1);
        cache.reset();
        // Checked with a time limit before waitFor() below, so a task that never finishes fails
        // the test instead of blocking it for good.
        QTRY_VERIFY(first.isReady() && second.isReady());
        QVERIFY(!QCoro::waitFor(std::move(first)));
        QVERIFY(!QCoro::waitFor(std::move(second)));
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(m_settings.storeName + QStringLiteral(".json"));
        QCOMPARE(left, QStringList());
    }
    // A folder on the shared temporary directory that another user owns or
    // redirects is not used: the cache moves to this user's cache location.
    void folderNotPrivateIsNotUsed_data()
    {
        QTest::addColumn<QString>("trap");
        QTest::newRow("link to elsewhere") << "link";
        QTest::newRow("other owner") << "owner";
        QTest::newRow("plain file in the way") << "file";
    }
    void folderNotPrivateIsNotUsed()
    {
        QFETCH(QString, trap);
        // The first part of the configured folder "zelko/test_cache". Each row puts something
        // unsuitable in its place before the cache is built.
        const QString planted = m_base->filePath(QStringLiteral("zelko"));
        QTemporaryDir elsewhere;
        if (trap == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere.path(), planted));
        } else if (trap == QLatin1String("owner")) {
            // Only root may give a folder away with chown, so this row is skipped for other users.
            if (::getuid() != 0)
                QSKIP("needs root to create a folder owned by another user");
            QVERIFY(QDir().mkpath(planted));
            QCOMPARE(::chown(planted.toLocal8Bit().constData(), 65534, 65534), 0);
        } else {
            // A plain file here means that the folder below it cannot be created.
            QFile file(planted);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        auto cache = makeCache();
        // Checks the start of the path, so no folder below the shared base will do, not just the
        // planted one.
        QVERIFY2(!cache->folder().startsWith(m_base->path()), qPrintable(cache->folder()));
        QVERIFY(cache->folder().startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        // Opening the cache must not have written through the link. In the other rows this folder
        // has no part and is empty anyway.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        // The replacement folder has to work as a cache, not merely be reported.
        const auto downloaded = download(*cache, health(QStringLiteral("private")));
        QVERIFY(downloaded);
        QVERIFY(downloaded->path.startsWith(cache->folder()));
        // This folder lies outside m_base, so init() does not clear it; without this the next row
        // would open a cache that already holds the file.
        QDir(cache->folder()).removeRecursively();
    }
};

// Needs no display: a core application supplies the event loop for the sockets and the coroutines.
QTEST_GUILESS_MAIN(FileCacheTest)
#include "test_file_cache.moc"
