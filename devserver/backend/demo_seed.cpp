/*
 * Fills a development database with a small set of accounts and the relations between them.
 * seedDemoAccounts walks a fixed list, creates what is absent and stores a drawn avatar for each
 * entry through the BackendApi, while seedDemoFriends writes to the friend tables by SQL. The two
 * are tied only by the chat IDs, which are written out in both places. Both stop at the first
 * failure and can be run again.
 */
#include "demo_seed.h"

#include "backend_api.h"
#include "common/logging.h"
#include "credentials.h"
#include "upload_store.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>

namespace zelko::devserver {

namespace {

// A plain avatar: a coloured tile with a light head-and-shoulders figure.
QByteArray avatarPng(unsigned rgb)
{
    constexpr int size = 128;
    QImage image(size, size, QImage::Format_RGB32);
    // RGB32 pixels are 0xffRRGGBB, so the top byte is filled in around the plain 24-bit colour.
    const QRgb background = 0xff000000u | rgb;
    const QRgb figure = qRgb(250, 250, 250);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int hx = x - 64, hy = y - 50;   // head
            // The centre lies one row below the last row, 127, so only the upper part of this
            // circle shows. With radius 46 it starts at y = 82, while the head ends at 50 + 22 =
            // 72, which leaves a strip of background as the neck.
            const int bx = x - 64, by = y - 128; // shoulders
            const bool inHead = hx * hx + hy * hy <= 22 * 22;
            const bool inBody = bx * bx + by * by <= 46 * 46;
            image.setPixel(x, y, inHead || inBody ? figure : background);
        }
    }
    QByteArray png;
    // The buffer writes into png and has to be open before the image can be saved to it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

const QList<DemoAccount> &demoAccounts()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // A chat ID changed here must also be changed in seedDemoFriends.
    static const QList<DemoAccount> accounts = {
        {QStringLiteral("13800000001"), QStringLiteral("zelko2024"), QStringLiteral("林晓"),
         QStringLiteral("demo_linxiao"), QStringLiteral("2"), QStringLiteral("今天也要好好工作"), 0x2f9e6eu},
        {QStringLiteral("13800000002"), QStringLiteral("zelko2024"), QStringLiteral("陈伟"),
         QStringLiteral("demo_chenwei"), QStringLiteral("1"), QStringLiteral("产品部 · 有事请留言"), 0x3b6fd6u},
        {QStringLiteral("13800000003"), QStringLiteral("zelko2024"), QStringLiteral("王芳"),
         QStringLiteral("demo_wangfang"), QStringLiteral("2"), QStringLiteral("设计让沟通更简单"), 0xd9822bu},
        {QStringLiteral("13800000004"), QStringLiteral("zelko2024"), QStringLiteral("赵磊"),
         QStringLiteral("demo_zhaolei"), QStringLiteral("1"), QStringLiteral("运维值班中"), 0x8a4fd1u},
    };
    return accounts;
}

bool seedDemoAccounts(BackendApi &api)
{
    for (const DemoAccount &demo : demoAccounts()) {
        std::optional<Account> account = api.accounts().byPhone(demo.phone);
        // Remembered because account is filled in below. An account that was already there keeps
        // its password and profile texts.
        const bool created = !account;
        if (created) {
            account = api.accounts().create(demo.phone, QStringLiteral("demo"), demo.chatId);
            if (!account || !api.accounts().setPasswordHash(account->uid, hashPassword(demo.password)))
                return false;
            // These assignments change only the local copy; saveProfile below writes them. A new
            // account always reaches that call, because created alone satisfies the avatar
            // condition.
            account->name = demo.nickname;
            account->nickname = demo.nickname;
            account->gender = demo.gender;
            account->signature = demo.signature;
            account->province = QStringLiteral("广东省");
            account->city = QStringLiteral("深圳市");
        }
        // The avatar URL carries this run's origin; refresh it unless the user chose another one.
        const auto avatar = api.uploads().store(avatarPng(demo.rgb), QStringLiteral("png"));
        if (!avatar)
            return false;
        // Keeps the last path part with its slash, such as "/abc.png". A stored URL with another
        // host or port but the same ending counts as the generated avatar and is replaced, which
        // relies on the same picture getting the same file name.
        const QString file = avatar->mid(avatar->lastIndexOf(QLatin1Char('/')));
        if (created || account->avatar.isEmpty() || account->avatar.endsWith(file)) {
            account->avatar = *avatar;
            if (!api.accounts().saveProfile(*account))
                return false;
        }
        qCInfo(lcDevServer).noquote() << "demo account:" << demo.phone << "password" << demo.password << "-"
                                      << demo.nickname << "(IM user" << account->chatId + ")";
    }
    return true;
}

bool seedDemoFriends(QSqlDatabase db)
{
    const QString linxiao = QStringLiteral("demo_linxiao");
    const QString chenwei = QStringLiteral("demo_chenwei");
    const QString wangfang = QStringLiteral("demo_wangfang");
    const QString zhaolei = QStringLiteral("demo_zhaolei");
    const QString myFriends = QStringLiteral("我的好友");
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    // Values are bound by position, so their order must follow the question marks in the SQL.
    const auto run = [&db](const QString &sql, const QVariantList &values) {
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (query.exec())
            return true;
        qCWarning(lcDevServer) << "demo friends:" << query.lastError().text();
        return false;
    };
    const auto befriend = [&](const QString &a, const QString &b, const QString &remarkOfB) {
        // A friendship is two rows, one for each direction. The remark belongs to the owner of the
        // row, so only a's row carries remarkOfB.
        const QString sql = QStringLiteral(
            "INSERT INTO im_friends (owner_id, friend_id, remark, add_time) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (owner_id, friend_id) DO NOTHING");
        return run(sql, {a, b, remarkOfB, now}) && run(sql, {b, a, QStringLiteral(""), now});
    };
    const auto group = [&](const QString &owner, const QString &name, const QStringList &friends) {
        if (!run(QStringLiteral("INSERT INTO im_friend_groups (owner_id, name) VALUES (?, ?) "
                                "ON CONFLICT (owner_id, name) DO NOTHING"),
                 {owner, name}))
            return false;
        // The group row must exist by now: its id is looked up by owner and name, and a lookup
        // without a result would insert nothing and still count as success. friendId is bound
        // first because its placeholder stands in the SELECT list.
        for (const QString &friendId : friends) {
            if (!run(QStringLiteral("INSERT INTO im_friend_group_members (group_id, friend_id) "
                                    "SELECT id, ? FROM im_friend_groups WHERE owner_id = ? AND name = ? "
                                    "ON CONFLICT (group_id, friend_id) DO NOTHING"),
                     {friendId, owner, name}))
                return false;
        }
        return true;
    };
    // The chain ends at the first failure. An empty friend list still creates the group itself.
    return befriend(linxiao, zhaolei, QStringLiteral("运维老赵")) && befriend(chenwei, zhaolei, QStringLiteral("")) &&
           group(linxiao, myFriends, {}) && group(linxiao, QStringLiteral("同事"), {zhaolei}) &&
           group(zhaolei, myFriends, {linxiao, chenwei}) && group(chenwei, myFriends, {zhaolei}) &&
           run(QStringLiteral("INSERT INTO im_friend_applications (from_id, to_id, wording, add_time) "
                              "VALUES (?, ?, ?, ?) ON CONFLICT (from_id, to_id) DO NOTHING"),
               {wangfang, linxiao, QStringLiteral("你好，我是设计部的王芳"), now});
}

} // namespace zelko::devserver
