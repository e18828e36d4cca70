#include "im/message/message_list_notifier.h"

#include "common/logging.h"

#include <cstdlib>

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

QList<MessageData> MessageListNotifier::buildPage(const QList<ImMessage> &messages, bool firstPage)
{
    QList<MessageData> rows;
    rows.reserve(messages.size());
    for (const ImMessage &message : messages) {
        MessageData row = rowOf(message);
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
    m_lastLabelled.reset();
    if (!messages)
        return;
    set(buildPage(*messages, true));
}

void MessageListNotifier::addMessageList(const std::optional<QList<ImMessage>> &messages)
{
    qCDebug(lcIm) << "pppppppppp" << (messages ? messages->size() : -1);
    if (!messages)
        return;
    QList<MessageData> rows = value();
    rows.append(buildPage(*messages, false));
    set(std::move(rows));
}

void MessageListNotifier::insertMessage(const std::optional<ImMessage> &message)
{
    if (!message)
        return;
    qCDebug(lcIm) << "新消息在当前会话中， 插入成功," << message->elemType;
    MessageData row = rowOf(*message);
    if (!m_lastLabelled || message->timestamp - *m_lastLabelled > kSeparatorGapSeconds) {
        row.showTime = true;
        m_lastLabelled = message->timestamp;
    }
    QList<MessageData> rows = value();
    rows.prepend(std::move(row));
    set(std::move(rows));
}

void MessageListNotifier::revokeMessage(const std::optional<QString> &msgID)
{
    if (!msgID)
        return;
    QList<MessageData> rows = value();
    bool changed = false;
    for (MessageData &row : rows) {
        if (row.message.msgID == *msgID) {
            row.message.displayStatus = ImMessageStatus::Revoked;
            changed = true;
        }
        // A reply's quote of it is revoked with it.
        if (row.quotedMessage && row.quotedMessage->msgID == *msgID) {
            row.quotedMessage->displayStatus = ImMessageStatus::Revoked;
            changed = true;
        }
    }
    if (changed)
        set(std::move(rows));
}

void MessageListNotifier::deleteMessage(const std::optional<MessageData> &row)
{
    QList<MessageData> rows = value();
    if (row) {
        const bool hasId = !row->message.msgID.isEmpty();
        const auto it = std::find_if(rows.cbegin(), rows.cend(), [&](const MessageData &r) {
            return hasId ? r.message.msgID == row->message.msgID : r == *row;
        });
        if (it == rows.cend())
            return;
        rows.erase(it);
    } else {
        rows.removeIf([](const MessageData &r) { return r.isSelected; });
    }
    set(std::move(rows));
}

void MessageListNotifier::deleteMessages(const QStringList &msgIDs)
{
    if (msgIDs.isEmpty())
        return;
    QList<MessageData> rows = value();
    rows.removeIf([&](const MessageData &r) { return msgIDs.contains(r.message.msgID); });
    set(std::move(rows));
}

void MessageListNotifier::clearMessage()
{
    set({});
}

void MessageListNotifier::resetSelected()
{
    QList<MessageData> rows = value();
    for (MessageData &row : rows)
        row.isSelected = false;
    set(std::move(rows));
}

void MessageListNotifier::setSelected(const QString &msgID, bool selected)
{
    QList<MessageData> rows = value();
    for (MessageData &row : rows) {
        if (row.message.msgID == msgID)
            row.isSelected = selected;
    }
    set(std::move(rows));
}

void MessageListNotifier::replaceMessage(const QString &msgID, const ImMessage &message)
{
    QList<MessageData> rows = value();
    for (MessageData &row : rows) {
        if (row.message.msgID == msgID) {
            row.message = message;
            set(std::move(rows));
            return;
        }
    }
}

void MessageListNotifier::setFileState(const QString &msgID, std::optional<int> state)
{
    QList<MessageData> rows = value();
    for (MessageData &row : rows) {
        if (row.message.msgID == msgID)
            row.fileState = state;
    }
    set(std::move(rows));
}

void MessageListNotifier::setQuotedMessage(const QString &msgID, const ImMessage &quoted)
{
    QList<MessageData> rows = value();
    for (MessageData &row : rows) {
        if (row.message.msgID == msgID)
            row.quotedMessage = quoted;
    }
    set(std::move(rows));
}

} // namespace zelko
