// The media viewers: which sources are ever read, the network picture with
// its loading and failure states, the zoomable photo viewer and
// the video player dialog (open, hover controls, close with Esc or a click
// beside, the end-of-video rule). Pictures come from a small HTTP host on
// loopback standing in for the IM service's file storage.

#include "media/media.h"
#include "media/video_player.h"
#include "platform/file_cache.h"
#include "ui/media/image_element.h"
#include "ui/media/media_actions.h"
#include "ui/media/media_source.h"
#include "ui/media/network_picture.h"
#include "ui/media/round_mark_button.h"
#include "ui/media/show_photo_dialog.h"
#include "ui/media/video_player_dialog.h"
#include "ui/media/zoomable_picture.h"

#include "motion_jpeg_avi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

namespace {

// Serves one PNG at /pic.png; everything else is 404. Counts the requests.
class PictureHost : public QTcpServer
{
public:
    // Encodes the picture once into m_png, so each hit on /pic.png sends the same bytes and the
    // reply length is known before anything is written. Its dark cyan differs from the red of the
    // local picture, so a loaded image's colour tells the two apart.
    PictureHost()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting clients, so the queue is
            // drained until nextPendingConnection() gives null. The socket is also the context of
            // the inner connection, which therefore ends with it.
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
        });
    }
    // Needs a listening server: serverPort() is 0 before listen(), and the port is picked by the
    // system at run time.
    QString url(const QString &path) const { return u"http://127.0.0.1:%1%2"_s.arg(serverPort()).arg(path); }
    int requests = 0;

private:
    // Gathers one request per socket until its headers are complete, then answers and closes. A
    // request may arrive in several pieces, so a call that sees only part of the headers leaves
    // the bytes in m_buffers for the next readyRead.
    void onData(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /pic.png HTTP/1.1" split at the spaces gives the path as part 1. value(1) yields an
        // empty path for a line without spaces, which then ends as a 404.
        const QByteArray path = buffer.split(' ').value(1);
        // Ends the life of the entry that `buffer` refers to, so the path has to be taken out
        // before this.
        m_buffers.remove(socket);
        // Counts complete requests, including those answered with 404.
        ++requests;
        const bool found = path == "/pic.png";
        const QByteArray body = found ? m_png : QByteArray("missing");
        // The explicit QByteArray turns the chain into byte array concatenation; two plain string
        // literals could not be added. Content-Length is taken from the body actually sent, 7 for
        // "missing".
        socket->write((found ? "HTTP/1.1 200 OK\r\nContent-Type: image/png" : "HTTP/1.1 404 Not Found")
                      + QByteArray("\r\nContent-Length: ") + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the pending bytes are written, so the reply just queued is not cut
        // off.
        socket->disconnectFromHost();
    }
    QByteArray m_png;
    // Unfinished requests by connection, so that clients connected at the same time do not mix
    // their bytes.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Builds an image message whose id follows from the sender: "me" gives "pic-me", the one id that
// the local path test records as sent. Without a url the image list stays empty and the path field
// is the only thing the message points to.
ImMessage pictureMessage(const QString &sender, const QString &localPath, const QString &url = {})
{
    ImMessage message;
    message.msgID = u"pic-"_s + sender;
    message.sender = sender;
    message.elemType = ImElemType::Image;
    ImImageElem elem;
    elem.path = localPath;
    if (!url.isEmpty())
        elem.imageList.append(ImImage{ImImageType::Origin, url, 64, 48});
    message.imageElem = elem;
    return message;
}

// The open video player, when there is one.
QDialog *videoDialog()
{
    // Found by object name because openVideoOf() only tells whether a video opens and hands out no
    // dialog. Hidden windows are passed over, so a dialog that is closed but not yet deleted does
    // not count as open.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"videoPlayerDialog" && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

} // namespace

// Runs the viewers against one shared host, file cache and local picture, set up once in
// initTestCase(). The host's request counter is not reset between tests, so a test that cares
// about it compares with a reading taken at its own start. A slot ending in _data supplies the
// rows for the slot of the same name, which runs once per row.
class MediaViewersTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    PictureHost m_host;
    // Declared after m_dir and therefore destroyed before it, so the cache is gone when the
    // temporary directory is removed.
    std::unique_ptr<FileCache> m_cache;
    QString m_localPicture;

private slots:
    // Runs once before the tests; a failed check here keeps the others from running. The host must
    // listen before url() is used, and the cache is made only after the directory has proved
    // valid.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_host.listen(QHostAddress::LocalHost));
        m_cache = std::make_unique<FileCache>(FileCache::Settings{u"zelko/test_media"_s, u"test_media"_s, 20},
                                              m_dir.path());
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::red);
        m_localPicture = m_dir.filePath(u"local.png"_s);
        QVERIFY(image.save(m_localPicture));
    }

    void onlyWebAddressesAreSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << u"https://cdn.example.org/a.png"_s << true;
        QTest::newRow("http") << u"http://127.0.0.1:8080/a.png"_s << true;
        QTest::newRow("local path") << u"/etc/passwd"_s << false;
        QTest::newRow("file url") << u"file:///etc/passwd"_s << false;
        QTest::newRow("network share") << u"\\\\host\\share\\a.png"_s << false;
        QTest::newRow("smb url") << u"smb://host/share/a.png"_s << false;
        QTest::newRow("http-looking path") << u"httpfoo/a.png"_s << false;
        QTest::newRow("no host") << u"http:///etc/passwd"_s << false;
    }
    void onlyWebAddressesAreSources()
    {
        QFETCH(QString, source);
        QFETCH(bool, accepted);
        QCOMPARE(!MediaSource::fromUrl(source).isNone(), accepted);
    }

    // A local path is read only from a message this device sent and
    // recorded: a peer's path field, or one on an own message that this
    // device did not record (a forward), is not read even when the file is there.
    void localPathOnlyFromOwnMessages()
    {
        SentFileStore sent;
        // The record is keyed by message id and matches what pictureMessage() builds for the
        // sender "me".
        sent.record(u"pic-me"_s, {m_localPicture});
        // The message carries a different path on purpose: the result must be the recorded file,
        // which proves that the path field is not used even for an own message.
        const MediaSource own = MediaSource::pictureOf(pictureMessage(u"me"_s, u"C:/not/this/path.png"_s), &sent);
        QCOMPARE(own.kind, MediaSource::Kind::OwnLocalFile);
        QCOMPARE(own.location, QFileInfo(m_localPicture).absoluteFilePath());
        // This path does exist on disk, but "pic-peer" was never recorded. The forwarder's message
        // below fails for the same reason, and without a store even the id "pic-me" gives no
        // source.
        const MediaSource peers = MediaSource::pictureOf(pictureMessage(u"peer"_s, m_localPicture), &sent);
        QVERIFY(peers.isNone());
        QVERIFY(MediaSource::pictureOf(pictureMessage(u"forwarder"_s, m_localPicture), &sent).isNone());
        QVERIFY(MediaSource::pictureOf(pictureMessage(u"me"_s, m_localPicture), nullptr).isNone());
        // The unusable path does not spoil the message: with a web address beside it, the source
        // is the network one.
        const MediaSource peerWithUrl =
            MediaSource::pictureOf(pictureMessage(u"peer"_s, m_localPicture, m_host.url(u"/pic.png"_s)), &sent);
        QCOMPARE(peerWithUrl.kind, MediaSource::Kind::Network);

        // The own source loads; the peer's none fails without reading the file.
        NetworkPicture ownPicture(m_cache.get());
        ownPicture.load(own);
        // Loading finishes through the event loop, which QTRY_COMPARE keeps running while it
        // waits.
        QTRY_COMPARE(ownPicture.status(), NetworkPicture::Status::Ready);
        QCOMPARE(ownPicture.image().pixelColor(0, 0), QColor(Qt::red));
        NetworkPicture peerPicture(m_cache.get());
        peerPicture.load(peers);
        // Compared without waiting: loading a source that is none must fail inside load() itself.
        QCOMPARE(peerPicture.status(), NetworkPicture::Status::Failed);
        QVERIFY(peerPicture.image().isNull());
    }

    // For the row with web set to false the path column is only a filler, since the test then
    // takes m_localPicture instead.
    void networkPictureLoadsOrFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("web");
        QTest::addColumn<int>("status");
        QTest::newRow("served") << u"/pic.png"_s << true << int(NetworkPicture::Status::Ready);
        QTest::newRow("missing") << u"/gone.png"_s << true << int(NetworkPicture::Status::Failed);
        QTest::newRow("local file") << u"local"_s << false << int(NetworkPicture::Status::Failed);
    }
    void networkPictureLoadsOrFails()
    {
        QFETCH(QString, path);
        QFETCH(bool, web);
        QFETCH(int, status);
        // Earlier tests have already raised the counter, so only the difference counts.
        const int before = m_host.requests;
        NetworkPicture picture(m_cache.get());
        // A bare local path gives no source from fromUrl(), so the load fails although the file
        // exists and is a valid picture.
        picture.load(MediaSource::fromUrl(web ? m_host.url(path) : m_localPicture));
        QTRY_COMPARE(int(picture.status()), status);
        // The image is null exactly when the load failed: neither a leftover picture after a
        // failure nor Ready without one.
        QCOMPARE(picture.image().isNull(), status == int(NetworkPicture::Status::Failed));
        if (!web)
            QCOMPARE(m_host.requests, before);
    }

    // Goes through the three ways of closing with a fresh dialog each, since a closed one cannot
    // show that the next way works too.
    void photoViewerClosesOnEscAndBeside()
    {
        for (const QString &how : {u"esc"_s, u"beside"_s, u"close mark"_s}) {
            ShowPhotoDialog dialog(m_cache.get(), m_host.url(u"/pic.png"_s));
            dialog.show();
            // The window has to be on screen before mouse and key events are sent to it.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTRY_COMPARE(dialog.status(), NetworkPicture::Status::Ready);
            QCOMPARE(dialog.panelRect().size(), ShowPhotoDialog::kPanelSize);
            // A click on the picture does nothing.
            const QRectF picture = dialog.picture()->pictureRect();
            // With an empty rectangle the click below would not land on a picture and would prove
            // nothing.
            QVERIFY(!picture.isEmpty());
            QTest::mouseClick(dialog.picture(), Qt::LeftButton, {}, picture.center().toPoint());
            QVERIFY(dialog.isVisible());
            // The point (4, 4) is in the dialog's top left corner, outside the panel. Each way has
            // to hide the dialog while the event is handled, as the check after it does not wait.
            if (how == u"esc")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (how == u"beside")
                QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(4, 4));
            else
                QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
            // The loop is not split into data rows, so the message names the way that failed.
            QVERIFY2(!dialog.isVisible(), qPrintable(how));
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }

    // Compares the picture's rectangle before and after a wheel turn, then undoes the zoom with a
    // double click.
    void photoViewerZooms()
    {
        ShowPhotoDialog dialog(m_cache.get(), m_host.url(u"/pic.png"_s));
        dialog.show();
        QTRY_COMPARE(dialog.status(), NetworkPicture::Status::Ready);
        ZoomablePicture *picture = dialog.picture();
        const QRectF fitted = picture->pictureRect();
        // The angle delta of 240 is two notches of a common wheel at 120 each, and a positive
        // value means turning away from the user, which zooms in. The empty pixel delta leaves the
        // angle as the only measure.
        QWheelEvent wheel(picture->rect().center(), picture->mapToGlobal(picture->rect().center()), {}, {0, 240},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers at once, so the zoom can be checked on the next line.
        QCoreApplication::sendEvent(picture, &wheel);
        QVERIFY(picture->zoom() > 1.0);
        QVERIFY(picture->pictureRect().width() > fitted.width());
        QTest::mouseDClick(picture, Qt::LeftButton, {}, picture->rect().center());
        QCOMPARE(picture->zoom(), 1.0);
    }

    void photoViewerRefusesLocalSources()
    {
        const int before = m_host.requests;
        for (const QString &source : {m_localPicture, QUrl::fromLocalFile(m_localPicture).toString()}) {
            ShowPhotoDialog dialog(m_cache.get(), source);
            dialog.show();
            QTRY_COMPARE(dialog.status(), NetworkPicture::Status::Failed);
            QVERIFY(dialog.picture()->image().isNull());
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
        }
        QCOMPARE(m_host.requests, before);
    }

    // Times are in milliseconds. 5000 - 4850 leaves 150 and rewinds, while 5000 - 4800 leaves
    // exactly 200 and does not. At a duration of 900 nothing rewinds even with 50 left, whereas
    // 1000 is long enough. An end already reached blocks a second rewind.
    void endOfVideoRule_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("endReached");
        QTest::addColumn<bool>("rewind");
        QTest::newRow("near the end") << true << qint64(5000) << qint64(4850) << false << true;
        QTest::newRow("at the end") << true << qint64(5000) << qint64(5000) << false << true;
        QTest::newRow("200 ms left") << true << qint64(5000) << qint64(4800) << false << false;
        QTest::newRow("paused") << false << qint64(5000) << qint64(4900) << false << false;
        QTest::newRow("already rewound") << true << qint64(5000) << qint64(4900) << true << false;
        QTest::newRow("shorter than a second") << true << qint64(900) << qint64(850) << false << false;
        QTest::newRow("exactly one second") << true << qint64(1000) << qint64(900) << false << true;
    }
    void endOfVideoRule()
    {
        QFETCH(bool, playing);
        QFETCH(qint64, duration);
        QFETCH(qint64, position);
        QFETCH(bool, endReached);
        // QTEST compares the result with the "rewind" column of the current row.
        QTEST(media::shouldRewind(playing, duration, position, endReached), "rewind");
    }

    // The video player (from the sound and video module) without a video:
    // the area stays white, the controls show over it and closing works.
    void videoPlayerWithoutVideoCloses()
    {
        for (const QString &how : {u"esc"_s, u"beside"_s, u"close button"_s}) {
            // An empty source still gives a player; null means that the sound and video module
            // cannot be used, and its reason becomes the failure message.
            std::unique_ptr<media::VideoPlayer> playing = media::VideoPlayer::create(media::module(), {});
            QVERIFY2(playing, qPrintable(media::module().unavailableReason()));
            // The dialog takes over ownership, so `playing` is empty from here on. The `player`
            // below is the dialog itself, not the media player.
            VideoPlayerDialog dialog(std::move(playing), nullptr);
            VideoPlayerDialog *player = &dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(!player->controlsShown());
            const QPoint over = player->videoRect().center() + QPoint(0, 60);
            // A move with no button held, sent straight to the dialog, stands for hovering 60
            // pixels below the centre of the video area. The real mouse pointer is not moved.
            QMouseEvent move(QEvent::MouseMove, over, dialog.mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &move);
            QVERIFY(player->controlsShown());
            QVERIFY(player->closeButton()->isVisible() && player->playButton()->isVisible());
            // A click on the video does not close.
            QTest::mouseClick(&dialog, Qt::LeftButton, {}, player->videoRect().topLeft() + QPoint(30, 80));
            QVERIFY(dialog.isVisible());
            if (how == u"esc")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (how == u"beside")
                QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(2, 2));
            else
                QTest::mouseClick(player->closeButton(), Qt::LeftButton);
            QVERIFY2(!dialog.isVisible(), qPrintable(how));
        }
    }

    // Only a web address (through the file cache) or this device's own file
    // is opened; the player deletes itself once closed.
    void videoSourcesOpenThePlayer_data()
    {
        // Every row's message carries the same existing local file, so the peer's row fails
        // because of who sent it and not because the file is missing.
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("opens");
        QTest::newRow("own file") << u"me"_s << false << true;
        QTest::newRow("a peer's local path") << u"peer"_s << false << false;
        QTest::newRow("web address") << u"peer"_s << true << true;
    }
    void videoSourcesOpenThePlayer()
    {
        QFETCH(QString, sender);
        QFETCH(bool, web);
        QFETCH(bool, opens);
        ImMessage message;
        // The id equals the sender here, so the record for "me" below matches the own message and
        // none from the peer.
        message.msgID = sender;
        message.sender = sender;
        message.elemType = ImElemType::Video;
        // The address leads to the host's PNG. That is enough, because the test asks whether a
        // player opens, not whether it plays.
        message.videoElem = ImVideoElem{m_localPicture, web ? m_host.url(u"/pic.png"_s) : QString(), 3, {}, {}, 0, 0};
        SentFileStore sent;
        sent.record(u"me"_s, {m_localPicture});
        const MediaSource source = MediaSource::videoOf(message, &sent);

        MediaActions actions(m_cache.get());
        QCOMPARE(actions.openVideoOf(source, nullptr), opens);
        if (!opens) {
            // Gives a dialog that might open late the time to appear before its absence is
            // checked.
            QTest::qWait(50);
            QVERIFY(!videoDialog());
            return;
        }
        // The dialog need not be there when openVideoOf() returns, as a web address goes through
        // the file cache first.
        QTRY_VERIFY(videoDialog());
        // The QPointer becomes null once the dialog is deleted, so the last check waits for the
        // deletion and not just for the window to hide.
        QPointer<QDialog> dialog = videoDialog();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
    }

    void videoPlayerPlaysOwnFile()
    {
        // Not a video: the player gets the file, fails to play it, and the
        // dialog stays usable.
        MediaActions actions(m_cache.get());
        VideoPlayerDialog *player = actions.openVideo(m_localPicture, nullptr);
        QVERIFY(player);
        QCOMPARE(player->file(), m_localPicture);
        QPointer<QDialog> dialog = player;
        QVERIFY(dialog->isVisible());
        // Toggling a file that cannot play must not count as reaching the end.
        player->togglePlay();
        QVERIFY(!player->endReached());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
    }

    // A real video through the chat screens' wiring: the player emits its
    // decoded frames and duration, and the dialog paints the latest frame in
    // the video area, fitted with its aspect (white around it).
    void videoPlayerPaintsDecodedFrames()
    {
        // Declared first so that it is removed last, after the dialog that has the clip open is
        // gone.
        QTemporaryDir dir;
        const QString video = dir.filePath(u"clip.avi"_s);
        QVERIFY(writeMotionJpegAvi(video, QSize(160, 120), 10));
        MediaActions actions(m_cache.get());
        QPointer<VideoPlayerDialog> dialog = actions.openVideo(video, nullptr);
        QVERIFY(dialog);
        media::VideoPlayer &player = dialog->player();
        QCOMPARE(player.source(), QUrl::fromLocalFile(video));
        // The spies see only what is emitted from here on, so they are set up before the event
        // loop runs again in the wait below.
        QSignalSpy frames(&player, &media::VideoPlayer::frameChanged);
        QSignalSpy durations(&player, &media::VideoPlayer::durationChanged);
        QSignalSpy failed(&player, &media::VideoPlayer::failed);
        // Waiting for either signal lets a machine without the decoder go on to the skip at its
        // first failure instead of using up the ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty() || !failed.isEmpty(), 10000);
        if (frames.isEmpty())
            QSKIP("this machine has no decoder for Motion-JPEG AVI (GStreamer good plugins)");
        QCOMPARE(frames.first().first().value<QImage>().size(), QSize(160, 120));
        QCOMPARE(player.frame().size(), QSize(160, 120));
        // The duration is waited for separately, since it need not arrive before the first frame.
        QTRY_VERIFY(!durations.isEmpty());
        QVERIFY(player.durationMs() > 0);

        // 160 x 120 fitted into 260 x 420: 260 x 195 about the centre.
        const QImage shown = dialog->grab().toImage();
        const QRect area = dialog->videoRect();
        const QPoint centre = area.center();
        // The fitted frame reaches 130 pixels to each side of the centre and about 97 up and down,
        // so (-65, -45) lies near the middle of its upper left quarter and (65, 45) in the lower
        // right one. Grey limits instead of exact colours allow for JPEG loss and scaling.
        QVERIFY(qGray(shown.pixel(centre + QPoint(-65, -45))) < 40); // the frame's black quarter
        QVERIFY(qGray(shown.pixel(centre + QPoint(65, 45))) > 60);   // its colour elsewhere
        // The frame begins (420 - 195) / 2, about 112 pixels, below the top of the area, so a
        // point 30 pixels down is still in the white band.
        QCOMPARE(QColor(shown.pixel(area.topLeft() + QPoint(130, 30))), QColor(Qt::white)); // above the frame

        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
    }

    // The player plays local files and http(s) addresses only: any other
    // address fails without reaching the decoders.
    void videoPlayerRefusesOtherAddresses_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::newRow("ftp") << QUrl(u"ftp://127.0.0.1/clip.avi"_s);
        QTest::newRow("an application's scheme") << QUrl(u"zelko://clip.avi"_s);
        QTest::newRow("http without host") << QUrl(u"http:///clip.avi"_s);
    }
    void videoPlayerRefusesOtherAddresses()
    {
        QFETCH(QUrl, source);
        // Even a refused address gives a player object; the refusal comes as a signal. The spies
        // are attached after create() returns, so the failure has to be emitted later, from the
        // event loop.
        const std::unique_ptr<media::VideoPlayer> player = media::VideoPlayer::create(media::module(), source);
        QVERIFY2(player, qPrintable(media::module().unavailableReason()));
        QSignalSpy failed(player.get(), &media::VideoPlayer::failed);
        QSignalSpy frames(player.get(), &media::VideoPlayer::frameChanged);
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!player->isPlaying());
        QVERIFY(frames.isEmpty());
    }

    void imageElementValue()
    {
        const ImageElement a{1, u"a.png"_s, u"a.mp4"_s};
        const ImageElement b{1, u"a.png"_s, u"a.mp4"_s};
        QCOMPARE(a, b);
        // Equal elements must hash alike, or the set at the end would keep both a and b.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == ImageElement{2, u"a.png"_s, u"a.mp4"_s}));
        QCOMPARE(a.toString(), u"ImageElement(type: 1, imagePath: a.png, videoPath: a.mp4)"_s);
        QCOMPARE(QSet<ImageElement>({a, b}).size(), 1);
    }
};

// Supplies main() with an application object. The .moc include after it is needed because the
// class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(MediaViewersTest)
#include "test_media_viewers.moc"
