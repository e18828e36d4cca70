/*
 * Reads user records through the friend service or the SDK, and writes the signed-in user's own
 * profile through the SDK. A lookup first asks whether the ID is a friend, then takes one of two
 * sources and wraps either answer in ImUserInfo. The single-purpose setters each fill a fresh
 * ImUserProfileChange with just what they change and hand it to _update, which does not wait.
 * setUserInfo instead sends several account fields in one change and waits for the answer. The
 * object caches no user data, so it has nothing to drop when the user changes.
 */
#include "im/user/tim_user_service.h"

#include "backend/account_records.h"
#include "common/logging.h"
#include "im/friend/tim_friend_service.h"
#include "im/records/custom_payloads.h"
#include "im/sdk/im_sdk.h"

#include <QJsonDocument>
#include <QPointer>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kProvince = u"province"_s;
const QString kCity = u"city"_s;
} // namespace

TimUserService::TimUserService(ImSdk &sdk, TimFriendService &friends, QObject *parent)
    : QObject(parent), m_sdk(sdk), m_friends(friends)
{
}

TimUserService::~TimUserService() = default;

QCoro::Task<std::optional<ImUserInfo>> TimUserService::getUserInfo(std::optional<QString> userID)
{
    if (!userID)
        co_return std::nullopt;
    const QString id = *userID;
    // The service can be destroyed during the first wait, and a member is used right after it. The
    // later waits need no such check, since only locals are read after them.
    QPointer<TimUserService> self(this);
    const QStringList ids{id};
    const bool isFriend = co_await m_friends.isFriend(ids);
    if (!self)
        co_return std::nullopt;
    if (isFriend) {
        const std::optional<ImFriendInfoResult> result = co_await m_friends.getFriendInfo(id);
        // A friend without a usable record gives no result; the profile lookup below is not tried
        // as a fallback.
        if (!result || result->friendInfo.userID.isEmpty())
            co_return std::nullopt;
        qCInfo(lcIm).noquote() << u"    "_s +
                                       QString::fromUtf8(QJsonDocument(result->friendInfo.toJson()).toJson(
                                           QJsonDocument::Compact));
        co_return ImUserInfo::friendOf(result->friendInfo);
    }
    const ImResultOf<QList<ImUserProfile>> profiles = co_await m_sdk.getUsersInfo(ids);
    if (!profiles.ok() || profiles.data.isEmpty())
        co_return std::nullopt;
    co_return ImUserInfo::stranger(profiles.data.first());
}

QCoro::Task<QList<ImUserProfile>> TimUserService::getListUserInfo(QStringList userIDs)
{
    const ImResultOf<QList<ImUserProfile>> profiles = co_await m_sdk.getUsersInfo(userIDs);
    if (!profiles.ok())
        co_return QList<ImUserProfile>();
    co_return profiles.data;
}

QCoro::Task<bool> TimUserService::setUserInfo(backend::UserInfo account)
{
    ImUserProfileChange change;
    change.faceUrl = account.avatar;
    change.selfSignature = account.signature;
    bool isNumber = false;
    // When the value does not convert, toInt returns 0 and clears isNumber; without the check
    // below, that 0 would be sent as a real gender.
    const int gender = account.gender.toInt(&isNumber);
    if (isNumber)
        change.gender = gender;
    change.role = 0;
    // A city without a province sends no area, while the chat number below is always sent, as an
    // empty string when the account has none.
    if (!account.province.isEmpty())
        change.customInfo.insert(ImProfileKey::Area, ProfileFieldValue::area(account.province, account.city));
    change.customInfo.insert(ImProfileKey::ChatNo, account.chatNo.value_or(QString()));
    const ImResult result = co_await m_sdk.setSelfInfo(change);
    qCInfo(lcIm).noquote() << u"rrrrrrrrrr "_s + result.desc;
    co_return false;
}

bool TimUserService::_update(const ImUserProfileChange &change)
{
    m_sdk.setSelfInfo(change); // not waited for
    return false;
}

bool TimUserService::setUserInfoNickname(const QString &nickname)
{
    ImUserProfileChange change;
    change.nickName = nickname;
    return _update(change);
}

bool TimUserService::setUserInfoFaceUrl(const QString &faceUrl)
{
    ImUserProfileChange change;
    change.faceUrl = faceUrl;
    return _update(change);
}

bool TimUserService::setUserInfoSignature(const QString &signature)
{
    ImUserProfileChange change;
    change.selfSignature = signature;
    return _update(change);
}

bool TimUserService::setUserInfoGender(int gender)
{
    ImUserProfileChange change;
    change.gender = gender;
    return _update(change);
}

bool TimUserService::setUserInfoBirthday(qint64 birthday)
{
    ImUserProfileChange change;
    change.birthday = birthday;
    return _update(change);
}

bool TimUserService::setUserInfoArea(const QMap<QString, QString> &fields)
{
    ImUserProfileChange change;
    // Must come before the insert, because it replaces the whole map. With province "A" and city
    // "B", both fields go out as given, plus the area "A B".
    change.customInfo = fields;
    // Readers show "Area": without it a changed area would never be seen.
    if (!fields.value(kProvince).isEmpty())
        change.customInfo.insert(ImProfileKey::Area, ProfileFieldValue::area(fields.value(kProvince), fields.value(kCity)));
    return _update(change);
}

bool TimUserService::setUserCustomInfo(bool invisible)
{
    ImUserProfileChange change;
    change.customInfo.insert(ImProfileKey::OnlineStatus, ProfileFieldValue::onlineStatus(invisible));
    return _update(change);
}

} // namespace zelko
