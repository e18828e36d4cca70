// Accounts on the stand-in's backend half: SMS and password login, tokens and
// login devices, SMS throttling, password recovery and change, profile,
// search, invite codes and the demo accounts.

#include "dev_server_config.h"
#include "dev_server_process.h"
#include "signed_api_client.h"
#include "user_sig.h"

#include <QtTest>

using Reply = SignedApiClient::Reply;

// All slots run against one server process in declaration order, and what they change stays
// changed. passwordRecovery() and passwordChange() replace the passwords of the accounts ending in
// 3 and 4, so a slot that signs in to those with the seeded password has to stand before them, as
// deletingADeviceKillsItsToken() does.
class BackendAccountsTest : public QObject
{
    Q_OBJECT

    DevServerProcess m_server;
    int m_nextPhone = 0;

    // Gives each call a phone number not used before, so neither an account nor the SMS throttle
    // of another slot gets in the way. The counter is padded to four digits: 1 gives 13600000001
    // and 12 gives 13600000012. Past 9999 the number would grow to twelve digits.
    QString freshPhone() { return QStringLiteral("1360000%1").arg(++m_nextPhone, 4, 10, QLatin1Char('0')); }
    // SignedApiClient holds a QNetworkAccessManager and so can be neither copied nor moved.
    // Returning the temporary directly works because C++17 constructs it in the caller's variable;
    // a named local would not compile.
    SignedApiClient client() const { return SignedApiClient(m_server.baseUrl()); }

    static QMap<QString, QString> passwordFields(const QString &old, const QString &password, const QString &confirm)
    {
        return {{"old_password", old}, {"password", password}, {"password_confirm", confirm}};
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start({"--seed=demo"})); }

    void smsLoginCreatesTheAccountOnce()
    {
        SignedApiClient api = client();
        const QString phone = freshPhone();
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "1"}}).code(), 200);
        const QString code = api.smsCode(phone);
        QCOMPARE(code.size(), 6);
        const QMap<QString, QString> login{{"phone", phone}, {"type", "0"}, {"verify_code", code},
                                           {"device_id", "pc-1"}, {"device_name", "Windows 11"}};
        const Reply first = api.post("/api/login/login", login);
        QCOMPARE(first.code(), 200);
        const QJsonObject info = first.data().value("user_info").toObject();

        const QStringList keys{"id", "name", "nickname", "gender", "birthday", "avatar", "phone", "signature",
                               "chat_no", "password", "invite_code", "invite_uid", "channel", "province", "city",
                               "status", "kick_end_at", "delete_status", "uid", "userSig", "iss", "token",
                               "login_num", "chat_id"};
        // Equal counts together with the loop below prove that the two sets of keys are the same.
        // The loop alone would let an additional key pass unnoticed.
        QCOMPARE(QStringList(info.keys()).size(), keys.size());
        for (const QString &key : keys)
            QVERIFY2(info.contains(key), qPrintable(key));
        QCOMPARE(info.value("phone").toString(), phone);
        QVERIFY(info.value("id").isString());
        QVERIFY(info.value("password").isNull());
        QCOMPARE(info.value("login_num").toInt(), 1);
        QVERIFY(!info.value("chat_no").toString().isEmpty());
        QVERIFY(!info.value("invite_code").toString().isEmpty());
        QCOMPARE(info.value("token").toString().size(), 64);
        const QString chatId = info.value("chat_id").toString();
        QVERIFY(!chatId.isEmpty());
        const QByteArray key = zelko::devserver::DevServerConfig::load().userSigKey().toUtf8();
        // Checked against a time 6 * 24 * 3600 = 518400 seconds ahead, so the signature has to
        // stay valid for at least six more days, not just at this moment.
        QCOMPARE(zelko::devserver::verifyUserSig(info.value("userSig").toString(), chatId,
                                                 QDateTime::currentSecsSinceEpoch() + 6 * 24 * 3600, key),
                 zelko::devserver::UserSigCheck::Valid);

        // The code was used up.
        QCOMPARE(api.post("/api/login/login", login).code(), 400);

        // The SMS account sets its first password with an empty old one, then logs in with it.
        api.token = info.value("token").toString();
        QCOMPARE(api.post("/api/user/change-password", passwordFields("", "first-pass-1", "first-pass-1")).code(),
                 200);
        // A separate client and device name keep the first session's token in api, so the two
        // tokens can be compared at the end.
        SignedApiClient second = client();
        const QJsonObject again = second.passwordLogin(phone, "first-pass-1", "pc-2");
        QCOMPARE(again.value("id").toString(), info.value("id").toString());
        QCOMPARE(again.value("chat_id").toString(), chatId);
        // The SMS login counted as 1 and this one as 2; the refused replay of the used code in
        // between was not counted.
        QCOMPARE(again.value("login_num").toInt(), 2);
        QVERIFY(again.value("token").toString() != api.token);
    }

    void passwordLoginRefusals()
    {
        SignedApiClient api = client();
        const Reply wrong = api.post("/api/login/login", {{"phone", "13800000001"}, {"type", "1"},
                                                          {"password", "not-the-password"}, {"device_id", "x"},
                                                          {"device_name", "x"}});
        const Reply unknown = api.post("/api/login/login", {{"phone", "13899999999"}, {"type", "1"},
                                                            {"password", "zelko2024"}, {"device_id", "x"},
                                                            {"device_name", "x"}});
        QCOMPARE(wrong.code(), 400);
        QCOMPARE(unknown.code(), 400);
        QCOMPARE(wrong.msg(), unknown.msg()); // does not tell which phones exist
        // A refusal leaves "data" out altogether instead of sending it empty.
        QVERIFY(!wrong.json.contains("data"));
        // The right password still works, so the refusal above was due to the password and did not
        // lock the account.
        QVERIFY(!api.passwordLogin("13800000001", "zelko2024").isEmpty());
    }

    void wrongSmsCodesKillTheCode()
    {
        SignedApiClient api = client();
        const QString phone = freshPhone();
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "1"}}).code(), 200);
        const QString code = api.smsCode(phone);
        // Avoids the one case in which the guess would be right: if the issued code is 000000,
        // 111111 is tried instead.
        const QString wrongCode = code == "000000" ? "111111" : "000000";
        auto login = [&](const QString &verifyCode) {
            return api.post("/api/login/login", {{"phone", phone}, {"type", "0"}, {"verify_code", verifyCode},
                                                 {"device_id", "pc"}, {"device_name", "pc"}});
        };
        // Five wrong guesses use up the code, so the sixth attempt fails although its code is
        // correct. Each wrong guess gets the same 400, with no sign of how many are left.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(login(wrongCode).code(), 400);
        QCOMPARE(login(code).code(), 400);
        // An empty result means that no code is pending. The request after it is a probe: a
        // recovery code (type 2) is refused with 400 for a phone that has no account, so 400
        // proves that none was created.
        QVERIFY(api.smsCode(phone).isEmpty());
        // No account was made for the phone.
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "2"}}).code(), 400);
    }

    void smsCodesAreThrottled()
    {
        SignedApiClient api = client();
        const QString phone = freshPhone();
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "1"}}).code(), 200);
        const QString code = api.smsCode(phone);
        const Reply again = api.post("/api/sms/send-code", {{"phone", phone}, {"type", "1"}});
        QCOMPARE(again.code(), 429);
        // The message has to contain the word for seconds, so the user can be told how long to
        // wait.
        QVERIFY(again.msg().contains(QStringLiteral("秒")));
        QCOMPARE(api.smsCode(phone), code); // the first code still holds
        // The limit belongs to the phone, not to the client or the server as a whole: another
        // number gets its code at once.
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", freshPhone()}, {"type", "1"}}).code(), 200);
    }

    // A login code and a recovery code of one phone are throttled apart: the
    // client counts down each purpose on its own.
    void smsThrottleIsPerPurpose()
    {
        SignedApiClient api = client();
        const QString phone = freshPhone();
        QVERIFY(!api.smsLogin(phone).isEmpty()); // the account exists, a login code went out
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "1"}}).code(), 429);
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "2"}}).code(), 200);
        // The login code was spent by smsLogin(), so the code read here is the recovery code. Both
        // purposes are throttled by now, and neither refused request below may replace it.
        const QString recoveryCode = api.smsCode(phone);
        QCOMPARE(recoveryCode.size(), 6);
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "2"}}).code(), 429);
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "1"}}).code(), 429);
        QCOMPARE(api.smsCode(phone), recoveryCode);
    }

    // A phone with anything around or inside the digits is refused as sent,
    // never trimmed into the number the user did not type.
    void phonesAreTakenAsSent_data()
    {
        // Each row is a pattern whose %1 is replaced by a fresh phone number, so with 13600000009
        // the first row sends " 13600000009". The last one uses U+3000, the wide space of Chinese
        // input methods, which a check for ASCII blanks alone would miss.
        QTest::addColumn<QString>("sent");
        QTest::newRow("leading space") << QStringLiteral(" %1");
        QTest::newRow("trailing space") << QStringLiteral("%1 ");
        QTest::newRow("trailing line break") << QStringLiteral("%1\n");
        QTest::newRow("leading tab") << QStringLiteral("\t%1");
        QTest::newRow("full-width space") << QStringLiteral("\u3000%1");
    }

    void phonesAreTakenAsSent()
    {
        QFETCH(QString, sent);
        SignedApiClient api = client();
        const QString phone = freshPhone();
        const QString padded = sent.arg(phone);
        const QMap<QString, QString> smsFor{{"phone", padded}, {"type", "1"}};
        QCOMPARE(api.post("/api/sms/send-code", smsFor).code(), 400);
        // Looks under the bare number: a server that trimmed the input would have left a code
        // there. The bare number can then ask for its own code at once, so the refused request did
        // not start the throttle either.
        QVERIFY(api.smsCode(phone).isEmpty());

        // With a valid code of the bare number, the padded number still logs nobody in.
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "1"}}).code(), 200);
        const QString code = api.smsCode(phone);
        const Reply padLogin = api.post("/api/login/login", {{"phone", padded}, {"type", "0"}, {"verify_code", code},
                                                             {"device_id", "pc"}, {"device_name", "pc"}});
        QCOMPARE(padLogin.code(), 400);
        // The refused login must leave the code pending. If it had been matched to the bare
        // number, the code would be gone and an account would exist, which the type 2 request
        // below would show by answering 200.
        QCOMPARE(api.smsCode(phone), code); // not spent: no account was made
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "2"}}).code(), 400); // unregistered
    }

    void tokenIsRequired_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isGet");
        QTest::addColumn<QString>("token");
        // Each endpoint that needs a login is listed with whether it is called by GET. The loop
        // makes two rows of each, so these 13 entries give 26 rows; a new endpoint needs only one
        // entry here.
        const QList<QPair<QString, bool>> endpoints = {
            {"/api/user/change-password", false}, {"/api/user/user-info", true}, {"/api/user/save", false},
            {"/api/user/search", true}, {"/api/user-device/list", true}, {"/api/user-device/delete", false},
            {"/api/user/bind-invite-code", false}, {"/api/complaint/save", false},
            {"/api/chat/group-revoke-msg", false}, {"/api/chat/group-ban", false},
            {"/api/chat/group-ban-user-list", true}, {"/api/chat/save-group-notification", false},
            {"/api/chat/group-notification", true}};
        for (const auto &[path, isGet] : endpoints) {
            QTest::addRow("%s without token", qPrintable(path)) << path << isGet << QString();
            // The invented token has the 64 characters of a real one, so it has to fail because it
            // is unknown and not because of its length.
            QTest::addRow("%s with unknown token", qPrintable(path)) << path << isGet << QString(64, 'a');
        }
    }

    void tokenIsRequired()
    {
        QFETCH(QString, path);
        QFETCH(bool, isGet);
        QFETCH(QString, token);
        SignedApiClient api = client();
        api.token = token;
        // One set of fields serves every endpoint; each finds some it knows and some it does not.
        // The answer has to be 401 all the same, so the token is checked before the fields are.
        const QMap<QString, QString> fields{{"uid", "10001"}, {"keyword", "13800000001"}, {"group_id", "g"},
                                            {"content", "x"}, {"id", "1"}, {"invite_code", "ABC"}};
        const Reply reply = isGet ? api.get(path, fields) : api.post(path, fields);
        QCOMPARE(reply.code(), 401);
    }

    void deletingADeviceKillsItsToken()
    {
        SignedApiClient laptop = client();
        SignedApiClient desktop = client();
        // The device names matter: each login under a new name opens a further session, while a
        // login under a known name replaces that device's token, as the end of this slot shows.
        QVERIFY(!laptop.passwordLogin("13800000002", "zelko2024", "laptop").isEmpty());
        QVERIFY(!desktop.passwordLogin("13800000002", "zelko2024", "desktop").isEmpty());

        const Reply list = desktop.get("/api/user-device/list", {});
        QCOMPARE(list.code(), 200);
        QString laptopId;
        for (const QJsonValue &entry : list.data().value("list").toArray()) {
            const QJsonObject device = entry.toObject();
            for (const char *key : {"id", "device_name", "device_id", "ip", "token", "update_at"})
                QVERIFY2(device.value(key).isString(), key);
            // The server assigns its own id to each device. Deletion takes that id, not the name
            // given at login, so it has to be looked up in the list.
            if (device.value("device_id").toString() == "laptop")
                laptopId = device.value("id").toString();
        }
        QVERIFY(!laptopId.isEmpty());

        // Another account cannot sign the laptop out.
        SignedApiClient stranger = client();
        QVERIFY(!stranger.passwordLogin("13800000003", "zelko2024", "other").isEmpty());
        // The answer is 404, the same as for an id that does not exist, so it does not reveal that
        // the device belongs to someone else. The next line makes sure that the laptop is still
        // signed in.
        QCOMPARE(stranger.post("/api/user-device/delete", {{"id", laptopId}}).code(), 404);
        QCOMPARE(laptop.get("/api/user-device/list", {}).code(), 200);

        QCOMPARE(desktop.post("/api/user-device/delete", {{"id", laptopId}}).code(), 200);
        QCOMPARE(laptop.get("/api/user-device/list", {}).code(), 401);
        // Only the deleted device loses its session; the desktop that asked for it keeps its own.
        QCOMPARE(desktop.get("/api/user-device/list", {}).code(), 200);
        // An id that is already gone gives 404, while one that is not a number gives 400.
        QCOMPARE(desktop.post("/api/user-device/delete", {{"id", laptopId}}).code(), 404);
        QCOMPARE(desktop.post("/api/user-device/delete", {{"id", "abc"}}).code(), 400);

        // A new login on the same device replaces that device's token.
        const QString oldToken = desktop.token;
        SignedApiClient again = client();
        QVERIFY(!again.passwordLogin("13800000002", "zelko2024", "desktop").isEmpty());
        QCOMPARE(desktop.get("/api/user-device/list", {}).code(), 401);
        QVERIFY(again.token != oldToken);
    }

    void passwordRecovery()
    {
        SignedApiClient api = client();
        const QString phone = QStringLiteral("13800000003");
        // A client of its own holds this session, because the logins on api below keep overwriting
        // that client's token. The session is needed at the end to show that a reset signs it out.
        SignedApiClient signedIn = client();
        QVERIFY(!signedIn.passwordLogin(phone, "zelko2024", "old-session").isEmpty());
        QCOMPARE(api.post("/api/sms/send-code", {{"phone", phone}, {"type", "2"}}).code(), 200);
        const QString code = api.smsCode(phone);
        const QString wrongCode = code == "000000" ? "111111" : "000000";

        struct Attempt
        {
            const char *what;
            QString code, password, confirm;
        };
        // Each entry breaks one rule and keeps the others. "short7c" has seven characters, so the
        // minimum length is above seven. The real code goes along with the first two refusals and
        // must survive all four, because the successful reset below still needs it.
        const Attempt refused[] = {
            {"confirmation differs", code, "recovered-1", "recovered-2"},
            {"too short", code, "short7c", "short7c"},
            {"wrong code", wrongCode, "recovered-1", "recovered-1"},
            {"no code", "", "recovered-1", "recovered-1"},
        };
        for (const Attempt &attempt : refused) {
            const Reply reply = api.post("/api/user/forget-password", {{"phone", phone},
                                                                       {"verify_code", attempt.code},
                                                                       {"password", attempt.password},
                                                                       {"password_confirm", attempt.confirm}});
            QVERIFY2(reply.code() == 400, attempt.what);
            // Signing in with the old password after each refusal proves that nothing was changed.
            // Using the same "probe" device each time replaces one session instead of adding more.
            QVERIFY2(!api.passwordLogin(phone, "zelko2024", "probe").isEmpty(), attempt.what); // unchanged
        }

        const QMap<QString, QString> good{{"phone", phone}, {"verify_code", code}, {"password", "recovered-1"},
                                          {"password_confirm", "recovered-1"}};
        QCOMPARE(api.post("/api/user/forget-password", good).code(), 200);
        QVERIFY(api.passwordLogin(phone, "zelko2024", "probe").isEmpty());
        QVERIFY(!api.passwordLogin(phone, "recovered-1", "probe").isEmpty());
        // This token was issued before the reset and its device was never signed in again, so only
        // the reset can have ended it.
        QCOMPARE(signedIn.get("/api/user-device/list", {}).code(), 401); // signed out everywhere
        QCOMPARE(api.post("/api/user/forget-password", good).code(), 400); // the code is used up
    }

    void passwordChange()
    {
        SignedApiClient api = client();
        QVERIFY(!api.passwordLogin("13800000004", "zelko2024").isEmpty());
        const Reply wrongOld = api.post("/api/user/change-password", passwordFields("wrong-old", "changed-1", "changed-1"));
        const Reply mismatch = api.post("/api/user/change-password", passwordFields("zelko2024", "changed-1", "changed-2"));
        const Reply tooShort = api.post("/api/user/change-password", passwordFields("zelko2024", "1234567", "1234567"));
        // Each of the three breaks a single rule: a wrong old password, a differing confirmation,
        // and a new password of seven characters.
        for (const Reply &reply : {wrongOld, mismatch, tooShort}) {
            QCOMPARE(reply.code(), 400);
            QVERIFY(!reply.msg().isEmpty());
        }
        QVERIFY(mismatch.msg() != wrongOld.msg());
        // A temporary client under another device name makes this login, so neither the token held
        // by api nor its device session is touched. The check that this session survives the
        // change depends on that.
        QVERIFY(!client().passwordLogin("13800000004", "zelko2024", "probe").isEmpty());

        QCOMPARE(api.post("/api/user/change-password", passwordFields("zelko2024", "changed-1", "changed-1")).code(),
                 200);
        QVERIFY(client().passwordLogin("13800000004", "zelko2024", "probe").isEmpty());
        QVERIFY(!client().passwordLogin("13800000004", "changed-1", "probe").isEmpty());
        QCOMPARE(api.get("/api/user-device/list", {}).code(), 200); // this session stays (another device)
    }

    void profileSaveAndSearch()
    {
        SignedApiClient api = client();
        const QString phone = freshPhone();
        const QJsonObject info = api.smsLogin(phone);
        const QString uid = info.value("id").toString();
        // A new SMS account has an empty name. Saving a nickname has to fill it, which is checked
        // after the save below.
        QCOMPARE(info.value("name").toString(), QString());

        const QMap<QString, QString> profile{{"nickname", "小明"}, {"avatar", "http://example.com/a.png"},
                                             {"province", "浙江省"}, {"city", "杭州市"},
                                             {"disable_search_type", "0"}, {"gender", "1"},
                                             {"signature", "你好 <b>world</b>"}};
        QCOMPARE(api.post("/api/user/save", profile).code(), 200);
        QJsonObject saved = api.get("/api/user/user-info", {{"uid", uid}}).data().value("user_info").toObject();
        for (auto it = profile.cbegin(); it != profile.cend(); ++it) {
            // The search setting is left out of this comparison; it is read back separately near
            // the end of the slot.
            if (it.key() != "disable_search_type")
                QCOMPARE(saved.value(it.key()).toString(), it.value());
        }
        QCOMPARE(saved.value("name").toString(), QStringLiteral("小明")); // no second nickname prompt
        QCOMPARE(saved.value("token").toString(), api.token);

        // Refused values change nothing.
        for (const auto &[field, value] : QList<QPair<QString, QString>>{
                 {"avatar", "javascript:alert(1)"}, {"avatar", "file:///etc/passwd"}, {"gender", "male"},
                 {"birthday", "2024-02-30"}, {"birthday", "1990-5-1"}, {"birthday", "01/05/1990"},
                 {"birthday", "1990-05-01 08:00"}, {"birthday", "19900501"},
                 {"nickname", QString(101, 'x')}, {"city", "a\nb"}}) {
            const Reply reply = api.post("/api/user/save", {{field, value}});
            QVERIFY2(reply.code() == 400, qPrintable(field + "=" + value));
        }
        // Saves one field by itself. The reads below show that the avatar and nickname stay as
        // they were, so a field that is not sent is not cleared.
        QCOMPARE(api.post("/api/user/save", {{"birthday", "1990-05-01"}}).code(), 200);
        saved = api.get("/api/user/user-info", {{"uid", uid}}).data().value("user_info").toObject();
        QCOMPARE(saved.value("avatar").toString(), QStringLiteral("http://example.com/a.png"));
        QCOMPARE(saved.value("birthday").toString(), QStringLiteral("1990-05-01"));
        QCOMPARE(saved.value("nickname").toString(), QStringLiteral("小明"));

        // Search by user number and by phone.
        SignedApiClient other = client();
        QVERIFY(!other.passwordLogin("13800000001", "zelko2024").isEmpty());
        const QString chatNo = saved.value("chat_no").toString();
        QCOMPARE(other.get("/api/user/search", {{"keyword", chatNo}, {"is_qrcode", "0"}}).data().value("chat_id"),
                 saved.value("chat_id"));
        const Reply byPhone = other.get("/api/user/search", {{"keyword", phone}, {"is_qrcode", "0"}});
        QCOMPARE(byPhone.data().value("chat_id"), saved.value("chat_id"));
        // A search result must give enough to start a chat but not repeat the phone, even to
        // someone who searched by it.
        QVERIFY(!byPhone.data().contains("token"));
        QVERIFY(!byPhone.data().contains("phone"));
        QCOMPARE(other.get("/api/user/search", {{"keyword", "99999999"}, {"is_qrcode", "0"}}).code(), 404);

        // Someone else's profile carries no credentials.
        const QJsonObject seen = other.get("/api/user/user-info", {{"uid", uid}}).data().value("user_info").toObject();
        QCOMPARE(seen.value("nickname").toString(), QStringLiteral("小明"));
        QVERIFY(!seen.contains("token") && !seen.contains("userSig") && !seen.contains("phone"));

        // "2" in disable_search_type: not found by phone any more, still by user number.
        QCOMPARE(api.post("/api/user/save", {{"disable_search_type", "2"}}).code(), 200);
        QCOMPARE(api.get("/api/user/user-info", {{"uid", uid}})
                     .data()
                     .value("user_info")
                     .toObject()
                     .value("disable_search_type")
                     .toString(),
                 QStringLiteral("2")); // read back by the client before each profile save
        // The same two searches succeeded earlier in this slot, so the 404 here can only come from
        // the setting just saved. Searching by user number has to go on working.
        QCOMPARE(other.get("/api/user/search", {{"keyword", phone}, {"is_qrcode", "0"}}).code(), 404);
        QCOMPARE(other.get("/api/user/search", {{"keyword", chatNo}, {"is_qrcode", "0"}}).code(), 200);
    }

    void inviteCodes()
    {
        SignedApiClient inviter = client();
        const QJsonObject inviterInfo = inviter.passwordLogin("13800000001", "zelko2024");
        SignedApiClient api = client();
        const QJsonObject info = api.smsLogin(freshPhone());

        // The refusals come first because a successful binding would change the account. An
        // account's own code gives 400 and an unknown one gives 404.
        QCOMPARE(api.post("/api/user/bind-invite-code", {{"invite_code", info.value("invite_code").toString()}}).code(),
                 400);
        QCOMPARE(api.post("/api/user/bind-invite-code", {{"invite_code", "NOPE99"}}).code(), 404);
        QCOMPARE(api.post("/api/user/bind-invite-code", {{"invite_code", inviterInfo.value("invite_code").toString()}})
                     .code(),
                 200);
        const QJsonObject after =
            api.get("/api/user/user-info", {{"uid", info.value("id").toString()}}).data().value("user_info").toObject();
        // The binding is stored as the inviter's id, not as the code that was typed in.
        QCOMPARE(after.value("invite_uid").toString(), inviterInfo.value("id").toString());
        // An account can be bound once. Even the same code again gives 409, which sets it apart
        // from an invalid code.
        QCOMPARE(api.post("/api/user/bind-invite-code", {{"invite_code", inviterInfo.value("invite_code").toString()}})
                     .code(),
                 409);
    }

    // Last: restarts the server.
    void demoAccountsSurviveARestart()
    {
        SignedApiClient api = client();
        const QJsonObject before = api.passwordLogin("13800000001", "zelko2024");
        QVERIFY(m_server.output().contains("13800000001"));
        // The avatar is given as a full address, while plainGet() puts the base address in front
        // of what it is passed, so only the path is handed on. The request carries no token:
        // pictures are readable without a login.
        const Reply avatar = api.plainGet(QUrl(before.value("avatar").toString()).path());
        QCOMPARE(avatar.httpStatus, 200);
        // These are the first four bytes of every PNG file, so an error page sent with status 200
        // would not pass.
        QVERIFY(avatar.body.startsWith("\x89PNG"));

        QVERIFY(m_server.restart());
        // A new client with no token takes the server's address after the restart, so what follows
        // rests on the stored accounts and not on the earlier session.
        SignedApiClient again(m_server.baseUrl());
        const QJsonObject after = again.passwordLogin("13800000001", "zelko2024");
        // Ids and chat ids must stay the same, because other stored data refers to an account by
        // them; seeding the demo accounts again must not create new ones.
        QCOMPARE(after.value("id"), before.value("id"));
        QCOMPARE(after.value("chat_id"), before.value("chat_id"));
        QCOMPARE(after.value("avatar"), before.value("avatar"));
        QCOMPARE(again.get("/api/user/search", {{"keyword", "13800000002"}, {"is_qrcode", "0"}}).code(), 200);
    }
};

QTEST_GUILESS_MAIN(BackendAccountsTest)
#include "test_backend_accounts.moc"
