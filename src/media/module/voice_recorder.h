#pragma once

#include "media/media.h"

#include <QAudioFormat>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QAudioSource;
class QIODevice;

namespace zelko::media {

// The voice recorder on Qt Multimedia's audio input (see media.h).
class QtVoiceRecorder final : public QObject, public VoiceRecorder
{
    Q_OBJECT
public:
    QtVoiceRecorder();
    ~QtVoiceRecorder() override;

    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    QString start(const QString &path) override;
    QString startFrom(QIODevice *pcm, PcmFormat format, const QString &path) override;
    std::optional<QString> stop() override;
    bool isRecording() const override { return m_file.isOpen(); }

    // The level of a block of PCM samples in dBFS (peak; -100 for silence).
    static double peakDbfs(const QByteArray &pcm, const QAudioFormat &format);

private:
    QString _open(const QString &path, const QAudioFormat &format);
    void _readAvailable();
    void _writeHeader();
    void _close();

    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_input;
    QAudioFormat m_format;
    QFile m_file;
    qint64 m_dataBytes = 0;
    Handlers m_handlers;
};

} // namespace zelko::media
