#include "ui/chat/message_list/message_list_model.h"

#include "common/time_utils.h"
#include "im/message_summary.h"
#include "im/member_name.h"
#include "ui/chat/message_list/message_row_geometry.h"
#include "ui/special_text/peer_text.h"

namespace zelko {

namespace {

// Two rows show the same message: same ID. A row without an ID (a send that
// never got one) matches only an identical row.
bool sameMessage(const MessageData &a, const MessageData &b)
{
    if (a.message.msgID.isEmpty() || b.message.msgID.isEmpty())
        return a == b;
    return a.message.msgID == b.message.msgID;
}

QString timeLabel(qint64 seconds)
{
    return TimeUtils::formatKorvelStyle(QDateTime::fromSecsSinceEpoch(seconds));
}

} // namespace

MessageListModel::MessageListModel(MessageListNotifier &rows, State<std::optional<QString>> &highlight,
                                   QObject *parent)
    : QAbstractListModel(parent), m_source(rows), m_highlight(highlight), m_rows(rows.value()),
      m_lit(highlight.value().value_or(QString()))
{
    connect(&m_source, &StateSignals::changed, this, &MessageListModel::sync);
    connect(&m_highlight, &StateSignals::changed, this, &MessageListModel::highlightChanged);
}

void MessageListModel::setSelfUserId(const QString &userID)
{
    if (userID == m_selfUserId)
        return;
    m_selfUserId = userID;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {OwnRole});
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MessageListModel::rowOfListIndex(int listIndex) const
{
    if (listIndex < 0 || listIndex >= m_rows.size())
        return -1;
    return int(m_rows.size()) - 1 - listIndex;
}

const MessageData &MessageListModel::messageAt(int row) const
{
    return m_rows.at(m_rows.size() - 1 - row);
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MessageData &row = messageAt(index.row());
    const ImMessage &message = row.message;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // A centred line (group tips, revoke notice) reads as the text it shows.
        if (std::optional<QString> line = MessageRowGeometry::lineTextOf(message, m_selfUserId, !message.groupID.isEmpty()))
            return *line;
        // Plain text: the names and summaries of peers are never markup, and
        // what they hold cannot reorder the time after them.
        return QStringLiteral("%1: %2  %3").arg(PeerText::safeName(getName(message)),
                                                PeerText::isolated(messageToText(message)),
                                                timeLabel(message.timestamp));
    case MessageIdRole:
        return message.msgID;
    case SenderRole:
        return getName(message);
    case SummaryRole:
        return isRevoked(message) ? QStringLiteral("消息已撤回") : messageToText(message);
    case TimeRole:
        return timeLabel(message.timestamp);
    case ShowTimeRole:
        return row.showTime;
    case OwnRole:
        return message.sender.isEmpty() || message.sender == m_selfUserId;
    case HighlightRole:
        return !m_lit.isEmpty() && message.msgID == m_lit;
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(MessageIdRole, "messageId");
    names.insert(SenderRole, "sender");
    names.insert(SummaryRole, "summary");
    names.insert(TimeRole, "time");
    names.insert(ShowTimeRole, "showTime");
    names.insert(OwnRole, "own");
    names.insert(HighlightRole, "highlight");
    return names;
}

void MessageListModel::emitChanged(int row)
{
    emit dataChanged(index(row), index(row));
}

void MessageListModel::sync()
{
    const QList<MessageData> next = m_source.value();
    const QList<MessageData> old = m_rows;
    const qsizetype oldSize = old.size();
    const qsizetype newSize = next.size();

    // Rows kept at the newest end (prefix) and at the oldest end (suffix).
    qsizetype prefix = 0;
    while (prefix < oldSize && prefix < newSize && sameMessage(old.at(prefix), next.at(prefix)))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix
           && sameMessage(old.at(oldSize - 1 - suffix), next.at(newSize - 1 - suffix)))
        ++suffix;
    const qsizetype oldMiddle = oldSize - prefix - suffix;
    const qsizetype newMiddle = newSize - prefix - suffix;
    // In view rows (oldest at 0) the middle starts right after the suffix.
    const int first = int(suffix);
    const bool replaced = prefix == 0 && suffix == 0 && newSize > 0;

    if (oldMiddle == newMiddle) {
        m_rows = next;
        if (oldMiddle > 0)
            emit dataChanged(index(first), index(first + int(oldMiddle) - 1));
    } else {
        if (oldMiddle > 0) {
            beginRemoveRows({}, first, first + int(oldMiddle) - 1);
            m_rows = old.mid(0, prefix) + old.mid(oldSize - suffix);
            endRemoveRows();
        }
        if (newMiddle > 0) {
            beginInsertRows({}, first, first + int(newMiddle) - 1);
            m_rows = next;
            endInsertRows();
        }
        m_rows = next;
    }
    // Kept rows whose content changed (a send that completed, a revoke, a tick).
    for (qsizetype i = 0; i < prefix; ++i) {
        if (!(old.at(i) == next.at(i)))
            emitChanged(int(newSize - 1 - i));
    }
    for (qsizetype j = 0; j < suffix; ++j) {
        if (!(old.at(oldSize - 1 - j) == next.at(newSize - 1 - j)))
            emitChanged(int(j));
    }
    if (replaced || (oldSize == 0 && newSize > 0))
        emit listReplaced();
}

void MessageListModel::highlightChanged()
{
    const QString lit = m_highlight.value().value_or(QString());
    if (lit == m_lit)
        return;
    const QString previous = m_lit;
    m_lit = lit;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QString &id = m_rows.at(i).message.msgID;
        if (!id.isEmpty() && (id == previous || id == lit))
            emit dataChanged(index(rowOfListIndex(i)), index(rowOfListIndex(i)), {HighlightRole});
    }
}

} // namespace zelko
