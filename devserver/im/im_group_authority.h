#pragma once

#include "backend/group_authority.h"

namespace zelko::devserver {

class ImService;

// The IM half's answers to the backend half about groups: member roles, and
// an administrator's revoke of a member's message by group and sequence
// (the message gets status 6 and every member's sessions, the operator's
// too, hear "messageRevoked").
class ImGroupAuthority : public GroupAuthority
{
public:
    explicit ImGroupAuthority(ImService &service) : m_service(service) {}

    std::optional<int> memberRole(const QString &groupId, const QString &chatId) const override;
    ApiReply revokeBySequence(const QString &groupId, quint64 sequence, const QString &chatId,
                              const QString &reason) override;
    bool removeMember(const QString &groupId, const QString &chatId, const QString &operatorChatId) override;

private:
    ImService &m_service;
};

} // namespace zelko::devserver
