/*
 * Fills in the quote and the file state of rows as they are shown, writing the results back
 * through the message list's setters. File states are worked out at once, while a quote may need
 * an asynchronous search whose answer goes to all the rows waiting for it. Hits and misses are
 * kept for the life of the object, so an ID that found nothing is not searched again.
 */
#include "im/message/message_row_lookups.h"

#include "im/message/sent_file_store.h"
#include "im/message/tim_message_service.h"
#include "im/records/custom_payloads.h"
#include "platform/file_cache.h"

namespace zelko {

MessageRowLookups::MessageRowLookups(TimMessageService &messages, FileCache *downloads, QObject *parent)
    : QObject(parent), m_messages(messages), m_downloads(downloads)
{
}

void MessageRowLookups::rowShown(const MessageData &row, const SentFileStore *sentFiles)
{
    if (!row.quotedMessage && !row.message.cloudCustomData.isEmpty())
        lookUpReply(row);
    if (row.message.elemType == ImElemType::File && !row.fileState)
        checkFileState(row, sentFiles);
}

void MessageRowLookups::lookUpReply(const MessageData &row)
{
    const std::optional<ReplyReference> reply = ReplyReference::fromCloudCustomData(row.message.cloudCustomData);
    if (!reply || reply->replyToId.isEmpty() || row.message.msgID.isEmpty())
        return; // not a reply
    const QString id = reply->replyToId;
    if (const auto found = m_replyFound.constFind(id); found != m_replyFound.cend()) {
        m_messages.messageListProvider().setQuotedMessage(row.message.msgID, *found);
        return;
    }
    if (m_replyMissed.contains(id))
        return;
    // One request per quoted message: a row painted again while it is out
    // only joins the rows waiting for it.
    QStringList &waiting = m_replyWaiting[id];
    // Read before the append, which would make the list non-empty. If rows A and B both quote X, A
    // starts the search, B only joins the list, and both get the answer.
    const bool asked = !waiting.isEmpty();
    if (!waiting.contains(row.message.msgID))
        waiting.append(row.message.msgID);
    // Must come last: a search that finishes without suspending takes the entry out of
    // m_replyWaiting, and `waiting` would then refer to nothing.
    if (!asked)
        _findReply(id);
}

QCoro::Task<void> MessageRowLookups::_findReply(QString replyToId)
{
    QPointer<MessageRowLookups> self(this);
    TimMessageService *messages = &m_messages;
    QPointer<TimMessageService> guard(messages);
    const std::optional<ImMessage> found = co_await messages->findMessageById(replyToId);
    // Either object may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self || !guard)
        co_return;
    const QStringList rows = m_replyWaiting.take(replyToId);
    if (!found) {
        m_replyMissed.insert(replyToId);
        co_return;
    }
    // Stored before the rows are updated, so a lookup made meanwhile is answered from here.
    m_replyFound.insert(replyToId, *found);
    for (const QString &rowID : rows)
        messages->messageListProvider().setQuotedMessage(rowID, *found);
}

void MessageRowLookups::checkFileState(const MessageData &row, const SentFileStore *sentFiles)
{
    // A message without a file element gets an empty URL and so ends as NotDownloaded, unless this
    // device sent it.
    const ImFileElem file = row.message.fileElem.value_or(ImFileElem{});
    FileState state = NotDownloaded;
    // Only a file this device sent (and recorded) is a local file to use.
    if (sentFiles && !sentFiles->localPath(row.message.msgID).isEmpty())
        state = OwnFile;
    else if (!file.url.isEmpty() && m_downloads)
        state = m_downloads->getFileFromCache(file.url) ? Downloaded : NotDownloaded;
    m_messages.messageListProvider().setFileState(row.message.msgID, state);
}

} // namespace zelko
