/*
 * Plays one clip at a time, from a local file or an http(s) address. toggle() makes a new media
 * player for each accepted source, while a second toggle of the same source, the end of the media
 * or an error goes through stop(), which drops the player and then reports an empty address. A
 * non-null m_player is what counts as playing; m_source may still hold the last clip after that.
 */
#include "media/module/sound_player.h"

#include "media/module/media_logging.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace zelko::media {

namespace {

bool isPlayable(const QUrl &source)
{
    const QString scheme = source.scheme().toLower();
    if (source.isLocalFile()) // never a network share
        return source.host().isEmpty() && !source.toLocalFile().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !source.host().isEmpty();
}

} // namespace

QtSoundPlayer::~QtSoundPlayer()
{
    // Deleted by hand while the members still exist; left to the QObject base, the player would
    // outlive m_handlers.
    if (m_player) {
        m_player->disconnect(this);
        delete m_player;
    }
}

void QtSoundPlayer::toggle(const QUrl &source)
{
    if (m_player && source == m_source) {
        stop();
        return;
    }
    // Read before release() clears m_player: if an unplayable address cuts off a running clip, the
    // handler must still hear that it stopped.
    const bool wasPlaying = m_player;
    release();
    if (!isPlayable(source)) {
        if (wasPlaying && m_handlers.playingChanged)
            m_handlers.playingChanged({});
        if (m_handlers.failed)
            m_handlers.failed(source, QStringLiteral("只能播放本机文件或网络地址"));
        return;
    }

    m_source = source;
    m_player = new QMediaPlayer(this);
    auto *output = new QAudioOutput(m_player);
    m_player->setAudioOutput(output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            finished();
        else if (status == QMediaPlayer::InvalidMedia)
            failed(QStringLiteral("not a playable sound"));
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        failed(text.isEmpty() ? QStringLiteral("media error") : text);
    });
    m_player->setSource(source);
    m_player->play();
    if (m_handlers.playingChanged)
        m_handlers.playingChanged(source);
}

void QtSoundPlayer::stop()
{
    if (!m_player)
        return;
    release();
    if (m_handlers.playingChanged)
        m_handlers.playingChanged({});
}

void QtSoundPlayer::release()
{
    if (!m_player)
        return;
    // Disconnected before stopping, so that no late signal of the old player can end or fail the
    // clip that follows it.
    m_player->disconnect(this);
    m_player->stop();
    m_player->deleteLater();
    m_player = nullptr;
}

void QtSoundPlayer::finished()
{
    stop();
}

void QtSoundPlayer::failed(const QString &reason)
{
    // Copied first, because the playingChanged handler run by stop() may toggle another clip and
    // overwrite m_source.
    const QUrl source = m_source;
    qCWarning(lcMedia).noquote() << "voice clip cannot be played:" << reason;
    stop();
    if (m_handlers.failed)
        m_handlers.failed(source, reason);
}

} // namespace zelko::media
