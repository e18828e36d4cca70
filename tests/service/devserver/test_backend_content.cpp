// Uploads, complaints, group notices, the group ban list and the group revoke
// endpoint of the stand-in's backend half.

#include "dev_server_process.h"
#include "im_group_rows.h"
#include "signed_api_client.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QtTest>

using Reply = SignedApiClient::Reply;
using FilePart = SignedApiClient::FilePart;

// Starts one dev server and exercises it over HTTP, comparing reply codes, returned JSON and, for
// uploads, the files on disk. Qt Test runs initTestCase first, then the other slots in declaration
// order, all against the same server and data directory, so whatever one test stores is still
// there for the next. The shared client is signed in once, and its account's chat id serves as the
// caller's identity in the group tests. Tests stay independent by using their own group ids and
// pictures of differing sizes, and by comparing file counts before and after instead of expecting
// absolute numbers.
class BackendContentTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    // Created only once the server has started, because the client is constructed with its base
    // URL.
    std::unique_ptr<SignedApiClient> m_api;
    QString m_chatId;

    // Encodes a single-colour square in memory. The same size gives the same bytes within a run,
    // which the duplicate check relies on, while another size gives a different file.
    static QByteArray png(int size = 16)
    {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(qRgb(10, 120, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Looks straight into the server's data directory, so it notices a file left behind even when
    // the reply was an error. A missing uploads directory counts as 0.
    int storedFiles() const
    {
        return int(QDir(m_server.dataDir() + "/uploads").entryList(QDir::Files).size());
    }

private slots:
    // Everything else depends on this: if a check here fails, Qt Test runs none of the test
    // functions. The non-empty chat id shows that the login worked.
    void initTestCase()
    {
        QVERIFY(m_server.start({"--seed=demo"}));
        m_api = std::make_unique<SignedApiClient>(m_server.baseUrl());
        m_chatId = m_api->passwordLogin("13800000001", "zelko2024").value("chat_id").toString();
        QVERIFY(!m_chatId.isEmpty());
    }

    void avatarUploadIsServedBack()
    {
        const QByteArray bytes = png();
        const Reply reply = m_api->upload({{"me.png", bytes}}, "avatar");
        QCOMPARE(reply.code(), 200);
        const QString url = reply.data().value("url_list").toArray().first().toString();
        QCOMPARE(reply.data().value("url").toString(), url);
        QVERIFY(url.startsWith(m_server.baseUrl() + "/uploads/"));
        // The reply holds an absolute URL, while plainGet is given just the path.
        const Reply served = m_api->plainGet(QUrl(url).path());
        QCOMPARE(served.httpStatus, 200);
        QCOMPARE(served.body, bytes);

        // The same bytes again: the same stored file.
        QCOMPARE(m_api->upload({{"again.png", bytes}}, "avatar").data().value("url").toString(), url);
    }

    void uploadsAreChecked_data()
    {
        QTest::addColumn<QList<FilePart>>("files");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("code");

        const QByteArray script("<html><script>alert(1)</script></html>");
        // A genuine PNG with 10 MiB of zeros behind it: the total is 10,485,760 bytes plus the
        // picture, so it is over the limit while still starting like a valid image.
        QByteArray oversized = png();
        oversized.append(QByteArray(10 * 1024 * 1024, '\0'));
        QList<FilePart> ten;
        // Sizes 8 to 17 make ten different pictures, so the request cannot shrink to fewer files
        // through identical content.
        for (int i = 0; i < 10; ++i)
            ten.append({QStringLiteral("p%1.png").arg(i), png(8 + i)});

        QTest::newRow("avatar that is not a picture") << QList<FilePart>{{"me.png", script}} << "avatar" << true
                                                      << 415;
        // The good picture comes first, so this row also shows that a refused request does not
        // keep the files that were fine.
        QTest::newRow("one bad avatar among good ones")
            << QList<FilePart>{{"a.png", png(20)}, {"b.png", script}} << "avatar" << true << 415;
        QTest::newRow("over 10 MiB") << QList<FilePart>{{"big.png", oversized}} << "moment" << true << 413;
        QTest::newRow("empty file") << QList<FilePart>{{"empty.png", QByteArray()}} << "moment" << true << 400;
        QTest::newRow("ten files") << ten << "moment" << true << 400;
        QTest::newRow("no file") << QList<FilePart>{} << "moment" << true << 400;
        QTest::newRow("unknown category") << QList<FilePart>{{"a.png", png(21)}} << "wallpaper" << true << 400;
        QTest::newRow("not signed in") << QList<FilePart>{{"a.png", png(22)}} << "avatar" << false << 401;
    }

    // Runs once per row above. Each row must give its error code and leave the number of stored
    // files unchanged.
    void uploadsAreChecked()
    {
        QFETCH(QList<FilePart>, files);
        QFETCH(QString, category);
        QFETCH(bool, signedIn);
        QFETCH(int, code);
        const int before = storedFiles();
        // A separate client borrows the token or goes without one, so the signed-out row leaves
        // the shared session untouched.
        SignedApiClient api(m_server.baseUrl());
        api.token = signedIn ? m_api->token : QString();
        QCOMPARE(api.upload(files, category).code(), code);
        QCOMPARE(storedFiles(), before); // nothing stored
    }

    // Unlike an avatar upload, which answers 415 to the same HTML, a moment upload accepts it. The
    // bytes come back unchanged; only the extension in the URL differs from the uploaded name.
    void momentUploadsKeepOtherFilesInert()
    {
        const QByteArray page("<html><script>alert(1)</script></html>");
        const Reply reply = m_api->upload({{"a.png", png(30)}, {"page.html", page}}, "moment");
        QCOMPARE(reply.code(), 200);
        const QJsonArray urls = reply.data().value("url_list").toArray();
        QCOMPARE(urls.size(), 2);
        // URLs come back in the order of the uploaded files, so index 0 is the picture and index 1
        // the page.
        QVERIFY(urls.at(0).toString().endsWith(".png"));
        QVERIFY(urls.at(1).toString().endsWith(".bin")); // served as a download, never as a page
        QCOMPARE(m_api->plainGet(QUrl(urls.at(1).toString()).path()).body, page);
        // The database lies in the data directory, one level above uploads, so a path that climbs
        // out must not reach it.
        QCOMPARE(m_api->plainGet("/uploads/../devserver.sqlite").httpStatus, 404);
        QCOMPARE(m_api->plainGet("/uploads/" + QString(64, 'a') + ".png").httpStatus, 404);
    }

    void complaints()
    {
        const QString images = QStringLiteral("[\"http://127.0.0.1/uploads/a.png\"]");
        QCOMPARE(m_api->post("/api/complaint/save", {{"content", "骚扰信息"}, {"images", images}, {"chatId", "demo_chenwei"}})
                     .code(),
                 200);
        // Images may be left out, and an empty chatId is accepted, whereas an unknown one is
        // refused below.
        QCOMPARE(m_api->post("/api/complaint/save", {{"content", "无图投诉"}, {"chatId", ""}}).code(), 200);
        // Images must be a JSON array of strings holding acceptable URLs: plain text, a
        // javascript: URL and an array of numbers each fail. Text of 2001 characters is too long.
        for (const auto &fields : QList<QMap<QString, QString>>{
                 {{"content", ""}, {"chatId", "demo_chenwei"}},
                 {{"content", "x"}, {"images", "not json"}},
                 {{"content", "x"}, {"images", "[\"javascript:alert(1)\"]"}},
                 {{"content", "x"}, {"images", "[1, 2]"}},
                 {{"content", "x"}, {"chatId", "nobody_here"}},
                 {{"content", QString(2001, QLatin1Char('x'))}}})
            QCOMPARE(m_api->post("/api/complaint/save", fields).code(), 400);
    }

    void groupNotices()
    {
        const QString group = QStringLiteral("@TGS#notice");
        // The group is put in place directly, with the caller as a member, before any notice
        // request is made.
        QVERIFY(insertImGroup(m_server, group, {{m_chatId, 400}, {QStringLiteral("demo_chenwei"), 200}}));
        Reply read = m_api->get("/api/chat/group-notification", {{"group_id", group}});
        QCOMPARE(read.code(), 200);
        // A group without a notice is not an error: the reply is 200 and simply lacks the content
        // key.
        QVERIFY(!read.data().contains("content"));

        const QString content = QStringLiteral("%3Cp%3E%E5%85%AC%E5%91%8A%3C%2Fp%3E");
        QCOMPARE(m_api->post("/api/chat/save-group-notification", {{"group_id", group}, {"content", content}}).code(),
                 200);
        // Saving again replaces the notice. The read below returns the second text, still
        // percent-encoded exactly as it was passed in.
        QCOMPARE(m_api->post("/api/chat/save-group-notification", {{"group_id", group}, {"content", content + "2"}})
                     .code(),
                 200);
        read = m_api->get("/api/chat/group-notification", {{"group_id", group}});
        QCOMPARE(read.data().value("content").toString(), content + "2");

        QCOMPARE(m_api->post("/api/chat/save-group-notification", {{"group_id", ""}, {"content", "x"}}).code(), 400);
        QCOMPARE(m_api->post("/api/chat/save-group-notification", {{"group_id", "a b"}, {"content", "x"}}).code(), 400);
    }

    void groupBans()
    {
        const QString group = QStringLiteral("@TGS#bans");
        QVERIFY(insertImGroup(m_server, group, {{m_chatId, 400}, {QStringLiteral("demo_chenwei"), 200}}));
        // With no bans the list must be an empty array; a missing key would give an undefined
        // value and fail the comparison.
        QCOMPARE(m_api->get("/api/chat/group-ban-user-list", {{"group_id", group}}).data().value("chat_id_list"),
                 QJsonValue(QJsonArray{}));
        const QMap<QString, QString> ban{{"group_id", group}, {"chat_ids", "demo_chenwei"}, {"type", "1"}};
        QCOMPARE(m_api->post("/api/chat/group-ban", ban).code(), 200);
        QCOMPARE(m_api->post("/api/chat/group-ban", ban).code(), 200); // twice: listed once
        // Neither an unknown user nor an unknown type may change the list, which is why the read
        // after these two calls still finds demo_chenwei alone.
        QCOMPARE(m_api->post("/api/chat/group-ban", {{"group_id", group}, {"chat_ids", "nobody_here"}, {"type", "1"}})
                     .code(),
                 400);
        QCOMPARE(m_api->post("/api/chat/group-ban", {{"group_id", group}, {"chat_ids", "demo_wangfang"}, {"type", "7"}})
                     .code(),
                 400);
        QCOMPARE(m_api->get("/api/chat/group-ban-user-list", {{"group_id", group}}).data().value("chat_id_list"),
                 QJsonValue(QJsonArray{"demo_chenwei"}));
        QCOMPARE(m_api->post("/api/chat/group-ban", {{"group_id", group}, {"chat_ids", m_chatId}, {"type", "1"}}).code(),
                 400); // not oneself

        // Type 2 lifts a ban.
        QCOMPARE(m_api->post("/api/chat/group-ban", {{"group_id", group}, {"chat_ids", "demo_wangfang,demo_zhaolei"},
                                                     {"type", "1"}})
                     .code(),
                 200);
        // Three users are banned by now: demo_chenwei, demo_wangfang and demo_zhaolei. Lifting the
        // first and last in one comma-separated call leaves demo_wangfang.
        QCOMPARE(m_api->post("/api/chat/group-ban", {{"group_id", group}, {"chat_ids", "demo_chenwei,demo_zhaolei"},
                                                     {"type", "2"}})
                     .code(),
                 200);
        QCOMPARE(m_api->get("/api/chat/group-ban-user-list", {{"group_id", group}}).data().value("chat_id_list"),
                 QJsonValue(QJsonArray{"demo_wangfang"}));

        // Another group's list is its managers' business.
        QCOMPARE(m_api->get("/api/chat/group-ban-user-list", {{"group_id", "@TGS#other"}}).code(), 403);
    }

    // The chat_id sent must be the signed-in account's own; naming another user gives 403.
    void groupRevokeChecksTheCaller()
    {
        const Reply asSomeoneElse = m_api->post("/api/chat/group-revoke-msg", {{"group_id", "@TGS#1"}, {"msg_seq", "12"},
                                                                               {"chat_id", "demo_chenwei"},
                                                                               {"reason", ""}});
        QCOMPARE(asSomeoneElse.code(), 403);
        const Reply asSelf = m_api->post("/api/chat/group-revoke-msg", {{"group_id", "@TGS#1"}, {"msg_seq", "12"},
                                                                        {"chat_id", m_chatId}, {"reason", "spam"}});
        // With the caller's own id the request still has to fail, but the exact code is left open:
        // what counts is that the failure is reported with a message and not as success.
        QVERIFY(asSelf.code() != 200);
        QVERIFY(!asSelf.msg().isEmpty());
        QCOMPARE(m_api->post("/api/chat/group-revoke-msg", {{"group_id", "@TGS#1"}, {"msg_seq", ""},
                                                            {"chat_id", m_chatId}, {"reason", ""}})
                     .code(),
                 400);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output is included below it; without that
// the test would not link.
QTEST_MAIN(BackendContentTest)
#include "test_backend_content.moc"
