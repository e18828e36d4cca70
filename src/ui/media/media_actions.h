#pragma once

#include "ui/media/media_source.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace zelko {

class FileCache;
class VideoPlayerDialog;

namespace media {
class Module;
class SoundPlayer;
} // namespace media

// What the chat screens do with the sound and video of messages: play a
// voice clip (one at a time: playing the clip that plays stops it, another
// clip replaces it) and open the video player. The sound and video module is
// loaded on the first call, not before. Only a web address or this device's
// own file (MediaSource) is ever played.
class MediaActions : public QObject
{
    Q_OBJECT
public:
    // `module`: the sound and video module to use; null for the one loaded
    // on first use.
    explicit MediaActions(FileCache *cache, media::Module *module = nullptr, QObject *parent = nullptr);
    ~MediaActions() override;

    // Plays the clip, or stops it when it is the one playing. False (and
    // nothing played) for a source that is none.
    bool playSound(const MediaSource &source);
    void stopSound();
    // The location of the clip playing; "" when none is.
    QString playingSound() const;

    // Opens the video player for a local file, modal over `parent`'s window;
    // it deletes itself once closed. Null when there is no player (the
    // module is missing: a notice says why).
    VideoPlayerDialog *openVideo(const QString &localFile, QWidget *parent);
    // The video of a message: its own file at once, a web address once the
    // file cache holds it (nothing when the download fails or `parent` is
    // gone by then). False, and nothing opened, for a source that is none.
    bool openVideoOf(const MediaSource &source, QWidget *parent);

signals:
    // The clip now playing (its location); "" when none is. A bubble shows
    // whether it is the one playing.
    void playingSoundChanged(const QString &location);
    // A clip could not be played (`reason` is also shown as a notice).
    void soundFailed(const QString &location, const QString &reason);

private:
    media::Module &module();
    media::SoundPlayer &soundPlayer();

    FileCache *m_cache;
    media::Module *m_module;
    std::unique_ptr<media::SoundPlayer> m_sound; // made on the first clip
};

} // namespace zelko
