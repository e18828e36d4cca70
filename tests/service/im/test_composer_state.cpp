// Message list rows and time separators, the composer's text editing, the
// recording states and the WAV recorder of the sound module (no service
// needed).

#include "signed_in_world.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace zelko;
using world::ChatClient;
using namespace Qt::Literals::StringLiterals;

// Drives the message list notifier and the composer directly and compares the values their
// notifiers hold afterwards. A slot ending in _data fills a table, and the slot of the same name
// runs once per row and reads the columns with QFETCH. The list and client objects are local to
// each test, so no state passes from one test to the next. The recording tests hand the composer a
// QBuffer in place of a microphone, feed it PCM by hand and then check the file it wrote in a
// temporary directory.
Q_DECLARE_METATYPE(QList<qint64>)

namespace {

// The ID is made from the timestamp, so 300 gives "m300" and tests can name a row by it; two equal
// timestamps would give two rows with one ID. Rows keep the caller's order, and callers pass the
// newest first.
QList<ImMessage> messagesAt(const QList<qint64> &timestamps)
{
    QList<ImMessage> messages;
    for (qint64 ts : timestamps) {
        ImMessage m;
        m.msgID = u"m"_s + QString::number(ts);
        m.timestamp = ts;
        messages << m;
    }
    return messages;
}

// Reads the flags in row order, newest first, so the result lines up with the expected list for
// both pages joined.
QList<bool> separators(const MessageListNotifier &list)
{
    QList<bool> flags;
    for (const MessageData &row : list.value())
        flags << row.showTime;
    return flags;
}

// PCM of a constant sample value, 16-bit mono.
QByteArray pcm16(qint16 value, int samples)
{
    // The bytes start undefined, which works only because the loop writes both bytes of each
    // sample. The byte order is fixed to little-endian, as WAV data needs, whatever the host uses.
    QByteArray bytes(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian(value, bytes.data() + i * 2);
    return bytes;
}

media::PcmFormat mono16()
{
    return {16000, 1, media::PcmFormat::Sample::Int16};
}

} // namespace

class TestComposerState : public QObject
{
    Q_OBJECT

private slots:
    void timeSeparators_data()
    {
        // In "sixty seconds", 940 is labelled at 1000 - 940 = 60, and 930 only as the oldest row
        // of its page. That forced label does not become the reference for the next page: 880 is
        // measured from 940, giving 60 and no label, while 879 gives 61 and a label. Measured from
        // 930, 879 would be just 51 s away.
        QTest::addColumn<QList<qint64>>("firstPage");
        QTest::addColumn<QList<qint64>>("olderPage");
        QTest::addColumn<QList<bool>>("expected");
        // Newest first. The first page labels a row exactly 60 s older than
        // the last labelled one; an older page needs more than 60 s; the
        // oldest row of each page is always labelled.
        QTest::newRow("sixty seconds") << QList<qint64>{1000, 940, 930} << QList<qint64>{880, 879, 800}
                                       << QList<bool>{true, true, true, false, true, true};
        // 995 is 5 s from its neighbour and gets its label only as the last row of its page; 990
        // is a whole page by itself.
        QTest::newRow("oldest row of a page") << QList<qint64>{1000, 995} << QList<qint64>{990}
                                              << QList<bool>{true, true, true};
    }

    void timeSeparators()
    {
        QFETCH(QList<qint64>, firstPage);
        QFETCH(QList<qint64>, olderPage);
        QFETCH(QList<bool>, expected);
        MessageListNotifier list;
        list.initMessageList(messagesAt(firstPage));
        list.addMessageList(messagesAt(olderPage));
        QCOMPARE(separators(list), expected);
    }

    void listEdits()
    {
        MessageListNotifier list;
        list.initMessageList(messagesAt({300, 200, 100}));
        // A failed first page keeps the rows.
        list.initMessageList(std::nullopt);
        QCOMPARE(list.value().size(), 3);
        // A new message more than a minute after the last labelled one is labelled.
        list.insertMessage(messagesAt({400}).first());
        QVERIFY(list.value().first().showTime);
        // The rows are now 400, 300, 200, 100. A revoked row keeps its place, so m200 is still
        // found at index 2.
        list.revokeMessage(u"m200"_s);
        QVERIFY(isRevoked(list.value().at(2).message));
        list.setSelected(u"m300"_s, true);
        list.setSelected(u"m100"_s, true);
        // With no message named, the delete takes the marked rows 300 and 100, which leaves 400
        // and 200.
        list.deleteMessage(std::nullopt); // the selected rows
        QCOMPARE(list.value().size(), 2);
        // An ID that matches no row is passed over and does not stop the other one from being
        // removed.
        list.deleteMessages({u"m400"_s, u"unknown"_s});
        QCOMPARE(list.value().size(), 1);
        QCOMPARE(list.value().first().message.msgID, u"m200"_s);
    }

    void mentions_data()
    {
        // Picking members replaces the @ with "@Name " for each of them, and the caret ends after
        // the last space. In "hello @" the @ sits at 6, "@Ann " takes 5 characters and "@Bo "
        // takes 4, which gives starts 6 and 11 and caret 15. A cursor of -1 counts as the end of
        // the text, and letters typed after the @ stay behind the inserted names.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<int>("expectedCursor");
        QTest::newRow("after @") << u"hello @"_s << 7 << u"hello @Ann @Bo "_s << QList<int>{6, 11} << 15;
        QTest::newRow("full-width ＠") << u"hi ＠"_s << -1 << u"hi @Ann @Bo "_s << QList<int>{3, 8} << 12;
        QTest::newRow("typed filter after @") << u"a @An"_s << 5 << u"a @Ann @Bo An"_s << QList<int>{2, 7} << 11;
        QTest::newRow("no @ replaces the character before the caret")
            << u"xy"_s << 2 << u"x@Ann @Bo "_s << QList<int>{1, 6} << 10;
        QTest::newRow("caret at the start") << u"xy"_s << 0 << u"xy"_s << QList<int>{} << 0;
    }

    void mentions()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, expected);
        QFETCH(QList<int>, starts);
        QFETCH(int, expectedCursor);
        ChatClient client;
        client.composer->textFieldProvider().set(ComposerText{text, cursor, {}});
        client.composer->onMembersSelected({{u"u1"_s, u"Ann"_s, 0}, {u"u2"_s, u"Bo"_s, 0}});
        const ComposerText field = client.composer->textFieldProvider().value();
        QCOMPARE(field.text, expected);
        QList<int> got;
        for (const MentionInfo &m : field.mentions)
            got << m.startIndex;
        QCOMPARE(got, starts);
        QCOMPARE(field.cursor, expectedCursor);
    }

    void emojiAndBlankText()
    {
        ChatClient client;
        QSignalSpy focus(client.composer, &TimSendMsgBodyService::focusRequested);
        client.composer->textFieldProvider().set(ComposerText{u"ab"_s, 1, {}});
        client.composer->insertEmoji(u"[TUIEmoji_Smile]"_s);
        QCOMPARE(client.composer->textFieldProvider().value().text, u"a[TUIEmoji_Smile]b"_s);
        // The caret moves past the 16 characters of the emoji code: 1 + 16 = 17.
        QCOMPARE(client.composer->textFieldProvider().value().cursor, 17);
        QCOMPARE(focus.size(), 1);

        // Spaces only: nothing is sent and the text stays.
        client.composer->textFieldProvider().set(ComposerText{u"   "_s, 3, {}});
        client.composer->sendTextMessage({}, u"peer"_s);
        QCOMPARE(client.composer->textFieldProvider().value().text, u"   "_s);
        QVERIFY(client.messages->messageListProvider().value().isEmpty());
    }

    void levels_data()
    {
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("level");
        // The scale runs from -40 to 0 dBFS, so the level is (dbfs + 40) / 40 held between 0 and
        // 1: -20 gives 20 / 40 = 0.5, and +3 would give 1.075 without the upper bound.
        QTest::newRow("-60") << -60.0 << 0.0;
        QTest::newRow("-40") << -40.0 << 0.0;
        QTest::newRow("-20") << -20.0 << 0.5;
        QTest::newRow("0") << 0.0 << 1.0;
        QTest::newRow("+3") << 3.0 << 1.0;
    }

    void levels()
    {
        QFETCH(double, dbfs);
        QFETCH(double, level);
        QCOMPARE(TimSendMsgBodyService::levelOf(dbfs), level);
    }

    void noInputDeviceFailsClearly()
    {
        QTemporaryDir temp;
        ChatClient client(u"ws://127.0.0.1:9/im"_s, {}, temp.path());
        QSignalSpy failed(client.composer, &TimSendMsgBodyService::recordingFailed);
        // The failure can be checked only where no recording can start. If one does start, it is
        // cancelled before the test is skipped.
        if (client.composer->startRecording()) {
            client.composer->cancelRecording();
            QSKIP("this machine has a microphone");
        }
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QVERIFY(client.composer->showEditText().value());
        QCOMPARE(client.composer->recordDurationProvider().value(), 0);
        QVERIFY(QDir(temp.path()).isEmpty());
    }

    void recordingWritesWavAndStopsAtTheLimit()
    {
        QTemporaryDir temp;
        ChatClient client(u"ws://127.0.0.1:9/im"_s, {}, temp.path());
        QBuffer pcm;
        pcm.open(QIODevice::ReadWrite);
        QVERIFY(client.composer->startRecordingFrom(&pcm, mono16()));
        QVERIFY(!client.composer->showEditText().value());
        QVERIFY(!client.composer->startRecordingFrom(&pcm, mono16())); // one at a time

        // Half of full scale is about -6 dBFS: level (40 - 6) / 40.
        const QByteArray block = pcm16(16384, 1600);
        // Appending to the byte array leaves the device's position alone and emits nothing, so the
        // test rewinds to 0 and emits readyRead() itself. Writing through the device would move
        // the position past the new bytes.
        pcm.buffer().append(block);
        pcm.seek(0);
        emit pcm.readyRead();
        QCOMPARE(qRound(client.composer->dbLevelProvider().value() * 100), qRound((40 - 6.0206) / 40 * 100));

        // Left running: stopped (and handed to sending) at the limit.
        QTRY_VERIFY_WITH_TIMEOUT(client.composer->showEditText().value(), 30000);
        QCOMPARE(client.composer->recordDurationProvider().value(), 0);
        QFile wav(client.composer->recordingPath());
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const QByteArray bytes = wav.readAll();
        QCOMPARE(bytes.left(4), QByteArray("RIFF"));
        QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
        // In the 44-byte header the sample rate is at offset 24 and the data size at 40. The size
        // must be 1600 samples * 2 bytes = 3200, so it has to be filled in once the amount of
        // audio is known.
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 24), 16000u);
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(block.size()));
        QCOMPARE(bytes.mid(44), block);
    }

    void cancelDeletesTheClip()
    {
        QTemporaryDir temp;
        ChatClient client(u"ws://127.0.0.1:9/im"_s, {}, temp.path());
        QBuffer pcm;
        pcm.open(QIODevice::ReadWrite);
        QVERIFY(client.composer->startRecordingFrom(&pcm, mono16()));
        // The path is read while the recording runs. The file exists from the start, even with no
        // samples fed, so the cancel has something to remove.
        const QString path = client.composer->recordingPath();
        QVERIFY(QFile::exists(path));
        client.composer->cancelRecording();
        QVERIFY(!QFile::exists(path));
        QVERIFY(client.composer->showEditText().value());
        // A stop after 0 s sends nothing but returns to text mode.
        QVERIFY(client.composer->startRecordingFrom(&pcm, mono16()));
        client.composer->stopAndSend();
        QVERIFY(client.composer->showEditText().value());
        QVERIFY(client.messages->messageListProvider().value().isEmpty());
    }
};

QTEST_MAIN(TestComposerState)
#include "test_composer_state.moc"
