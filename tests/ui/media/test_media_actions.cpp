// Sound and video through the module loaded on first use: a missing module
// fails every call with its reason (no crash), the voice-message player
// plays one clip at a time (a second play of the clip stops it, a clip that
// ends releases itself), and only a web address or this device's own file
// is ever played. Clips are short WAV files written here; the test machine
// may have no audio output, so the checks are on what the player intends.

#include "media/media.h"
#include "media/video_player.h"
#include "ui/media/media_actions.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

namespace {

// A WAV file of `ms` of silence, 16-bit mono at 8 kHz.
bool writeSilence(const QString &path, int ms)
{
    const quint32 dataBytes = quint32(8 * ms * 2);
    auto u32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
    auto u16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
    const QByteArray wav = "RIFF" + u32(36 + dataBytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000)
        + u32(16000) + u16(2) + u16(16) + "data" + u32(dataBytes) + QByteArray(int(dataBytes), '\0');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

ImMessage voiceMessage(const QString &sender, const QString &path, const QString &url = {})
{
    ImMessage message;
    message.msgID = sender + u':' + path;
    message.sender = sender;
    message.elemType = ImElemType::Sound;
    message.soundElem = ImSoundElem{path, url, 3};
    return message;
}

} // namespace

class MediaActionsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_long;  // plays for a minute
    QString m_other; // another clip as long
    QString m_short; // ends at once

    SentFileStore m_sent; // the clips "this device" sent

    MediaSource own(const QString &path)
    {
        const ImMessage message = voiceMessage(u"me"_s, path);
        m_sent.record(message.msgID, {path});
        return MediaSource::soundOf(message, &m_sent);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_long = m_dir.filePath(u"long.wav"_s);
        m_other = m_dir.filePath(u"other.wav"_s);
        m_short = m_dir.filePath(u"short.wav"_s);
        QVERIFY(writeSilence(m_long, 60000) && writeSilence(m_other, 60000) && writeSilence(m_short, 200));
    }

    void missingModuleFailsEveryCall()
    {
        QTemporaryDir empty;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"sound and video module cannot be loaded"_s));
        media::Module &missing = media::loadModule({empty.path()});
        const QString reason = missing.unavailableReason();
        QVERIFY(reason.contains(u"module"_s));

        const std::unique_ptr<media::VoiceRecorder> recorder = missing.createVoiceRecorder();
        QCOMPARE(recorder->start(m_dir.filePath(u"clip.wav"_s)), reason);
        QVERIFY(!recorder->isRecording());
        QVERIFY(!recorder->stop());
        QVERIFY(!QFile::exists(m_dir.filePath(u"clip.wav"_s)));
        QCOMPARE(QCoro::waitFor(missing.writeThumbnail(m_long, m_dir.filePath(u"t.jpg"_s), {400, 300}, 80,
                                                       std::chrono::seconds(1))),
                 reason);
        QVERIFY(!missing.createVideoPlayback(QUrl::fromLocalFile(m_long)));
        QVERIFY(!media::VideoPlayer::create(missing, QUrl::fromLocalFile(m_long)));

        // The chat screens' actions over it: a notice and a failure, no crash.
        QWidget window;
        window.show();
        MediaActions actions(nullptr, &missing);
        QVERIFY(!actions.openVideo(m_long, &window));
        QSignalSpy failed(&actions, &MediaActions::soundFailed);
        QVERIFY(actions.playSound(own(m_long)));
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(), m_long);
        QCOMPARE(failed.first().at(1).toString(), reason);
        QCOMPARE(actions.playingSound(), QString());
    }

    void oneClipAtATime()
    {
        MediaActions actions(nullptr);
        QSignalSpy changed(&actions, &MediaActions::playingSoundChanged);
        QVERIFY(actions.playSound(own(m_long)));
        QCOMPARE(actions.playingSound(), m_long);
        // Another clip replaces the first.
        QVERIFY(actions.playSound(own(m_other)));
        QCOMPARE(actions.playingSound(), m_other);
        // The clip playing, played again, stops.
        QVERIFY(actions.playSound(own(m_other)));
        QCOMPARE(actions.playingSound(), QString());
        QVERIFY(actions.playSound(own(m_long)));
        actions.stopSound();
        QCOMPARE(actions.playingSound(), QString());
        QCOMPARE(changed.size(), 5);
        const QStringList seen{changed.at(0).first().toString(), changed.at(1).first().toString(),
                               changed.at(2).first().toString(), changed.at(3).first().toString(),
                               changed.at(4).first().toString()};
        QCOMPARE(seen, (QStringList{m_long, m_other, QString(), m_long, QString()}));
    }

    // A clip that ends (or that the machine cannot play) releases its player
    // and says so; the next play of it starts it again.
    void finishedClipFreesItself()
    {
        MediaActions actions(nullptr);
        QSignalSpy changed(&actions, &MediaActions::playingSoundChanged);
        QVERIFY(actions.playSound(own(m_short)));
        QCOMPARE(actions.playingSound(), m_short);
        QTRY_COMPARE_WITH_TIMEOUT(actions.playingSound(), QString(), 30000);
        QCOMPARE(changed.last().first().toString(), QString());
        QVERIFY(actions.playSound(own(m_short)));
        QCOMPARE(actions.playingSound(), m_short);
        actions.stopSound();
    }

    // A peer's message never makes the client read a local or network-share
    // path: such a clip is refused before any player exists.
    void peerLocalPathsAreRefused_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("peer's local path") << u"peer"_s << m_long << QString();
        QTest::newRow("peer's network share") << u"peer"_s << u"\\\\host\\share\\a.wav"_s << QString();
        QTest::newRow("file URL") << u"peer"_s << QString() << QUrl::fromLocalFile(m_long).toString();
        QTest::newRow("share URL") << u"peer"_s << QString() << u"smb://host/share/a.wav"_s;
        QTest::newRow("own clip that is gone") << u"me"_s << m_dir.filePath(u"gone.wav"_s) << QString();
        // An own message whose path this device did not record (a forward of
        // someone else's clip) names a file that exists: still not read.
        QTest::newRow("own message, path not sent from here") << u"me"_s << m_long << QString();
    }
    void peerLocalPathsAreRefused()
    {
        QFETCH(QString, sender);
        QFETCH(QString, path);
        QFETCH(QString, url);
        ImMessage message = voiceMessage(sender, path, url);
        message.msgID = QString::fromUtf8(QTest::currentDataTag()); // none the other tests recorded
        if (sender == u"me"_s && path.contains(u"gone"_s))
            m_sent.record(message.msgID, {path}); // sent from here, then deleted
        const MediaSource source = MediaSource::soundOf(message, &m_sent);
        QVERIFY(source.isNone());
        MediaActions actions(nullptr);
        QSignalSpy changed(&actions, &MediaActions::playingSoundChanged);
        QVERIFY(!actions.playSound(source));
        QCOMPARE(actions.playingSound(), QString());
        QVERIFY(changed.isEmpty());
    }

    // The module's player itself plays nothing but files of this machine and
    // web addresses, whatever it is handed.
    void playerRefusesOtherSchemes_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::newRow("network share") << QUrl::fromLocalFile(u"//host/share/a.wav"_s);
        QTest::newRow("smb") << QUrl(u"smb://host/share/a.wav"_s);
        QTest::newRow("ftp") << QUrl(u"ftp://host/a.wav"_s);
        QTest::newRow("no scheme") << QUrl(u"a.wav"_s);
    }
    void playerRefusesOtherSchemes()
    {
        QFETCH(QUrl, source);
        const std::unique_ptr<media::SoundPlayer> player = media::module().createSoundPlayer();
        QString reason;
        media::SoundPlayer::Handlers handlers;
        handlers.failed = [&](const QUrl &, const QString &text) { reason = text; };
        player->setHandlers(handlers);
        player->toggle(source);
        QVERIFY(!reason.isEmpty());
        QVERIFY(player->playing().isEmpty());
    }
};

QTEST_MAIN(MediaActionsTest)
#include "test_media_actions.moc"
