// The endpoint wrappers against a live stand-in: each endpoint's success and
// failure answers and what the wrapper makes of them.

#include "backend_client_fixture.h"
#include "im_group_rows.h"

#include "backend/account_records.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QtTest>

using namespace zelko;
using namespace zelko::backend;

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // Returns an empty path if the file cannot be opened, which uploads() checks before using it.
    // The QFile closes and flushes as it goes out of scope, so the caller can read the whole file
    // at once.
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

QByteArray resourceBytes(const QString &path)
{
    // A path that cannot be opened gives an empty array and no failure, so a misspelt resource
    // would show only in the upload that uses it.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestApiWrappers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void requestsWaitForInit();
    void smsLoginStoresTokenAndUserId();
    void loginFailuresStoreNothing();
    void passwordsAndRecovery();
    void profileReadAndUpdate();
    void findFriend();
    void devices();
    void inviteCode();
    void uploads();
    void complaint();
    void groupAdministration();

private:
    DevServerProcess m_server;
    QTemporaryDir m_files;
};

void TestApiWrappers::initTestCase()
{
    // Resources linked in from a static library are registered only on request, and this has to
    // happen before a slot opens a ":/" path.
    Q_INIT_RESOURCE(fixtures);
    QVERIFY(m_server.start({QStringLiteral("--seed=demo")}));
    QVERIFY(m_files.isValid());
}

// A wrapper called before init starts it and waits; a second init while
// requests run replaces the clients without failing those requests.
void TestApiWrappers::requestsWaitForInit()
{
    BackendClient client(m_server);
    QVERIFY(!client.api().isInitialized());
    // All three calls are made before the first wait, so the second init() overlaps a request that
    // is already under way. Waiting for each in turn would not exercise that.
    auto first = client.api().sendSmsCode(QStringLiteral("13900000001"));
    auto reinit = client.api().init();
    auto second = client.api().findFriend(QStringLiteral("nobody"));
    const auto sent = QCoro::waitFor(first);
    // ok() says that an answer arrived, not that the backend agreed. A refusal is ok() too and
    // differs only by its "code", so both are checked.
    QVERIFY(sent.ok());
    QCOMPARE(sent.value().value("code").toInt(), 200);
    QCoro::waitFor(reinit);
    QVERIFY(client.api().isInitialized());
    const auto found = QCoro::waitFor(second);
    QVERIFY(found.ok());
    QVERIFY(found.value().value("code").toInt() != 200); // no token: refused by the backend
}

void TestApiWrappers::smsLoginStoresTokenAndUserId()
{
    BackendClient client(m_server);
    const QString phone = QStringLiteral("13900000002");
    const auto sent = QCoro::waitFor(client.api().sendSmsCode(phone));
    QVERIFY(sent.ok());
    QCOMPARE(sent.value().value("code").toInt(), 200);
    QVERIFY(sent.value().contains("data"));

    // Type 0 logs in with the SMS code and no password; type 1, used in later slots, takes the
    // password and no code.
    const auto login = QCoro::waitFor(client.api().login(std::nullopt, phone, 0, smsCodeOf(m_server, phone)));
    QVERIFY(login.ok());
    QVERIFY(login.value().has_value());
    const auto &response = *login.value();
    QCOMPARE(response.code, 200);
    // A refused login leaves data empty, so this check has to come before the next line reads
    // through it.
    QVERIFY(response.data);
    const UserInfo &info = response.data->userInfo;
    QCOMPARE(info.phone, phone);
    QVERIFY(!info.token.isEmpty());
    QVERIFY(!info.userSig.isEmpty());
    QVERIFY(!info.chatId.isEmpty());
    // A successful login() stores two things: the token, and the account's id as the "user_id"
    // preference. updateUserInfo() depends on the second, as profileReadAndUpdate() shows.
    QCOMPARE(client.tokens().token(), info.token);
    QCOMPARE(client.preferences().getString("user_id"), std::optional<QString>(info.id));

    // Every later request carries the new token.
    const auto profile = QCoro::waitFor(client.api().getUserInfo(info.id.toLongLong()));
    QVERIFY(profile);
    QCOMPARE(profile->value("user_info").toObject().value("chat_id").toString(), info.chatId);
}

void TestApiWrappers::loginFailuresStoreNothing()
{
    BackendClient client(m_server);
    const QString phone = QStringLiteral("13900000003");
    QVERIFY(QCoro::waitFor(client.api().sendSmsCode(phone)).ok());
    const QString code = smsCodeOf(m_server, phone);
    // The issued code could itself be 000000, and the "wrong" login would then succeed. For 000000
    // this picks 111111; for any other code, such as 482913, it picks 000000.
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");

    const auto byCode = QCoro::waitFor(client.api().login(std::nullopt, phone, 0, wrong));
    QVERIFY(byCode.ok());
    QVERIFY(byCode.value());
    QVERIFY(byCode.value()->code != 200);
    QVERIFY(!byCode.value()->msg.isEmpty());
    QVERIFY(!byCode.value()->data);

    const auto byPassword = QCoro::waitFor(client.api().login(QStringLiteral("nope-123"), phone, 1));
    QVERIFY(byPassword.ok());
    QVERIFY(byPassword.value()->code != 200);
    QCOMPARE(byPassword.value()->msg, QStringLiteral("账号或密码错误"));

    // Counting writes also catches a token that was stored and then cleared, which reading the
    // store afterwards would miss.
    QCOMPARE(client.tokens().writes(), 0);
    QVERIFY(!client.preferences().contains("user_id"));

    // A second code within the throttle window: a failure envelope as a map, not an error.
    const auto again = QCoro::waitFor(client.api().sendSmsCode(phone));
    QVERIFY(again.ok());
    QVERIFY(again.value().value("code").toInt() != 200);
    QVERIFY(!again.value().value("msg").toString().isEmpty());
}

void TestApiWrappers::passwordsAndRecovery()
{
    BackendClient client(m_server);
    const QString phone = QStringLiteral("13900000004");
    QVERIFY(smsLogin(client, m_server, phone));

    // The first password of an SMS account; a mismatched confirmation is refused.
    const auto mismatch = QCoro::waitFor(client.api().changePassword({}, "secret-111", "secret-222"));
    QVERIFY(mismatch.ok());
    QVERIFY(mismatch.value().value("code").toInt() != 200);
    // The old password is still empty here, so success also shows that the mismatched attempt set
    // nothing.
    const auto changed = QCoro::waitFor(client.api().changePassword({}, "secret-111", "secret-111"));
    QVERIFY(changed.ok());
    QCOMPARE(changed.value().value("code").toInt(), 200);
    QCOMPARE(changed.value().value("data").toObject(), QJsonObject()); // EmptyRsp

    const auto byPassword = QCoro::waitFor(client.api().login(QStringLiteral("secret-111"), phone, 1));
    QVERIFY(byPassword.ok());
    QCOMPARE(byPassword.value()->code, 200);

    // Recovery (of a seeded account, so that no SMS code of this phone is
    // pending): a wrong code gives that code and message in the map.
    const QString seeded = QStringLiteral("13800000001");
    // Proves that the seeded password works before it is replaced; otherwise the refused login at
    // the end could pass for another reason.
    QCOMPARE(QCoro::waitFor(client.api().login(QStringLiteral("zelko2024"), seeded, 1)).value()->code, 200);
    // Type 2 asks for a recovery code. The calls without a type get a login code.
    const auto sent = QCoro::waitFor(client.api().sendSmsCode(seeded, 2));
    QCOMPARE(sent.value().value("code").toInt(), 200);
    const QString code = smsCodeOf(m_server, seeded);
    const auto refused = QCoro::waitFor(client.api().forgetPassword("secret-333", "secret-333", seeded,
                                                                    code == "999999" ? "888888" : "999999"));
    QVERIFY(refused.ok());
    QVERIFY(refused.value().value("code").toInt() != 200);
    QVERIFY(!refused.value().value("msg").toString().isEmpty());
    QVERIFY(refused.value().value("data").isNull());
    // The real code still works after the refused attempt, so one wrong guess does not use it up.
    const auto reset = QCoro::waitFor(client.api().forgetPassword("secret-333", "secret-333", seeded, code));
    QCOMPARE(reset.value().value("code").toInt(), 200);

    // The new password lasts as long as this server process, so a slot added later cannot sign in
    // to this account with the seeded one.
    QVERIFY(QCoro::waitFor(client.api().login(QStringLiteral("zelko2024"), seeded, 1)).value()->code != 200);
    QCOMPARE(QCoro::waitFor(client.api().login(QStringLiteral("secret-333"), seeded, 1)).value()->code, 200);
}

void TestApiWrappers::profileReadAndUpdate()
{
    BackendClient client(m_server);
    const auto me = smsLogin(client, m_server, QStringLiteral("13900000005"));
    QVERIFY(me);

    // Designated initialisers leave the other fields unset, which is not the same as empty: the
    // next save names only the province and must not blank the three values saved here.
    QVERIFY(QCoro::waitFor(client.api().updateUserInfo({.city = "杭州", .nickname = "小周", .signature = "签名"})));
    // Fields not given keep their current values.
    QVERIFY(QCoro::waitFor(client.api().updateUserInfo({.province = "浙江"})));
    const auto profile = QCoro::waitFor(client.api().getUserInfo(me->id.toLongLong()));
    QVERIFY(profile);
    const QJsonObject info = profile->value("user_info").toObject();
    QCOMPARE(info.value("nickname").toString(), QStringLiteral("小周"));
    QCOMPARE(info.value("city").toString(), QStringLiteral("杭州"));
    QCOMPARE(info.value("signature").toString(), QStringLiteral("签名"));
    QCOMPARE(info.value("province").toString(), QStringLiteral("浙江"));

    // A refused save is false; an unknown account number gives nothing.
    QVERIFY(!QCoro::waitFor(client.api().updateUserInfo({.avatar = "file:///etc/passwd"})));
    QVERIFY(!QCoro::waitFor(client.api().getUserInfo(987654321)));

    // Without a stored "user_id" the current profile cannot be read: false.
    client.preferences().remove("user_id");
    QVERIFY(!QCoro::waitFor(client.api().updateUserInfo({.nickname = "x"})));
}

void TestApiWrappers::findFriend()
{
    // Two clients stand for two signed-in users. Each keeps its own token, so the second login
    // does not replace the first one's.
    BackendClient client(m_server);
    BackendClient other(m_server);
    QVERIFY(smsLogin(client, m_server, QStringLiteral("13900000006")));
    const auto peer = smsLogin(other, m_server, QStringLiteral("13900000007"));
    QVERIFY(peer && peer->chatNo);

    const auto found = QCoro::waitFor(client.api().findFriend(*peer->chatNo));
    QVERIFY(found.ok());
    QCOMPARE(found.value().value("code").toInt(), 200);
    QCOMPARE(found.value().value("data").toObject().value("chat_id").toString(), peer->chatId);

    const auto missing = QCoro::waitFor(client.api().findFriend(QStringLiteral("no-such-user")));
    QVERIFY(missing.ok());
    QVERIFY(missing.value().value("code").toInt() != 200);
    QVERIFY(!missing.value().value("msg").toString().isEmpty());
}

void TestApiWrappers::devices()
{
    BackendClient client(m_server);
    QVERIFY(smsLogin(client, m_server, QStringLiteral("13900000008")));

    const auto list = QCoro::waitFor(client.api().getDeviceList());
    QVERIFY(list);
    QVERIFY(!list->isEmpty());
    // getDeviceList() returns raw JSON, so this also checks that its entries parse as LoginDevice.
    // The parsed list supplies the id deleted below.
    const auto devices = LoginDevice::listFromJson(*list);
    QVERIFY(devices);

    // A device ID that is not a number: the form goes without "id" and is refused.
    QCOMPARE(QCoro::waitFor(client.api().deleteDeviceForId(QStringLiteral("abc"))), std::nullopt);
    // A well-formed id that matches no device gives the same nullopt as a malformed one; a caller
    // cannot tell the two apart.
    QCOMPARE(QCoro::waitFor(client.api().deleteDeviceForId(QStringLiteral("99999999"))), std::nullopt);
    // The account is new and has signed in once, so the first entry is this very session. The
    // refusals have to be tried before this call, because it ends the client's access.
    QCOMPARE(QCoro::waitFor(client.api().deleteDeviceForId(devices->first().id)), std::optional<bool>(true));
    // That was this device: its token is dead now.
    QCOMPARE(QCoro::waitFor(client.api().getDeviceList()), std::nullopt);
}

void TestApiWrappers::inviteCode()
{
    BackendClient inviter(m_server);
    BackendClient invitee(m_server);
    const auto a = smsLogin(inviter, m_server, QStringLiteral("13900000009"));
    QVERIFY(a && !a->inviteCode.isEmpty());
    QVERIFY(smsLogin(invitee, m_server, QStringLiteral("13900000010")));

    // The result has three states: nullopt, an empty string for a code that was bound, and a
    // non-empty string with the backend's refusal message. Checking only for a value would take a
    // refusal for success.
    const auto unknown = QCoro::waitFor(invitee.api().bindInviteCode(QStringLiteral("NOSUCHCODE")));
    QVERIFY(unknown && !unknown->isEmpty());
    QCOMPARE(QCoro::waitFor(invitee.api().bindInviteCode(a->inviteCode)), std::optional<QString>(QString()));
    const auto twice = QCoro::waitFor(invitee.api().bindInviteCode(a->inviteCode));
    QVERIFY(twice && !twice->isEmpty());
}

void TestApiWrappers::uploads()
{
    BackendClient client(m_server);
    QVERIFY(smsLogin(client, m_server, QStringLiteral("13900000011")));
    const QString png = writeFile(m_files, "disk.png", resourceBytes(":/backend-test/avatar.png"));
    const QString gif = writeFile(m_files, "disk.gif", resourceBytes(":/assets/picture.gif"));
    // The name says PNG but the bytes are text, so the refusal below must come from the content
    // and not from the extension.
    const QString text = writeFile(m_files, "notes.png", "not a picture");
    QVERIFY(!png.isEmpty() && !gif.isEmpty() && !text.isEmpty());

    const auto fromDisk = QCoro::waitFor(client.api().uploadAvatar(png));
    QVERIFY(fromDisk && fromDisk->startsWith(m_server.baseUrl() + "/uploads/"));
    const auto fromResource = QCoro::waitFor(client.api().uploadAvatar(QStringLiteral(":/backend-test/avatar.png")));
    QCOMPARE(fromResource, fromDisk); // same bytes, same stored file
    const auto fromAssets = QCoro::waitFor(client.api().uploadAvatar(QStringLiteral("assets/picture.gif")));
    QVERIFY(fromAssets && fromAssets->endsWith(".gif"));
    QCOMPARE(QCoro::waitFor(client.api().uploadAvatar(m_files.filePath("missing.png"))), std::nullopt);
    QCOMPARE(QCoro::waitFor(client.api().uploadAvatar(QStringLiteral(":/backend-test/missing.png"))), std::nullopt);
    QCOMPARE(QCoro::waitFor(client.api().uploadAvatar(text)), std::nullopt); // the backend wants a picture

    QCOMPARE(QCoro::waitFor(client.api().uploadImages({})), QStringList());
    // Three paths with the middle one missing give two addresses, PNG first and GIF last. The
    // order holds, but results no longer match the paths by index.
    const QStringList urls =
        QCoro::waitFor(client.api().uploadImages({png, m_files.filePath("missing.jpg"), gif}));
    QCOMPARE(urls.size(), 2);
    QCOMPARE(urls.first(), *fromDisk);
    QVERIFY(urls.last().endsWith(".gif"));
    // Only missing files: the backend refuses the empty upload.
    QCOMPARE(QCoro::waitFor(client.api().uploadImages({m_files.filePath("gone.png")})), QStringList());
}

void TestApiWrappers::complaint()
{
    BackendClient client(m_server);
    BackendClient other(m_server);
    QVERIFY(smsLogin(client, m_server, QStringLiteral("13900000012")));
    const auto peer = smsLogin(other, m_server, QStringLiteral("13900000013"));
    QVERIFY(peer);

    // Nothing is uploaded under this name here, so the address is accepted for its form and not
    // for an existing file. The next calls show that pictures and chat ID may be left out, while
    // the text may not.
    QVERIFY(QCoro::waitFor(client.api().saveComplaint("骚扰信息", QStringList{m_server.baseUrl() + "/uploads/x.png"},
                                                      peer->chatId)));
    QVERIFY(QCoro::waitFor(client.api().saveComplaint("没有图片", std::nullopt, QString())));
    QVERIFY(QCoro::waitFor(client.api().saveComplaint("空列表", QStringList(), QString())));
    QVERIFY(!QCoro::waitFor(client.api().saveComplaint(QString(), std::nullopt, peer->chatId)));
    QVERIFY(!QCoro::waitFor(client.api().saveComplaint("x", QStringList{"file:///etc/passwd"}, QString())));
}

void TestApiWrappers::groupAdministration()
{
    BackendClient client(m_server);
    BackendClient member(m_server);
    const auto me = smsLogin(client, m_server, QStringLiteral("13900000014"));
    const auto peer = smsLogin(member, m_server, QStringLiteral("13900000015"));
    QVERIFY(me && peer);
    const QString group = QStringLiteral("@TGS#backend1");
    // The first account enters the group with 400 and the second with 200. The checks below rely
    // on that difference: the first may administer the group, the second may only read its notice.
    QVERIFY(insertImGroup(m_server, group, {{me->chatId, 400}, {peer->chatId, 200}}));

    // An empty list means that nobody is banned, while nullopt means that the read was refused, as
    // the member sees below.
    QCOMPARE(QCoro::waitFor(client.api().getGroupBanList(group)), std::optional<QStringList>(QStringList()));
    QCOMPARE(QCoro::waitFor(client.api().setGroupBan(group, peer->chatId)), std::optional<QString>(QString()));
    QCOMPARE(QCoro::waitFor(client.api().getGroupBanList(group)), std::optional<QStringList>(QStringList{peer->chatId}));
    // The ban took the member out of the group; it is back for the member's checks below.
    QVERIFY(insertImGroup(m_server, group, {{peer->chatId, 200}}));
    const auto unknownMember = QCoro::waitFor(client.api().setGroupBan(group, QStringLiteral("no_such_user")));
    QVERIFY(unknownMember && !unknownMember->isEmpty());

    QCOMPARE(QCoro::waitFor(client.api().apiChatGroupNotificationGet(group)), std::nullopt); // no notice yet
    // The notice is percent-encoded text and has to come back exactly as saved, so no step on the
    // way may decode it.
    const QString notice = QStringLiteral("%3Cp%3E%E5%85%AC%E5%91%8A%3C%2Fp%3E");
    QCOMPARE(QCoro::waitFor(client.api().apiChatSaveGroupNotificationPost(group, notice)),
             std::optional<QString>(QString()));
    QCOMPARE(QCoro::waitFor(client.api().apiChatGroupNotificationGet(group)), std::optional<QString>(notice));
    // A refused read is no notice: the backend's message never stands in for one.
    QCOMPARE(QCoro::waitFor(client.api().apiChatGroupNotificationGet(QStringLiteral("bad group id!"))), std::nullopt);

    // Revoking by sequence: the backend refuses a revoke in another user's name.
    QCOMPARE(QCoro::waitFor(client.api().revokeMessage(group, "12", peer->chatId, "spam")), std::nullopt);

    // An ordinary member reads the notice, but neither writes it nor sees or changes the ban list.
    QCOMPARE(QCoro::waitFor(member.api().apiChatGroupNotificationGet(group)), std::optional<QString>(notice));
    // Refusals take two shapes: saving a notice and banning return the backend's message, while
    // reading the ban list and revoking return nullopt.
    const auto memberSave = QCoro::waitFor(member.api().apiChatSaveGroupNotificationPost(group, QStringLiteral("x")));
    QVERIFY(memberSave && !memberSave->isEmpty());
    QCOMPARE(QCoro::waitFor(member.api().getGroupBanList(group)), std::nullopt);
    const auto memberBan = QCoro::waitFor(member.api().setGroupBan(group, me->chatId));
    QVERIFY(memberBan && !memberBan->isEmpty());
    QCOMPARE(QCoro::waitFor(member.api().revokeMessage(group, "1", peer->chatId, QString())), std::nullopt);
    // Read again by the first client: the member's refused save has not replaced the notice.
    QCOMPARE(QCoro::waitFor(client.api().apiChatGroupNotificationGet(group)), std::optional<QString>(notice));
}

// Provides a QCoreApplication without a GUI. The .moc include below is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestApiWrappers)
#include "test_api_wrappers.moc"
