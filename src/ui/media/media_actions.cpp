/*
 * Plays voice clips and opens videos for the chat, making the media objects when they are first
 * needed. playSound goes through soundPlayer, which builds one player, keeps it for later clips
 * and turns its callbacks into signals. openVideoOf sorts sources by kind: a local file goes
 * straight to openVideo, a web address gets there once FileCache has delivered the file. A source
 * of kind None is turned down before the module is touched.
 */
#include "ui/media/media_actions.h"

#include "common/logging.h"
#include "media/media.h"
#include "media/video_player.h"
#include "platform/file_cache.h"
#include "ui/components/toast_util.h"
#include "ui/media/video_player_dialog.h"

#include <QUrl>

namespace zelko {

namespace {

QUrl urlOf(const MediaSource &source)
{
    switch (source.kind) {
    case MediaSource::Kind::Network:
        return QUrl(source.location);
    case MediaSource::Kind::OwnLocalFile:
        return QUrl::fromLocalFile(source.location);
    case MediaSource::Kind::None:
        break;
    }
    return {};
}

// Turns a player's URL back into the form of MediaSource::location: a plain path for a local file,
// the URL's text otherwise. An empty URL gives an empty string, which stands for nothing playing.
QString locationOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

} // namespace

// Both pointers are kept but not owned, and must outlive this object. With a null cache, videos at
// web addresses are not opened.
MediaActions::MediaActions(FileCache *cache, media::Module *module, QObject *parent)
    : QObject(parent), m_cache(cache), m_module(module)
{
}

MediaActions::~MediaActions() = default;

media::Module &MediaActions::module()
{
    if (!m_module)
        m_module = &media::module();
    return *m_module;
}

media::SoundPlayer &MediaActions::soundPlayer()
{
    if (!m_sound) {
        m_sound = module().createSoundPlayer();
        media::SoundPlayer::Handlers handlers;
        // The handlers capture this without a guard, relying on the player being owned here and
        // destroyed with this object.
        handlers.playingChanged = [this](const QUrl &source) { emit playingSoundChanged(locationOf(source)); };
        handlers.failed = [this](const QUrl &source, const QString &reason) {
            ToastUtil::show(nullptr, QStringLiteral("语音播放失败"), false);
            emit soundFailed(locationOf(source), reason);
        };
        m_sound->setHandlers(std::move(handlers));
    }
    return *m_sound;
}

bool MediaActions::playSound(const MediaSource &source)
{
    if (source.isNone()) {
        qCWarning(lcUi) << "voice clip refused: not a web address nor this device's own file";
        return false;
    }
    soundPlayer().toggle(urlOf(source));
    // True means the request was handed to the player; trouble during playback is reported through
    // soundFailed.
    return true;
}

void MediaActions::stopSound()
{
    // Uses m_sound and not soundPlayer(), as playingSound does, so that a call before the first
    // clip does not load the module.
    if (m_sound)
        m_sound->stop();
}

QString MediaActions::playingSound() const
{
    return m_sound ? locationOf(m_sound->playing()) : QString();
}

VideoPlayerDialog *MediaActions::openVideo(const QString &localFile, QWidget *parent)
{
    std::unique_ptr<media::VideoPlayer> player =
        media::VideoPlayer::create(module(), localFile.isEmpty() ? QUrl() : QUrl::fromLocalFile(localFile));
    if (!player) {
        qCWarning(lcUi).noquote() << "no video player:" << module().unavailableReason();
        ToastUtil::show(parent, QStringLiteral("无法播放视频"), false);
        return nullptr;
    }
    // The dialog owns itself from here: it goes when closed, or with its parent.
    auto *dialog = new VideoPlayerDialog(std::move(player), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the caller receives a live dialog that later deletes itself; a
    // pointer kept for longer should be a QPointer.
    dialog->open();
    return dialog;
}

bool MediaActions::openVideoOf(const MediaSource &source, QWidget *parent)
{
    switch (source.kind) {
    case MediaSource::Kind::None:
        qCWarning(lcUi) << "video source refused: not a web address nor this device's own file";
        return false;
    case MediaSource::Kind::OwnLocalFile:
        openVideo(source.location, parent);
        // True says that the source was accepted, even if openVideo found no player and showed its
        // notice.
        return true;
    case MediaSource::Kind::Network:
        break;
    }
    if (!m_cache)
        return false;
    QPointer<MediaActions> self(this);
    QPointer<QWidget> host(parent);
    // A QPointer whose widget was deleted looks the same as one that was null from the start. This
    // flag tells them apart: a call without a parent still opens its video, while one whose parent
    // has gone opens nothing.
    const bool hadParent = parent;
    QCoro::connect(m_cache->getSingleFile(source.location), this,
                   [self, host, hadParent](const std::optional<FileCache::CachedFile> &file) {
                       if (!self || (hadParent && !host))
                           return;
                       if (!file) {
                           qCWarning(lcUi) << "video download failed";
                           ToastUtil::show(host, QStringLiteral("视频下载失败"), false);
                           return;
                       }
                       self->openVideo(file->path, host);
                   });
    return true;
}

} // namespace zelko
