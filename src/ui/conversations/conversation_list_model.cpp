#include "ui/conversations/conversation_list_model.h"

#include "common/emoji_manager.h"
#include "common/time_utils.h"
#include "im/message_summary.h"
#include "im/records/message_rows.h"
#include "ui/chat/message_list/message_texts.h"

#include <QDateTime>

namespace zelko {

namespace ConversationRowText {

int mentionKind(const ImConversation &conversation)
{
    if (conversation.groupAtInfoList.isEmpty())
        return 0;
    return conversation.groupAtInfoList.last().atType;
}

QString summary(const ImConversation &conversation, const QString &selfUserId)
{
    const std::optional<ImMessage> &last = conversation.lastMessage;
    const bool own = last && (last->sender.isEmpty() || last->sender == selfUserId);
    const QString text = last && isRevoked(*last) ? MessageTexts::revoked(*last, own, !conversation.groupID.isEmpty())
                                                  : messageToText(last);
    if (ConversationId::isCollapsedChats(conversation.conversationID))
        return conversation.customData + QStringLiteral(": ") + text;
    return text;
}

QString draftSummary(const ComposerDraft &draft)
{
    return EmojiManager::createLocalizedStringFromEmojiCodes(draft.text.text).simplified();
}

QString time(const ImConversation &conversation)
{
    const qint64 seconds = conversation.lastMessage ? conversation.lastMessage->timestamp : 0;
    return TimeUtils::formatKorvelStyle(QDateTime::fromSecsSinceEpoch(seconds));
}

} // namespace ConversationRowText

ConversationListModel::ConversationListModel(std::function<QString(const ImConversation &)> nameOf, QObject *parent)
    : QAbstractListModel(parent), m_nameOf(std::move(nameOf))
{
}

const ZelkoConversation &ConversationListModel::rowAt(int row) const
{
    return *m_slots[size_t(row)].row;
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_slots.size());
}

int ConversationListModel::rowOf(const QString &conversationID) const
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].row->conversation.conversationID == conversationID)
            return int(i);
    }
    return -1;
}

quint64 ConversationListModel::stampOf(const ZelkoConversation &row)
{
    const ImConversation &c = row.conversation;
    quint64 h = 1469598103934665603ULL;
    auto mix = [&h](quint64 value) { h = (h ^ value) * 1099511628211ULL; };
    auto mixText = [&mix](const QString &text) {
        mix(quintptr(text.constData()));
        mix(quint64(text.size()));
    };
    mixText(c.showName);
    mixText(c.groupID);
    mixText(c.faceUrl);
    mixText(c.customData);
    mix(quint64(c.unreadCount));
    mix(quint64(c.recvOpt));
    mix(c.isPinned ? 1 : 0);
    mix(quintptr(c.groupAtInfoList.constData()));
    mix(quint64(c.groupAtInfoList.size()));
    if (c.lastMessage) {
        mixText(c.lastMessage->msgID);
        mix(quint64(c.lastMessage->timestamp));
        mix(quint64(c.lastMessage->status));
        mix(quint64(c.lastMessage->elemType));
    } else {
        mix(0x5A5A);
    }
    mix(row.onlineStatus ? quint64(*row.onlineStatus) + 1 : 0);
    if (row.latestMemberName)
        mixText(*row.latestMemberName);
    if (row.members) {
        mix(quintptr(row.members->constData()));
        mix(quint64(row.members->size()));
    }
    return h;
}

ConversationListModel::Slot ConversationListModel::slotOf(const ZelkoConversation &row)
{
    const QString &id = row.conversation.conversationID;
    return Slot{&row, stampOf(row), id.constData(), qHash(id)};
}

void ConversationListModel::setRows(const QList<ZelkoConversation> &next)
{
    // The previous list stays alive (and its strings with it) until the view
    // has caught up: slots point into it, and no string it holds can be freed
    // and its storage reused by the new list meanwhile.
    const QList<ZelkoConversation> previous = m_rows;
    m_rows = next;
    const QList<ZelkoConversation> &rows = m_rows; // shares `next`'s records

    // Walk the new list: a row already in place keeps its place; a row found
    // further down moves up to it; a row not found is inserted. What is left
    // below the new list's length afterwards are rows that are gone.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ZelkoConversation &wanted = rows.at(i);
        const QString &id = wanted.conversation.conversationID;
        const size_t at = size_t(i);
        if (at < m_slots.size() && (m_slots[at].idData == id.constData() ||
                                    m_slots[at].row->conversation.conversationID == id)) {
            const Slot before = m_slots[at];
            m_slots[at] = slotOf(wanted);
            if (m_slots[at].stamp != before.stamp) {
                const QList<int> roles = changedRoles(*before.row, wanted);
                if (!roles.isEmpty())
                    emit dataChanged(index(int(i)), index(int(i)), roles);
            }
            continue;
        }
        const size_t hash = qHash(id);
        size_t found = m_slots.size();
        for (size_t j = at + 1; j < m_slots.size(); ++j) {
            const Slot &slot = m_slots[j];
            if (slot.idData == id.constData() ||
                (slot.idHash == hash && slot.row->conversation.conversationID == id)) {
                found = j;
                break;
            }
        }
        if (found < m_slots.size()) {
            beginMoveRows({}, int(found), int(found), {}, int(i));
            const Slot before = m_slots[found];
            m_slots.erase(m_slots.begin() + qsizetype(found));
            m_slots.insert(m_slots.begin() + qsizetype(at), slotOf(wanted));
            endMoveRows();
            if (m_slots[at].stamp != before.stamp) {
                const QList<int> roles = changedRoles(*before.row, wanted);
                if (!roles.isEmpty())
                    emit dataChanged(index(int(i)), index(int(i)), roles);
            }
        } else {
            beginInsertRows({}, int(i), int(i));
            m_slots.insert(m_slots.begin() + qsizetype(at), slotOf(wanted));
            endInsertRows();
        }
    }
    if (m_slots.size() > size_t(rows.size())) {
        beginRemoveRows({}, int(rows.size()), int(m_slots.size()) - 1);
        m_slots.resize(size_t(rows.size()));
        endRemoveRows();
    }
}

QList<int> ConversationListModel::changedRoles(const ZelkoConversation &before, const ZelkoConversation &after) const
{
    const ImConversation &a = before.conversation;
    const ImConversation &b = after.conversation;
    QList<int> roles;
    if (a.showName != b.showName || a.groupID != b.groupID)
        roles << Qt::DisplayRole << NameRole << Qt::AccessibleTextRole;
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
    if (!roles.isEmpty())
        roles << RowRole;
    return roles;
}

void ConversationListModel::setDrafts(const ConversationDrafts *drafts)
{
    if (m_drafts)
        disconnect(m_drafts, nullptr, this, nullptr);
    m_drafts = drafts;
    if (!drafts)
        return;
    connect(drafts, &ConversationDrafts::draftChanged, this, [this](const QString &conversationID) {
        const int row = rowOf(conversationID);
        if (row >= 0)
            emit dataChanged(index(row), index(row), {SummaryRole, DraftRole, Qt::AccessibleTextRole, RowRole});
    });
}

std::optional<ComposerDraft> ConversationListModel::draftOf(const ZelkoConversation &row) const
{
    if (!m_drafts || row.isFolder())
        return std::nullopt;
    return m_drafts->draftOf(row.conversation.conversationID);
}

QString ConversationListModel::summaryOf(const ZelkoConversation &row) const
{
    if (const std::optional<ComposerDraft> draft = draftOf(row))
        return ConversationRowText::kDraftMarker + ConversationRowText::draftSummary(*draft);
    return ConversationRowText::summary(row.conversation, m_selfUserId ? m_selfUserId() : QString());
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
    QString summary = summaryOf(row);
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
        return summaryOf(row);
    case DraftRole:
        return draftOf(row).has_value();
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
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace zelko
