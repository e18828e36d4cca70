/*
 * Runs account and group operations as coroutines that await the backend and then bring local
 * state into line. The profile setters pass a change set and matching record fields to _save,
 * which updates the backend first and the login record second; the IM profile follows only after
 * _save returned true. Group notices, fetched on opening a group or saved from here, go through
 * _showNotice into the group service's state. The other calls mostly convert or hand on the
 * backend's answer. Since the service can be destroyed while a request is out, methods that use
 * members after an await test a QPointer first.
 */
#include "account/profile_service.h"

#include "account/auth_notifier.h"
#include "backend/api_service_with_logging.h"
#include "common/logging.h"
#include "im/conversation/tim_session_service.h"
#include "im/group/tim_group_service.h"
#include "im/user/tim_user_service.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

// The services and the conversation state are kept as references, not owned, so they must outlive
// this object. `sessions` is not stored, as only its signal is needed.
ProfileService::ProfileService(ApiServiceWithLogging &api, AuthNotifier &login, TimUserService &users,
                               TimGroupService &groups, TimSessionService &sessions,
                               State<std::optional<ImConversation>> &currentConversation, QObject *parent)
    : QObject(parent), m_api(api), m_login(login), m_users(users), m_groups(groups), m_current(currentConversation)
{
    // The backend keeps the notices and answers only a signed-in user.
    connect(&sessions, &TimSessionService::conversationOpened, this, [this](const ImConversation &conversation) {
        // The returned task is dropped on purpose: a QCoro task starts running at the call and
        // finishes by itself. getGroupNotice takes the id by value, so it does not depend on
        // `conversation` living past this handler.
        if (conversation.type == ImConversationType::Group && !conversation.groupID.isEmpty() &&
            m_login.value().isLoggedIn)
            getGroupNotice(conversation.groupID);
    });
}

ProfileService::~ProfileService() = default;

QString ProfileService::_signedInUid() const
{
    const LoginState &state = m_login.value();
    return state.isLoggedIn && state.data ? state.data->userInfo.uid : QString();
}

std::optional<backend::UserInfo> ProfileService::_recordOf(const QString &uid) const
{
    // The backend already holds the change; the record is only touched while
    // the user who made it is still the one signed in.
    const LoginState &state = m_login.value();
    // The uid comparison catches a switch of accounts: a save begun by user 7 and answered after
    // user 9 signed in yields nothing, so 7's change cannot land in 9's record.
    if (!state.isLoggedIn || !state.data || state.data->userInfo.uid != uid)
        return std::nullopt;
    // A copy, so edits stay invisible to observers of the login state until the whole record is
    // handed back.
    return state.data->userInfo;
}

QCoro::Task<bool> ProfileService::_save(ApiServiceWithLogging::ProfileChanges changes, QList<RecordField> fields)
{
    // After the co_await `this` may be gone; the pointer lives in the coroutine frame and turns
    // null when the object is destroyed.
    QPointer<ProfileService> self(this);
    // Remembered before the request goes out, because the login state may differ when the answer
    // arrives.
    const QString uid = _signedInUid();
    const bool saved = co_await m_api.updateUserInfo(changes);
    if (!self || !saved)
        co_return false;
    // Read after the answer rather than before, so the edit starts from the record as it is now
    // and keeps changes made to it during the wait.
    std::optional<backend::UserInfo> info = _recordOf(uid);
    if (!info)
        co_return false;
    for (const RecordField &field : fields) {
        QString &target = (*info).*(field.member);
        // With an empty name, the nickname "Ann" fills both nickname and name; with the name "Bob"
        // already there, only the nickname changes.
        if (!field.onlyWhenEmpty || target.isEmpty())
            target = field.value;
    }
    co_await m_login.updateUserInfo(*info);
    // Writing the record suspends again, so the service may have vanished meanwhile; true tells
    // the caller that it still exists.
    co_return bool(self);
}

QCoro::Task<bool> ProfileService::updateUserInfoNickname(QString nickname)
{
    QPointer<ProfileService> self(this);
    ApiServiceWithLogging::ProfileChanges changes;
    changes.nickname = nickname;
    // The first nickname a new account chooses also becomes its name (the
    // backend does the same), so the main layout does not ask again at the
    // next start, which reads the stored record.
    const QList<RecordField> fields{{&backend::UserInfo::nickname, nickname},
                                    {&backend::UserInfo::name, nickname, true}};
    const bool saved = co_await _save(changes, fields);
    // `self` is tested again here because this coroutine has its own suspension; m_users may be
    // touched only when both tests pass.
    if (!self || !saved)
        co_return false;
    qCInfo(lcAccount).noquote() << u"新的内容是: "_s + nickname;
    m_users.setUserInfoNickname(nickname);
    co_return true;
}

QCoro::Task<bool> ProfileService::updateUserInfoSignature(QString signature)
{
    QPointer<ProfileService> self(this);
    ApiServiceWithLogging::ProfileChanges changes;
    changes.signature = signature;
    const QList<RecordField> fields{{&backend::UserInfo::signature, signature}};
    const bool saved = co_await _save(changes, fields);
    if (!self || !saved)
        co_return false;
    m_users.setUserInfoSignature(signature);
    co_return true;
}

QCoro::Task<bool> ProfileService::updateUserInfoGender(QString gender)
{
    // Checked before anything changes: the IM profile takes the code as a number.
    bool isNumber = false;
    // toInt returns 0 on failure as well, so only the flag tells a valid "0" from text such as
    // "x". The backend and the record get the original text, the IM profile gets the number.
    const int code = gender.toInt(&isNumber, 10);
    if (!isNumber) {
        qCWarning(lcAccount).noquote() << u"gender code is not a number: "_s + gender;
        co_return false;
    }
    QPointer<ProfileService> self(this);
    ApiServiceWithLogging::ProfileChanges changes;
    changes.gender = gender;
    const QList<RecordField> fields{{&backend::UserInfo::gender, gender}};
    const bool saved = co_await _save(changes, fields);
    if (!self || !saved)
        co_return false;
    m_users.setUserInfoGender(code);
    co_return true;
}

QCoro::Task<bool> ProfileService::updateUserInfoArea(std::optional<QString> province, std::optional<QString> city)
{
    // Only an absent value is refused; an empty string counts as given and is saved.
    if (!province || !city)
        co_return false;
    QPointer<ProfileService> self(this);
    const QString provinceText = *province;
    const QString cityText = *city;
    ApiServiceWithLogging::ProfileChanges changes;
    changes.province = provinceText;
    changes.city = cityText;
    const QList<RecordField> fields{{&backend::UserInfo::province, provinceText},
                                    {&backend::UserInfo::city, cityText}};
    const bool saved = co_await _save(changes, fields);
    if (!self || !saved)
        co_return false;
    // The IM user service also writes "Area" (province and city joined by a
    // space), the field every reader of a profile shows.
    m_users.setUserInfoArea({{u"province"_s, provinceText}, {u"city"_s, cityText}});
    co_return true;
}

QCoro::Task<bool> ProfileService::updateUserInfoBirthday(QDate date)
{
    // An invalid QDate formats as empty text, which would otherwise be sent as the birthday.
    if (!date.isValid())
        co_return false;
    QPointer<ProfileService> self(this);
    const QString text = date.toString(u"yyyy-MM-dd"_s);
    ApiServiceWithLogging::ProfileChanges changes;
    changes.birthday = text;
    const QList<RecordField> fields{{&backend::UserInfo::birthday, text}};
    const bool saved = co_await _save(changes, fields);
    if (!self || !saved)
        co_return false;
    // The value depends on the machine's time zone: 1970-01-02 at UTC+8 becomes 57600000, and at
    // UTC 86400000. Days before 1970 give negative numbers.
    m_users.setUserInfoBirthday(QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch());
    co_return true;
}

QCoro::Task<bool> ProfileService::updateUserInfoAvatar(QString path)
{
    QPointer<ProfileService> self(this);
    const std::optional<QString> url = co_await m_api.uploadAvatar(path);
    // Without a URL the profile stays untouched, as _save has not been started yet.
    if (!self || !url)
        co_return false;
    const QString avatar = *url;
    ApiServiceWithLogging::ProfileChanges changes;
    changes.avatar = avatar;
    const QList<RecordField> fields{{&backend::UserInfo::avatar, avatar}};
    const bool saved = co_await _save(changes, fields);
    if (!self || !saved)
        co_return false;
    m_users.setUserInfoFaceUrl(avatar);
    co_return true;
}

QCoro::Task<std::optional<QString>> ProfileService::uploadFile(std::optional<QString> path)
{
    if (!path)
        co_return std::nullopt;
    // No QPointer here or in the similar forwarding methods: m_api is read before the suspension
    // and no member is used after it.
    co_return co_await m_api.uploadAvatar(*path);
}

QCoro::Task<bool> ProfileService::updateGroupAvatar(QString groupId, QString groupType, QString path)
{
    QPointer<ProfileService> self(this);
    const std::optional<QString> url = co_await m_api.uploadAvatar(path);
    if (!self || !url)
        co_return false;
    const QString faceUrl = *url;
    // A group's picture is no part of the login record, so this bypasses _save and returns the
    // group service's own result.
    co_return co_await m_groups.editGroupInfoFaceUrl(groupId, groupType, faceUrl);
}

QCoro::Task<ProfileService::Result<std::optional<QString>>>
ProfileService::changePassword(QString oldPassword, QString password, QString passwordConfirm)
{
    const backend::ApiResult<QJsonObject> result = co_await m_api.changePassword(oldPassword, password,
                                                                                 passwordConfirm);
    // Three outcomes leave this method: an error for a failed request, an empty optional for
    // success, and a text for a refusal.
    if (!result.ok())
        co_return result.error();
    const QJsonObject &map = result.value();
    qCInfo(lcAccount).noquote() << u"result = "_s + QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
    // The comparison is typed: only a JSON number 200 matches, while the string "200" or a missing
    // code falls through to the refusal text.
    if (map.value(u"code"_s) == QJsonValue(200))
        co_return std::optional<QString>();
    const QJsonValue msg = map.value(u"msg"_s);
    const QString text = msg.isString() ? msg.toString() : QString();
    // A missing, non-string or empty msg ends in the fallback, so a refusal never carries blank
    // text.
    co_return std::optional<QString>(text.isEmpty() ? kPasswordRefused : text);
}

QCoro::Task<ProfileService::Result<QList<backend::LoginDevice>>> ProfileService::getDeviceList()
{
    const std::optional<QList<QJsonObject>> entries = co_await m_api.getDeviceList();
    // No list counts as a successful empty result, so callers cannot tell it from an account
    // without devices.
    if (!entries)
        co_return QList<backend::LoginDevice>();
    QString why;
    std::optional<QList<backend::LoginDevice>> devices = backend::LoginDevice::listFromJson(*entries, &why);
    if (!devices) {
        qCWarning(lcAccount).noquote() << u"the device list is unreadable: "_s + why;
        co_return backend::ApiError::unreadable(why);
    }
    co_return *devices;
}

QCoro::Task<std::optional<bool>> ProfileService::deleteDeviceForId(QString id)
{
    co_return co_await m_api.deleteDeviceForId(id);
}

QCoro::Task<std::optional<QString>> ProfileService::bindInviteCode(QString inviteCode)
{
    co_return co_await m_api.bindInviteCode(inviteCode);
}

QCoro::Task<bool> ProfileService::submitComplaint(QString description, QStringList imagePaths, QString targetChatId)
{
    QPointer<ProfileService> self(this);
    // Uploads finish first because the complaint carries their URLs; with no URLs it is still
    // sent, with an empty list.
    const QStringList urls = co_await m_api.uploadImages(imagePaths);
    if (!self)
        co_return false;
    co_return co_await m_api.saveComplaint(description, urls, targetChatId);
}

QCoro::Task<std::optional<bool>> ProfileService::revokeMessage(QString groupId, QString msgSeq, QString chatId,
                                                               QString reason)
{
    co_return co_await m_api.revokeMessage(groupId, msgSeq, chatId, reason);
}

QCoro::Task<std::optional<QString>> ProfileService::setGroupBan(QString groupId, QString chatId)
{
    co_return co_await m_api.setGroupBan(groupId, chatId);
}

QCoro::Task<std::optional<QStringList>> ProfileService::getGroupBanList(QString groupId)
{
    co_return co_await m_api.getGroupBanList(groupId);
}

QCoro::Task<std::optional<QString>> ProfileService::saveGroupNotice(QString groupId, QString content)
{
    QPointer<ProfileService> self(this);
    const std::optional<QString> result = co_await m_api.apiChatSaveGroupNotificationPost(groupId, content);
    // `result` sits in the coroutine frame, so it can be returned even when the service is gone
    // and the display step is skipped.
    if (self)
        _showNotice(groupId, content);
    co_return result;
}

QCoro::Task<void> ProfileService::getGroupNotice(QString groupId)
{
    QPointer<ProfileService> self(this);
    const std::optional<QString> notice = co_await m_api.apiChatGroupNotificationGet(groupId);
    if (self)
        _showNotice(groupId, notice);
}

void ProfileService::_showNotice(const QString &groupId, const std::optional<QString> &notice)
{
    // Checked when the answer arrives, not when it was requested: if group A's notice comes in
    // after the user moved to B, it is dropped instead of appearing over B. For the open group an
    // absent notice is passed on too, which clears the previous one.
    const std::optional<ImConversation> &open = m_current.value();
    if (open && open->groupID == groupId)
        m_groups.groupNoticeCountProvider().set(notice);
}

} // namespace zelko
