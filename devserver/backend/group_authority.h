#pragma once

#include "api_envelope.h"

#include <QString>

#include <optional>

namespace zelko::devserver {

// What the backend half needs to know about IM groups, answered by the IM
// half (which owns groups, members and messages). Until one is set
// (BackendApi::setGroupAuthority), any signed-in user may write group notices
// and bans, and the group revoke endpoint answers "not available".
class GroupAuthority
{
public:
    static constexpr int kRoleMember = 200;
    static constexpr int kRoleAdmin = 300;
    static constexpr int kRoleOwner = 400;

    virtual ~GroupAuthority() = default;

    // The role (200 member, 300 administrator, 400 owner) of IM user `chatId`
    // in `groupId`; nullopt when the group does not exist or the user is not in it.
    virtual std::optional<int> memberRole(const QString &groupId, const QString &chatId) const = 0;

    // Revokes the message with `sequence` in `groupId` for the administrator
    // or owner `chatId` (already checked to be the caller), telling the
    // members through the IM service. An administrator revokes only its own
    // and ordinary members' messages, the owner anyone's (403 otherwise). The
    // answer goes back to the client as is.
    virtual ApiReply revokeBySequence(const QString &groupId, quint64 sequence, const QString &chatId,
                                      const QString &reason) = 0;

    // Removes member `chatId` from `groupId` as the manager `operatorChatId`
    // removes a member (the members and the removed hear it). False when it
    // could not be done.
    virtual bool removeMember(const QString &groupId, const QString &chatId, const QString &operatorChatId) = 0;
};

} // namespace zelko::devserver
