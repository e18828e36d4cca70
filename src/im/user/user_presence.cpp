/*
 * Keeps one map of statuses by user ID, fed by the reports TimService relays and by friend record
 * changes from the SDK. Either event starts a coroutine that may ask the SDK for more and passes
 * what it learns to merge, which adds or replaces entries. A generation number taken before each
 * wait shows afterwards whether reset ran, and then the answer is dropped.
 */
#include "im/user/user_presence.h"

#include "im/records/custom_payloads.h"
#include "im/sdk/im_sdk.h"
#include "im/tim_service.h"

#include <QPointer>
#include <QSet>

namespace zelko {

UserPresence::UserPresence(ImSdk &sdk, TimService &tim, QObject *parent) : QObject(parent), m_sdk(sdk), m_tim(tim)
{
    connect(&m_tim, &TimService::userStatusChanged, this, &UserPresence::onUserStatusChanged);
    // Nothing of one user's contacts' presence shows for the next.
    connect(&m_tim, &TimService::loggedInUserChanged, this, &UserPresence::reset);
    m_tim.addListeners({.friendship = this});
}

UserPresence::~UserPresence()
{
    // The entry is found by comparing all four listener pointers, so this must name the same set
    // as the constructor. TimService must still exist here.
    m_tim.removeListeners({.friendship = this});
}

void UserPresence::reset()
{
    // A request begun at generation 3 finds 4 after its wait and stops, so it cannot refill the
    // map cleared here.
    ++m_generation;
    m_statuses.set({});
}

void UserPresence::merge(const QList<ImUserStatus> &statuses)
{
    // Changes a copy and sets it once for the whole batch. Users not in the batch keep their
    // status; for an ID listed twice, the last entry wins.
    UserStatusMap map = m_statuses.value();
    for (const ImUserStatus &status : statuses) {
        if (!status.userID.isEmpty())
            map.insert(status.userID, status);
    }
    m_statuses.set(map);
}

void UserPresence::onUserStatusChanged(const QList<ImUserStatus> &statuses)
{
    _updatePresence(statuses);
}

QCoro::Task<void> UserPresence::_updatePresence(QList<ImUserStatus> statuses)
{
    QStringList userIDs;
    for (const ImUserStatus &status : std::as_const(statuses)) {
        if (!status.userID.isEmpty())
            userIDs.append(status.userID);
    }
    if (userIDs.isEmpty())
        co_return;

    QPointer<UserPresence> self(this);
    const int generation = m_generation;
    const ImResultOf<QList<ImUserProfile>> profiles = co_await m_sdk.getUsersInfo(userIDs);
    if (!self || generation != m_generation)
        co_return; // another user signed in meanwhile: not their friends
    QSet<QString> invisible;
    // If the lookup fails, the set stays empty and the statuses are merged as reported.
    if (profiles.ok()) {
        for (const ImUserProfile &profile : profiles.data) {
            if (profile.customInfo.value(ImProfileKey::OnlineStatus) == ProfileFieldValue::Invisible)
                invisible.insert(profile.userID);
        }
    }
    for (ImUserStatus &status : statuses) {
        if (invisible.contains(status.userID))
            status.statusType = ImUserStatusType::Offline;
    }
    merge(statuses);
}

void UserPresence::onFriendInfoChanged(const QList<ImFriendInfo> &friends)
{
    _updateFriendPresence(friends);
}

// The profile field says nothing about whether the friend is connected, so
// for a friend who chose "online" the service is asked.
QCoro::Task<void> UserPresence::_updateFriendPresence(QList<ImFriendInfo> friends)
{
    QList<ImUserStatus> hidden;
    QStringList visible;
    for (const ImFriendInfo &info : std::as_const(friends)) {
        const QString &id = info.userID.isEmpty() ? info.userProfile.userID : info.userID;
        const auto field = info.userProfile.customInfo.constFind(ImProfileKey::OnlineStatus);
        // A friend record without the presence field is skipped, so a status already stored for
        // that friend stays.
        if (id.isEmpty() || field == info.userProfile.customInfo.constEnd())
            continue;
        if (*field == ProfileFieldValue::Invisible)
            hidden.append(ImUserStatus{id, ImUserStatusType::Offline, {}});
        else if (*field == ProfileFieldValue::Online)
            visible.append(id);
    }
    // Merged before the wait, so these friends show offline at once, even if the request below
    // fails. With a invisible, b online and c lacking the field, a is stored here, only b is asked
    // about, and c is left alone.
    if (!hidden.isEmpty())
        merge(hidden);
    if (visible.isEmpty())
        co_return;

    QPointer<UserPresence> self(this);
    const int generation = m_generation;
    const ImResultOf<QList<ImUserStatus>> statuses = co_await m_sdk.getUserStatus(visible);
    // The pointer is tested first, since m_generation may be read only while the object exists.
    if (!self || !statuses.ok() || generation != m_generation)
        co_return;
    QList<ImUserStatus> shown;
    for (const ImUserStatus &status : statuses.data) {
        if (visible.contains(status.userID))
            shown.append(status);
    }
    merge(shown);
}

} // namespace zelko
