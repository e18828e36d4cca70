#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zelko {

// The local files this device sent, by message ID: the only local paths the
// client ever opens, reads or shows. The path fields of a message come from
// the wire, and a forwarded message carries its first sender's (a network
// share, say), so they are never used; the paths recorded here when this
// device created and sent the message are. Kept in a file of the signed-in
// user's data, newest `maxEntries` messages.
class SentFileStore
{
public:
    static constexpr qsizetype kMaxEntries = 5000;

    explicit SentFileStore(qsizetype maxEntries = kMaxEntries) : m_maxEntries(maxEntries) {}

    // Which recorded path of a message.
    enum class Slot {
        File = 0,     // the picture, file, voice clip or video
        Snapshot = 1, // a video's snapshot picture
    };

    // From now on keeps to `filePath` (read now; created on the first
    // record). Empty: memory only.
    void open(const QString &filePath);

    // Records the local files of a message this device created: the file
    // first, a video's snapshot second.
    void record(const QString &msgID, const QStringList &paths);
    // The paths recorded for `msgID` (none when this device did not send it).
    QStringList pathsOf(const QString &msgID) const { return m_paths.value(msgID); }

    // The recorded path of `msgID` in `slot`, when it is still a file here;
    // otherwise empty.
    QString localPath(const QString &msgID, Slot slot = Slot::File) const;

private:
    void save() const;

    qsizetype m_maxEntries;
    QString m_filePath;
    QHash<QString, QStringList> m_paths;
    QStringList m_order; // message IDs, oldest first
};

} // namespace zelko
