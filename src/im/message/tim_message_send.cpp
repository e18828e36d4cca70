// The send flows of TimMessageService: every kind of message, forwarding,
// merging and local notices.

#include "common/logging.h"
#include "im/conversation/conversation_target.h"
#include "im/message_summary.h"
#include "im/message/tim_message_service.h"
#include "im/records/custom_payloads.h"
#include "im/sdk/message_builder.h"

#include <QPointer>

#include <algorithm>

namespace zelko {

namespace {

constexpr int kMaxSummaryLines = 3;
// Handed to createVideoMessage as the length of each video sent here, since sendVideoMessage takes
// no duration as sendVoiceMessage does.
constexpr int kVideoDeclaredSeconds = 10;

// Copies the ID, sender and text form of the target, so the reference travels inside the new
// message as cloud custom data and needs no pointer back to the target row.
ReplyReference replyTo(const ImMessage &target)
{
    ReplyReference reference;
    reference.replyToId = target.msgID;
    reference.replyToSender = target.sender;
    reference.replyToContent = messageToText(target);
    return reference;
}

// The shown row takes the service's answer for the message it stands for.
ImMessage asSent(ImMessage shown, const ImMessage &sent)
{
    // A status of 0 counts as not given, so displayStatus stands in for it. Revoked is tested
    // afterwards because it must win over a non-zero status: status 2 with displayStatus Revoked
    // ends as Revoked, while status 0 with displayStatus 3 ends as 3.
    shown.displayStatus = sent.status != 0 ? sent.status : sent.displayStatus;
    if (sent.displayStatus == ImMessageStatus::Revoked)
        shown.displayStatus = ImMessageStatus::Revoked;
    shown.status = sent.status;
    // From here on the row may carry another ID than the one it was listed under, so a caller must
    // look it up by the old ID.
    shown.msgID = sent.msgID;
    shown.sender = sent.sender;
    // An answer without a time keeps the time the row was shown with.
    if (sent.timestamp != 0)
        shown.timestamp = sent.timestamp;
    shown.seq = sent.seq;
    return shown;
}

} // namespace

// Tells whether a send goes to the conversation on screen. Empty IDs are ruled out before
// comparing, because an empty receiver could otherwise equal an empty peer ID of an open group,
// and the same the other way round.
bool TimMessageService::_isOpenTarget(const QString &receiver, const QString &groupId) const
{
    const std::optional<ImConversation> &open = m_current.value();
    if (!open)
        return false;
    return (!receiver.isEmpty() && receiver == peerUserIdOf(*open)) || (!groupId.isEmpty() && groupId == groupIdOf(*open));
}

// Entry for messages the SDK has created itself. A failed creation ends here, before a row is
// shown or a pending reply is used up.
QCoro::Task<bool> TimMessageService::_sendMessage(ImResultOf<ImMessage> created, QString receiver, QString groupId,
                                                  bool onlineUserOnly)
{
    if (!created.ok())
        co_return false;
    co_return co_await _send(std::move(created.data), false, std::move(receiver), std::move(groupId), onlineUserOnly);
}

// Entry for messages put together by MessageBuilder, which have no sender yet. The login user is
// filled in before _send, so the row shown there already has its sender.
QCoro::Task<bool> TimMessageService::_sendNew(ImMessage built, QString receiver, QString groupId, bool onlineUserOnly)
{
    // The service can be destroyed while a coroutine waits. The QPointer then turns null, and the
    // coroutine must leave without touching a member.
    QPointer<TimMessageService> self(this);
    built.sender = co_await m_sdk.getLoginUser();
    if (!self)
        co_return false;
    co_return co_await _send(std::move(built), true, std::move(receiver), std::move(groupId), onlineUserOnly);
}

// Common path of the sends that may show a row: insert the row, send, carry the file paths over to
// the final ID, then bring the row up to date. The built flag picks the SDK call, sendNewMessage
// for a MessageBuilder message and sendMessage for one the SDK created.
QCoro::Task<bool> TimMessageService::_send(ImMessage message, bool built, QString receiver, QString groupId,
                                           bool onlineUserOnly)
{
    // An online-only send, such as the typing notice, gets no row and leaves the pending reply for
    // the next real message.
    const bool shown = !onlineUserOnly && _isOpenTarget(receiver, groupId);
    ImSendOptions options;
    options.receiver = receiver;
    options.groupID = groupId;
    options.onlineUserOnly = onlineUserOnly;
    if (shown) {
        // The row goes in before the wait, so the user sees it at once. Its created ID is what
        // finds it again after the answer.
        m_messageList.insertMessage(message);
        // The reply target belongs to the open conversation: only a send to
        // it carries (and uses up) the reference.
        if (const std::optional<ImMessage> target = m_reply.value()) {
            options.cloudCustomData = replyTo(*target).toCloudCustomData();
            // The reference is cleared before the wait, so a second message sent meanwhile does
            // not carry it too. A failed send does not put it back.
            m_reply.set(std::nullopt);
        }
    }

    QPointer<TimMessageService> self(this);
    QCoro::Task<ImResultOf<ImMessage>> sending =
        built ? m_sdk.sendNewMessage(message, options) : m_sdk.sendMessage(message, options);
    const ImResultOf<ImMessage> sent = co_await std::move(sending);
    if (!self)
        co_return false;
    // The sent message has an ID of its own; its files are the created one's.
    if (sent.ok() && sent.data.msgID != message.msgID) {
        // The senders of files record their paths under the created ID before coming here. Text
        // and cards have none, which gives an empty list and no new record.
        const QStringList files = m_sentFiles.pathsOf(message.msgID);
        if (!files.isEmpty())
            m_sentFiles.record(sent.data.msgID, files);
    }
    // The target is tested again because the user may have opened another conversation during the
    // wait. The earlier answer alone would put this row into the wrong list.
    if (shown && _isOpenTarget(receiver, groupId)) {
        // After a failed send the row keeps the created message's own fields, since the answer
        // holds nothing to merge.
        const ImMessage row = sent.ok() ? asSent(message, sent.data) : message;
        // Looks at the list as it is at the time of the call. With created ID "a" and sent ID "b":
        // if "a" is listed it is replaced, if just "b" is listed the row is already there and
        // nothing happens, and if neither is listed the row is inserted.
        const auto listed = [this](const QString &msgID) {
            const QList<MessageData> &rows = m_messageList.value();
            return std::any_of(rows.cbegin(), rows.cend(),
                               [&](const MessageData &each) { return each.message.msgID == msgID; });
        };
        // The first page of a chat opened just before the send may land
        // before the answer and replace the list without the shown row.
        if (listed(message.msgID))
            m_messageList.replaceMessage(message.msgID, row);
        else if (!listed(row.msgID))
            m_messageList.insertMessage(row);
    }
    co_return sent.ok();
}

// The public method takes the group before the user, while _sendNew takes the receiver first, so
// the two swap places in the call. Mixing them up compiles, as both are strings.
QCoro::Task<bool> TimMessageService::sendTextMessage(QString text, QStringList atUserIds, QString groupID,
                                                     QString userID)
{
    return _sendNew(MessageBuilder::text(QString(), text, atUserIds), userID, groupID);
}

QCoro::Task<bool> TimMessageService::sendPicMessage(QString path, QString groupID, QString userID)
{
    QPointer<TimMessageService> self(this);
    ImResultOf<ImMessage> created = co_await m_sdk.createImageMessage(path);
    if (!self)
        co_return false;
    // Must come before _sendMessage, which moves the created message away and later looks the path
    // up by this ID.
    if (created.ok())
        m_sentFiles.record(created.data.msgID, {path});
    co_return co_await _sendMessage(std::move(created), userID, groupID);
}

QCoro::Task<bool> TimMessageService::sendFileMessage(QString path, QString fileName, QString groupID,
                                                     QString userID)
{
    QPointer<TimMessageService> self(this);
    ImResultOf<ImMessage> created = co_await m_sdk.createFileMessage(path, fileName);
    if (!self)
        co_return false;
    if (created.ok())
        m_sentFiles.record(created.data.msgID, {path});
    co_return co_await _sendMessage(std::move(created), userID, groupID);
}

QCoro::Task<bool> TimMessageService::sendVideoMessage(QString path, QString snapshotPath, QString groupID,
                                                      QString userID)
{
    QPointer<TimMessageService> self(this);
    ImResultOf<ImMessage> created = co_await m_sdk.createVideoMessage(path, snapshotPath, kVideoDeclaredSeconds);
    if (!self)
        co_return false;
    // Two paths are kept under one ID, the video first and its snapshot second; readers of the
    // record depend on that order.
    if (created.ok())
        m_sentFiles.record(created.data.msgID, {path, snapshotPath});
    co_return co_await _sendMessage(std::move(created), userID, groupID);
}

QCoro::Task<bool> TimMessageService::sendVoiceMessage(QString path, int duration, QString groupID, QString userID)
{
    QPointer<TimMessageService> self(this);
    ImResultOf<ImMessage> created = co_await m_sdk.createSoundMessage(path, duration);
    if (!self)
        co_return false;
    if (created.ok())
        m_sentFiles.record(created.data.msgID, {path});
    co_return co_await _sendMessage(std::move(created), userID, groupID);
}

QCoro::Task<bool> TimMessageService::sendBusinessNameMessage(ImUserProfile profile, QStringList userIds,
                                                             QStringList groupIds)
{
    // An empty face URL is passed on as absent, not as an empty string.
    const std::optional<QString> faceUrl =
        profile.faceUrl.isEmpty() ? std::nullopt : std::optional<QString>(profile.faceUrl);
    const ImMessage card =
        MessageBuilder::custom(QString(), ContactCard::toData(profile.userID, profile.nickName, faceUrl),
                               ContactCard::kDescription);
    QPointer<TimMessageService> self(this);
    // One failed send turns the result false but does not stop the rest. The sends run one after
    // another, users before groups.
    bool all = true;
    // Every send is a message of its own, under an ID of its own.
    for (const QString &userID : std::as_const(userIds)) {
        const bool sent = co_await _sendNew(MessageBuilder::renewed(card), userID, QString());
        if (!self)
            co_return false;
        all = all && sent;
    }
    for (const QString &groupID : std::as_const(groupIds)) {
        const bool sent = co_await _sendNew(MessageBuilder::renewed(card), QString(), groupID);
        if (!self)
            co_return false;
        all = all && sent;
    }
    co_return all;
}

// Goes to a single user as an online-only message, so _send neither lists it nor attaches a reply.
QCoro::Task<bool> TimMessageService::sendInputtingMessage(QString userID)
{
    return _sendNew(MessageBuilder::custom(QString(), TypingIndicator::data()), userID, QString(), true);
}

// A plain send of one created message to every user, then every group;
// nothing is shown in the lists.
QCoro::Task<bool> TimMessageService::_sendToAll(ImMessage created, QStringList userIds, QStringList groupIds)
{
    QPointer<TimMessageService> self(this);
    // Stays true when both lists are empty, as nothing has failed.
    bool all = true;
    for (const QString &userID : std::as_const(userIds)) {
        ImSendOptions options;
        options.receiver = userID;
        const ImResultOf<ImMessage> sent = co_await m_sdk.sendMessage(created, options);
        if (!self)
            co_return false;
        all = all && sent.ok();
    }
    for (const QString &groupID : std::as_const(groupIds)) {
        ImSendOptions options;
        options.groupID = groupID;
        const ImResultOf<ImMessage> sent = co_await m_sdk.sendMessage(created, options);
        if (!self)
            co_return false;
        all = all && sent.ok();
    }
    co_return all;
}

// Forwards the given message, or else the selected rows, one by one to all targets. False means
// that nothing was there to forward or that at least one step failed; some targets may still have
// received messages.
QCoro::Task<bool> TimMessageService::sendForwardMessage(QStringList groupIds, QStringList userIds, bool history,
                                                        std::optional<MessageData> msg)
{
    const QStringList ids = _selectedIds(history, msg);
    if (ids.isEmpty())
        co_return false;
    QPointer<TimMessageService> self(this);
    bool all = true;
    for (const QString &id : ids) {
        const ImResultOf<ImMessage> created = co_await m_sdk.createForwardMessage(id);
        if (!self)
            co_return false;
        if (!created.ok()) {
            // A message that cannot be created is skipped, and the ones after it are still
            // forwarded.
            all = false;
            continue;
        }
        const bool sent = co_await _sendToAll(created.data, userIds, groupIds);
        if (!self)
            co_return false;
        all = all && sent;
    }
    co_return all;
}

QCoro::Task<bool> TimMessageService::sendMergerMessage(QStringList groupIds, bool fromHistory, QString title,
                                                       QStringList userIds)
{
    // Every selected message goes into the merge; only the summary stops at
    // three lines.
    QStringList ids;
    QStringList summary;
    for (const MessageData &row : (fromHistory ? m_historyList : m_messageList).value()) {
        // The merge is made from IDs, so a selected row without one cannot take part.
        if (!row.isSelected || row.message.msgID.isEmpty())
            continue;
        ids.append(row.message.msgID);
        // Revoked messages and group tips take up no summary line but stay in the merge. With five
        // rows selected and the second revoked, the summary has rows one, three and four, and the
        // merge has all five.
        if (summary.size() < kMaxSummaryLines && !isRevoked(row.message)
            && row.message.elemType != ImElemType::GroupTips) {
            const QString nick = row.message.senderProfile ? row.message.senderProfile->nickName
                                                           : QStringLiteral("null");
            summary.append(nick + QStringLiteral(": ") + messageToText(row.message));
        }
    }
    if (ids.isEmpty())
        co_return false;
    QPointer<TimMessageService> self(this);
    const ImResultOf<ImMessage> created = co_await m_sdk.createMergerMessage(ids, title, summary);
    if (!self || !created.ok())
        co_return false;
    co_return co_await _sendToAll(created.data, userIds, groupIds);
}

// Writes a custom message into the group's local storage under the login user and makes no send
// call.
QCoro::Task<bool> TimMessageService::sendLocalMessage(QString text, QString groupID, QString kind)
{
    QPointer<TimMessageService> self(this);
    const QString me = co_await m_sdk.getLoginUser();
    if (!self)
        co_return false;
    const ImResultOf<ImMessage> stored =
        co_await m_sdk.insertNewGroupMessageToLocalStorage(MessageBuilder::custom(me, text, kind), groupID);
    if (!self || !stored.ok())
        co_return false;
    // Tested after both waits, against the conversation open now. The notice is stored either way,
    // so the result is true even when no row is inserted.
    if (_isOpenTarget(QString(), groupID))
        m_messageList.insertMessage(stored.data);
    else
        qCInfo(lcIm) << "新消息不在当前会话中， 不执行插入";
    co_return true;
}

} // namespace zelko
