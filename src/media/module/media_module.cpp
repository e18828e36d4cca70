// The entry point of the "zelko-media" module.

#include "media/module/media_logging.h"
#include "media/module/sound_player.h"
#include "media/module/video_playback.h"
#include "media/module/video_thumbnail.h"
#include "media/module/voice_recorder.h"

// This line holds the category's one definition; the module's other sources only see the
// declaration in media_logging.h.
Q_LOGGING_CATEGORY(lcMedia, "zelko.media")

namespace zelko::media {

namespace {

// Each create call hands the caller a new object to own, and the empty reason marks the module as
// available.
class QtMediaModule final : public Module
{
public:
    QString unavailableReason() const override { return {}; }
    std::unique_ptr<VoiceRecorder> createVoiceRecorder() override { return std::make_unique<QtVoiceRecorder>(); }
    std::unique_ptr<SoundPlayer> createSoundPlayer() override { return std::make_unique<QtSoundPlayer>(); }
    std::unique_ptr<VideoPlayback> createVideoPlayback(const QUrl &source) override
    {
        return std::make_unique<QtVideoPlayback>(source);
    }
    QCoro::Task<QString> writeThumbnail(QString videoPath, QString thumbnailPath, QSize maxSize, int quality,
                                        std::chrono::milliseconds timeout) override
    {
        // The media:: prefix picks the free function; without it the name would find this member
        // and the call would recurse without end.
        return media::writeThumbnail(std::move(videoPath), std::move(thumbnailPath), maxSize, quality, timeout);
    }
};

} // namespace

} // namespace zelko::media

extern "C" Q_DECL_EXPORT zelko::media::Module *zelko_media_module()
{
    // Built on the first call and kept by the module; later calls return the same pointer, so a
    // caller must not delete it.
    static zelko::media::QtMediaModule module;
    return &module;
}
