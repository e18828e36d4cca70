#pragma once

#include "common/state.h"
#include "im/message/message_list_notifier.h"

#include <QAbstractListModel>

#include <optional>

namespace zelko {

// The open conversation's message rows as the chat window shows them: the
// oldest at row 0, the newest at the last row (the notifier holds them newest
// first, and the model reads them there). Each change the notifier publishes
// is passed on as the same Qt model change, mirrored: rows inserted at the
// newest end arrive at the bottom, an older page at the top, changed rows
// report the roles their change touches, another conversation's rows are a
// reset.
class MessageListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        SenderRole,    // sender name by the message rule
        SummaryRole,   // the one-line summary text
        TimeRole,      // the row's time label
        ShowTimeRole,  // a time separator is drawn above the row
        OwnRole,       // the signed-in user sent it
        HighlightRole, // the located message, while it flashes
        SelectedRole,  // ticked in multi-select
        QuoteRole,     // a reply's quoted message ID (none before it is looked up)
        FileStateRole, // a file message's download state (none = not checked)
    };
    // The roles a change of `what` touches.
    static QList<int> rolesOf(RowChanges what);

    // `highlight` is the located message ID (`findLocationMessageProvider`).
    MessageListModel(MessageListNotifier &rows, State<std::optional<QString>> &highlight, QObject *parent = nullptr);

    // The signed-in user's IM user ID: their messages are the own ones.
    void setSelfUserId(const QString &userID);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of the notifier's index `listIndex` (0 = newest); -1 when out of range.
    int rowOfListIndex(int listIndex) const;
    const MessageData &messageAt(int row) const;

signals:
    // The rows were replaced by another list (a conversation was opened), or
    // the first rows arrived.
    void listReplaced();

private:
    void connectSource();
    void highlightChanged();
    // The view row of the notifier's index `listIndex` in a list of `count` rows.
    static int viewRow(int listIndex, int count) { return count - 1 - listIndex; }

    MessageListNotifier &m_source;
    State<std::optional<QString>> &m_highlight;
    bool m_wasEmpty = true; // before the rows now arriving
    QString m_selfUserId;
    QString m_lit; // the message ID drawn highlighted
};

} // namespace zelko
