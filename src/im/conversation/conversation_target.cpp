/*
 * Finds the peer or group a conversation addresses, from the record's own field or else from the
 * prefix of its conversation ID.
 */
#include "im/conversation/conversation_target.h"

namespace zelko {

QString peerUserIdOf(const ImConversation &conversation)
{
    if (!conversation.userID.isEmpty())
        return conversation.userID;
    // Without the field, "c2c_42" gives "42", and an ID with another prefix gives an empty string.
    return conversation.conversationID.startsWith(ImConversationPrefix::C2C)
               ? conversation.conversationID.mid(ImConversationPrefix::C2C.size())
               : QString();
}

QString groupIdOf(const ImConversation &conversation)
{
    if (!conversation.groupID.isEmpty())
        return conversation.groupID;
    return conversation.conversationID.startsWith(ImConversationPrefix::Group)
               ? conversation.conversationID.mid(ImConversationPrefix::Group.size())
               : QString();
}

} // namespace zelko
