/*
 * Answers role questions and carries out message revocation and member removal for the backend, on
 * top of the group and message stores. Rights are decided from the member role of the acting chat
 * ID, with dismissed groups counting as having no members. Revoking checks those rights here and
 * then hands over to message delivery, whereas removal runs the regular kick operation in the
 * operator's name and reports only whether it succeeded.
 */
#include "im_group_authority.h"

#include "common/logging.h"
#include "group_store.h"
#include "im_service.h"
#include "message_delivery.h"
#include "message_store.h"

#include <QJsonArray>

namespace zelko::devserver {

std::optional<int> ImGroupAuthority::memberRole(const QString &groupId, const QString &chatId) const
{
    // A dismissed group has no members any more, for the backend's purposes.
    GroupStore groups(m_service);
    // The group is read first because role() alone would still find the member rows of a dismissed
    // group.
    const auto group = groups.group(groupId);
    if (!group || group->dismissed)
        return std::nullopt;
    return groups.role(groupId, chatId);
}

// The checks run from the actor's role to the message and then its sender, so someone without
// rights gets the same refusal whether or not the message exists.
ApiReply ImGroupAuthority::revokeBySequence(const QString &groupId, quint64 sequence, const QString &chatId,
                                            const QString &reason)
{
    const auto role = memberRole(groupId, chatId);
    if (!role || *role < kRoleAdmin)
        return ApiReply::fail(ApiCode::Forbidden, QStringLiteral("只有群主或管理员可以操作"));
    const auto message = MessageStore(m_service).bySequence(groupId, qint64(sequence));
    if (!message)
        return ApiReply::fail(ApiCode::NotFound, QStringLiteral("消息不存在"));
    if (message->content.elemType == ImElemType::GroupTips)
        return ApiReply::fail(ApiCode::BadRequest, QStringLiteral("该消息不能撤回"));
    // An administrator acts on ordinary members only (and on its own messages);
    // a sender who has left counts as an ordinary member.
    const int senderRole = memberRole(groupId, message->sender).value_or(kRoleMember);
    // An owner passes for any sender. An administrator is refused for another administrator's or
    // the owner's message, but may revoke their own.
    if (*role < kRoleOwner && message->sender != chatId && senderRole >= kRoleAdmin)
        return ApiReply::fail(ApiCode::Forbidden, QStringLiteral("管理员只能撤回普通成员的消息"));
    // A message that is already revoked skips delivery and still answers success, so repeating the
    // request does no harm.
    if (message->status != ImMessageStatus::Revoked && !MessageDelivery(m_service).revoke(*message, chatId))
        return ApiReply::fail(ApiCode::Internal, QStringLiteral("撤回失败"));
    // Logs only that a reason was given, not its text.
    qCInfo(lcDevServer).noquote() << "group message" << sequence << "of" << groupId << "revoked by" << chatId
                                  << (reason.isEmpty() ? QString() : QStringLiteral("(reason given)"));
    return ApiReply::ok(QJsonObject{}, QStringLiteral("撤回成功"));
}

bool ImGroupAuthority::removeMember(const QString &groupId, const QString &chatId, const QString &operatorChatId)
{
    const QJsonObject kick{{QStringLiteral("groupID"), groupId},
                           {QStringLiteral("userIDList"), QJsonArray{chatId}},
                           {QStringLiteral("reason"), QString()}};
    const ImReply reply = m_service.runUserOp(QStringLiteral("kickGroupMember"), operatorChatId, kick);
    // The refusal is logged with the operation's own description, since the caller receives just
    // false.
    if (reply.code != ImCode::Ok)
        qCWarning(lcDevServer).noquote() << "banned member" << chatId << "stays in" << groupId << ":" << reply.desc;
    return reply.code == ImCode::Ok;
}

} // namespace zelko::devserver
