// The local files this device sent: recorded by message ID, kept in the
// user's file across restarts, given back only while the file is there, and
// never for a message this device did not record.

#include "im/message/sent_file_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

class SentFileStoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString touch(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) ? path : QString();
    }

private slots:
    void recordedPathsSurviveARestart()
    {
        const QString video = touch(u"clip.mp4"_s);
        const QString snapshot = touch(u"clip.jpg"_s);
        const QString storeFile = m_dir.filePath(u"user/sent_files.json"_s);
        {
            SentFileStore store;
            store.open(storeFile);
            store.record(u"m1"_s, {video, snapshot});
            QCOMPARE(store.localPath(u"m1"_s), video);
        }
        SentFileStore store;
        QCOMPARE(store.localPath(u"m1"_s), QString());
        store.open(storeFile);
        QCOMPARE(store.localPath(u"m1"_s), video);
        QCOMPARE(store.localPath(u"m1"_s, SentFileStore::Slot::Snapshot), snapshot);
        QCOMPARE(store.localPath(u"unknown"_s), QString());
        QCOMPARE(store.pathsOf(u"m1"_s), (QStringList{video, snapshot}));

        // A file deleted since is no path to use.
        QVERIFY(QFile::remove(snapshot));
        QCOMPARE(store.localPath(u"m1"_s, SentFileStore::Slot::Snapshot), QString());

        // Another user's file holds none of these.
        store.open(m_dir.filePath(u"other/sent_files.json"_s));
        QCOMPARE(store.localPath(u"m1"_s), QString());
    }

    void oldestEntriesGoPastTheCap()
    {
        const QString file = touch(u"a.txt"_s);
        const QString storeFile = m_dir.filePath(u"capped/sent_files.json"_s);
        SentFileStore store(3);
        store.open(storeFile);
        for (const QString &id : {u"m0"_s, u"m1"_s, u"m2"_s, u"m3"_s})
            store.record(id, {file});
        QCOMPARE(store.localPath(u"m0"_s), QString());
        QCOMPARE(store.localPath(u"m1"_s), file);
        // Recording a message again does not make it newer than it is.
        store.record(u"m1"_s, {file});
        store.record(u"m4"_s, {file});
        QCOMPARE(store.localPath(u"m1"_s), QString());
        SentFileStore reopened(2);
        reopened.open(storeFile);
        QCOMPARE(reopened.localPath(u"m2"_s), QString());
        QCOMPARE(reopened.localPath(u"m3"_s), file);
        QCOMPARE(reopened.localPath(u"m4"_s), file);
    }
};

QTEST_GUILESS_MAIN(SentFileStoreTest)
#include "test_sent_file_store.moc"
