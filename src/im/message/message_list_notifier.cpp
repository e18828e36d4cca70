/*
 * Turns pages and single messages into rows, and decides which rows show a time. initMessageList
 * starts the labelling afresh by clearing m_lastLabelled, addMessageList carries it on into older
 * rows and insertMessage moves it to a new one, so the order of these calls decides the labels.
 * The remaining methods change or remove rows and leave that timestamp alone. Edits go through the
 * ListState base, and publish comes after them.
 */
#include "im/message/message_list_notifier.h"

#include "common/logging.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zelko {

namespace {

constexpr qint64 kSeparatorGapSeconds = 60;

MessageData rowOf(const ImMessage &message)
{
    MessageData row;
    row.message = message;
    return row;
}

} // namespace

// The gap is measured to the last labelled row, not to the neighbouring one. A first page at 1000,
// 960, 940 and 900 labels 1000 (nothing before it) and 940 (60 away), but not 960 (40 away); 900
// shows its time as the oldest row. m_lastLabelled stays 940, so in the next page 880 gets no
// label and 879 would.
QList<MessageData> MessageListNotifier::buildPage(const QList<ImMessage> &messages, bool firstPage)
{
    QList<MessageData> rows;
    rows.reserve(messages.size());
    for (const ImMessage &message : messages) {
        MessageData row = rowOf(message);
        // Rows run from newest to oldest, so the plain difference would be negative.
        const qint64 gap = m_lastLabelled ? std::llabs(message.timestamp - *m_lastLabelled) : 0;
        // The first page labels a row exactly one minute away; older pages
        // need more than that.
        const bool farEnough = firstPage ? gap >= kSeparatorGapSeconds : gap > kSeparatorGapSeconds;
        if (!m_lastLabelled || farEnough) {
            row.showTime = true;
            m_lastLabelled = message.timestamp;
        }
        rows.append(std::move(row));
    }
    // The oldest row of a page always shows its time (without becoming the
    // last labelled one).
    if (!rows.isEmpty())
        rows.last().showTime = true;
    return rows;
}

void MessageListNotifier::initMessageList(const std::optional<QList<ImMessage>> &messages)
{
    // Must come before buildPage, which labels the newest row because no timestamp is set. It also
    // happens when no page is given: the rows stay, but the next message inserted shows its time.
    m_lastLabelled.reset();
    if (!messages)
        return;
    QList<MessageData> rows = buildPage(*messages, true);
    // The first rows of a list arrive as inserted, a list emptied as removed,
    // another conversation's rows replace the list.
    if (size() == 0)
        insert(0, std::move(rows));
    else if (rows.isEmpty())
        remove(0, size());
    else
        reset(std::move(rows));
    publish();
}

void MessageListNotifier::addMessageList(const std::optional<QList<ImMessage>> &messages)
{
    qCDebug(lcIm) << "pppppppppp" << (messages ? messages->size() : -1);
    if (!messages)
        return;
    insert(size(), buildPage(*messages, false));
    publish();
}

void MessageListNotifier::insertMessage(const std::optional<ImMessage> &message)
{
    if (!message)
        return;
    qCDebug(lcIm) << "新消息在当前会话中， 插入成功," << message->elemType;
    MessageData row = rowOf(*message);
    // The difference is signed here: with 1000 labelled last, a message at 1060 gets no label, one
    // at 1061 does and becomes the new reference, and one stamped earlier than 1000 gets none.
    if (!m_lastLabelled || message->timestamp - *m_lastLabelled > kSeparatorGapSeconds) {
        row.showTime = true;
        m_lastLabelled = message->timestamp;
    }
    insert(0, std::move(row));
    publish();
}

void MessageListNotifier::revokeMessage(const std::optional<QString> &msgID)
{
    if (!msgID)
        return;
    // Goes through the whole list, because several replies can quote the same message. Parts
    // already revoked are not flagged, so a repeated revoke flags nothing.
    for (qsizetype i = 0; i < size(); ++i) {
        const MessageData &row = at(i);
        RowChanges what;
        if (row.message.msgID == *msgID && row.message.displayStatus != ImMessageStatus::Revoked)
            what |= RowAspect::Message;
        // A reply's quote of it is revoked with it.
        if (row.quotedMessage && row.quotedMessage->msgID == *msgID
            && row.quotedMessage->displayStatus != ImMessageStatus::Revoked)
            what |= RowAspect::Quote;
        edit(i, what, [&](MessageData &r) {
            if (what & RowAspect::Message)
                r.message.displayStatus = ImMessageStatus::Revoked;
            if (what & RowAspect::Quote)
                r.quotedMessage->displayStatus = ImMessageStatus::Revoked;
        });
    }
    publish();
}

void MessageListNotifier::deleteMessage(const std::optional<MessageData> &row)
{
    if (row) {
        const bool hasId = !row->message.msgID.isEmpty();
        qsizetype found = 0;
        // A row without a message ID is matched by its whole content, since an empty ID could fit
        // several rows. Only the first match goes, and without one nothing is published.
        while (found < size() && !(hasId ? at(found).message.msgID == row->message.msgID : at(found) == *row))
            ++found;
        if (found == size())
            return;
        remove(found);
    } else {
        removeIf([](const MessageData &r) { return r.isSelected; });
    }
    publish();
}

void MessageListNotifier::deleteMessages(const QStringList &msgIDs)
{
    if (msgIDs.isEmpty())
        return;
    removeIf([&](const MessageData &r) { return msgIDs.contains(r.message.msgID); });
    publish();
}

void MessageListNotifier::clearMessage()
{
    remove(0, size());
    publish();
}

void MessageListNotifier::resetSelected()
{
    // exchange hands back the old tick, so the lambda reports true just for rows that were ticked.
    editEach(RowAspect::Selection, [](MessageData &row) { return std::exchange(row.isSelected, false); });
    publish();
}

void MessageListNotifier::setSelected(const QString &msgID, bool selected)
{
    editEach(RowAspect::Selection, [&](MessageData &row) {
        if (row.message.msgID != msgID || row.isSelected == selected)
            return false;
        row.isSelected = selected;
        return true;
    });
    publish();
}

void MessageListNotifier::replaceMessage(const QString &msgID, const ImMessage &message)
{
    for (qsizetype i = 0; i < size(); ++i) {
        // `msgID` is the ID the row has now; `message` may bring a different one. Only the message
        // is replaced, so the row keeps its time label, tick, file state and quote.
        if (at(i).message.msgID == msgID) {
            if (!(at(i).message == message))
                edit(i, RowAspect::Message, [&](MessageData &row) { row.message = message; });
            publish();
            return;
        }
    }
}

void MessageListNotifier::setFileState(const QString &msgID, std::optional<int> state)
{
    // Setting none makes MessageRowLookups::rowShown check the file again, as it skips rows that
    // have a state.
    editEach(RowAspect::FileState, [&](MessageData &row) {
        if (row.message.msgID != msgID || row.fileState == state)
            return false;
        row.fileState = state;
        return true;
    });
    publish();
}

void MessageListNotifier::setQuotedMessage(const QString &msgID, const ImMessage &quoted)
{
    editEach(RowAspect::Quote, [&](MessageData &row) {
        if (row.message.msgID != msgID || row.quotedMessage == quoted)
            return false;
        row.quotedMessage = quoted;
        return true;
    });
    publish();
}

} // namespace zelko
