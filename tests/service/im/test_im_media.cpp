// Pictures, files, videos and voice on a live stand-in, through RemoteImSdk:
// each upload is stored and served back over HTTP (pictures with thumbnail
// and large variants of the sizes the stand-in reports), receivers get no
// local paths, and the stand-in keeps answering other users while a 10 MiB
// video is still arriving.

#include "im_chat_support.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace zelko;
using namespace imchat;

namespace {
const QString A = QStringLiteral("media_a");
const QString B = QStringLiteral("media_b");
const QString C = QStringLiteral("media_c");

// The seed is fixed, so a run can be repeated and a shorter result is the beginning of a longer
// one. The buffer may start uninitialized because the loop overwrites each byte with a value from
// 0 to 255.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Draws one flat colour, half transparent when alpha is set, and encodes it in memory. Only the
// dimensions matter to the tests, which compare sizes and not pixels.
QByteArray png(int width, int height, bool alpha = false)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? qRgba(20, 120, 200, 128) : qRgb(20, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A WebSocket client frame (masked with a zero key, so the payload stays as it is).
QByteArray frameHeader(qint64 length)
{
    // The first byte marks a final text frame. The explicit length of 1 makes the array exactly
    // that byte.
    QByteArray header("\x81", 1);
    // WebSocket has three length forms, and the high bit of the second byte says that the payload
    // is masked. A length of 100 fits in that byte, while 300 is written as the marker 126
    // followed by the bytes 0x01 and 0x2c.
    if (length < 126) {
        header.append(char(0x80 | length));
    } else if (length < 65536) {
        header.append(char(0x80 | 126));
        header.append(char(length >> 8)).append(char(length & 0xff));
    } else {
        // Marker 127 is followed by eight bytes, highest first. The video upload below, about 14
        // million characters of base64, takes this branch.
        header.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            header.append(char((length >> shift) & 0xff));
    }
    // The mask bit promises four key bytes between length and payload. If they were left out, the
    // receiver would take the start of the payload for the key.
    header.append(QByteArray(4, '\0'));
    return header;
}
} // namespace

// The tests share one running world, one temporary directory and one HTTP client. Most of them
// write a local file, let the sender create a message from it, pass it through deliver() and
// compare what download() fetches with the source.
class ImMediaTest : public QObject
{
    Q_OBJECT

    ChatWorld m_world;
    // The directory and the files written into it are removed when the test object is destroyed,
    // so paths from write() stay usable for the whole run.
    QTemporaryDir m_files;
    QNetworkAccessManager m_http;

    // Returns the full path, or an empty string if the file could not be opened or fully written.
    // An existing file of that name is replaced, which the picture rows rely on. The file is
    // closed on return, so its content is complete before a message is created from the path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Waits up to 30 seconds while the event loop runs. A timeout or network error gives an empty
    // array, so the caller's comparison fails instead of the helper. The reply is only marked for
    // deletion here, which is why it can still be read on the next line.
    QByteArray download(const QString &url)
    {
        QNetworkReply *reply = m_http.get(QNetworkRequest(QUrl(url)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(30000))
            return {};
        reply->deleteLater();
        return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    }

    // Sends `created` from A to B and answers what B received.
    ImMessage deliver(ChatClient &a, ChatClient &b, const ImResultOf<ImMessage> &created)
    {
        // A failed creation is logged with its code and text, because the caller only gets an
        // empty message back and its compare would not tell the reason.
        if (!created.ok()) {
            qWarning() << "create failed:" << created.code << created.desc;
            return {};
        }
        const auto sent = a.send(created.data, B);
        // A successful send only tells that the server took the message; the wait is for its
        // arrival at the receiver, recognised by the id the server returned.
        if (!sent.ok() || !QTest::qWaitFor([&] { return b.events.gotMessage(sent.data.msgID); }, 30000))
            return {};
        // Takes the newest message, which is right as long as nothing else reaches the receiver
        // between the send and this line.
        return b.events.messages.last();
    }

private slots:
    // The directory is checked first, since without it no file could be written for the uploads.
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_world.start({A, B, C}));
    }

    void picturesGetScaledVariants_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QSize>("thumb");
        QTest::addColumn<QSize>("large");
        // The longer side is brought down to 198 for the thumbnail and 720 for the large variant,
        // keeping the proportions. Here 1000x500 becomes 198x99 and 720x360; in the next row
        // 300x900 becomes 66x198 and 240x720.
        QTest::newRow("wide photo") << QSize(1000, 500) << false << QSize(198, 99) << QSize(720, 360);
        QTest::newRow("tall with transparency") << QSize(300, 900) << true << QSize(66, 198) << QSize(240, 720);
        // Both sides are already under 198, and a picture is not enlarged, so the three variants
        // have the same size.
        QTest::newRow("small stays as it is") << QSize(120, 80) << false << QSize(120, 80) << QSize(120, 80);
    }

    void picturesGetScaledVariants()
    {
        QFETCH(QSize, size);
        QFETCH(bool, alpha);
        QFETCH(QSize, thumb);
        QFETCH(QSize, large);
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        QVERIFY(a && b);
        const QString path = write(QStringLiteral("picture.png"), png(size.width(), size.height(), alpha));
        const auto created = QCoro::waitFor(a->sdk->createImageMessage(path));
        QVERIFY2(created.ok(), qPrintable(created.desc));
        // The sender's own copy keeps the local path; the delivered one is checked below to have
        // lost it.
        QCOMPARE(created.data.imageElem->path, path);
        const ImMessage got = deliver(*a, *b, created);
        QCOMPARE(got.elemType, ImElemType::Image);
        QVERIFY(got.imageElem->path.isEmpty()); // the sender's path stays with the sender
        // Each variant is checked twice: the size stated in the message, and the size of the
        // picture decoded from its address. A failed download decodes to a null image and so fails
        // the second check.
        for (const auto &[type, expected] : {std::pair{ImImageType::Origin, size}, std::pair{ImImageType::Thumb, thumb},
                                             std::pair{ImImageType::Large, large}}) {
            const auto variant = got.imageElem->image(type);
            QVERIFY(variant);
            QCOMPARE(QSize(variant->width, variant->height), expected);
            const QImage served = QImage::fromData(download(variant->url));
            QCOMPARE(served.size(), expected);
        }
    }

    void filesVideosAndVoiceAreServedBack()
    {
        auto a = m_world.login(A);
        auto b = m_world.login(B);
        QVERIFY(a && b);
        // A file: its bytes come back unchanged; the peer's name is only a label.
        const QByteArray fileBytes = randomBytes(300 * 1024);
        const QString filePath = write(QStringLiteral("report.pdf"), fileBytes);
        // The name holds parent directories, markup and Chinese characters and must still arrive
        // unchanged, while the address has to lie under /uploads/ and deliver the original bytes.
        const QString hostileName = QStringLiteral("../../etc/passwd <b>报告</b>.pdf");
        const ImMessage file = deliver(*a, *b, QCoro::waitFor(a->sdk->createFileMessage(filePath, hostileName)));
        QCOMPARE(file.elemType, ImElemType::File);
        QCOMPARE(file.fileElem->fileName, hostileName);
        QCOMPARE(file.fileElem->fileSize, fileBytes.size());
        QVERIFY(file.fileElem->path.isEmpty());
        QVERIFY(file.fileElem->url.startsWith(m_world.server.baseUrl() + QStringLiteral("/uploads/")));
        QCOMPARE(download(file.fileElem->url), fileBytes);

        // A video with its snapshot's size.
        const QByteArray videoBytes = QByteArray("\0\0\0\x18" "ftypmp42", 12) + randomBytes(64 * 1024);
        const QString videoPath = write(QStringLiteral("clip.mp4"), videoBytes);
        const QString snapshotPath = write(QStringLiteral("clip.png"), png(320, 180));
        // Only the duration is passed in by the caller. The snapshot's 320x180 is not, so it has
        // to be taken from the PNG itself.
        const ImMessage video = deliver(*a, *b, QCoro::waitFor(a->sdk->createVideoMessage(videoPath, snapshotPath, 10)));
        QCOMPARE(video.elemType, ImElemType::Video);
        QCOMPARE(video.videoElem->duration, 10);
        QCOMPARE(video.videoElem->snapshotWidth, 320);
        QCOMPARE(video.videoElem->snapshotHeight, 180);
        QCOMPARE(download(video.videoElem->videoUrl), videoBytes);
        QCOMPARE(QImage::fromData(download(video.videoElem->snapshotUrl)).size(), QSize(320, 180));

        // Voice with its duration.
        const QByteArray voiceBytes = QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + randomBytes(8000);
        const QString voicePath = write(QStringLiteral("voice.wav"), voiceBytes);
        // The 7 is handed over with the file and must reach the receiver unchanged; the bytes
        // after the short header are random and hold no real recording.
        const ImMessage voice = deliver(*a, *b, QCoro::waitFor(a->sdk->createSoundMessage(voicePath, 7)));
        QCOMPARE(voice.elemType, ImElemType::Sound);
        QCOMPARE(voice.soundElem->duration, 7);
        QVERIFY(voice.soundElem->path.isEmpty());
        QCOMPARE(download(voice.soundElem->url), voiceBytes);
    }

    void uploadRefusals()
    {
        auto a = m_world.login(A);
        QVERIFY(a);
        // The extension claims a picture and the content is plain text, so the refusal must come
        // from looking at the content. The same file serves as a bad video snapshot further down.
        const QString notPicture = write(QStringLiteral("fake.png"), QByteArray("not a picture at all"));
        QCOMPARE(QCoro::waitFor(a->sdk->createImageMessage(notPicture)).code, ImCode::InvalidArguments);
        // write() succeeds with zero bytes, so the file exists and the refusal is about its
        // emptiness.
        const QString empty = write(QStringLiteral("empty.bin"), QByteArray());
        QCOMPARE(QCoro::waitFor(a->sdk->createFileMessage(empty, QStringLiteral("empty.bin"))).code,
                 ImCode::InvalidArguments);
        const QString video = write(QStringLiteral("v.mp4"), randomBytes(1024));
        QCOMPARE(QCoro::waitFor(a->sdk->createVideoMessage(video, notPicture, 10)).code, ImCode::InvalidArguments);
        // This path was never written. A file that cannot be read locally has its own code,
        // distinct from one with unsuitable content.
        QCOMPARE(QCoro::waitFor(a->sdk->createImageMessage(m_files.filePath(QStringLiteral("missing.png")))).code,
                 ImCode::LocalFileError);
    }

    // The upload frame is held half-sent: another user's requests are answered meanwhile,
    // and the video is stored once the rest arrives.
    void answersOthersWhileALargeVideoArrives()
    {
        auto b = m_world.login(B);
        auto c = m_world.login(C);
        QVERIFY(b && c);

        // User A speaks the protocol over a plain socket, because the test has to stop in the
        // middle of a frame, which a call through the SDK gives no way to do.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_world.server.port());
        QVERIFY(socket.waitForConnected(10000));
        socket.write("GET /im HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QByteArray received;
        // A read may return part of the response, so the data is collected until the blank line
        // that ends the HTTP headers.
        QVERIFY(QTest::qWaitFor([&] {
            socket.waitForReadyRead(100);
            received += socket.readAll();
            return received.contains("\r\n\r\n");
        }, 10000));
        QVERIFY(received.startsWith("HTTP/1.1 101"));
        // Anything after the headers already belongs to the first frame and must be kept for
        // nextFrame.
        received = received.mid(received.indexOf("\r\n\r\n") + 4);
        // Server frames are unmasked text frames; this reads the payload of the next one.
        const auto nextFrame = [&]() -> QJsonObject {
            // Stays empty if no complete frame arrives in time. The callers read the code with a
            // default of -1, so a missing answer is not mistaken for the success value 0.
            QJsonObject frame;
            (void)QTest::qWaitFor([&] {
                socket.waitForReadyRead(100);
                received += socket.readAll();
                if (received.size() < 2)
                    return false;
                // The low seven bits hold the length or one of the markers. After 126, for
                // example, the bytes 0x01 and 0x2c give 256 + 44 = 300.
                qint64 length = quint8(received[1]) & 0x7f;
                int offset = 2;
                if (length == 126) {
                    length = (quint8(received[2]) << 8) | quint8(received[3]);
                    offset = 4;
                } else if (length == 127) {
                    length = 0;
                    for (int i = 0; i < 8; ++i)
                        length = (length << 8) | quint8(received[2 + i]);
                    offset = 10;
                }
                // Nothing is consumed until the whole payload is there, so the next attempt can
                // start again from the same header.
                if (received.size() < offset + length)
                    return false;
                frame = QJsonDocument::fromJson(received.mid(offset, length)).object();
                // Removes just this frame; bytes of a following one stay for the next call.
                received.remove(0, offset + length);
                return true;
            }, 60000);
            return frame;
        };
        const auto sendFrame = [&](const QByteArray &payload) {
            socket.write(frameHeader(payload.size()) + payload);
        };
        // The signature is valid for one hour from now and made with the world's key. The login
        // has to succeed before the upload, as the upload itself names no user.
        const QString sig = devserver::issueUserSig(A, QDateTime::currentSecsSinceEpoch() + 3600, m_world.sigKey);
        sendFrame(QJsonDocument(QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                                            {QStringLiteral("op"), QStringLiteral("login")},
                                            {QStringLiteral("args"), QJsonObject{{QStringLiteral("userID"), A},
                                                                                  {QStringLiteral("userSig"), sig},
                                                                                  {QStringLiteral("appId"), m_world.appId}}}})
                      .toJson(QJsonDocument::Compact));
        QCOMPARE(nextFrame().value(QStringLiteral("code")).toInt(-1), 0);

        // The literal is split because the f of ftyp would otherwise be read as another hex digit
        // of \x18. The length of 12 is given because the text starts with zero bytes, which would
        // end it at once.
        const QByteArray video = QByteArray("\0\0\0\x18" "ftypmp42", 12) + randomBytes(10 * 1024 * 1024);
        // The content travels as base64 inside the JSON. The path is only text here: no such file
        // is opened, and it must come back as videoPath in the reply.
        const QJsonObject files0{{QStringLiteral("path"), QStringLiteral("C:/videos/big.mp4")},
                                 {QStringLiteral("name"), QStringLiteral("big.mp4")},
                                 {QStringLiteral("data"), QString::fromLatin1(video.toBase64())}};
        const QJsonObject files1{{QStringLiteral("path"), QStringLiteral("C:/videos/big.png")},
                                 {QStringLiteral("name"), QStringLiteral("big.png")},
                                 {QStringLiteral("data"), QString::fromLatin1(png(640, 360).toBase64())}};
        const QByteArray upload =
            QJsonDocument(QJsonObject{{QStringLiteral("id"), QStringLiteral("2")},
                                      {QStringLiteral("op"), QStringLiteral("createVideoMessage")},
                                      {QStringLiteral("args"), QJsonObject{{QStringLiteral("duration"), 10},
                                                                           {QStringLiteral("files"), QJsonArray{files0, files1}}}}})
                .toJson(QJsonDocument::Compact);
        // The header announces the full length, so after the first half the receiver knows that
        // the frame is incomplete and has to go on waiting.
        const QByteArray whole = frameHeader(upload.size()) + upload;
        const qsizetype half = whole.size() / 2;
        socket.write(whole.left(half));
        // write() only queues the data. Without waiting for the queue to drain, most of the first
        // half might still be in this process when the other users send their requests.
        QVERIFY(QTest::qWaitFor([&] {
            if (socket.bytesToWrite() > 0)
                socket.waitForBytesWritten(100);
            return socket.bytesToWrite() == 0;
        }, 60000));

        // Half of the video is in; the other users are answered.
        const auto profiles = QCoro::waitFor(c->sdk->getUsersInfo({B}));
        QVERIFY(profiles.ok());
        // Besides a plain query, this checks a message from one user to another, including its
        // delivery, while the upload is unfinished.
        const auto chat = c->sendText(QStringLiteral("still there?"), B);
        QVERIFY(chat.ok());
        QTRY_VERIFY(b->events.gotMessage(chat.data.msgID));

        socket.write(whole.mid(half));
        // The first frame after the login reply must be the answer to request "2", which can only
        // come once the second half has arrived.
        const QJsonObject reply = nextFrame();
        QCOMPARE(reply.value(QStringLiteral("id")).toString(), QStringLiteral("2"));
        QCOMPARE(reply.value(QStringLiteral("code")).toInt(-1), 0);
        const ImMessage created = ImMessage::fromJson(reply.value(QStringLiteral("data")).toObject());
        QCOMPARE(created.videoElem->videoPath, QStringLiteral("C:/videos/big.mp4"));
        QCOMPARE(created.videoElem->snapshotWidth, 640);
        // Compares the whole 10 MiB, so a piece lost or repeated where the frame was interrupted
        // would show.
        QCOMPARE(download(created.videoElem->videoUrl), video);
    }
};

QTEST_GUILESS_MAIN(ImMediaTest)
#include "test_im_media.moc"
