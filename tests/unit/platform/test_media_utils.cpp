#include "platform/media_utils.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace zelko;

namespace {

// Writes a Motion-JPEG AVI of `frames` frames (solid colours) of the given
// size: the simplest video format the platform's decoders read.
bool writeMotionJpegAvi(const QString &path, QSize size, int frames, int fps = 10)
{
    QList<QByteArray> jpegs;
    for (int i = 0; i < frames; ++i) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 40) % 360, 200, 220));
        QPainter(&image).fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::black);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG", 90))
            return false;
        jpegs << buffer.data();
    }

    auto u32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
    auto u16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
    auto chunk = [&](const QByteArray &id, QByteArray data) {
        const quint32 length = quint32(data.size());
        if (data.size() % 2)
            data.append('\0');
        return id + u32(length) + data;
    };
    auto list = [&](const QByteArray &type, const QByteArray &data) { return chunk("LIST", type + data); };
    const quint32 w = quint32(size.width()), h = quint32(size.height());
    quint32 largest = 0;
    for (const QByteArray &jpeg : jpegs)
        largest = qMax(largest, quint32(jpeg.size()));

    const QByteArray avih = u32(1000000 / fps) + u32(0) + u32(0) + u32(0x10) + u32(quint32(frames)) + u32(0)
        + u32(1) + u32(largest) + u32(w) + u32(h) + QByteArray(16, 0);
    const QByteArray strh = QByteArray("vidsMJPG") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) + u32(quint32(fps))
        + u32(0) + u32(quint32(frames)) + u32(largest) + u32(0xFFFFFFFF) + u32(0)
        + u16(0) + u16(0) + u16(quint16(w)) + u16(quint16(h));
    const QByteArray strf = u32(40) + u32(w) + u32(h) + u16(1) + u16(24) + QByteArray("MJPG") + u32(w * h * 3)
        + u32(0) + u32(0) + u32(0) + u32(0);
    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    QByteArray movi = "movi";
    QByteArray index;
    for (const QByteArray &jpeg : jpegs) {
        index += QByteArray("00dc") + u32(0x10) + u32(quint32(movi.size())) + u32(quint32(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }
    const QByteArray riff = chunk("RIFF", QByteArray("AVI ") + hdrl + chunk("LIST", movi) + chunk("idx1", index));

    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(riff) == riff.size();
}

} // namespace

class MediaUtilsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void failsWithoutAVideo_data()
    {
        QTest::addColumn<QString>("content"); // null: no file at all
        QTest::newRow("missing file") << QString();
        QTest::newRow("text file") << QStringLiteral("just some text, not a video\n");
        QTest::newRow("empty file") << QStringLiteral("");
        QTest::newRow("truncated video header") << QStringLiteral("RIFF\x10\0\0\0AVI LIST");
    }
    void failsWithoutAVideo()
    {
        QFETCH(QString, content);
        const QString video = path(QStringLiteral("input-%1.avi").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        if (!content.isNull()) {
            QFile file(video);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toLatin1());
        }
        const QString out = path(QStringLiteral("out-fail.jpg"));
        // A short time-out: a damaged file may never give a frame nor an error.
        QVERIFY(!QCoro::waitFor(MediaUtils::getThumbnail(video, out, std::chrono::milliseconds(1500))));
        QVERIFY(!QFile::exists(out));
    }

    // A real video: the thumbnail is a JPEG that fits 400 x 300 with the
    // video's aspect, showing the first frame.
    void thumbnailOfARealVideo_data()
    {
        QTest::addColumn<QSize>("videoSize");
        QTest::addColumn<QSize>("thumbnailSize");
        QTest::newRow("wide, shrunk") << QSize(640, 360) << QSize(400, 225);
        QTest::newRow("tall, shrunk") << QSize(240, 480) << QSize(150, 300);
        QTest::newRow("small, kept") << QSize(160, 120) << QSize(160, 120);
    }
    void thumbnailOfARealVideo()
    {
        QFETCH(QSize, videoSize);
        QFETCH(QSize, thumbnailSize);
        const QString video = path(QStringLiteral("clip-%1x%2.avi").arg(videoSize.width()).arg(videoSize.height()));
        QVERIFY(writeMotionJpegAvi(video, videoSize, 10));
        const QString out = path(QStringLiteral("thumb-%1.jpg").arg(videoSize.width()));
        if (!QCoro::waitFor(MediaUtils::getThumbnail(video, out)))
            QSKIP("this machine has no decoder for Motion-JPEG AVI (GStreamer good plugins)");

        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(3).startsWith("\xFF\xD8\xFF")); // JPEG signature
        const QImage thumbnail(out);
        QCOMPARE(thumbnail.size(), thumbnailSize);
        // First frame: black top-left quarter, coloured elsewhere.
        QVERIFY(qGray(thumbnail.pixel(thumbnailSize.width() / 8, thumbnailSize.height() / 8)) < 40);
        QVERIFY(qGray(thumbnail.pixel(thumbnailSize.width() * 7 / 8, thumbnailSize.height() * 7 / 8)) > 60);
    }

    void failsWhenTheTargetCannotBeWritten()
    {
        const QString video = path(QStringLiteral("clip-target.avi"));
        QVERIFY(writeMotionJpegAvi(video, QSize(160, 120), 5));
        QVERIFY(!QCoro::waitFor(MediaUtils::getThumbnail(video, path(QStringLiteral("no/such/folder/t.jpg")))));
    }
};

QTEST_MAIN(MediaUtilsTest)
#include "test_media_utils.moc"
