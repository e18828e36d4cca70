#pragma once

// Rows of the conversation list and the conversation IDs the client builds or
// recognises: one-to-one and group IDs, folder rows ("more_" + folder name)
// and the service's collapsed-chats entry.

#include "im/records/im_types.h"

#include <QList>
#include <QString>

#include <optional>

namespace zelko {

namespace ConversationId {
inline const QString FolderPrefix = QStringLiteral("more_");
// The service's collapsed-chats entry; its custom data holds the name shown
// before its summary.
inline const QString CollapsedChats = QStringLiteral("hide@my#conversations");

QString c2c(const QString &userID);      // "c2c_" + user ID
QString group(const QString &groupID);   // "group_" + group ID
QString folder(const QString &name);     // "more_" + folder name
bool isFolder(const QString &conversationID);
bool isCollapsedChats(const QString &conversationID);
// The folder name of a folder row's ID ("" for any other ID).
QString folderName(const QString &conversationID);
// "c2c_" + peer when the message has a peer user ID, else "group_" + group
// ID when it has a group ID, else "".
QString ofMessage(const ImMessage &message);
} // namespace ConversationId

// One row of the conversation list: a conversation, or a conversation folder.
struct ZelkoConversation
{
    ImConversation conversation;
    std::optional<QList<ImConversation>> members; // folder: most recent first
    std::optional<QString> folderName;            // folder: its name
    std::optional<int> onlineStatus;              // one-to-one: the peer's status type
    std::optional<QString> latestMemberName;      // folder: show name of its most recent member

    bool isFolder() const { return ConversationId::isFolder(conversation.conversationID); }

    // A folder row over its members (most recent first): ID "more_" + name,
    // show name = name, receive option 0, last message = the first member's
    // (none for an empty folder).
    static ZelkoConversation folder(const QString &name, const QList<ImConversation> &members);
    // The row of a folder just created: no members, and an empty last message
    // stamped `createdAtSeconds` so that it sorts by its creation time.
    static ZelkoConversation newFolder(const QString &name, qint64 createdAtSeconds);

    bool operator==(const ZelkoConversation &) const = default;
};

} // namespace zelko
