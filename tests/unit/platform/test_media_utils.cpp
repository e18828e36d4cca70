/*
 * Checks that a playable video gives a thumbnail and that bad input or an unwritable target gives
 * false. The cases write their videos into one temporary directory owned by the test object, so
 * input names have to differ between cases. getThumbnail() is awaitable, and QCoro::waitFor() runs
 * it to its end, so the checks that follow see the final result.
 */
#include "platform/media_utils.h"

#include "motion_jpeg_avi.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;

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
        // QStringLiteral takes its length from the array, so the embedded zeros survive, and
        // toLatin1() later writes one byte per character, 16 in all.
        QTest::newRow("truncated video header") << QStringLiteral("RIFF\x10\0\0\0AVI LIST");
    }
    void failsWithoutAVideo()
    {
        QFETCH(QString, content);
        const QString video = path(QStringLiteral("input-%1.avi").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        // isNull() and not isEmpty(): an empty but non-null string still has to create a file, of
        // zero bytes.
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
        // The smaller ratio decides: 400/640 = 0.625 against 300/360 = 0.83, so 360 becomes 225.
        // In the next row the height decides, 300/480 = 0.625.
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
        // For a 400 x 225 thumbnail the samples are (50, 28) and (350, 196), well inside opposite
        // quarters. Grey limits instead of exact colours leave room for JPEG loss.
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
