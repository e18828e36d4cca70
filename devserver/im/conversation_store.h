#pragma once

#include "im/records/im_types.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelko::devserver {

class ImService;
class StatementCache;

// Each user's conversations (`im_conversations`: unread count, last message,
// mentions, pinning, receive option, how far the history was cleared, and
// whether the user deleted it) and folders (`im_conv_folders` with their
// members in `im_conv_folder_members`), plus the events that tell the user.
class ConversationStore
{
public:
    explicit ConversationStore(ImService &service);

    static void createSchema(ImService &service);

    struct Row
    {
        QString owner;
        QString conversationId;
        int type = 0;
        QString target; // peer user ID or group ID
        int unread = 0;
        qint64 lastRow = 0;
        bool pinned = false;
        int recvOpt = ImReceiveOpt::Receive;
        QList<ImGroupAtInfo> mentions;
        qint64 clearedRow = 0;
        bool deleted = false;
    };

    std::optional<Row> row(const QString &owner, const QString &conversationId) const;
    // Makes sure the owner has the conversation; answers true when it is new to them
    // (created now, or deleted before and back now). `listed` false keeps a new row out of
    // the list (a receive option set before any message).
    std::optional<bool> ensure(const QString &owner, const QString &conversationId, bool listed = true);
    bool save(const Row &row);

    // The conversation as its owner sees it.
    ImConversation render(const Row &row) const;
    QList<ImConversation> list(const QString &owner) const;

    // Sends "newConversations" or "conversationsChanged" with the owner's view of each.
    void announce(const QString &owner, const QStringList &conversationIds, bool asNew) const;

    // Folders of `owner`, in creation order, and the folders holding one conversation.
    QStringList folders(const QString &owner) const;
    QStringList foldersOf(const QString &owner, const QString &conversationId) const;
    QStringList folderMembers(const QString &owner, const QString &folder) const;
    bool createFolder(const QString &owner, const QString &folder);
    bool addToFolder(const QString &owner, const QString &folder, const QStringList &conversationIds);
    bool removeFromFolder(const QString &owner, const QString &folder, const QStringList &conversationIds);
    bool deleteFolder(const QString &owner, const QString &folder);
    bool renameFolder(const QString &owner, const QString &oldName, const QString &newName);

private:
    // What rendering every conversation of one owner reads once for all of
    // them rather than once per conversation.
    struct OwnerLookups
    {
        QHash<QString, QStringList> folders;      // by conversation ID
        QHash<QString, QString> remarks;          // by friend ID
        QHash<QString, ImUserProfile> profiles;   // by user ID
    };
    OwnerLookups lookupsFor(const QString &owner, const QList<Row> &rows) const;
    // `lookups` none: each value is read for this conversation alone.
    ImConversation render(const Row &row, const OwnerLookups *lookups) const;

    QSqlDatabase m_db;
    StatementCache &m_statements;
    ImService &m_service;
};

} // namespace zelko::devserver
