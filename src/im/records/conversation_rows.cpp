/*
 * Builds and recognises conversation IDs by their prefixes, and makes the rows that stand for
 * folders. Both row makers start from the same base conversation, so a folder's ID, shown name and
 * receive option agree whether it has members or was just created.
 */
#include "im/records/conversation_rows.h"

namespace zelko {

QString ConversationId::c2c(const QString &userID)
{
    return ImConversationPrefix::C2C + userID;
}

QString ConversationId::group(const QString &groupID)
{
    return ImConversationPrefix::Group + groupID;
}

QString ConversationId::folder(const QString &name)
{
    return FolderPrefix + name;
}

bool ConversationId::isFolder(const QString &conversationID)
{
    return conversationID.startsWith(FolderPrefix);
}

bool ConversationId::isCollapsedChats(const QString &conversationID)
{
    return conversationID == CollapsedChats;
}

QString ConversationId::folderName(const QString &conversationID)
{
    // The prefix is cut off by its length: "more_Work" gives "Work". The check comes first because
    // mid would cut other IDs as well.
    return isFolder(conversationID) ? conversationID.mid(FolderPrefix.size()) : QString();
}

QString ConversationId::ofMessage(const ImMessage &message)
{
    // The peer is tested first, so a message carrying both IDs counts as one-to-one.
    if (!message.userID.isEmpty())
        return c2c(message.userID);
    if (!message.groupID.isEmpty())
        return group(message.groupID);
    return {};
}

namespace {

ImConversation folderConversation(const QString &name)
{
    ImConversation c;
    c.conversationID = ConversationId::folder(name);
    c.showName = name;
    c.recvOpt = ImReceiveOpt::Receive;
    return c;
}

} // namespace

ZelkoConversation ZelkoConversation::folder(const QString &name, const QList<ImConversation> &members)
{
    ZelkoConversation row;
    row.conversation = folderConversation(name);
    // first() needs a non-empty list; without members, the last message and latest member name
    // stay unset.
    if (!members.isEmpty()) {
        row.conversation.lastMessage = members.first().lastMessage;
        row.latestMemberName = members.first().showName;
    }
    row.members = members;
    row.folderName = name;
    return row;
}

ZelkoConversation ZelkoConversation::newFolder(const QString &name, qint64 createdAtSeconds)
{
    ZelkoConversation row;
    row.conversation = folderConversation(name);
    ImMessage empty;
    empty.timestamp = createdAtSeconds;
    row.conversation.lastMessage = empty;
    // An empty list is set rather than leaving the optional unset, which the defaulted comparison
    // would treat as a different row.
    row.members = QList<ImConversation>{};
    row.folderName = name;
    return row;
}

} // namespace zelko
