#pragma once

#include "media/media.h"

#include <QObject>

class QMediaPlayer;

namespace zelko::media {

// The voice-message player on Qt Multimedia (see SoundPlayer in media.h): one
// media player for the clip playing, made for it and released when it ends.
class QtSoundPlayer final : public QObject, public SoundPlayer
{
    Q_OBJECT
public:
    QtSoundPlayer() = default;
    ~QtSoundPlayer() override;

    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void toggle(const QUrl &source) override;
    void stop() override;
    QUrl playing() const override { return m_player ? m_source : QUrl(); }

private:
    // Drops the player (later: it may be inside one of its own signals).
    void release();
    void finished();
    void failed(const QString &reason);

    QMediaPlayer *m_player = nullptr; // the clip's, while it plays
    QUrl m_source;
    Handlers m_handlers;
};

} // namespace zelko::media
