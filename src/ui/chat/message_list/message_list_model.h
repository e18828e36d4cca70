#pragma once

#include "common/state.h"
#include "im/message/message_list_notifier.h"

#include <QAbstractListModel>

#include <optional>

namespace zelko {

// The open conversation's message rows as the chat window shows them: the
// oldest at row 0, the newest at the last row (the notifier holds them newest
// first). Every change of the notifier is applied as the narrowest model
// change that leads to it: new messages are inserted at the bottom, older
// pages at the top, edited rows (sent, revoked, ticked) are reported changed;
// only a list that shares no row with the previous one (another conversation)
// is removed and inserted as a whole.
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
    };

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
    // The rows were replaced by a list that shares none of them (a conversation
    // was opened), or the first rows arrived.
    void listReplaced();

private:
    void sync();
    void highlightChanged();
    void emitChanged(int row);

    MessageListNotifier &m_source;
    State<std::optional<QString>> &m_highlight;
    QList<MessageData> m_rows; // newest first, as the notifier holds them
    QString m_selfUserId;
    QString m_lit; // the message ID drawn highlighted
};

} // namespace zelko
