// The stand-in used when the sound and video module cannot be loaded, and the
// module's load through the shared loader.

#include "media/media.h"

#include "common/module_library.h"

#include <QTimer>

namespace zelko::media {

namespace {

// The module when it cannot be loaded: nothing records or plays, and every
// caller gets a failure that says why instead of a silent nothing.
class MissingModule final : public Module
{
public:
    explicit MissingModule(QString reason) : m_reason(std::move(reason)) {}

    QString unavailableReason() const override { return m_reason; }
    std::unique_ptr<VoiceRecorder> createVoiceRecorder() override { return std::make_unique<Recorder>(m_reason); }
    std::unique_ptr<SoundPlayer> createSoundPlayer() override { return std::make_unique<Player>(m_reason); }
    std::unique_ptr<VideoPlayback> createVideoPlayback(const QUrl &) override { return nullptr; }
    QCoro::Task<QString> writeThumbnail(QString, QString, QSize, int, std::chrono::milliseconds) override
    {
        // A copy: co_return moves from the expression it is given.
        co_return QString(m_reason);
    }

private:
    class Recorder final : public VoiceRecorder
    {
    public:
        explicit Recorder(QString reason) : m_reason(std::move(reason)) {}
        void setHandlers(Handlers) override {}
        QString start(const QString &) override { return m_reason; }
        QString startFrom(QIODevice *, PcmFormat, const QString &) override { return m_reason; }
        std::optional<QString> stop() override { return std::nullopt; }
        bool isRecording() const override { return false; }

    private:
        QString m_reason;
    };

    class Player final : public SoundPlayer
    {
    public:
        explicit Player(QString reason) : m_reason(std::move(reason)), m_alive(std::make_shared<bool>(true)) {}
        ~Player() override { *m_alive = false; }
        void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
        void toggle(const QUrl &source) override
        {
            // Reported from the event loop, as a real player's failure would be.
            QTimer::singleShot(0, [this, source, alive = m_alive] {
                if (*alive && m_handlers.failed)
                    m_handlers.failed(source, m_reason);
            });
        }
        void stop() override {}
        QUrl playing() const override { return {}; }

    private:
        QString m_reason;
        Handlers m_handlers;
        std::shared_ptr<bool> m_alive;
    };

    QString m_reason;
};

ModuleInfo moduleInfo()
{
    return {QStringLiteral("zelko-media"), kEntryPoint, QStringLiteral("the sound and video module"),
#ifdef ZELKO_MEDIA_BUILD_FOLDER
            QStringLiteral(ZELKO_MEDIA_BUILD_FOLDER), QStringLiteral(ZELKO_BUILD_ROOT)};
#else
            {}, {}};
#endif
}

} // namespace

Module &loadModule(const QStringList &folders)
{
    return zelko::loadModule<Module, MissingModule>(moduleInfo(), folders);
}

Module &module()
{
    return loadModuleOnce<Module, MissingModule>(moduleInfo());
}

} // namespace zelko::media
