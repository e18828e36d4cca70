#pragma once

#include "common/state.h"
#include "im/records/contact_records.h"
#include "im/records/search_results.h"
#include "im/sdk/im_listeners.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zelko {

class ImSdk;
class TimFriendGroupService;
class TimService;
class TimSessionService;

// Friends: relation checks and records, requests and their answers, deleting,
// the block list, remarks, the friend applications kept on this computer
// (with the badge of new incoming ones) and the local friend search. It
// handles the friendship events of applications and new friends.
class TimFriendService : public QObject, public ImFriendshipListener
{
    Q_OBJECT
public:
    // Where the friend applications are kept: the list of the user whose
    // values the store reads and writes now (`owner`).
    struct ApplicationStorage
    {
        std::function<QString()> owner;
        std::function<QList<NewFriendApply>()> load;
        std::function<void(const QList<NewFriendApply> &)> save;
    };

    // `activeCardId` is the contacts module's open card (user or group ID);
    // `sessions` the conversation list, whose search box runs the friend
    // search (its friend hits, which searchLocalFriend publishes).
    TimFriendService(ImSdk &sdk, TimService &tim, TimFriendGroupService &friendGroups, ApplicationStorage storage,
                     State<std::optional<QString>> &activeCardId, TimSessionService &sessions,
                     QObject *parent = nullptr);
    ~TimFriendService() override;

    State<QList<NewFriendApply>> &newFriendApplicationProvider() { return m_applications; }
    State<int> &newFriendApplicationCountProvider() { return m_applicationCount; }
    State<std::optional<NewFriendApply>> &currentFriendApplicationProvider() { return m_currentApplication; }
    State<std::optional<QList<LocalFriend>>> &searchLocalFriendProvider() { return m_searchHits; }

    QCoro::Task<bool> isFriend(QStringList userIDs);
    QCoro::Task<std::optional<ImFriendInfoResult>> getFriendInfo(QString userID);
    QCoro::Task<std::optional<QList<ImFriendInfoResult>>> getFriendsInfo(QStringList userIDs);
    QCoro::Task<bool> addFriend(QString userID, QString friendGroup, QString greeting);
    // The service's description, or this client's message when no user is given.
    QCoro::Task<QString> deleteFriend(std::optional<QString> userID);
    QCoro::Task<QString> addToBlackList(bool add, std::optional<QString> userID);
    QCoro::Task<QString> getBlackList();
    QCoro::Task<QString> setFriendRemark(QString remark, std::optional<QString> userID);
    QCoro::Task<bool> acceptAddFriend(QString userID, QString groupName);
    QCoro::Task<bool> refuseAddFriend(QString userID);
    QCoro::Task<void> searchLocalFriend(QString keyword);

    // The kept applications: read from storage, published and returned.
    QList<NewFriendApply> getNewFriendApplication();
    // Stores the list, publishes it and recounts the badge.
    void saveNewFriendApplication(const QList<NewFriendApply> &list);

    // --- ImFriendshipListener
    // New or repeated applications: merged by user ID, status back to new.
    void onFriendApplicationsAdded(const QList<ImFriendApplication> &applications) override;
    // Refused: the first entry of each user is marked deleted.
    void onFriendApplicationsDeleted(const QStringList &userIDs) override;
    // New friends: the first entry of each is marked friends. Friends without
    // a kept application (accepted elsewhere, or added at once) go to the
    // default friend group; then the friend groups are reloaded.
    void onFriendsAdded(const QList<ImFriendInfo> &friends) override;

    // Forgets the applications, the badge, the open application and the
    // search hits: another user signs in (or nobody).
    void reset();

private:
    // Marks the new friends' kept entries; answers the friends without one.
    QStringList _markFriends(const QList<ImFriendInfo> &friends);
    QCoro::Task<void> _placeNewFriends(QList<ImFriendInfo> friends);
    // The kept list of the current storage owner; loaded when empty or when
    // it belongs to another user.
    QList<NewFriendApply> _applications();

    ImSdk &m_sdk;
    TimService &m_tim;
    TimFriendGroupService &m_friendGroups;
    ApplicationStorage m_storage;
    State<std::optional<QString>> &m_activeCardId;
    State<QList<NewFriendApply>> m_applications;
    State<int> m_applicationCount{0};
    State<std::optional<NewFriendApply>> m_currentApplication;
    State<std::optional<QList<LocalFriend>>> &m_searchHits;
    QString m_applicationsOwner; // whose list m_applications holds
    int m_generation = 0;
};

} // namespace zelko
