#include "demo_seed.h"

#include "backend_api.h"
#include "common/logging.h"
#include "credentials.h"
#include "upload_store.h"

#include <QBuffer>
#include <QImage>

namespace zelko::devserver {

namespace {

// A plain avatar: a coloured tile with a light head-and-shoulders figure.
QByteArray avatarPng(unsigned rgb)
{
    constexpr int size = 128;
    QImage image(size, size, QImage::Format_RGB32);
    const QRgb background = 0xff000000u | rgb;
    const QRgb figure = qRgb(250, 250, 250);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int hx = x - 64, hy = y - 50;   // head
            const int bx = x - 64, by = y - 128; // shoulders
            const bool inHead = hx * hx + hy * hy <= 22 * 22;
            const bool inBody = bx * bx + by * by <= 46 * 46;
            image.setPixel(x, y, inHead || inBody ? figure : background);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

const QList<DemoAccount> &demoAccounts()
{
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
        const bool created = !account;
        if (created) {
            account = api.accounts().create(demo.phone, QStringLiteral("demo"), demo.chatId);
            if (!account || !api.accounts().setPasswordHash(account->uid, hashPassword(demo.password)))
                return false;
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

} // namespace zelko::devserver
