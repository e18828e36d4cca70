/*
 * Carries a message from its draft to the people it concerns. deliver completes the draft, then in
 * one transaction takes the group sequence number, inserts the message and updates each
 * participant's conversation row; sessions are told only after the commit. Online-only messages
 * branch off before the transaction and are just pushed. Group tips take the same path as ordinary
 * messages, while revoke marks a stored message and then informs the participants who are online.
 */
#include "message_delivery.h"

#include "conversation_store.h"
#include "group_store.h"
#include "im_service.h"
#include "im_sql.h"

#include <QDateTime>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// The mention kind a group text gives `user`, 0 when none.
int mentionKind(const ImMessage &content, const QString &user)
{
    if (content.elemType != ImElemType::Text)
        return 0;
    const bool me = content.groupAtUserList.contains(user);
    const bool all = content.groupAtUserList.contains(kImAtAllUserId);
    // A text that lists both the user and the everyone ID gives AtAllAtMe; one that lists only the
    // everyone ID gives AtAll.
    return me && all ? ImAtType::AtAllAtMe : me ? ImAtType::AtMe : all ? ImAtType::AtAll : 0;
}

} // namespace

MessageDelivery::MessageDelivery(ImService &service) : m_service(service) {}

// The member list is read only for a shared group message; one-to-one messages and local notices
// pass an empty list. It is read at the time of the call, so a revocation goes by the membership
// of that moment, not by that of the sending.
QStringList MessageDelivery::_participants(const StoredMessage &message) const
{
    return message.participants(message.isGroup() && message.localOwner.isEmpty()
                                    ? GroupStore(m_service).memberIds(message.groupID)
                                    : QStringList());
}

std::optional<StoredMessage> MessageDelivery::deliver(StoredMessage message, DeliveryOptions options)
{
    MessageStore messages(m_service);
    if (message.msgID.isEmpty())
        message.msgID = MessageStore::newMessageId();
    // Time and status are set here whatever the caller filled in; revokeOwn later measures its
    // time limit from this timestamp.
    message.timestamp = QDateTime::currentSecsSinceEpoch();
    message.status = ImMessageStatus::SendSucc;
    const QStringList participants = _participants(message);

    // This path takes no sequence number, touches no conversation and emits no messageStored. The
    // sender is not pushed to and gets the message as the return value.
    if (options.onlineOnly) {
        message.content.isOnlineUserOnly = true;
        for (const QString &user : participants) {
            if (user != message.sender && m_service.isOnline(user))
                m_service.pushToUser(user, u"newMessage"_s, {{u"message"_s, messages.render(message, user).toJson()}});
        }
        return message;
    }

    SqlTransaction transaction(m_service.database());
    // Drawn inside the transaction so that number and message are committed together. A local
    // notice gets none, which keeps one member's private entry out of the numbering all members
    // share.
    if (message.isGroup() && message.localOwner.isEmpty()) {
        const auto seq = GroupStore(m_service).nextSequence(message.groupID);
        if (!seq)
            return std::nullopt;
        message.seq = *seq;
    }
    if (!messages.insert(message))
        return std::nullopt;
    ConversationStore conversations(m_service);
    // Tips and local notices raise neither the unread count nor mentions, though they can still
    // become the last message.
    const bool counts = !options.excludedFromUnread && message.content.elemType != ImElemType::GroupTips &&
                        message.localOwner.isEmpty();
    QList<std::pair<QString, bool>> touched; // participant, conversation new to them
    for (const QString &user : participants) {
        const QString conversationId = message.conversationIdFor(user);
        const auto isNew = conversations.ensure(user, conversationId);
        // An empty isNew means ensure failed; it ends in the same return as a row that cannot be
        // read.
        auto row = isNew ? conversations.row(user, conversationId) : std::nullopt;
        if (!row)
            return std::nullopt;
        if (user != message.sender && counts) {
            ++row->unread;
            if (message.isGroup()) {
                if (const int kind = mentionKind(message.content, user))
                    row->mentions.append(ImGroupAtInfo{message.seq, kind});
            }
        }
        // When excluded, the conversation keeps its previous last message even if its unread count
        // has just risen.
        if (!options.excludedFromLast)
            row->lastRow = message.row;
        if (!conversations.save(*row))
            return std::nullopt;
        touched.append({user, *isNew});
    }
    // No push happens before this point, so clients do not hear of a message that was not stored.
    if (!transaction.commit())
        return std::nullopt;

    // The messages first, then the conversation rows, which take longer to render.
    for (const auto &[user, isNew] : touched) {
        if (user != message.sender && m_service.isOnline(user))
            m_service.pushToUser(user, u"newMessage"_s, {{u"message"_s, messages.render(message, user).toJson()}});
    }
    // Unlike the push above, this includes the sender, whose own conversation row changed as well.
    for (const auto &[user, isNew] : touched)
        conversations.announce(user, {message.conversationIdFor(user)}, isNew);
    emit m_service.messageStored(message.msgID);
    return message;
}

std::optional<StoredMessage> MessageDelivery::postGroupTips(const QString &groupId, const QString &operatorId,
                                                            ImGroupTipsElem tips)
{
    tips.groupID = groupId;
    // One content serves all members, so the operator's brief is made once, with the operator in
    // the place where revoke passes the recipient.
    tips.opMember = GroupStore(m_service).brief(groupId, operatorId, operatorId);
    StoredMessage message;
    message.groupID = groupId;
    message.sender = operatorId;
    message.content.elemType = ImElemType::GroupTips;
    message.content.groupTipsElem = tips;
    return deliver(message);
}

// Checks neither who revokes nor how old the message is; the caller must have done so, as
// revokeOwn does.
bool MessageDelivery::revoke(const StoredMessage &message, const QString &revokerId)
{
    MessageStore messages(m_service);
    if (!messages.setRevoked(message, revokerId))
        return false;
    ConversationStore conversations(m_service);
    GroupStore groups(m_service);
    for (const QString &user : _participants(message)) {
        if (!m_service.isOnline(user))
            continue;
        const ImGroupMemberBrief revoker = groups.brief(message.groupID, revokerId, user);
        m_service.pushToUser(user, u"messageRevoked"_s, {{u"msgID"_s, message.msgID}, {u"revoker"_s, revoker.toJson()}});
        const QString conversationId = message.conversationIdFor(user);
        // A conversation that already shows a newer message looks the same after the revocation
        // and needs no announcement.
        if (const auto row = conversations.row(user, conversationId); row && row->lastRow == message.row)
            conversations.announce(user, {conversationId}, false);
    }
    return true;
}

} // namespace zelko::devserver
