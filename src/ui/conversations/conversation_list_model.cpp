/*
 * Presents a session list holder to Qt views without copying its rows: data() reads them in place
 * and derives texts such as the summary and time through the ConversationRowText functions. The
 * holder's signals are translated one to one into Qt's begin/end model calls, so it has to
 * announce a change before making it and confirm it afterwards. Drafts come from a second source,
 * which takes precedence over the last message in the summary. A change there is signalled as
 * dataChanged for that conversation's row. Names and the signed-in user's ID come from callbacks,
 * asked at each read.
 */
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
    // last() must not be called on an empty list, so that case answers 0 first.
    if (conversation.groupAtInfoList.isEmpty())
        return 0;
    return conversation.groupAtInfoList.last().atType;
}

QString summary(const ImConversation &conversation, const QString &selfUserId)
{
    const std::optional<ImMessage> &last = conversation.lastMessage;
    // A message without a sender counts as the user's own, as does one whose sender is selfUserId.
    // This matters only for the wording of a revoke notice.
    const bool own = last && (last->sender.isEmpty() || last->sender == selfUserId);
    const QString text = last && isRevoked(*last) ? MessageTexts::revoked(*last, own, !conversation.groupID.isEmpty())
                                                  : messageToText(last);
    // With custom data X and message text Y the collapsed entry reads "X: Y".
    if (ConversationId::isCollapsedChats(conversation.conversationID))
        return conversation.customData + QStringLiteral(": ") + text;
    return text;
}

QString draftSummary(const ComposerDraft &draft)
{
    // simplified() trims the ends and turns line breaks and runs of blanks into one space, so a
    // draft "a\n  b" becomes "a b" and fits the single line.
    return EmojiManager::createLocalizedStringFromEmojiCodes(draft.text.text).simplified();
}

QString time(const ImConversation &conversation)
{
    // The timestamp is in seconds, not milliseconds.
    const qint64 seconds = conversation.lastMessage ? conversation.lastMessage->timestamp : 0;
    return TimeUtils::formatKorvelStyle(QDateTime::fromSecsSinceEpoch(seconds));
}

} // namespace ConversationRowText

ConversationListModel::ConversationListModel(std::function<QString(const ImConversation &)> nameOf, QObject *parent)
    : QAbstractListModel(parent), m_nameOf(std::move(nameOf))
{
}

// Needs a source and a row from 0 to rowCount() - 1; neither is checked. The reference points into
// the holder's list, so do not keep it across a change of the rows.
const ZelkoConversation &ConversationListModel::rowAt(int row) const
{
    return m_source->at(row);
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for the children of a row, and a flat list has none. Without a source
    // the count is 0, which also keeps rowOf() and data() from reaching through the null pointer.
    return parent.isValid() || !m_source ? 0 : int(m_source->size());
}

// Scans from the top and returns the first match, so the cost grows with the length of the list.
int ConversationListModel::rowOf(const QString &conversationID) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (m_source->at(i).conversation.conversationID == conversationID)
            return i;
    }
    return -1;
}

void ConversationListModel::setSource(const SessionListNotifier &source)
{
    beginResetModel();
    // Drops the old holder's connections to this model, its destroyed signal included; otherwise
    // its changes would be reported against the new rows.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = &source;
    endResetModel();
    // Qt wants the last row inclusive: 3 rows inserted at 2 are rows 2 to 4.
    connect(&source, &ListSignals::rowsAboutToBeInserted, this,
            [this](int at, int count) { beginInsertRows({}, at, at + count - 1); });
    connect(&source, &ListSignals::rowsInserted, this, [this] { endInsertRows(); });
    connect(&source, &ListSignals::rowsAboutToBeMoved, this, [this](int from, int to) {
        // Qt names the row the moved one goes before, in the rows as they were.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    });
    connect(&source, &ListSignals::rowsMoved, this, [this] { endMoveRows(); });
    connect(&source, &ListSignals::rowsChanged, this, [this](int first, int last, RowChanges what) {
        emit dataChanged(index(first), index(last), rolesOf(what));
    });
    connect(&source, &ListSignals::rowsAboutToBeRemoved, this,
            [this](int at, int count) { beginRemoveRows({}, at, at + count - 1); });
    connect(&source, &ListSignals::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&source, &ListSignals::listAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&source, &ListSignals::listReset, this, [this] { endResetModel(); });
    // A holder that goes first leaves an empty list (its rows are gone
    // before the signal).
    connect(&source, &QObject::destroyed, this, [this] {
        // Cleared before the reset, so a view that reacts to it finds rowCount() 0 instead of
        // reading a destroyed holder.
        m_source = nullptr;
        beginResetModel();
        endResetModel();
    });
}

QList<int> ConversationListModel::rolesOf(RowChanges what)
{
    QList<int> roles;
    // Several aspects share AccessibleTextRole, so duplicates are skipped: Unread with Muted gives
    // UnreadRole, AccessibleTextRole and MutedRole, then RowRole.
    const auto add = [&roles](std::initializer_list<int> more) {
        for (int role : more) {
            if (!roles.contains(role))
                roles << role;
        }
    };
    if (what & RowAspect::Identity)
        add({ConversationIdRole, FolderRole});
    if (what & RowAspect::Name)
        add({Qt::DisplayRole, NameRole, GroupIdRole, Qt::AccessibleTextRole});
    if (what & RowAspect::Summary)
        add({SummaryRole, TimeRole, Qt::AccessibleTextRole});
    if (what & RowAspect::Unread)
        add({UnreadRole, Qt::AccessibleTextRole});
    if (what & RowAspect::Mention)
        add({MentionRole, Qt::AccessibleTextRole});
    if (what & RowAspect::Muted)
        add({MutedRole, Qt::AccessibleTextRole});
    if (what & RowAspect::Pinned)
        add({PinnedRole});
    if (what & RowAspect::Status)
        add({OnlineRole, Qt::AccessibleTextRole});
    if (what & RowAspect::Avatar)
        add({FaceUrlRole});
    if (what & RowAspect::Members)
        add({LatestMemberNameRole, Qt::AccessibleTextRole});
    // With no aspect set the list stays empty, which Qt's dataChanged takes to mean that any role
    // may have changed.
    if (!roles.isEmpty())
        roles << RowRole;
    return roles;
}

// Null ends the following of drafts. Rows already shown are not signalled here; the column calls
// this before setSource(), when there are none. The drafts object has to stay alive as long as it
// is set.
void ConversationListModel::setDrafts(const ConversationDrafts *drafts)
{
    if (m_drafts)
        disconnect(m_drafts, nullptr, this, nullptr);
    m_drafts = drafts;
    if (!drafts)
        return;
    connect(drafts, &ConversationDrafts::draftChanged, this, [this](const QString &conversationID) {
        // A draft may belong to a conversation that is not in this list, in which case there is
        // nothing to signal.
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
    // A draft wins over the last message, even a newer one.
    if (const std::optional<ComposerDraft> draft = draftOf(row))
        return ConversationRowText::kDraftMarker + ConversationRowText::draftSummary(*draft);
    return ConversationRowText::summary(row.conversation, m_selfUserId ? m_selfUserId() : QString());
}

// Joins the parts in a fixed order and leaves out those that do not apply. A row named A with 2
// unread messages and mention kind 3 begins "A，2条未读，[有人@我]，[@所有人]", since kind 3 passes both
// mention tests.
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
    // The row is checked against the present count, so an index kept from before the list shrank
    // yields an empty value.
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
    // No drag or drop flags: ConversationListView runs its row drag from mouse events and does not
    // use Qt's item drag.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace zelko
