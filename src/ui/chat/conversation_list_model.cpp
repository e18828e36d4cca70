/*
 * Serves conversation rows to a view and turns each new list into small row changes instead of a
 * reset, so that the view can keep its selection and scroll position. setRows() walks the new list
 * against the old one and emits moves, inserts, removals and data changes; while it does so,
 * rowAt() and rowCount() read a working list of pointers that mirrors the steps done so far.
 * changedRoles() narrows a data change to the affected roles. data() takes its texts from the
 * ConversationRowText functions, which accessibleText() joins into one spoken line.
 */
#include "ui/chat/conversation_list_model.h"

#include "common/time_utils.h"
#include "im/app_util.h"

#include <QDateTime>
#include <QMimeData>

namespace zelko {

namespace ConversationRowText {

// The last entry decides, and 0 stands for no mention. accessibleText() reads 1 as a mention of
// the user, 2 as one of everybody and 3 as both.
int mentionKind(const ImConversation &conversation)
{
    if (conversation.groupAtInfoList.isEmpty())
        return 0;
    return conversation.groupAtInfoList.last().atType;
}

QString summary(const ImConversation &conversation)
{
    const QString text = AppUtil::messageToText(conversation.lastMessage);
    // Collapsed chats put customData in front: "Ann" with the text "hi" gives "Ann: hi".
    if (ConversationId::isCollapsedChats(conversation.conversationID))
        return conversation.customData + QStringLiteral(": ") + text;
    return text;
}

QString time(const ImConversation &conversation)
{
    // Without a last message the formatter is given second 0 of the epoch.
    const qint64 seconds = conversation.lastMessage ? conversation.lastMessage->timestamp : 0;
    return TimeUtils::formatKorvelStyle(QDateTime::fromSecsSinceEpoch(seconds));
}

} // namespace ConversationRowText

// data() and accessibleText() call nameOf without a check, so it must not be an empty function.
ConversationListModel::ConversationListModel(std::function<QString(const ImConversation &)> nameOf, QObject *parent)
    : QAbstractListModel(parent), m_nameOf(std::move(nameOf))
{
}

const ZelkoConversation &ConversationListModel::rowAt(int row) const
{
    // A non-empty m_transition means setRows() is at work and its pointers are the rows; otherwise
    // m_rows is in force.
    return m_transition.empty() ? m_rows.at(row) : *m_transition[size_t(row)];
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_transition.empty() ? int(m_rows.size()) : int(m_transition.size());
}

int ConversationListModel::rowOf(const QString &conversationID) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (rowAt(i).conversation.conversationID == conversationID)
            return i;
    }
    return -1;
}

// Example: from [A, B, C] to [C, A, D]. C is found at 2 and moves to 0, giving [C, A, B]; A is in
// place; D is not found and is inserted at 2, giving [C, A, D, B]; the list is now one longer than
// wanted, so row 3, B, is removed. Slots of the emitted signals must not call setRows() again, as
// that would replace the working list under the loop.
void ConversationListModel::setRows(const QList<ZelkoConversation> &next)
{
    const QList<ZelkoConversation> previous = m_rows; // keeps the old records alive while the view catches up
    // The working list starts with pointers into previous and exchanges them one by one for
    // pointers into next, so the caller must leave next unchanged until the call returns.
    m_transition.clear();
    m_transition.reserve(size_t(qMax(previous.size(), next.size())));
    for (const ZelkoConversation &row : previous)
        m_transition.push_back(&row);
    m_rows = next;
    if (m_transition.empty() && next.isEmpty())
        return;

    // Walk the new list: a row already in place keeps its place; a row found
    // further down moves up to it; a row not found is inserted. What is left
    // below the new list's length afterwards are rows that are gone.
    auto &view = m_transition;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const ZelkoConversation &wanted = next.at(i);
        const QString &id = wanted.conversation.conversationID;
        const size_t at = size_t(i);
        if (at < view.size() && view[at]->conversation.conversationID == id) {
            const ZelkoConversation *before = view[at];
            view[at] = &wanted;
            // Qt reads an empty role list in dataChanged as "everything changed", so a row without
            // differences emits nothing.
            const QList<int> roles = changedRoles(*before, wanted);
            if (!roles.isEmpty())
                emit dataChanged(index(int(i)), index(int(i)), roles);
            continue;
        }
        size_t found = view.size();
        // Rows up to this one are already settled, so the search starts below it. A row that is
        // found can therefore only move up.
        for (size_t j = at + 1; j < view.size(); ++j) {
            if (view[j]->conversation.conversationID == id) {
                found = j;
                break;
            }
        }
        if (found < view.size()) {
            // Qt wants the destination as the row to insert before, counted before the move. As
            // found is greater than i, that is simply i.
            beginMoveRows({}, int(found), int(found), {}, int(i));
            const ZelkoConversation *before = view[found];
            view.erase(view.begin() + qsizetype(found));
            view.insert(view.begin() + qsizetype(at), &wanted);
            endMoveRows();
            // The old record is compared after the move has ended, because dataChanged has to name
            // the row's new place. It is still alive in previous.
            const QList<int> roles = changedRoles(*before, wanted);
            if (!roles.isEmpty())
                emit dataChanged(index(int(i)), index(int(i)), roles);
        } else {
            beginInsertRows({}, int(i), int(i));
            view.insert(view.begin() + qsizetype(at), &wanted);
            endInsertRows();
        }
    }
    if (view.size() > size_t(next.size())) {
        beginRemoveRows({}, int(next.size()), int(view.size()) - 1);
        view.resize(size_t(next.size()));
        endRemoveRows();
    }
    m_transition.clear();
}

// Compares the record fields behind each role, not the finished texts, so a name that nameOf takes
// from elsewhere is not noticed here.
QList<int> ConversationListModel::changedRoles(const ZelkoConversation &before, const ZelkoConversation &after) const
{
    const ImConversation &a = before.conversation;
    const ImConversation &b = after.conversation;
    QList<int> roles;
    if (a.showName != b.showName || a.groupID != b.groupID)
        roles << Qt::DisplayRole << NameRole << Qt::AccessibleTextRole;
    // customData counts as part of the message because summary() puts it in front for collapsed
    // chats.
    if (a.lastMessage != b.lastMessage || a.customData != b.customData) {
        roles << SummaryRole << TimeRole;
        if (!roles.contains(Qt::AccessibleTextRole))
            roles << Qt::AccessibleTextRole;
    }
    if (a.unreadCount != b.unreadCount)
        roles << UnreadRole;
    if (a.groupAtInfoList != b.groupAtInfoList)
        roles << MentionRole;
    if (a.recvOpt != b.recvOpt)
        roles << MutedRole;
    if (a.isPinned != b.isPinned)
        roles << PinnedRole;
    if (before.onlineStatus != after.onlineStatus)
        roles << OnlineRole;
    if (a.faceUrl != b.faceUrl)
        roles << FaceUrlRole;
    if (before.latestMemberName != after.latestMemberName || before.members != after.members)
        roles << LatestMemberNameRole;
    // RowRole goes along with any other role, so one role is enough to learn that something in the
    // row changed.
    if (!roles.isEmpty())
        roles << RowRole;
    return roles;
}

QString ConversationListModel::accessibleText(const ZelkoConversation &row) const
{
    const ImConversation &c = row.conversation;
    QStringList parts{m_nameOf(c)};
    if (row.isFolder())
        parts << tr("分组");
    if (c.unreadCount > 0)
        parts << tr("%1条未读").arg(c.unreadCount);
    const int mention = ConversationRowText::mentionKind(c);
    if (mention == 1 || mention == 3)
        parts << QStringLiteral("[有人@我]");
    if (mention == 2 || mention == 3)
        parts << QStringLiteral("[@所有人]");
    QString summary = ConversationRowText::summary(c);
    // The member name is joined to the summary here; data() serves the two under separate roles.
    if (row.latestMemberName && !row.latestMemberName->isEmpty())
        summary = *row.latestMemberName + QStringLiteral(": ") + summary;
    if (!summary.isEmpty())
        parts << summary;
    const QString time = ConversationRowText::time(c);
    if (!time.isEmpty())
        parts << time;
    if (c.recvOpt != ImReceiveOpt::Receive)
        parts << tr("消息免打扰");
    if (row.onlineStatus == 1)
        parts << tr("在线");
    return parts.join(QStringLiteral("，"));
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    // Rows are checked against rowCount(), so during setRows() the limit is that of the working
    // list.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ZelkoConversation &row = rowAt(index.row());
    const ImConversation &c = row.conversation;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return m_nameOf(c);
    case Qt::AccessibleTextRole:
        return accessibleText(row);
    case ConversationIdRole:
        return c.conversationID;
    case SummaryRole:
        return ConversationRowText::summary(c);
    case TimeRole:
        return ConversationRowText::time(c);
    case UnreadRole:
        return c.unreadCount;
    case MentionRole:
        return ConversationRowText::mentionKind(c);
    case MutedRole:
        return c.recvOpt != ImReceiveOpt::Receive;
    case PinnedRole:
        return c.isPinned;
    case OnlineRole:
        return row.onlineStatus == 1;
    case FaceUrlRole:
        return c.faceUrl;
    case GroupIdRole:
        return c.groupID;
    case FolderRole:
        return row.isFolder();
    case LatestMemberNameRole:
        return row.latestMemberName.value_or(QString());
    default:
        return {};
    }
}

Qt::ItemFlags ConversationListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Dragging and dropping are switched together, since a row is both what is dragged and where
    // it can be dropped.
    if (m_draggable)
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return flags;
}

QStringList ConversationListModel::mimeTypes() const
{
    return {kMimeType};
}

QMimeData *ConversationListModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    // One row is dragged at a time: the first index gives its conversation ID as UTF-8, and
    // further indexes are ignored. The ID, unlike a row number, still names the same conversation
    // if rows move during the drag.
    mime->setData(kMimeType, indexes.first().data(ConversationIdRole).toString().toUtf8());
    return mime;
}

} // namespace zelko
