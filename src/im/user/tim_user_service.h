#pragma once

#include "im/records/contact_records.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelko {

namespace backend {
struct UserInfo;
}

class ImSdk;
class TimFriendService;
struct ImUserProfileChange;

// A user as the client shows it (a friend's record or a stranger's profile)
// and the profile updates of the signed-in user. The updates start the change
// and do not wait for it; like the service they stand for, they answer false.
class TimUserService : public QObject
{
    Q_OBJECT
public:
    TimUserService(ImSdk &sdk, TimFriendService &friends, QObject *parent = nullptr);
    ~TimUserService() override;

    // A friend (both ways): their friend record; anyone else: their profile.
    QCoro::Task<std::optional<ImUserInfo>> getUserInfo(std::optional<QString> userID);
    // Profiles of any users; empty when the service answers nothing.
    QCoro::Task<QList<ImUserProfile>> getListUserInfo(QStringList userIDs);

    // After each backend login: avatar, signature, gender, role 0, and the
    // custom "Area" and "ChatNo" of the account record (not the nickname).
    // Waits for the update.
    QCoro::Task<bool> setUserInfo(backend::UserInfo account);
    bool setUserInfoNickname(const QString &nickname);
    bool setUserInfoFaceUrl(const QString &faceUrl);
    bool setUserInfoSignature(const QString &signature);
    bool setUserInfoGender(int gender);
    bool setUserInfoBirthday(qint64 birthday);
    // Custom fields as given ({"province", "city"} from the profile screen),
    // and "Area" = province + " " + city, the field every reader shows.
    bool setUserInfoArea(const QMap<QString, QString> &fields);
    // "OLStatus": "invisible" or "online".
    bool setUserCustomInfo(bool invisible);

private:
    bool _update(const ImUserProfileChange &change);

    ImSdk &m_sdk;
    TimFriendService &m_friends;
};

} // namespace zelko
