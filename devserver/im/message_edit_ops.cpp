// Changing messages after they were sent: revoking own messages, deleting and
// clearing for one user, pinned group messages shared by the members, and
// local notices kept only in the caller's copy of a group history.

#include "built_message.h"
#include "conversation_store.h"
#include "group_access.h"
#include "im_modules.h"
#include "im_request_args.h"
#include "im_service.h"
#include "im_session.h"
#include "im_sql.h"
#include "message_delivery.h"
#include "message_store.h"

#include <QDateTime>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// How long after its timestamp a sender may revoke a message.
constexpr qint64 kRevokeLimitSecs = 120;

ImReply invalid(const QString &desc)
{
    return ImReply::fail(ImCode::InvalidArguments, desc);
}

ImReply storageFailed()
{
    return ImReply::fail(ImCode::InternalError, u"the change could not be stored"_s);
}

// The order of the checks decides which error the caller sees. Visibility comes first, so a
// message the caller may not see gets the same answer as one that does not exist.
ImReply revokeOwn(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto id = idArg(args, "msgID"_L1);
    if (!id)
        return invalid(u"msgID is required"_s);
    MessageStore messages(service);
    const auto message = messages.byId(*id);
    if (!message || !messages.isVisibleTo(*message, user))
        return ImReply::fail(ImCode::RevokeUnknownMessage, u"the message does not exist"_s);
    // Tips need their own check because postGroupTips names the operator as sender: the ownership
    // test below would let operators revoke the notices of their own actions.
    if (!message->localOwner.isEmpty() || message->content.elemType == ImElemType::GroupTips)
        return ImReply::fail(ImCode::RevokeNotRevocable, u"this kind of message cannot be revoked"_s);
    if (message->sender != user)
        return ImReply::fail(ImCode::PermissionDenied, u"only your own messages can be revoked"_s);
    if (message->isGroup()) {
        const auto group = GroupStore(service).group(message->groupID);
        // A group that cannot be found does not block revoking; only a known AVChatRoom does.
        if (group && group->groupType == ImGroupType::AVChatRoom)
            return ImReply::fail(ImCode::RevokeGroupTypeUnsupported, u"this group type does not support revoking"_s);
    }
    // Tested before the age, so repeating a successful revocation succeeds even after the limit,
    // and without telling the participants again.
    if (message->status == ImMessageStatus::Revoked)
        return ImReply::ok();
    // Both times are in seconds on the server clock. A message stamped 1000 can still be revoked
    // at 1120 but not at 1121.
    if (QDateTime::currentSecsSinceEpoch() - message->timestamp > kRevokeLimitSecs)
        return ImReply::fail(ImCode::RevokeTimeLimit, u"the message is too old to be revoked"_s);
    return MessageDelivery(service).revoke(*message, user) ? ImReply::ok() : storageFailed();
}

// After messages left a user's view, the conversation shows the newest one still there.
void refreshLastMessage(ImService &service, const QString &user, const QString &conversationId)
{
    ConversationStore conversations(service);
    auto row = conversations.row(user, conversationId);
    if (!row)
        return;
    const qint64 newest = MessageStore(service).newestVisibleRow(user, conversationId);
    // The removed messages were not the newest, so the row is neither saved nor announced.
    if (newest == row->lastRow)
        return;
    row->lastRow = newest;
    if (conversations.save(*row))
        conversations.announce(user, {conversationId}, false);
}

// Hides messages from the caller's view only; the other participants keep them. IDs that are
// unknown or not visible to the caller are skipped and do not fail the request.
ImReply deleteForUser(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto ids = idListArg(args, "msgIDList"_L1);
    if (!ids)
        return invalid(u"msgIDList must be a list of message IDs"_s);
    MessageStore messages(service);
    QStringList visible;
    // A set, so that each conversation is refreshed once: five messages deleted from two chats
    // cause two refreshes.
    QSet<QString> conversations;
    for (const QString &id : *ids) {
        if (const auto m = messages.byId(id); m && messages.isVisibleTo(*m, user)) {
            visible.append(id);
            conversations.insert(m->conversationIdFor(user));
        }
    }
    if (!messages.hideFor(user, visible))
        return storageFailed();
    // Has to follow hideFor, because the search for the newest visible message must already leave
    // out the hidden ones.
    for (const QString &conversation : std::as_const(conversations))
        refreshLastMessage(service, user, conversation);
    return ImReply::ok();
}

// Deletes no messages. It records in the caller's own conversation row how far the history is
// cleared, so the other participants are not affected.
ImReply clearForUser(ImService &service, const QString &user, const QString &conversationId)
{
    ConversationStore conversations(service);
    auto row = conversations.row(user, conversationId);
    if (!row)
        return ImReply::ok(); // nothing to clear
    QSqlQuery q(service.database());
    // The maximum is taken over all messages, not just this conversation's. Row numbers are shared
    // by the whole table, so it cannot lie below any message of this conversation: with 5000 as
    // the highest row and 4200 as the newest here, the mark becomes 5000. COALESCE gives 0 for an
    // empty table.
    if (!runSql(q, u"SELECT COALESCE(MAX(row), 0) FROM im_messages"_s, {}, "find the newest message") || !q.next())
        return storageFailed();
    row->clearedRow = q.value(0).toLongLong();
    // Unread count, mentions and last message all refer to the history just cleared, so they are
    // reset in the same save as the mark.
    row->unread = 0;
    row->mentions.clear();
    row->lastRow = 0;
    if (!conversations.save(*row))
        return storageFailed();
    conversations.announce(user, {conversationId}, false);
    return ImReply::ok();
}

// Pins belong to the group, not to the user, so pinning or unpinning changes the list for every
// member. The checks go from the arguments to the right to send, then to the message and last to
// its present pin state.
ImReply pin(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    const auto id = idArg(args, "msgID"_L1);
    // isPinned must be a real boolean; otherwise a missing value would read as false and count as
    // a request to unpin.
    if (!groupId || !id || !args.value("isPinned"_L1).isBool())
        return invalid(u"groupID, msgID and isPinned are required"_s);
    const bool pinned = args.value("isPinned"_L1).toBool();
    // Pinning posts tips to every member: refused to whoever may not send there now.
    if (auto refusal = refuseGroupSend(GroupStore(service), *groupId, user))
        return *refusal;
    MessageStore messages(service);
    const auto message = messages.byId(*id);
    // Local notices are refused because only one member has them, while the pin list is shared.
    // All four cases get one answer, so the caller does not learn which applied.
    if (!message || message->groupID != *groupId || !message->localOwner.isEmpty() ||
        !messages.isVisibleTo(*message, user))
        return invalid(u"no such message in this group"_s);
    QSqlQuery q(service.database());
    if (!runSql(q, u"SELECT 1 FROM im_group_pins WHERE group_id = ? AND msg_id = ?"_s, {*groupId, *id},
                "read a pin"))
        return storageFailed();
    // Reading the state first gives a repeated pin its own error code; the INSERT alone would fail
    // on the primary key and look like a storage failure. An unpin without a pin would delete
    // nothing and still seem to succeed.
    const bool isPinned = q.next();
    if (pinned && isPinned)
        return ImReply::fail(ImCode::MessageAlreadyPinned, u"the message is already pinned"_s);
    if (!pinned && !isPinned)
        return invalid(u"the message is not pinned"_s);
    const bool stored = pinned ? runSql(q,
                                        u"INSERT INTO im_group_pins (group_id, msg_id, pinned_by, pinned_at)"
                                        u" VALUES (?,?,?,?)"_s,
                                        {*groupId, *id, user, QDateTime::currentSecsSinceEpoch()}, "pin a message")
                               : runSql(q, u"DELETE FROM im_group_pins WHERE group_id = ? AND msg_id = ?"_s,
                                        {*groupId, *id}, "unpin a message");
    if (!stored)
        return storageFailed();
    ImGroupTipsElem tips;
    tips.type = pinned ? ImGroupTipsType::PinnedMessageAdded : ImGroupTipsType::PinnedMessageDeleted;
    // Posted after the change is stored, so the members are not told of a pin that failed.
    MessageDelivery(service).postGroupTips(*groupId, user, tips);
    return ImReply::ok();
}

// Stores a notice in the caller's copy of a group history. The content comes either whole from the
// client or from a message created earlier on the server; from there on both take the same path
// through deliver.
ImReply insertLocal(ImService &service, const QString &user, const QJsonObject &args)
{
    const auto groupId = idArg(args, "groupID"_L1);
    const auto built = flagArg(args, "built"_L1);
    const QJsonValue sender = args.value("sender"_L1);
    // A sender that is missing or null is accepted and reads as an empty string below, which
    // stands for the caller.
    if (!groupId || !built || !(sender.isString() || sender.isUndefined() || sender.isNull()))
        return invalid(u"message, groupID and sender are required"_s);
    if (!sender.toString().isEmpty() && sender.toString() != user)
        return ImReply::fail(ImCode::PermissionDenied, u"a local notice is always the caller's own"_s);
    MessageStore messages(service);
    StoredMessage notice;
    if (*built) {
        // Built by the client and stored whole, as sendMessage takes one.
        auto read = readBuiltMessage(messages, user, args.value("message"_L1));
        if (const ImReply *refusal = std::get_if<ImReply>(&read))
            return *refusal;
        // Only a client-built message brings its own ID. In the other branch msgID stays empty,
        // and deliver makes a new one instead of reusing the ID of the created message.
        notice.msgID = std::get<BuiltMessage>(read).msgID;
        notice.content = std::get<BuiltMessage>(read).content;
    } else {
        const QString createdId = args.value("message"_L1).toObject().value("msgID"_L1).toString();
        // Looked up under the caller's user ID together with the message ID.
        const auto created = messages.created(user, createdId);
        if (!created)
            return invalid(u"no such created message; create it first"_s);
        notice.content = created->content;
    }
    // A member, or a former one whose conversation remains (a dismissed group).
    const bool member = GroupStore(service).role(*groupId, user).has_value();
    if (!member && !ConversationStore(service).row(user, ImConversationPrefix::Group + *groupId))
        return ImReply::fail(ImCode::PermissionDenied, u"you are not in this group"_s);
    notice.groupID = *groupId;
    notice.sender = user;
    // This field makes the notice private: because of it deliver reads no member list, takes no
    // sequence number and raises no unread count.
    notice.localOwner = user;
    const auto stored = MessageDelivery(service).deliver(notice);
    if (!stored)
        return storageFailed();
    // deliver does not push newMessage to the sender, who is the caller here, so this reply is
    // what hands over the stored notice.
    return ImReply::ok(messages.render(*stored, user).toJson());
}

} // namespace

// Creates the pin table before registering the operations that use it. The handlers take the
// acting user from the session, not from the arguments, so a request cannot name someone else as
// the one who acts.
void installMessageEditOps(ImService &service)
{
    // The primary key allows one pin per message in a group, whoever set it. Pins already stored
    // survive a restart, as an existing table is left alone.
    service.exec(uR"(CREATE TABLE IF NOT EXISTS im_group_pins (
        group_id TEXT NOT NULL,
        msg_id TEXT NOT NULL,
        pinned_by TEXT NOT NULL,
        pinned_at INTEGER NOT NULL,
        PRIMARY KEY (group_id, msg_id)))"_s);

    const auto loggedIn = ImService::Access::LoggedIn;
    service.registerOp(u"revokeMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        return revokeOwn(service, session.userId(), args);
    });
    service.registerOp(u"deleteMessages"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        return deleteForUser(service, session.userId(), args);
    });
    // Both clear operations share clearForUser and differ only in the prefix of the conversation
    // ID. The peer or group itself is not looked up: without a conversation row there is nothing
    // to clear and the answer is ok.
    service.registerOp(u"clearC2CHistoryMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto peer = idArg(args, "userID"_L1);
        if (!peer)
            return invalid(u"userID is required"_s);
        return clearForUser(service, session.userId(), ImConversationPrefix::C2C + *peer);
    });
    service.registerOp(u"clearGroupHistoryMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto group = idArg(args, "groupID"_L1);
        if (!group)
            return invalid(u"groupID is required"_s);
        return clearForUser(service, session.userId(), ImConversationPrefix::Group + *group);
    });
    service.registerOp(u"pinGroupMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        return pin(service, session.userId(), args);
    });
    // Shared by every member, the latest pin first.
    service.registerOp(
        u"getPinnedGroupMessageList"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
            const auto groupId = idArg(args, "groupID"_L1);
            if (!groupId)
                return invalid(u"groupID is required"_s);
            // Reading the pins takes present membership; a conversation left over from an earlier
            // one is not enough, unlike for insertLocal.
            if (!GroupStore(service).role(*groupId, session.userId()))
                return ImReply::fail(ImCode::PermissionDenied, u"you are not a member of this group"_s);
            QSqlQuery q(service.database());
            // pinned_at counts whole seconds, so two pins can share a value; rowid then puts the
            // one inserted later first.
            if (!runSql(q,
                        u"SELECT msg_id FROM im_group_pins WHERE group_id = ? ORDER BY pinned_at DESC, rowid DESC"_s,
                        {*groupId}, "list pins"))
                return storageFailed();
            QStringList ids;
            // The IDs are read out completely before the message store starts running its own
            // lookups.
            while (q.next())
                ids.append(q.value(0).toString());
            MessageStore messages(service);
            QJsonArray list;
            for (const QString &id : std::as_const(ids)) {
                // Pins whose message is not found, or was stored while the caller was absent from
                // the group, are left out without an error. Two members can therefore get lists of
                // different length for the same group.
                if (const auto m = messages.byId(id); m && !messages.storedWhileAbsent(*m, session.userId()))
                    list.append(messages.render(*m, session.userId()).toJson());
            }
            return ImReply::ok(list);
        });
    service.registerOp(
        u"insertGroupMessageToLocalStorage"_s, loggedIn,
        [&service](ImSession &session, const QJsonObject &args) { return insertLocal(service, session.userId(), args); });
}

} // namespace zelko::devserver
