#pragma once

#include "im/records/message_rows.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

namespace zelko {

class FileCache;
class SentFileStore;
class TimMessageService;

// What a message row shows beyond its own message, looked up when the row is
// first shown (never while painting) and written into the open conversation's
// message list state: the message a reply quotes (one lookup per quoted
// message ID however many replies quote it; found messages and misses are
// remembered) and the state of a file card.
class MessageRowLookups : public QObject
{
    Q_OBJECT
public:
    // The states of a file card (MessageData::fileState).
    enum FileState {
        OwnFile = 0,     // a file this device sent: its local copy is used
        NotDownloaded = 1,
        Downloaded = 2,  // in the downloaded files
        Downloading = 3,
    };

    // `downloads` holds the downloaded files (none: every received file is
    // still to download).
    MessageRowLookups(TimMessageService &messages, FileCache *downloads, QObject *parent = nullptr);

    // Looks up what `row` still lacks: the quote of a reply, the state of a
    // file. `sentFiles` are the files this device sent (may be null).
    void rowShown(const MessageData &row, const SentFileStore *sentFiles);

    // Sets the quoted message of a reply row (looked up once per quoted ID).
    void lookUpReply(const MessageData &row);
    // Sets the state of a file row: its own file when this device sent it
    // and the file is still there, else downloaded or not.
    void checkFileState(const MessageData &row, const SentFileStore *sentFiles);

private:
    QCoro::Task<void> _findReply(QString replyToId);

    TimMessageService &m_messages;
    QPointer<FileCache> m_downloads;
    // Reply lookups by quoted ID: rows waiting for each running lookup,
    // found messages, and IDs that found nothing.
    QHash<QString, QStringList> m_replyWaiting;
    QHash<QString, ImMessage> m_replyFound;
    QSet<QString> m_replyMissed;
};

} // namespace zelko
