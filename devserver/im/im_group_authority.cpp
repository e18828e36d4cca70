#include "im_group_authority.h"

#include "common/logging.h"
#include "group_store.h"
#include "im_service.h"
#include "message_delivery.h"
#include "message_store.h"

namespace zelko::devserver {

std::optional<int> ImGroupAuthority::memberRole(const QString &groupId, const QString &chatId) const
{
    // A dismissed group has no members any more, for the backend's purposes.
    GroupStore groups(m_service);
    const auto group = groups.group(groupId);
    if (!group || group->dismissed)
        return std::nullopt;
    return groups.role(groupId, chatId);
}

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
    if (message->status != ImMessageStatus::Revoked && !MessageDelivery(m_service).revoke(*message, chatId))
        return ApiReply::fail(ApiCode::Internal, QStringLiteral("撤回失败"));
    qCInfo(lcDevServer).noquote() << "group message" << sequence << "of" << groupId << "revoked by" << chatId
                                  << (reason.isEmpty() ? QString() : QStringLiteral("(reason given)"));
    return ApiReply::ok(QJsonObject{}, QStringLiteral("撤回成功"));
}

} // namespace zelko::devserver
