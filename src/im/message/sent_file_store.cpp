/*
 * Keeps the paths of sent files in memory and mirrors them to a JSON file. m_paths holds the paths
 * and m_order the age of the same IDs, so both must change together. open replaces everything in
 * memory with the file's content, and each accepted record rewrites the whole file.
 */
#include "im/message/sent_file_store.h"

#include "common/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace zelko {

void SentFileStore::open(const QString &filePath)
{
    m_filePath = filePath;
    m_paths.clear();
    m_order.clear();
    if (filePath.isEmpty())
        return;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Malformed JSON or a missing key turns into an empty array here, so the store just starts
    // empty.
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("sent")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString id = entry.value(QLatin1String("msgID")).toString();
        QStringList paths;
        for (const QJsonValue &path : entry.value(QLatin1String("paths")).toArray())
            paths.append(path.toString());
        // Of entries with the same ID the first one counts; a second would put the ID into m_order
        // twice.
        if (id.isEmpty() || m_paths.contains(id))
            continue;
        m_paths.insert(id, paths);
        m_order.append(id);
    }
    while (m_order.size() > m_maxEntries)
        m_paths.remove(m_order.takeFirst());
}

void SentFileStore::record(const QString &msgID, const QStringList &paths)
{
    if (msgID.isEmpty() || paths.isEmpty())
        return;
    QStringList absolute;
    for (const QString &path : paths)
        absolute.append(path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath());
    // An ID recorded again gets the new paths but keeps its old age.
    if (!m_paths.contains(msgID))
        m_order.append(msgID);
    m_paths.insert(msgID, absolute);
    while (m_order.size() > m_maxEntries)
        m_paths.remove(m_order.takeFirst());
    save();
}

QString SentFileStore::localPath(const QString &msgID, Slot slot) const
{
    // value() gives an empty string for an unknown ID or a slot that was not recorded.
    const QString path = m_paths.value(msgID).value(int(slot));
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

void SentFileStore::save() const
{
    if (m_filePath.isEmpty())
        return;
    QJsonArray entries;
    for (const QString &id : m_order)
        entries.append(QJsonObject{{QLatin1String("msgID"), id},
                                   {QLatin1String("paths"), QJsonArray::fromStringList(m_paths.value(id))}});
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous file as
    // it was.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(QJsonObject{{QLatin1String("sent"), entries}}).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        qCWarning(lcIm).noquote() << "Cannot save the sent files in" << m_filePath << ":" << file.errorString();
}

} // namespace zelko
