#pragma once

#include "im/conversation/conversation_drafts.h"
#include "im/records/conversation_rows.h"

#include <QAbstractListModel>

#include <functional>
#include <vector>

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

// The conversation list as a Qt model over the rows the conversation service
// publishes. A new list is applied as the few row operations it differs by
// (rows moved with beginMoveRows, inserted, removed, and dataChanged with
// only the roles that changed), never as a reset, so the view keeps its
// scroll position, selection and hover and repaints only the rows touched.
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

    // Applies a newly published list (see the class comment).
    void setRows(const QList<ZelkoConversation> &rows);
    const QList<ZelkoConversation> &rows() const { return m_rows; }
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
    // A row as the view knows it. The record lives in the published list
    // (`m_rows`, or the previous one while a new list is applied); the stamp
    // and the ID's storage let an unchanged row be recognised without reading
    // its record again.
    struct Slot
    {
        const ZelkoConversation *row = nullptr;
        quint64 stamp = 0;
        const void *idData = nullptr;
        size_t idHash = 0;
    };
    static Slot slotOf(const ZelkoConversation &row);
    // Identifies what a row shows by the storage of its texts (a changed text
    // is a new string: rows copied from one publication to the next share
    // theirs) and its numbers.
    static quint64 stampOf(const ZelkoConversation &row);
    QList<int> changedRoles(const ZelkoConversation &before, const ZelkoConversation &after) const;

    // The summary line of a row: its draft's, else its last message's.
    QString summaryOf(const ZelkoConversation &row) const;
    std::optional<ComposerDraft> draftOf(const ZelkoConversation &row) const;

    std::function<QString(const ImConversation &)> m_nameOf;
    std::function<QString()> m_selfUserId;
    const ConversationDrafts *m_drafts = nullptr;
    QList<ZelkoConversation> m_rows; // shared with the published list
    std::vector<Slot> m_slots;       // the rows in the view's order
};

} // namespace zelko
