#pragma once

#include "im/records/im_types.h"
#include "im_service.h"

#include <QHash>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelko::devserver {

class StatementCache;

// The IM view of users: accounts come from the backend half's `accounts` table
// (IM user ID, nickname, avatar; read only), and the IM half keeps what users
// change through the IM service in `im_profiles` (a value there overrides the
// account's). `im_friends` holds who lists whom as a friend (owner → friend).
class ImUserDirectory
{
public:
    explicit ImUserDirectory(ImService &service);

    static void createSchema(ImService &service);

    bool exists(const QString &userId) const;
    std::optional<ImUserProfile> profile(const QString &userId) const;
    // Many users at once, read in batches of kIdsPerQuery (im_limits.h), in
    // the order of `userIds`; unknown IDs are left out.
    QStringList existing(const QStringList &userIds) const;
    QList<ImUserProfile> profiles(const QStringList &userIds) const;

    // Applies a partial profile update of the wire form ("nickName", "faceUrl",
    // "selfSignature", "gender", "birthday", "role", "allowType", "customInfo").
    // A refused update (InvalidArguments, InternalError) changes nothing.
    ImReply updateProfile(const QString &userId, const QJsonObject &change);

    // Users who list `userId` as a friend (they see its presence and profile changes).
    QStringList friendOwnersOf(const QString &userId) const;
    // The remark `ownerId` gave `friendId`, "" when none or not friends.
    QString friendRemark(const QString &ownerId, const QString &friendId) const;
    // Every remark `ownerId` gave, by friend ID (friends without one are left out).
    QHash<QString, QString> friendRemarks(const QString &ownerId) const;

private:
    QSqlDatabase m_db;
    StatementCache &m_statements;
};

} // namespace zelko::devserver
