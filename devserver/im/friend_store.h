#pragma once

#include "im/records/im_types.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelko::devserver {

class ImService;

// True when `ownerId` put `senderId` on their block list: a message from
// `senderId` to `ownerId` must then be refused at the sender.
bool isBlocked(const QSqlDatabase &db, const QString &ownerId, const QString &senderId);

// Friendship storage of the IM half. Friendship is always both ways here: an
// accepted application writes a row for each side in `im_friends` (owner
// lists friend, with the owner's remark for them); ending it removes both.
// Friend groups are per owner and keep their creation order; a friend may be
// in several. Pending applications are kept one per direction of a pair.
class FriendStore
{
public:
    struct Application
    {
        QString fromId;
        QString toId;
        QString wording;
        QString source;
        QString friendGroup; // where the requester wants the new friend
        qint64 addTime = 0;
    };

    explicit FriendStore(ImService &service);

    static void createSchema(ImService &service);

    // --- friends
    bool lists(const QString &ownerId, const QString &friendId) const;
    // ImFriendRelation seen from `userId` towards `otherId`.
    int relation(const QString &userId, const QString &otherId) const;
    // `ownerId`'s record of `friendId` (remark, friend groups, profile); none when not listed.
    std::optional<ImFriendInfo> friendInfo(const QString &ownerId, const QString &friendId) const;
    QStringList friendsOf(const QString &ownerId) const;
    // Writes both rows (a remark already there stays).
    bool makeFriends(const QString &a, const QString &b, qint64 now);
    // Removes both rows and each side from the other's friend groups.
    bool endFriendship(const QString &a, const QString &b);
    bool setRemark(const QString &ownerId, const QString &friendId, const QString &remark);

    // --- applications
    std::optional<Application> application(const QString &fromId, const QString &toId) const;
    bool saveApplication(const Application &application);
    // Removes the pending applications of the pair in both directions.
    bool deleteApplications(const QString &a, const QString &b);
    // Every pending application sent or received by `userId`, oldest first.
    QList<Application> applicationsOf(const QString &userId) const;
    // The record `viewerId` receives: the other party's ID, nickname and face,
    // type 1 (incoming) or 2 (outgoing).
    ImFriendApplication viewOf(const Application &application, const QString &viewerId) const;

    // --- block list
    bool blocks(const QString &ownerId, const QString &userId) const { return isBlocked(m_db, ownerId, userId); }
    bool block(const QString &ownerId, const QString &userId, qint64 now);
    bool unblock(const QString &ownerId, const QString &userId);
    QStringList blockedBy(const QString &ownerId) const;

    // --- friend groups (by name, per owner)
    QList<ImFriendGroup> groups(const QString &ownerId, const QStringList &names) const;
    bool groupExists(const QString &ownerId, const QString &name) const;
    bool createGroup(const QString &ownerId, const QString &name);
    bool renameGroup(const QString &ownerId, const QString &oldName, const QString &newName);
    bool deleteGroup(const QString &ownerId, const QString &name);
    bool addToGroup(const QString &ownerId, const QString &name, const QString &friendId);

    // Runs `work` in one transaction; false (and nothing changed) when it or the commit fails.
    template <typename Work>
    bool inTransaction(Work work)
    {
        if (!m_db.transaction())
            return false;
        if (work() && m_db.commit())
            return true;
        m_db.rollback();
        return false;
    }

private:
    std::optional<qint64> _groupId(const QString &ownerId, const QString &name) const;
    QStringList _groupsOf(const QString &ownerId, const QString &friendId) const;

    ImService &m_service;
    QSqlDatabase m_db;
};

} // namespace zelko::devserver
