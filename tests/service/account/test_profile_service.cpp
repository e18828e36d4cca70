// The profile service against a live stand-in: every profile change lands in
// the backend, the stored login record and the IM profile (and refusals land
// nowhere); uploads, the password change, devices, invite codes, complaints,
// group notices, bans and the administrator revoke.

#include "account/auth_notifier.h"
#include "account/auth_service.h"
#include "account/profile_service.h"
#include "account/storage_service.h"
#include "backend/api_service_with_logging.h"
#include "context/app_context.h"
#include "im/conversation/tim_session_service.h"
#include "im/group/tim_group_service.h"
#include "im/records/im_values.h"
#include "im/sdk/im_sdk.h"
#include "im/tim_service.h"
#include "platform/platform_info.h"
#include "platform/preferences_store.h"
#include "sign_in_fixture.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;
using namespace sign_in_fixture;
using namespace Qt::Literals::StringLiterals;

namespace {
const QString kPassword = u"zelko2024"_s;
const QString kOwnerPhone = u"13800000001"_s;  // demo_linxiao, owner of the team group
const QString kMemberPhone = u"13800000003"_s; // demo_wangfang, a plain member
const QString kTeamGroup = u"@TGS#demo_team"_s;

// The complaints the stand-in stored: content, images (JSON text), chat_id.
QList<QStringList> storedComplaints(const DevServerProcess &server)
{
    QList<QStringList> rows;
    const QString connection = u"profile-test-complaints"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(server.dataDir() + u"/devserver.sqlite"_s);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(u"SELECT content, images, chat_id FROM complaints ORDER BY id"_s);
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

// A loopback HTTP responder that answers every request with `body`.
class ScriptedBackend : public QTcpServer
{
public:
    explicit ScriptedBackend(QByteArray body) : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                              "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                socket->disconnectFromHost();
            });
        });
    }

private:
    QByteArray m_body;
};

} // namespace

class ProfileServiceTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    QTemporaryDir m_dir;
    int m_phoneSerial = 0;
    int m_prefsSerial = 0;

    QString newPhone() { return u"1391000%1"_s.arg(++m_phoneSerial, 4, 10, QLatin1Char('0')); }
    QString newPrefsPath() { return m_dir.filePath(u"prefs-%1.ini"_s.arg(++m_prefsSerial)); }

    // A context signed in as a new account (SMS login registers it), with the
    // IM login done.
    std::unique_ptr<AppContext> signedInNewUser()
    {
        auto context = makeContext(m_server, newPrefsPath());
        if (!waitRestored(context->loginProvider()))
            return nullptr;
        AuthService &auth = context->authService();
        const QString phone = newPhone();
        auth.phoneInput().set(phone);
        QCoro::waitFor(auth.sendLoginSmsCode());
        const auto code = smsCode(m_server, phone);
        if (!code)
            return nullptr;
        auth.codeInput().set(*code);
        if (QCoro::waitFor(auth.login()) != std::optional(QString()))
            return nullptr;
        if (!waitLoginState(context->loginProvider(), true) ||
            !waitUntil([&] { return context->timService().isListening(); }))
            return nullptr;
        return context;
    }

    std::unique_ptr<AppContext> signedInWithPassword(const QString &phone, const QString &password)
    {
        auto context = makeContext(m_server, newPrefsPath());
        if (!waitRestored(context->loginProvider()))
            return nullptr;
        AuthService &auth = context->authService();
        auth.phoneInput().set(phone);
        auth.passwordInput().set(password);
        if (QCoro::waitFor(auth.passwordLogin()) != std::optional(QString()))
            return nullptr;
        if (!waitLoginState(context->loginProvider(), true))
            return nullptr;
        return context;
    }

    static backend::UserInfo signedInUser(AppContext &context) { return context.loginProvider().value().data->userInfo; }

    // The account as the backend holds it now.
    static QJsonObject backendAccount(AppContext &context)
    {
        const auto data = QCoro::waitFor(context.apiService().getUserInfo(signedInUser(context).id.toLongLong()));
        QJsonObject account = data ? data->value(u"user_info"_s).toObject() : QJsonObject();
        // Each answer carries a newly issued IM signature (its expiry counts
        // from the second of the answer): it is no part of the account.
        account.remove(u"userSig"_s);
        return account;
    }

    // The login record as stored on disk (encrypted at rest).
    static std::optional<backend::UserInfo> storedRecord(AppContext &context)
    {
        const std::optional<QString> text = QCoro::waitFor(context.storageService().getString());
        if (!text)
            return std::nullopt;
        const auto rsp = backend::LoginRsp::fromJson(QJsonDocument::fromJson(text->toUtf8()).object());
        return rsp ? std::optional(rsp->userInfo) : std::nullopt;
    }

    static ImUserProfile imProfile(AppContext &context, const QString &userId)
    {
        const auto result = QCoro::waitFor(context.imSdk().getUsersInfo({userId}));
        return result.ok() && !result.data.isEmpty() ? result.data.first() : ImUserProfile();
    }

    QString writePicture(const QString &name, const QColor &color)
    {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name);
        return image.save(path, "PNG") ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start({u"--seed=demo"_s}));
    }

    // A change is saved on the backend, written into the login state and the
    // stored record, and reaches the IM profile.
    void fieldChangesKeptInStep_data()
    {
        QTest::addColumn<QString>("field"); // the UserInfo key
        QTest::addColumn<QString>("value");
        QTest::newRow("nickname") << u"nickname"_s << u"新昵称"_s;
        QTest::newRow("signature") << u"signature"_s << u"每天进步一点点"_s;
        QTest::newRow("gender") << u"gender"_s << u"2"_s;
        QTest::newRow("area") << u"province"_s << u"广东"_s;
        QTest::newRow("birthday") << u"birthday"_s << u"1990-05-01"_s;
    }
    void fieldChangesKeptInStep()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        auto context = signedInNewUser();
        QVERIFY(context);
        ProfileService &profile = context->profileProvider();
        const QString chatId = signedInUser(*context).chatId;

        bool saved = false;
        if (field == "nickname"_L1)
            saved = QCoro::waitFor(profile.updateUserInfoNickname(value));
        else if (field == "signature"_L1)
            saved = QCoro::waitFor(profile.updateUserInfoSignature(value));
        else if (field == "gender"_L1)
            saved = QCoro::waitFor(profile.updateUserInfoGender(value));
        else if (field == "province"_L1)
            saved = QCoro::waitFor(profile.updateUserInfoArea(value, u"深圳"_s));
        else
            saved = QCoro::waitFor(profile.updateUserInfoBirthday(QDate::fromString(value, Qt::ISODate)));
        QVERIFY(saved);

        const QJsonObject account = backendAccount(*context);
        QCOMPARE(account.value(field).toString(), value);
        const backend::UserInfo shown = signedInUser(*context);
        QCOMPARE(shown.toJson().value(field).toString(), value);
        const auto stored = storedRecord(*context);
        QVERIFY(stored);
        QCOMPARE(*stored, shown);
        if (field == "nickname"_L1) // a new account's first nickname is its name, here as on the backend
            QCOMPARE(shown.name, account.value(u"name"_s).toString());
        if (field == "province"_L1) {
            QCOMPARE(account.value(u"city"_s).toString(), u"深圳"_s);
            QCOMPARE(shown.city, u"深圳"_s);
        }

        // The IM update is started, not awaited: it shows a moment later.
        const auto imShows = [&](const ImUserProfile &p) {
            if (field == "nickname"_L1)
                return p.nickName == value;
            if (field == "signature"_L1)
                return p.selfSignature == value;
            if (field == "gender"_L1)
                return p.gender == 2;
            if (field == "province"_L1) // "Area" is what every reader shows
                return p.customInfo.value(ImProfileKey::Area) == u"广东 深圳"_s;
            return p.birthday == QDateTime(QDate(1990, 5, 1), QTime(0, 0)).toMSecsSinceEpoch();
        };
        QVERIFY(waitUntil([&] { return imShows(imProfile(*context, chatId)); }));
    }

    // Refused or incomplete changes report false and change nothing anywhere.
    void refusedChangesChangeNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("nickname the backend refuses") << u"long-nickname"_s;
        QTest::newRow("area without a city") << u"area-no-city"_s;
        QTest::newRow("gender that is no number") << u"gender-text"_s;
        QTest::newRow("invalid birthday") << u"invalid-date"_s;
        QTest::newRow("avatar file missing") << u"avatar-missing"_s;
        QTest::newRow("backend unreachable") << u"backend-down"_s;
    }
    void refusedChangesChangeNothing()
    {
        QFETCH(QString, change);
        auto context = signedInNewUser();
        QVERIFY(context);
        ProfileService &profile = context->profileProvider();
        const QJsonObject accountBefore = backendAccount(*context);
        const backend::UserInfo before = signedInUser(*context);

        bool saved = true;
        if (change == "long-nickname"_L1) {
            saved = QCoro::waitFor(profile.updateUserInfoNickname(QString(101, u'名')));
        } else if (change == "area-no-city"_L1) {
            saved = QCoro::waitFor(profile.updateUserInfoArea(u"广东"_s, std::nullopt));
        } else if (change == "gender-text"_L1) {
            saved = QCoro::waitFor(profile.updateUserInfoGender(u"male"_s));
        } else if (change == "invalid-date"_L1) {
            saved = QCoro::waitFor(profile.updateUserInfoBirthday(QDate(2024, 2, 30)));
        } else if (change == "avatar-missing"_L1) {
            saved = QCoro::waitFor(profile.updateUserInfoAvatar(m_dir.filePath(u"no-such.png"_s)));
        } else {
            QVERIFY(injectFault(m_server, u"/api/user/save"_s, u"http500"_s));
            saved = QCoro::waitFor(profile.updateUserInfoSignature(u"不会保存"_s));
        }
        QVERIFY(!saved);
        QCOMPARE(backendAccount(*context), accountBefore);
        QCOMPARE(signedInUser(*context), before);
        QCOMPARE(storedRecord(*context), std::optional(before));
    }

    // A new avatar is uploaded, served back, and saved in all three places.
    void avatarIsUploadedAndSaved()
    {
        auto context = signedInNewUser();
        QVERIFY(context);
        const QString path = writePicture(u"avatar.png"_s, Qt::darkCyan);
        QVERIFY(!path.isEmpty());
        QVERIFY(QCoro::waitFor(context->profileProvider().updateUserInfoAvatar(path)));

        const QString url = signedInUser(*context).avatar;
        QVERIFY(url.startsWith(u"http"_s));
        QCOMPARE(backendAccount(*context).value(u"avatar"_s).toString(), url);
        QCOMPARE(storedRecord(*context)->avatar, url);
        QNetworkAccessManager net;
        QNetworkReply *reply = net.get(QNetworkRequest(QUrl(url)));
        QVERIFY(waitUntil([&] { return reply->isFinished(); }));
        QImage served;
        QVERIFY(served.loadFromData(reply->readAll()));
        QCOMPARE(served.size(), QSize(32, 24));
        reply->deleteLater();
        const QString chatId = signedInUser(*context).chatId;
        QVERIFY(waitUntil([&] { return imProfile(*context, chatId).faceUrl == url; }));
    }

    // Signed out, a change still reaches the backend, but no record exists to
    // take it: false.
    void changeWhileSignedOutReportsFalse()
    {
        auto context = signedInNewUser();
        QVERIFY(context);
        QCoro::waitFor(context->loginProvider().logout());
        QVERIFY(!QCoro::waitFor(context->profileProvider().updateUserInfoNickname(u"离线改名"_s)));
        QCOMPARE(context->loginProvider().value().data, std::nullopt);
        QCOMPARE(QCoro::waitFor(context->storageService().getString()), std::nullopt);
        // "private_token" and "user_id" outlive the logout: the save went through.
        const qint64 uid = context->preferencesStoreProvider().getString(StorageService::kUserId)->toLongLong();
        const auto account = QCoro::waitFor(context->apiService().getUserInfo(uid));
        QVERIFY(account);
        QCOMPARE(account->value(u"user_info"_s).toObject().value(u"nickname"_s).toString(), u"离线改名"_s);
    }

    // Upload of a notice picture. A group face is uploaded, then set through
    // the group service: the IM service refuses a non-member's change; the
    // owner's shows in the group's record.
    void uploadsAndGroupAvatar()
    {
        auto context = signedInNewUser();
        QVERIFY(context);
        ProfileService &profile = context->profileProvider();
        QCOMPARE(QCoro::waitFor(profile.uploadFile(std::nullopt)), std::nullopt);
        const QString path = writePicture(u"notice.png"_s, Qt::darkRed);
        const std::optional<QString> url = QCoro::waitFor(profile.uploadFile(path));
        QVERIFY(url && url->startsWith(u"http"_s));

        QVERIFY(!QCoro::waitFor(profile.updateGroupAvatar(kTeamGroup, u"Public"_s, path))); // not a member
        auto owner = signedInWithPassword(kOwnerPhone, kPassword);
        QVERIFY(owner);
        QVERIFY(waitUntil([&] { return owner->timService().isListening(); }));
        QVERIFY(!QCoro::waitFor(
            owner->profileProvider().updateGroupAvatar(kTeamGroup, u"Public"_s, m_dir.filePath(u"gone.png"_s))));
        QVERIFY(QCoro::waitFor(owner->profileProvider().updateGroupAvatar(kTeamGroup, u"Public"_s, path)));
        const std::optional<ImGroupInfo> team = QCoro::waitFor(owner->timGroupService().getGroupInfo(kTeamGroup));
        QVERIFY(team);
        QVERIFY2(team->faceUrl.startsWith(u"http"_s), qPrintable(team->faceUrl));
    }

    // The password change: refusals give the backend's message; success
    // gives nothing and the new password signs in.
    void passwordChange()
    {
        auto context = signedInWithPassword(u"13800000004"_s, kPassword);
        QVERIFY(context);
        ProfileService &profile = context->profileProvider();
        const auto wrongOld = QCoro::waitFor(profile.changePassword(u"not-the-one"_s, u"newpass2024"_s, u"newpass2024"_s));
        QVERIFY(wrongOld.ok());
        QVERIFY(wrongOld.value() && !wrongOld.value()->isEmpty());

        const auto changed = QCoro::waitFor(profile.changePassword(kPassword, u"newpass2024"_s, u"newpass2024"_s));
        QVERIFY(changed.ok());
        QCOMPARE(changed.value(), std::nullopt);
        QVERIFY(signedInWithPassword(u"13800000004"_s, u"newpass2024"_s));
        QVERIFY(QCoro::waitFor(profile.changePassword(u"newpass2024"_s, kPassword, kPassword)).ok());
    }

    // A refusal without a message, and a device list with an entry that is
    // no device record (the stand-in never answers so).
    void scriptedRefusals()
    {
        ScriptedBackend backend(R"({"code":500,"data":{"list":[{"id":"1","device_name":"PC"}]}})");
        QVERIFY(backend.listen(QHostAddress::LocalHost));
        AppConfig config = configFor(m_server);
        config.set(u"backend_url"_s, u"http://127.0.0.1:%1"_s.arg(backend.serverPort()));
        AppContext context(config, std::make_unique<PreferencesStore>(newPrefsPath()));
        QVERIFY(waitRestored(context.loginProvider()));
        const auto refused = QCoro::waitFor(context.profileProvider().changePassword(u"a"_s, u"b"_s, u"b"_s));
        QVERIFY(refused.ok());
        QCOMPARE(refused.value(), std::optional(ProfileService::kPasswordRefused));
        // Code 500: no list at all.
        const auto none = QCoro::waitFor(context.profileProvider().getDeviceList());
        QVERIFY(none.ok());
        QVERIFY(none.value().isEmpty());

        ScriptedBackend broken(R"({"code":200,"data":{"list":[{"id":"1","device_name":"PC"}]}})");
        QVERIFY(broken.listen(QHostAddress::LocalHost));
        config.set(u"backend_url"_s, u"http://127.0.0.1:%1"_s.arg(broken.serverPort()));
        AppContext brokenContext(config, std::make_unique<PreferencesStore>(newPrefsPath()));
        QVERIFY(waitRestored(brokenContext.loginProvider()));
        QVERIFY(!QCoro::waitFor(brokenContext.profileProvider().getDeviceList()).ok());
    }

    // Login devices: this computer is listed; a bad or unknown ID deletes
    // nothing; deleting this device succeeds.
    void loginDevices()
    {
        auto context = signedInNewUser();
        QVERIFY(context);
        ProfileService &profile = context->profileProvider();
        const auto devices = QCoro::waitFor(profile.getDeviceList());
        QVERIFY(devices.ok());
        QCOMPARE(devices.value().size(), 1);
        const backend::LoginDevice device = devices.value().first();
        QCOMPARE(device.deviceId, PlatformInfo::deviceId());
        QCOMPARE(device.deviceName, PlatformInfo::deviceModel());

        QCOMPARE(QCoro::waitFor(profile.deleteDeviceForId(u"abc"_s)), std::nullopt);
        QCOMPARE(QCoro::waitFor(profile.deleteDeviceForId(u"99999"_s)), std::nullopt);
        QCOMPARE(QCoro::waitFor(profile.getDeviceList()).value().size(), 1);
        QCOMPARE(QCoro::waitFor(profile.deleteDeviceForId(device.id)), std::optional(true));
    }

    // Binding another user's invite code works once; a second bind and an
    // unknown code give the backend's message.
    void inviteCode()
    {
        auto inviter = signedInNewUser();
        QVERIFY(inviter);
        const QString code = signedInUser(*inviter).inviteCode;
        QVERIFY(!code.isEmpty());
        auto context = signedInNewUser();
        QVERIFY(context);
        ProfileService &profile = context->profileProvider();
        const auto unknown = QCoro::waitFor(profile.bindInviteCode(u"NOSUCHCODE"_s));
        QVERIFY(unknown && !unknown->isEmpty());
        QCOMPARE(QCoro::waitFor(profile.bindInviteCode(code)), std::optional(QString()));
        const auto again = QCoro::waitFor(profile.bindInviteCode(code));
        QVERIFY(again && !again->isEmpty());
    }

    // A complaint carries the pictures that uploaded (a missing one is left
    // out) and the reported user; without pictures it still goes.
    void complaintWithPictures()
    {
        auto context = signedInNewUser();
        QVERIFY(context);
        ProfileService &profile = context->profileProvider();
        const QStringList pictures{writePicture(u"c1.png"_s, Qt::red), m_dir.filePath(u"missing.png"_s),
                                   writePicture(u"c2.png"_s, Qt::blue)};
        QVERIFY(QCoro::waitFor(profile.submitComplaint(u"骚扰信息"_s, pictures, u"demo_zhaolei"_s)));
        QVERIFY(QCoro::waitFor(profile.submitComplaint(u"没有图片"_s, {}, u"demo_chenwei"_s)));

        const QList<QStringList> complaints = storedComplaints(m_server);
        QCOMPARE(complaints.size(), 2);
        QCOMPARE(complaints[0][0], u"骚扰信息"_s);
        const QJsonArray images = QJsonDocument::fromJson(complaints[0][1].toUtf8()).array();
        QCOMPARE(images.size(), 2);
        for (const QJsonValue &image : images)
            QVERIFY(image.toString().startsWith(u"http"_s));
        QCOMPARE(complaints[0][2], u"demo_zhaolei"_s);
        QCOMPARE(complaints[1][0], u"没有图片"_s);
        QCOMPARE(QJsonDocument::fromJson(complaints[1][1].toUtf8()).array().size(), 0);
    }

    // Notices: a saved notice shows in the open group's notice bar whatever
    // the backend answered; a fetched one shows as stored; a refused fetch
    // shows none; another group's notice leaves the bar alone; opening a
    // group's conversation loads its notice.
    void groupNotices()
    {
        auto context = signedInWithPassword(kOwnerPhone, kPassword);
        QVERIFY(context);
        ProfileService &profile = context->profileProvider();
        State<std::optional<QString>> &bar = context->timGroupService().groupNoticeCountProvider();
        const auto conversationOf = [](const QString &groupID) {
            ImConversation conversation;
            conversation.conversationID = u"group_"_s + groupID;
            conversation.type = ImConversationType::Group;
            conversation.groupID = groupID;
            return conversation;
        };
        context->currentConversationProvider().set(conversationOf(kTeamGroup));
        bar.set(u"old"_s);

        const QString notice = u"%3Cp%3E%E6%98%8E%E5%A4%A9%E5%BC%80%E4%BC%9A%3C%2Fp%3E"_s;
        QCOMPARE(QCoro::waitFor(profile.saveGroupNotice(kTeamGroup, notice)), std::optional(QString()));
        QCOMPARE(bar.value(), std::optional(notice));
        bar.set(std::nullopt);
        QCoro::waitFor(profile.getGroupNotice(kTeamGroup));
        QCOMPARE(bar.value(), std::optional(notice));

        context->currentConversationProvider().set(conversationOf(u"bad id"_s));
        const auto refused = QCoro::waitFor(profile.saveGroupNotice(u"bad id"_s, u"x"_s));
        QVERIFY(refused && !refused->isEmpty());
        QCOMPARE(bar.value(), std::optional(u"x"_s));
        QCoro::waitFor(profile.getGroupNotice(kTeamGroup)); // not the open group
        QCOMPARE(bar.value(), std::optional(u"x"_s));
        // A failure message is no notice: nothing shows.
        QCoro::waitFor(profile.getGroupNotice(u"bad id"_s));
        QCOMPARE(bar.value(), std::nullopt);

        context->timSessionService()._selectSession(conversationOf(kTeamGroup));
        QVERIFY(waitUntil([&] { return bar.value() == std::optional(notice); }));
    }

    // Bans: a member banned by the owner is listed; refusals give the
    // backend's message or nothing.
    void groupBans()
    {
        auto context = signedInWithPassword(kOwnerPhone, kPassword);
        QVERIFY(context);
        ProfileService &profile = context->profileProvider();
        QCOMPARE(QCoro::waitFor(profile.setGroupBan(kTeamGroup, u"demo_wangfang"_s)), std::optional(QString()));
        const auto banned = QCoro::waitFor(profile.getGroupBanList(kTeamGroup));
        QVERIFY(banned);
        QVERIFY(banned->contains(u"demo_wangfang"_s));
        const auto refused = QCoro::waitFor(profile.setGroupBan(kTeamGroup, u"no such user"_s));
        QVERIFY(refused && !refused->isEmpty());
        QCOMPARE(QCoro::waitFor(profile.getGroupBanList(u"bad id"_s)), std::nullopt);
    }

    // Only the owner or an administrator may revoke through the backend: a
    // plain member's request, and one for a missing message, give nothing.
    void revokeRefusals()
    {
        auto member = signedInWithPassword(kMemberPhone, kPassword);
        QVERIFY(member);
        const QString chatId = signedInUser(*member).chatId;
        QCOMPARE(QCoro::waitFor(member->profileProvider().revokeMessage(kTeamGroup, u"3"_s, chatId, u"原因"_s)),
                 std::nullopt);
        auto owner = signedInWithPassword(kOwnerPhone, kPassword);
        QVERIFY(owner);
        QCOMPARE(QCoro::waitFor(owner->profileProvider().revokeMessage(kTeamGroup, u"999999"_s,
                                                                         signedInUser(*owner).chatId, {})),
                 std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ProfileServiceTest)
#include "test_profile_service.moc"
