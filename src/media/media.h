#pragma once

// Sound and video: voice recording, video thumbnails, video playback and the
// voice-message player. They live in a module of their own
// ("zelko-media") that the client loads the first time it needs one of them,
// because Qt Multimedia brings some twenty shared libraries (the sound
// server's among them) whose loading would otherwise come before the
// window's first frame. Nothing here names a Qt Multimedia type, and
// everything is header-only, so the module needs no symbol of the program
// that loads it.

#include <QCoro/QCoroTask>
#include <QSize>
#include <QStringList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QImage;
class QIODevice;

namespace zelko::media {

// The layout of raw PCM samples.
struct PcmFormat
{
    enum class Sample { UInt8, Int16, Int32, Float };

    int sampleRate = 16000;
    int channels = 1;
    Sample sample = Sample::Int16;
};

// Records voice clips as uncompressed WAV files (they play everywhere) and
// reports the input level while recording. The handlers run on the thread of
// the event loop; none runs once the recorder is destroyed.
class VoiceRecorder
{
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kChannels = 2;

    struct Handlers
    {
        // The input level of the latest block, in dBFS (0 = full scale).
        std::function<void(double dbfs)> levelChanged;
        // The device stopped on its own (unplugged, refused); recording ended.
        std::function<void(const QString &reason)> failed;
    };

    virtual ~VoiceRecorder() = default;
    virtual void setHandlers(Handlers handlers) = 0;
    // Starts recording the default microphone into `path`. Returns the reason
    // when it cannot start (no microphone, unwritable file, the device
    // refused); "" when recording.
    virtual QString start(const QString &path) = 0;
    // Records PCM of `format` read from `pcm` (open for reading, outliving
    // the recording) instead of a device: the same file and level reports.
    virtual QString startFrom(QIODevice *pcm, PcmFormat format, const QString &path) = 0;
    // Finishes the file: its path, or none when nothing was recording.
    virtual std::optional<QString> stop() = 0;
    virtual bool isRecording() const = 0;
};

// Plays one voice clip at a time. Playing the clip that plays stops it;
// playing another stops the first. A clip that ends (or fails) releases its
// player. The handlers run on the thread of the event loop.
class SoundPlayer
{
public:
    struct Handlers
    {
        // The clip now playing; an empty URL when none is.
        std::function<void(const QUrl &source)> playingChanged;
        // A clip could not be played (no audio output, not a sound file).
        std::function<void(const QUrl &source, const QString &reason)> failed;
    };

    virtual ~SoundPlayer() = default;
    virtual void setHandlers(Handlers handlers) = 0;
    // Plays a local file or an http(s) address (anything else fails), or
    // stops it when it is the clip playing.
    virtual void toggle(const QUrl &source) = 0;
    virtual void stop() = 0;
    // The clip playing; empty when none is.
    virtual QUrl playing() const = 0;
};

// The end-of-video rule of the video player: while playing, a video of at
// least one second with less than 200 ms left is rewound and paused on its
// first frame, once (until it is played again).
inline bool shouldRewind(bool playing, qint64 durationMs, qint64 positionMs, bool endReached)
{
    return playing && !endReached && durationMs >= 1000 && durationMs - positionMs < 200;
}

// Plays one video and hands out its decoded frames (the screen that shows
// the video paints them). Once loaded, the video plays; a video that runs to
// its end is rewound and paused on its first frame (see shouldRewind). The
// handlers run on the thread of the event loop; none runs once the playback
// is destroyed.
class VideoPlayback
{
public:
    struct Handlers
    {
        // A new frame, already converted for painting.
        std::function<void(const QImage &frame)> frameChanged;
        std::function<void(qint64 positionMs)> positionChanged;
        std::function<void(qint64 durationMs)> durationChanged;
        std::function<void(bool playing)> playingChanged;
        // The video cannot be played (not a video, no decoder, unreadable).
        std::function<void(const QString &reason)> failed;
    };

    virtual ~VideoPlayback() = default;
    virtual void setHandlers(Handlers handlers) = 0;
    // Pauses while playing, else plays (clearing the end flag).
    virtual void togglePlay() = 0;
    virtual bool isPlaying() const = 0;
    // The video ran to its end and was rewound.
    virtual bool endReached() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;
};

// The loaded module. It lives until the process ends.
class Module
{
public:
    // Why the module is missing; "" when it is loaded.
    virtual QString unavailableReason() const = 0;
    virtual std::unique_ptr<VoiceRecorder> createVoiceRecorder() = 0;
    virtual std::unique_ptr<SoundPlayer> createSoundPlayer() = 0;
    // The playback of `source` (a local file or an http(s) address; anything
    // else fails), starting to play it once loaded; an empty source plays
    // nothing. Null when there is no player (the module is missing).
    virtual std::unique_ptr<VideoPlayback> createVideoPlayback(const QUrl &source) = 0;
    // Decodes the first frame of the local video `videoPath`, shrinks it to
    // fit `maxSize` keeping its aspect, and writes it to `thumbnailPath` as a
    // JPEG of `quality`. "" on success, else what failed (no such file, not a
    // video, no frame within `timeout`, unwritable target).
    virtual QCoro::Task<QString> writeThumbnail(QString videoPath, QString thumbnailPath, QSize maxSize, int quality,
                                                std::chrono::milliseconds timeout) = 0;

protected:
    ~Module() = default;
};

// The module, loaded on the first call from the program's folder, the
// "lib/zelko" folder beside it, or (for a program of the build tree) where
// the build put it. When it cannot be loaded, a stand-in whose every
// recording, clip, video and thumbnail fails with the reason is returned.
Module &module();

// The module from the first of `folders` that holds a loadable one, else the
// stand-in (for tests of a missing module).
Module &loadModule(const QStringList &folders);

// The name of the module's entry point: `Module *zelko_media_module()`.
inline constexpr char kEntryPoint[] = "zelko_media_module";

} // namespace zelko::media
