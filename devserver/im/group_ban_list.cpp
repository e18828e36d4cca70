/*
 * Looks up one group and user pair in group_bans; the row's mere existence is the ban, its columns
 * unread.
 */
#include "group_ban_list.h"

#include "im_sql.h"

namespace zelko::devserver {

bool isBannedFromGroup(const QSqlDatabase &db, const QString &groupId, const QString &userId)
{
    QSqlQuery q(db);
    return runSql(q, QStringLiteral("SELECT 1 FROM group_bans WHERE group_id = ? AND chat_id = ?"), {groupId, userId},
                  "read the group ban list") &&
           q.next();
}

} // namespace zelko::devserver
