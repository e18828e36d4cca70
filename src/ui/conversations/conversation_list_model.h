#pragma once

#include "im/conversation/conversation_drafts.h"
#include "im/conversation/session_list_notifier.h"
#include "im/records/conversation_rows.h"

#include <QAbstractListModel>

#include <functional>

namespace zelko {

// What a conversation row shows, derived from its `ZelkoConversation`.
namespace ConversationRowText {
// Mention kind of the last pending mention: 0 none, 1 me, 2 everyone, 3 both.
int mentionKind(const ImConversation &conversation);
// The summary line: the last message as one line (a revoked one as its revoke
// notice; `selfUserId` revoked "你"); the collapsed-chats entry puts its
// custom data and ": " in front.
QString summary(const ImConversation &conversation, const QString &selfUserId = {});
// The marker in front of a draft summary.
inline const QString kDraftMarker = QStringLiteral("[草稿]");
// A draft as one summary line (emoji as their names), without the marker.
QString draftSummary(const ComposerDraft &draft);
// The time label of the last message (timestamp 0 when there is none).
QString time(const ImConversation &conversation);
} // namespace ConversationRowText

// The conversation list as a Qt model over a list holder (the conversation
// service's rows, or the folder panel's). It reads the rows where the holder
// keeps them and passes each change the holder publishes on as the same Qt
// model change: rows moved with beginMoveRows, inserted, removed, dataChanged
// with the roles the change touches; a reset only when the holder's list was
// replaced. The view keeps its scroll position and hover and repaints only
// the rows touched.
class ConversationListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        ConversationIdRole = Qt::UserRole + 1,
        NameRole,
        SummaryRole,
        TimeRole,
        UnreadRole,
        MentionRole,
        MutedRole,
        PinnedRole,
        OnlineRole,
        FaceUrlRole,
        GroupIdRole,
        FolderRole,            // bool: a folder row
        LatestMemberNameRole,  // folder rows: the most recent member's show name
        RowRole,               // the whole ZelkoConversation
        DraftRole,             // bool: the summary is a draft (it starts with the draft marker)
    };

    // `nameOf` gives a row's name (a group's local remark, else its show name).
    explicit ConversationListModel(std::function<QString(const ImConversation &)> nameOf, QObject *parent = nullptr);

    // Shows the rows of `rows` (which outlives the model) from now on.
    void setSource(const SessionListNotifier &rows);
    // The roles a change of `what` touches.
    static QList<int> rolesOf(RowChanges what);
    // The row index of a conversation ID, or -1.
    int rowOf(const QString &conversationID) const;
    const ZelkoConversation &rowAt(int row) const;
    // A conversation with a draft shows "[草稿]" and the draft as its summary
    // (instead of the last message's), following the drafts' changes.
    void setDrafts(const ConversationDrafts *drafts);
    // The signed-in user's IM user ID (for "你" in revoke notices).
    void setSelfUserId(std::function<QString()> selfUserId) { m_selfUserId = std::move(selfUserId); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text a screen reader reads for a row.
    QString accessibleText(const ZelkoConversation &row) const;

private:
    // The summary line of a row: its draft's, else its last message's.
    QString summaryOf(const ZelkoConversation &row) const;
    std::optional<ComposerDraft> draftOf(const ZelkoConversation &row) const;

    std::function<QString(const ImConversation &)> m_nameOf;
    std::function<QString()> m_selfUserId;
    const ConversationDrafts *m_drafts = nullptr;
    const SessionListNotifier *m_source = nullptr;
};

} // namespace zelko
