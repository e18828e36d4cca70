#pragma once

#include "account_store.h"
#include "api_envelope.h"
#include "api_request.h"

#include <QJsonObject>

namespace zelko::devserver {

class BackendApi;

// The account endpoints: login, SMS codes, password recovery and change,
// profile read and save, user search, login devices, invite codes.
class AccountEndpoints
{
public:
    explicit AccountEndpoints(BackendApi &api);
    void registerEndpoints();

    // The account as the client's UserInfo record reads it (all 24 keys).
    // `token` and `userSig` belong to the caller's own login; the password
    // hash never leaves the server ("password" is null).
    static QJsonObject userInfoJson(const Account &account, const QString &token, const QString &userSig);
    // What anyone may see of an account (search results, other users' profiles).
    static QJsonObject publicProfileJson(const Account &account);

    // Phone numbers: digits with an optional leading "+", 5 to 20 digits.
    static bool isValidPhone(const QString &phone);

private:
    ApiReply _login(ApiRequest &request);
    ApiReply _sendSmsCode(ApiRequest &request);
    ApiReply _forgetPassword(ApiRequest &request);
    ApiReply _changePassword(ApiRequest &request);
    ApiReply _userInfo(ApiRequest &request);
    ApiReply _saveProfile(ApiRequest &request);
    ApiReply _search(ApiRequest &request);
    ApiReply _deviceList(ApiRequest &request);
    ApiReply _deleteDevice(ApiRequest &request);
    ApiReply _bindInviteCode(ApiRequest &request);

    QString _issueUserSig(const Account &account) const;

    BackendApi &m_api;
};

} // namespace zelko::devserver
