#pragma once

#include "backend/account_records.h"
#include "backend/api_request.h"
#include "backend/api_service_with_logging.h"

#include <QCoro/QCoroTask>

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "common/state.h"
#include "im/records/im_types.h"

#include <optional>

namespace zelko {

class AuthNotifier;
class TimGroupService;
class TimSessionService;
class TimUserService;

// The one service through which screens reach the backend after login:
// profile changes of the signed-in user, kept in step in three places (the
// backend, the stored login record and the user's IM profile), uploads, the
// password change, login devices, the invite code, complaints, and the group
// operations the backend handles (notices, the ban list, revoking a group
// message as administrator).
class ProfileService : public QObject
{
    Q_OBJECT
public:
    template <typename T>
    using Result = backend::ApiResult<T>;

    // Shown when the backend refuses a password change without a message.
    static inline const QString kPasswordRefused = QStringLiteral("请查输入内容");

    // Profile changes go on to the IM profile (`users`); a group avatar to
    // the group service (`groups`), which also shows the open group's notice
    // (`currentConversation`): a group conversation opened in `sessions`
    // loads its notice.
    ProfileService(ApiServiceWithLogging &api, AuthNotifier &login, TimUserService &users, TimGroupService &groups,
                   TimSessionService &sessions, State<std::optional<ImConversation>> &currentConversation,
                   QObject *parent = nullptr);
    ~ProfileService() override;

    // ---- profile of the signed-in user -----------------------------------
    // Each saves the change on the backend, then (still signed in as the same
    // user) writes it into the login record and starts the IM profile update.
    // False when the backend refuses or does not answer, and when nobody (or
    // another user) is signed in by the time the backend answered.
    QCoro::Task<bool> updateUserInfoNickname(QString nickname);
    QCoro::Task<bool> updateUserInfoSignature(QString signature);
    // The gender code as decimal text ("0", "1", "2"); any other text is
    // refused before anything is sent.
    QCoro::Task<bool> updateUserInfoGender(QString gender);
    // False without a request when either is missing.
    QCoro::Task<bool> updateUserInfoArea(std::optional<QString> province, std::optional<QString> city);
    // Saved as "yyyy-MM-dd"; the IM profile gets the day's local midnight in
    // milliseconds. An invalid date is refused before anything is sent.
    QCoro::Task<bool> updateUserInfoBirthday(QDate date);
    // Uploads the picture, then saves its URL as the avatar.
    QCoro::Task<bool> updateUserInfoAvatar(QString path);

    // ---- uploads -------------------------------------------------------------
    // The URL of the uploaded file (stored as an avatar-category upload), or nothing.
    QCoro::Task<std::optional<QString>> uploadFile(std::optional<QString> path);
    QCoro::Task<bool> updateGroupAvatar(QString groupId, QString groupType, QString path);

    // ---- account -------------------------------------------------------------
    // Nothing on success, else the text to show. Transport errors reach the caller.
    QCoro::Task<Result<std::optional<QString>>> changePassword(QString oldPassword, QString password,
                                                               QString passwordConfirm);
    // An empty list when the backend gives none; an error when an entry is
    // not a valid device record.
    QCoro::Task<Result<QList<backend::LoginDevice>>> getDeviceList();
    QCoro::Task<std::optional<bool>> deleteDeviceForId(QString id);
    // "" on success, the backend's message, or nothing.
    QCoro::Task<std::optional<QString>> bindInviteCode(QString inviteCode);
    // Uploads the pictures (those that fail are left out), then saves the complaint.
    QCoro::Task<bool> submitComplaint(QString description, QStringList imagePaths, QString targetChatId);

    // ---- groups the backend administers ---------------------------------------
    QCoro::Task<std::optional<bool>> revokeMessage(QString groupId, QString msgSeq, QString chatId, QString reason);
    QCoro::Task<std::optional<QString>> setGroupBan(QString groupId, QString chatId);
    QCoro::Task<std::optional<QStringList>> getGroupBanList(QString groupId);
    // Whatever the backend answers, the notice bar shows `content` afterwards.
    QCoro::Task<std::optional<QString>> saveGroupNotice(QString groupId, QString content);
    // The notice bar shows what the backend answers: the notice, its failure
    // message, or nothing.
    QCoro::Task<void> getGroupNotice(QString groupId);

private:
    // A text field of the account record and its new value; `onlyWhenEmpty`
    // keeps a value already there.
    struct RecordField
    {
        QString backend::UserInfo::*member;
        QString value;
        bool onlyWhenEmpty = false;
    };
    // Saves `changes` on the backend, then writes `fields` into the login
    // record (state and storage) of the user who was signed in when the save
    // started. False when the backend refuses or does not answer, or that
    // user is no longer signed in (the backend keeps the change).
    QCoro::Task<bool> _save(ApiServiceWithLogging::ProfileChanges changes, QList<RecordField> fields);
    // A copy of the signed-in account record while `uid` (the user signed in
    // when a change started) is still the one signed in; nothing otherwise.
    std::optional<backend::UserInfo> _recordOf(const QString &uid) const;
    QString _signedInUid() const;

    ApiServiceWithLogging &m_api;
    AuthNotifier &m_login;
    // The notice bar shows `notice` while `groupId`'s conversation is open.
    void _showNotice(const QString &groupId, const std::optional<QString> &notice);

    TimUserService &m_users;
    TimGroupService &m_groups;
    State<std::optional<ImConversation>> &m_current;
};

} // namespace zelko
