#include "media/module/video_thumbnail.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QImage>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

namespace zelko::media {

namespace {

// Opens a video (paused, silent) until its first decodable frame, an error, the end
// of the media or the time-out, whichever comes first; then emits done().
class FirstFrameGrab : public QObject
{
    Q_OBJECT
public:
    FirstFrameGrab(const QString &path, std::chrono::milliseconds timeout)
    {
        m_player.setVideoSink(&m_sink);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            if (m_finished || !frame.isValid())
                return;
            QImage image = frame.toImage();
            if (image.isNull())
                return;
            m_image = std::move(image);
            finish({});
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString &text) { finish(text.isEmpty() ? QStringLiteral("media error") : text); });
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia)
                finish(QStringLiteral("not a playable video"));
            else if (status == QMediaPlayer::EndOfMedia)
                finish(QStringLiteral("the video has no frame"));
        });
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, [this] { finish(QStringLiteral("timed out")); });
        m_timeout.start(timeout);
        m_player.setSource(QUrl::fromLocalFile(path));
        // Paused: the pipeline prerolls and hands over its first frame only, so
        // no further frames are in flight when the player is stopped.
        m_player.pause();
    }

    QImage image() const { return m_image; }
    QString error() const { return m_error; }

signals:
    void done();

private:
    void finish(const QString &error)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_error = error;
        m_timeout.stop();
        // Stopping from inside a player signal is allowed; the player is
        // destroyed later, with this object, outside its own call stack.
        QTimer::singleShot(0, this, [this] {
            m_player.stop();
            emit done();
        });
    }

    QMediaPlayer m_player;
    QVideoSink m_sink;
    QTimer m_timeout;
    QImage m_image;
    QString m_error;
    bool m_finished = false;
};

} // namespace

QCoro::Task<QString> writeThumbnail(QString videoPath, QString thumbnailPath, QSize maxSize, int quality,
                                    std::chrono::milliseconds timeout)
{
    if (!QFileInfo(videoPath).isFile())
        co_return QStringLiteral("no such file: ") + videoPath;
    if (thumbnailPath.isEmpty())
        co_return QStringLiteral("no thumbnail path");

    auto grab = std::make_unique<FirstFrameGrab>(videoPath, timeout);
    // done() is always queued, so it cannot fire before this wait starts.
    co_await qCoro(grab.get(), &FirstFrameGrab::done);
    if (!grab->error().isEmpty())
        co_return grab->error();

    QImage image = grab->image();
    grab.reset();
    if (image.width() > maxSize.width() || image.height() > maxSize.height())
        image = image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!image.convertToFormat(QImage::Format_RGB32).save(thumbnailPath, "JPG", quality))
        co_return QStringLiteral("cannot write ") + thumbnailPath;
    co_return QString();
}

} // namespace zelko::media

#include "video_thumbnail.moc"
