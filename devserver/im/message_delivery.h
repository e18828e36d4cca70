#pragma once

#include "message_store.h"

#include <optional>

namespace zelko::devserver {

class ImService;

// How a message is delivered.
struct DeliveryOptions
{
    bool onlineOnly = false;        // live sessions only, never stored
    bool excludedFromUnread = false;
    bool excludedFromLast = false;
};

// Puts a message into the world: gives it its server ID, time and group
// sequence, stores it, updates every participant's conversation (unread
// count, mentions, last message) and tells their sessions ("newMessage",
// then "newConversations" or "conversationsChanged"). Online-only messages
// only reach the receivers' live sessions.
class MessageDelivery
{
public:
    explicit MessageDelivery(ImService &service);

    // `message` names sender, receiver or group, content (and local owner, bundle,
    // and an ID checked to be free, else the server makes one); answers it as
    // stored, nullopt on storage failure.
    std::optional<StoredMessage> deliver(StoredMessage message, DeliveryOptions options = {});

    // A group tips message from `operatorId` to every member.
    std::optional<StoredMessage> postGroupTips(const QString &groupId, const QString &operatorId,
                                               ImGroupTipsElem tips);

    // Marks the message revoked by `revokerId` and tells every participant's sessions
    // (the operator's too); conversations showing it as last message change.
    bool revoke(const StoredMessage &message, const QString &revokerId);

private:
    QStringList _participants(const StoredMessage &message) const;

    ImService &m_service;
};

} // namespace zelko::devserver
