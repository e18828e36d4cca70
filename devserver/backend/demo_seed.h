#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace zelko::devserver {

class BackendApi;

// The demo world's accounts (the IM half builds friends and groups on them).
struct DemoAccount
{
    QString phone;
    QString password;
    QString nickname;
    QString chatId;
    QString gender;    // "1" male, "2" female
    QString signature;
    unsigned rgb;      // avatar colour
};

const QList<DemoAccount> &demoAccounts();

// Creates the demo accounts that do not exist yet (a restart changes
// nothing), gives each a generated avatar, and prints their phones and
// passwords. False when the database refuses.
bool seedDemoAccounts(BackendApi &api);

// Friendships of the demo world, on the IM half's tables (created before):
// 林晓 and 赵磊 are friends, 陈伟 and 赵磊 too, each in a friend group, and
// 王芳 has asked 林晓 to be friends. Existing rows stay as they are. False
// when the database refuses.
bool seedDemoFriends(QSqlDatabase db);

} // namespace zelko::devserver
