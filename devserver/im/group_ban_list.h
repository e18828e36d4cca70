#pragma once

#include <QSqlDatabase>
#include <QString>

namespace zelko::devserver {

// Whether `userId` is on the ban list of `groupId`. The list is the backend
// half's (`group_bans`, written by its group-ban endpoint); while a ban
// stands the user cannot join, be invited or have an application accepted.
bool isBannedFromGroup(const QSqlDatabase &db, const QString &groupId, const QString &userId);

} // namespace zelko::devserver
