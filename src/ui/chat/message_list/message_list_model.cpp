/*
 * Turns a list held newest first into Qt rows running oldest first, without copying it: row counts
 * and row contents are read from the source at each call. The source's paired before and after
 * signals drive the matching begin and end calls, so it has to signal each change both before and
 * after making it. Besides the source, the model keeps two values that affect what rows return,
 * the signed-in user's ID and the highlighted message ID, and it announces changes of these itself
 * through dataChanged.
 */
#include "ui/chat/message_list/message_list_model.h"

#include "common/time_utils.h"
#include "im/message_summary.h"
#include "im/member_name.h"
#include "ui/chat/message_list/message_row_geometry.h"
#include "ui/special_text/peer_text.h"

namespace zelko {

namespace {

// `seconds` counts from the Unix epoch and is read in local time; a value in milliseconds would
// land far in the future.
QString timeLabel(qint64 seconds)
{
    return TimeUtils::formatKorvelStyle(QDateTime::fromSecsSinceEpoch(seconds));
}

} // namespace

// Both references are kept, not copied, so the list and the highlight state must outlive the
// model's use of them. Taking the current highlight here lights a message that was located before
// the model existed.
MessageListModel::MessageListModel(MessageListNotifier &rows, State<std::optional<QString>> &highlight,
                                   QObject *parent)
    : QAbstractListModel(parent), m_source(rows), m_highlight(highlight),
      m_lit(highlight.value().value_or(QString()))
{
    connectSource();
    connect(&m_highlight, &StateSignals::changed, this, &MessageListModel::highlightChanged);
}

void MessageListModel::connectSource()
{
    // The notifier's index i is the view row count - 1 - i: a range of it is
    // the mirrored range of view rows, taken at the count before the change.
    connect(&m_source, &ListSignals::rowsAboutToBeInserted, this, [this](int at, int count) {
        const int before = rowCount();
        // Remembered now because rowCount() reads the live source and is no longer 0 once the rows
        // are in.
        m_wasEmpty = before == 0;
        // With 5 rows, 2 inserted at index 0 become rows 5 and 6; inserted at index 5, the oldest
        // end, they become rows 0 and 1.
        beginInsertRows({}, before - at, before - at + count - 1);
    });
    connect(&m_source, &ListSignals::rowsInserted, this, [this] {
        endInsertRows();
        if (m_wasEmpty)
            emit listReplaced();
    });
    connect(&m_source, &ListSignals::rowsAboutToBeMoved, this, [this](int from, int to) {
        const int count = rowCount();
        const int source = viewRow(from, count);
        // With 5 rows, a move from index 3 to 0 is row 1 to row 4, passed to Qt as "before row 5";
        // a move from 0 to 3 is row 4 to row 1, passed as 1.
        const int target = viewRow(to, count);
        // Qt names the row the moved one goes before, in the rows as they were.
        beginMoveRows({}, source, source, {}, target > source ? target + 1 : target);
    });
    connect(&m_source, &ListSignals::rowsMoved, this, [this] { endMoveRows(); });
    connect(&m_source, &ListSignals::rowsChanged, this, [this](int first, int last, RowChanges what) {
        const int count = rowCount();
        // Mirroring swaps the ends: with 5 rows, indexes 0 to 1 are rows 3 to 4, so `last` gives
        // the top row.
        emit dataChanged(index(viewRow(last, count)), index(viewRow(first, count)), rolesOf(what));
    });
    connect(&m_source, &ListSignals::rowsAboutToBeRemoved, this, [this](int at, int count) {
        const int before = rowCount();
        // With 5 rows, removing 2 at index 0 removes rows 3 to 4.
        beginRemoveRows({}, before - at - count, before - at - 1);
    });
    connect(&m_source, &ListSignals::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&m_source, &ListSignals::listAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&m_source, &ListSignals::listReset, this, [this] {
        endResetModel();
        // A reset to an empty list stays silent here; the first insertion after it emits
        // listReplaced instead, through m_wasEmpty.
        if (rowCount() > 0)
            emit listReplaced();
    });
}

QList<int> MessageListModel::rolesOf(RowChanges what)
{
    QList<int> roles;
    if (what & RowAspect::Message)
        roles << Qt::DisplayRole << Qt::AccessibleTextRole << MessageIdRole << SenderRole << SummaryRole << TimeRole
              << OwnRole;
    if (what & RowAspect::TimeLabel)
        roles << ShowTimeRole;
    if (what & RowAspect::Selection)
        roles << SelectedRole;
    if (what & RowAspect::Quote)
        roles << QuoteRole;
    if (what & RowAspect::FileState)
        roles << FileStateRole;
    // Qt reads an empty role list in dataChanged as "all roles may have changed", so a change
    // matching no branch refreshes the whole row.
    return roles;
}

void MessageListModel::setSelfUserId(const QString &userID)
{
    if (userID == m_selfUserId)
        return;
    m_selfUserId = userID;
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {OwnRole});
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows themselves have no children.
    return parent.isValid() ? 0 : int(m_source.size());
}

int MessageListModel::rowOfListIndex(int listIndex) const
{
    if (listIndex < 0 || listIndex >= m_source.size())
        return -1;
    return viewRow(listIndex, rowCount());
}

const MessageData &MessageListModel::messageAt(int row) const
{
    // The same mirror as viewRow, read backwards: of 5 rows, row 4 is index 0. The row is not
    // checked here, so callers must pass one within 0 to rowCount() - 1.
    return m_source.at(m_source.size() - 1 - row);
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MessageData &row = messageAt(index.row());
    const ImMessage &message = row.message;
    switch (role) {
    // The three-argument arg() fills the places in one pass, so a "%1" inside a peer's text stays
    // as typed.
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
        // A message without a sender counts as the user's own.
        return message.sender.isEmpty() || message.sender == m_selfUserId;
    case HighlightRole:
        // The empty check keeps messages that have no ID yet from lighting up when nothing is
        // located.
        return !m_lit.isEmpty() && message.msgID == m_lit;
    case SelectedRole:
        return row.isSelected;
    case QuoteRole:
        return row.quotedMessage ? QVariant(row.quotedMessage->msgID) : QVariant();
    case FileStateRole:
        // State 0 is a valid QVariant and so stays distinct from no state.
        return row.fileState ? QVariant(*row.fileState) : QVariant();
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
    names.insert(SelectedRole, "selected");
    names.insert(QuoteRole, "quote");
    names.insert(FileStateRole, "fileState");
    return names;
}

void MessageListModel::highlightChanged()
{
    const QString lit = m_highlight.value().value_or(QString());
    if (lit == m_lit)
        return;
    const QString previous = m_lit;
    // Set before the signals, since views may call data() for HighlightRole while dataChanged is
    // being delivered.
    m_lit = lit;
    for (int i = 0; i < m_source.size(); ++i) {
        const QString &id = m_source.at(i).message.msgID;
        // Going from "a" to "b" refreshes both rows, one to go dark and one to light up; clearing
        // the highlight refreshes only the old one.
        if (!id.isEmpty() && (id == previous || id == lit))
            emit dataChanged(index(rowOfListIndex(i)), index(rowOfListIndex(i)), {HighlightRole});
    }
}

} // namespace zelko
