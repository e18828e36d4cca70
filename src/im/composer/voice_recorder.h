#pragma once

#include <QAudioFormat>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QAudioSource;
class QIODevice;

namespace zelko {

// Records voice clips as uncompressed WAV files (plays everywhere) from the
// default microphone, and reports the input level (dBFS) while recording.
class VoiceRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kChannels = 2;

    explicit VoiceRecorder(QObject *parent = nullptr);
    ~VoiceRecorder() override;

    // Starts recording the default input device into `path`. Returns the
    // reason when it cannot start (no input device, unwritable file, the
    // device refused); "" when recording.
    QString start(const QString &path);
    // Records PCM of `format` read from `pcm` (open for reading) instead of a
    // device: the same file writing and level reporting.
    QString startFrom(QIODevice *pcm, const QAudioFormat &format, const QString &path);
    // Finishes the file: its path, or none when nothing was recording.
    std::optional<QString> stop();
    bool isRecording() const { return m_file.isOpen(); }

    // The level of a block of PCM samples in dBFS (peak; -100 for silence).
    static double peakDbfs(const QByteArray &pcm, const QAudioFormat &format);

signals:
    // The input level of the latest block, in dBFS (0 = full scale).
    void levelChanged(double dbfs);
    // The device stopped on its own (unplugged, refused); recording ended.
    void failed(const QString &reason);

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
};

} // namespace zelko
