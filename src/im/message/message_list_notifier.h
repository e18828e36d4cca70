#pragma once

#include "common/list_state.h"
#include "im/records/message_rows.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace zelko {

// The rows of one message list (the chat window's or the history dialog's),
// newest first, with their time separators: a row shows the time when it is
// far enough from the most recent row that showed it (the last labelled
// timestamp). Each entry point publishes what it changed (see ListSignals):
// a new message is a row inserted at 0, an older page rows inserted at the
// end, a revoke or a tick rows changed, a delete rows removed, a first page
// of another conversation a reset.
class MessageListNotifier : public ListState<MessageData>
{
    Q_OBJECT
public:
    using ListState::ListState;

    // Replaces the rows with a first page; none keeps the rows.
    void initMessageList(const std::optional<QList<ImMessage>> &messages);
    // Appends an older page.
    void addMessageList(const std::optional<QList<ImMessage>> &messages);
    // Puts a new message on top.
    void insertMessage(const std::optional<ImMessage> &message);
    // Marks the rows with that message ID revoked, and the quotes of it in replies.
    void revokeMessage(const std::optional<QString> &msgID);
    // Drops that row (matched by message ID, else by content), or every
    // selected row when none.
    void deleteMessage(const std::optional<MessageData> &row);
    // Drops every row whose message ID is listed.
    void deleteMessages(const QStringList &msgIDs);
    void clearMessage();
    // Unticks every row.
    void resetSelected();
    // Ticks or unticks the row with that message ID.
    void setSelected(const QString &msgID, bool selected);
    // The download state of the file message with that ID (none = not checked).
    void setFileState(const QString &msgID, std::optional<int> state);
    // The reply target found for the row with that message ID.
    void setQuotedMessage(const QString &msgID, const ImMessage &quoted);
    // Replaces the message of the row whose message has ID `msgID`.
    void replaceMessage(const QString &msgID, const ImMessage &message);

    std::optional<qint64> lastLabelledTimestamp() const { return m_lastLabelled; }

private:
    // Builds the rows of a page; `firstPage` applies the first page's rule.
    QList<MessageData> buildPage(const QList<ImMessage> &messages, bool firstPage);

    std::optional<qint64> m_lastLabelled;
};

} // namespace zelko
