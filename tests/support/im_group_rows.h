#pragma once

#include "dev_server_process.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QtDebug>

// Writes an IM group straight into a running stand-in's database, for tests of
// the backend's group endpoints that need real members (owner 400,
// administrators 300, members 200) without an IM client. False (with a
// warning) when a row cannot be written. An existing group is kept and the
// members given are added to it (or get the role given).
inline bool insertImGroup(const DevServerProcess &server, const QString &groupId,
                          const QList<QPair<QString, int>> &membersWithRoles)
{
    const QString connection = QStringLiteral("im-group-rows");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(server.dataDir() + QStringLiteral("/devserver.sqlite"));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
            QString owner;
            for (const auto &[user, role] : membersWithRoles) {
                if (role == 400)
                    owner = user;
            }
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            query.prepare(QStringLiteral("INSERT OR IGNORE INTO im_groups (group_id, group_type, name, owner_id, create_time) "
                                         "VALUES (?, 'Public', ?, ?, ?)"));
            query.addBindValue(groupId);
            query.addBindValue(QStringLiteral("test group ") + groupId);
            query.addBindValue(owner);
            query.addBindValue(now);
            ok = query.exec();
            for (const auto &[user, role] : membersWithRoles) {
                query.prepare(QStringLiteral(
                    "INSERT OR REPLACE INTO im_group_members (group_id, user_id, role, join_time) VALUES (?, ?, ?, ?)"));
                query.addBindValue(groupId);
                query.addBindValue(user);
                query.addBindValue(role);
                query.addBindValue(now);
                ok = ok && query.exec();
            }
            if (!ok)
                qWarning() << "IM group rows:" << query.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}
