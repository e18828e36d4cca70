/*
 * Records PCM samples from the default microphone, or from a device the caller supplies, into a
 * WAV file and reports the peak level of each block. Both ways of starting go through _open, which
 * truncates the file and writes a first header; readyRead then drives _readAvailable, which
 * appends samples until stop drains the input, rewrites the header with the final sizes and
 * closes. The open file is itself the recording state, so opening or closing m_file is what
 * changes isRecording.
 */
#include "media/module/voice_recorder.h"


#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace zelko::media {

namespace {

constexpr double kSilenceDbfs = -100.0;
constexpr int kWavHeaderBytes = 44;

// WAV header fields are little-endian whatever the host's byte order, so the bytes are laid out
// explicitly.
void putLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void putLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Largest distance from `offset`, as a fraction of full scale. With offset and scale 128, sample 0
// gives |0 - 128| / 128 = 1.0 and sample 128 gives 0. Bytes after the last whole sample are
// ignored.
template <typename T>
double peakOf(const QByteArray &pcm, double fullScale, double offset = 0)
{
    double peak = 0;
    const qsizetype count = pcm.size() / qsizetype(sizeof(T));
    for (qsizetype i = 0; i < count; ++i) {
        T sample;
        // Copied rather than cast, as the byte buffer need not be aligned for T.
        std::memcpy(&sample, pcm.constData() + i * sizeof(T), sizeof(T));
        peak = std::max(peak, std::abs((double(sample) - offset) / fullScale));
    }
    return peak;
}

QAudioFormat::SampleFormat sampleFormatOf(PcmFormat::Sample sample)
{
    switch (sample) {
    case PcmFormat::Sample::UInt8:
        return QAudioFormat::UInt8;
    case PcmFormat::Sample::Int16:
        return QAudioFormat::Int16;
    case PcmFormat::Sample::Int32:
        return QAudioFormat::Int32;
    case PcmFormat::Sample::Float:
        return QAudioFormat::Float;
    }
    return QAudioFormat::Unknown;
}

} // namespace

QtVoiceRecorder::QtVoiceRecorder() = default;

QtVoiceRecorder::~QtVoiceRecorder()
{
    // Completes the header of a recording still running when the recorder is destroyed.
    stop();
}

double QtVoiceRecorder::peakDbfs(const QByteArray &pcm, const QAudioFormat &format)
{
    double peak = 0;
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        // Unsigned 8-bit samples are centred on 128, hence the offset; the other formats are
        // centred on zero.
        peak = peakOf<quint8>(pcm, 128.0, 128.0);
        break;
    case QAudioFormat::Int16:
        peak = peakOf<qint16>(pcm, 32768.0);
        break;
    case QAudioFormat::Int32:
        peak = peakOf<qint32>(pcm, 2147483648.0);
        break;
    case QAudioFormat::Float:
        peak = peakOf<float>(pcm, 1.0);
        break;
    default:
        return kSilenceDbfs;
    }
    // The logarithm of zero is minus infinity, so silence and an empty block get the floor
    // instead.
    if (peak <= 0)
        return kSilenceDbfs;
    // An Int16 peak of 16384 is 0.5 of full scale, about -6 dBFS; full scale is 0.
    return std::max(kSilenceDbfs, 20.0 * std::log10(peak));
}

// Returns an empty string on success, otherwise the error text.
QString QtVoiceRecorder::start(const QString &path)
{
    if (isRecording())
        return QStringLiteral("已在录音");
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return QStringLiteral("没有可用的麦克风");
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    // The fallback may differ in rate, channels or sample type; the header is built from the
    // format passed to _open, so it still describes the samples.
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();

    if (const QString error = _open(path, format); !error.isEmpty())
        return error;
    m_source = std::make_unique<QAudioSource>(device, format);
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        // The file is closed before it is removed, so a failed start leaves none behind.
        _close();
        QFile::remove(path);
        m_source.reset();
        return QStringLiteral("麦克风无法打开");
    }
    connect(m_input, &QIODevice::readyRead, this, &QtVoiceRecorder::_readAvailable);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError && isRecording()) {
            // The file is finished before the handler runs, so the handler already sees the
            // recorder as idle.
            stop();
            if (m_handlers.failed)
                m_handlers.failed(QStringLiteral("麦克风已断开"));
        }
    });
    return {};
}

QString QtVoiceRecorder::startFrom(QIODevice *pcm, PcmFormat pcmFormat, const QString &path)
{
    if (isRecording())
        return QStringLiteral("已在录音");
    if (!pcm || !pcm->isReadable())
        return QStringLiteral("没有可用的麦克风");
    QAudioFormat format;
    format.setSampleRate(pcmFormat.sampleRate);
    format.setChannelCount(pcmFormat.channels);
    format.setSampleFormat(sampleFormatOf(pcmFormat.sample));
    // Also catches a sample type that sampleFormatOf mapped to Unknown.
    if (!format.isValid())
        return QStringLiteral("录音格式无效");
    if (const QString error = _open(path, format); !error.isEmpty())
        return error;
    // The device stays the caller's: m_source remains null, so stop() only disconnects from it.
    m_input = pcm;
    connect(m_input, &QIODevice::readyRead, this, &QtVoiceRecorder::_readAvailable);
    return {};
}

QString QtVoiceRecorder::_open(const QString &path, const QAudioFormat &format)
{
    // Set before _writeHeader, which reads both the format and the byte count.
    m_format = format;
    m_dataBytes = 0;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("无法写入录音文件");
    _writeHeader(); // rewritten with the sizes when the recording ends
    return {};
}

void QtVoiceRecorder::_readAvailable()
{
    if (!m_input || !isRecording())
        return;
    const QByteArray block = m_input->readAll();
    if (block.isEmpty())
        return;
    m_dataBytes += m_file.write(block);
    if (m_handlers.levelChanged)
        m_handlers.levelChanged(peakDbfs(block, m_format));
}

void QtVoiceRecorder::_writeHeader()
{
    const int bytesPerSample = m_format.bytesPerSample();
    const quint16 formatTag = m_format.sampleFormat() == QAudioFormat::Float ? 3 : 1; // IEEE float / PCM
    QByteArray header;
    header.reserve(kWavHeaderBytes);
    header.append("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the samples.
    putLe32(header, quint32(36 + m_dataBytes));
    header.append("WAVEfmt ", 8);
    putLe32(header, 16);
    putLe16(header, formatTag);
    putLe16(header, quint16(m_format.channelCount()));
    putLe32(header, quint32(m_format.sampleRate()));
    // Bytes per second, then bytes per frame: 16000 Hz mono Int16 gives 32000 and 2.
    putLe32(header, quint32(m_format.sampleRate() * m_format.channelCount() * bytesPerSample));
    putLe16(header, quint16(m_format.channelCount() * bytesPerSample));
    putLe16(header, quint16(bytesPerSample * 8));
    header.append("data", 4);
    putLe32(header, quint32(m_dataBytes));
    m_file.seek(0);
    m_file.write(header);
    // Back to the end of the samples, so that the next block is appended after them.
    m_file.seek(kWavHeaderBytes + m_dataBytes);
}

void QtVoiceRecorder::_close()
{
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    m_input = nullptr;
    if (m_file.isOpen()) {
        _writeHeader();
        m_file.close();
    }
}

std::optional<QString> QtVoiceRecorder::stop()
{
    if (!isRecording())
        return std::nullopt;
    _readAvailable(); // what the input still holds
    if (m_source) {
        // Disconnected first, so this deliberate stop never reaches the stateChanged handler.
        disconnect(m_source.get(), nullptr, this, nullptr);
        m_source->stop();
    }
    // Must precede the reset: the source owns the device that m_input points to.
    _close();
    m_source.reset();
    return m_file.fileName();
}

} // namespace zelko::media
