/*
 * Carries out friend operations through the SDK and keeps the list of friend applications in step
 * with friendship events. Events about applications and new friends take the kept list from
 * _applications, change entry statuses and hand it to saveNewFriendApplication, which stores,
 * counts and publishes it. Operations that alter friendships also update the contacts list or
 * reload the friend groups. Friend searches start from the session service's signal and write
 * their hits into a state that service owns.
 */
#include "im/friend/tim_friend_service.h"

#include "common/logging.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/conversation/tim_session_service.h"
#include "im/sdk/im_sdk.h"
#include "im/tim_service.h"

#include <QHash>
#include <QPointer>
#include <QSet>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

// The references to tim, friendGroups, sessions' hit state and the active card are kept for the
// object's lifetime, so their owners must outlive this service; the destructor still calls m_tim.
TimFriendService::TimFriendService(ImSdk &sdk, TimService &tim, TimFriendGroupService &friendGroups,
                                   ApplicationStorage storage, State<std::optional<QString>> &activeCardId,
                                   TimSessionService &sessions, QObject *parent)
    : QObject(parent),
      m_sdk(sdk),
      m_tim(tim),
      m_friendGroups(friendGroups),
      m_storage(std::move(storage)),
      m_activeCardId(activeCardId),
      m_searchHits(sessions.searchLocalFriendProvider())
{
    // Nothing of one user's applications shows for the next.
    connect(&m_tim, &TimService::loggedInUserChanged, this, &TimFriendService::reset);
    connect(&sessions, &TimSessionService::searchRequested, this,
            [this](const QString &text) { searchLocalFriend(text); });
    m_tim.addListeners({.friendship = this});
}

TimFriendService::~TimFriendService()
{
    // Undoes the constructor's registration, so that no friendship event is delivered to a
    // destroyed object.
    m_tim.removeListeners({.friendship = this});
}

// --- friends --------------------------------------------------------------------

QCoro::Task<bool> TimFriendService::isFriend(QStringList userIDs)
{
    const ImResultOf<QList<ImFriendOperationResult>> answer = co_await m_sdk.checkFriend(userIDs, true);
    // Only the first result decides, however many IDs were passed. A one-way relation, an empty
    // answer and a failed request all give false.
    co_return answer.ok() && !answer.data.isEmpty() && answer.data.first().relation == ImFriendRelation::BothWay;
}

QCoro::Task<std::optional<ImFriendInfoResult>> TimFriendService::getFriendInfo(QString userID)
{
    // (Lists are built before co_await: GCC cannot keep a braced list across it.)
    const QStringList ids{userID};
    const ImResultOf<QList<ImFriendInfoResult>> answer = co_await m_sdk.getFriendsInfo(ids);
    if (!answer.ok() || answer.data.isEmpty())
        co_return std::nullopt;
    // The entry's own resultCode is passed on untested, so a caller has to look at it before
    // relying on the friend data.
    co_return answer.data.first();
}

QCoro::Task<std::optional<QList<ImFriendInfoResult>>> TimFriendService::getFriendsInfo(QStringList userIDs)
{
    const ImResultOf<QList<ImFriendInfoResult>> answer = co_await m_sdk.getFriendsInfo(userIDs);
    if (!answer.ok())
        co_return std::nullopt;
    co_return answer.data;
}

QCoro::Task<bool> TimFriendService::addFriend(QString userID, QString friendGroup, QString greeting)
{
    const QString source; // no add source
    const ImResultOf<ImFriendOperationResult> answer = co_await m_sdk.addFriend(userID, friendGroup, greeting, source);
    co_return answer.ok();
}

QCoro::Task<QString> TimFriendService::deleteFriend(std::optional<QString> userID)
{
    if (!userID)
        co_return u"删除好友失败，未选择好友"_s;
    QPointer<TimFriendService> self(this);
    const QString id = *userID;
    const QStringList ids{id};
    const ImResultOf<QList<ImFriendOperationResult>> answer = co_await m_sdk.deleteFromFriendList(ids);
    if (self && answer.ok()) {
        m_activeCardId.set(std::nullopt);
        // The shown list is a copy which the group reload does not touch, so the row is removed
        // here by hand.
        m_friendGroups.friendGroupInfosProvider().deleteFriend(id);
        m_friendGroups.getFriendGroups();
    }
    co_return answer.desc;
}

QCoro::Task<QString> TimFriendService::addToBlackList(bool add, std::optional<QString> userID)
{
    if (!userID)
        co_return u"操作失败，未选择好友"_s;
    QPointer<TimFriendService> self(this);
    const QString id = *userID;
    const QStringList ids{id};
    ImResultOf<QList<ImFriendOperationResult>> answer;
    if (add)
        answer = co_await m_sdk.addToBlackList(ids);
    else
        answer = co_await m_sdk.deleteFromBlackList(ids);
    if (self && answer.ok()) {
        // Adding takes the user out of the contacts list; removing out of the shown block list.
        m_friendGroups.friendGroupInfosProvider().deleteFriend(id);
        // Only blocking reloads the stored groups; after unblocking, taking the row out of the
        // shown list is enough.
        if (add)
            m_friendGroups.getFriendGroups();
    }
    co_return answer.desc;
}

QCoro::Task<QString> TimFriendService::getBlackList()
{
    QPointer<TimFriendService> self(this);
    const int generation = m_generation;
    const ImResultOf<QList<ImFriendInfo>> answer = co_await m_sdk.getBlackList();
    if (self && generation == m_generation && answer.ok()) {
        QList<FriendInfo> blocked;
        // Blocked users get an empty index letter, so the shown list has no letter headers for
        // them. They replace the contents of the contacts list, whose current keyword still
        // filters them.
        for (const ImFriendInfo &info : answer.data)
            blocked.append(FriendInfo{info, QString(), false, true});
        m_friendGroups.friendGroupInfosProvider().setFriendGroupInfos(blocked);
    }
    co_return answer.desc;
}

QCoro::Task<QString> TimFriendService::setFriendRemark(QString remark, std::optional<QString> userID)
{
    if (!userID)
        co_return u"修改备注失败，未选择好友"_s;
    const ImResult answer = co_await m_sdk.setFriendRemark(*userID, remark);
    co_return answer.desc;
}

QCoro::Task<bool> TimFriendService::acceptAddFriend(QString userID, QString groupName)
{
    QPointer<TimFriendService> self(this);
    const ImResultOf<ImFriendOperationResult> answer = co_await m_sdk.acceptFriendApplication(userID);
    if (!answer.ok())
        co_return false;
    // The kept entry turns "accepted" when the service reports the new friend.
    if (self) {
        const QStringList ids{userID};
        // The outcome of the placing is not passed on: true means the application was accepted,
        // even if the user could not be put into the group.
        co_await m_friendGroups.addFriendToFriendGroup(groupName, ids);
    }
    co_return true;
}

QCoro::Task<bool> TimFriendService::refuseAddFriend(QString userID)
{
    const ImResultOf<ImFriendOperationResult> answer = co_await m_sdk.refuseFriendApplication(userID);
    co_return answer.ok();
}

QCoro::Task<void> TimFriendService::searchLocalFriend(QString keyword)
{
    QPointer<TimFriendService> self(this);
    const int generation = m_generation;
    const QStringList keywords{keyword};
    const ImResultOf<QList<ImFriendInfoResult>> answer = co_await m_sdk.searchFriends(keywords, false, true, true);
    // A reset during the search has already cleared the hits, and an answer for the earlier user
    // must not bring them back.
    if (!self || generation != m_generation)
        co_return;
    if (!answer.ok()) {
        // No value marks a failed search, whereas a search that finds no one publishes an empty
        // list.
        m_searchHits.set(std::nullopt);
        co_return;
    }
    QList<LocalFriend> hits;
    for (const ImFriendInfoResult &result : answer.data) {
        const ImFriendInfo &info = result.friendInfo;
        LocalFriend hit;
        hit.userId = info.userID;
        if (!info.userProfile.faceUrl.isEmpty())
            hit.faceUrl = info.userProfile.faceUrl;
        const QString &nickname = info.userProfile.nickName;
        // Highlights the name that will be shown, so the user ID stands in when there is no
        // nickname. The remark gets its own runs, because the keyword may occur in just one of the
        // two.
        hit.nameRuns = highlightRuns(nickname.isEmpty() ? info.userID : nickname, keyword);
        if (!info.friendRemark.isEmpty())
            hit.remarkRuns = highlightRuns(info.friendRemark, keyword);
        hits.append(hit);
    }
    m_searchHits.set(hits);
}

// --- kept friend applications ------------------------------------------------------

QList<NewFriendApply> TimFriendService::getNewFriendApplication()
{
    // Records whose list is held in memory; _applications compares this with the storage's owner
    // before using the list again.
    m_applicationsOwner = m_storage.owner();
    const QList<NewFriendApply> stored = m_storage.load();
    m_applications.set(stored);
    return stored;
}

void TimFriendService::saveNewFriendApplication(const QList<NewFriendApply> &list)
{
    m_applicationsOwner = m_storage.owner();
    m_storage.save(list);
    // Counts only incoming applications still marked new. With two of those, one accepted and one
    // new outgoing application, the count is 2.
    const auto isNewIncoming = [](const NewFriendApply &entry) {
        return entry.status == NewFriendApply::StatusNew && entry.apply.type == ImFriendApplicationType::ComeIn;
    };
    // Set before the list, so a watcher reacting to the new list already finds the matching count.
    m_applicationCount.set(int(std::count_if(list.begin(), list.end(), isNewIncoming)));
    m_applications.set(list);
}

// Returns the held list if it is non-empty and belongs to the storage's current owner, and
// otherwise loads and publishes the stored one. The event handlers start here, since saving a list
// that had not been loaded would overwrite the stored entries.
QList<NewFriendApply> TimFriendService::_applications()
{
    // A list held for another user is never merged into this user's store.
    if (m_applications.value().isEmpty() || m_applicationsOwner != m_storage.owner())
        return getNewFriendApplication();
    return m_applications.value();
}

void TimFriendService::onFriendApplicationsAdded(const QList<ImFriendApplication> &applications)
{
    // Merges by user ID. With A and B kept and C, A, C arriving, A is renewed in place and the
    // later C goes to the front, giving C, A, B.
    QHash<QString, ImFriendApplication> incoming;
    QStringList order;
    for (const ImFriendApplication &application : applications) {
        // A repeated user keeps the position of the first application but the data of the last.
        if (!incoming.contains(application.userID))
            order.append(application.userID);
        incoming.insert(application.userID, application);
    }
    QList<NewFriendApply> list = _applications();
    for (NewFriendApply &entry : list) {
        const auto found = incoming.constFind(entry.apply.userID);
        if (found == incoming.constEnd())
            continue;
        entry.apply = *found;
        entry.status = NewFriendApply::StatusNew;
        // What remains after this loop has no kept entry and is added as new; without the erase, a
        // renewed user would be listed twice.
        incoming.erase(found);
    }
    QList<NewFriendApply> added;
    for (const QString &userID : std::as_const(order)) {
        if (incoming.contains(userID))
            added.append(NewFriendApply{incoming.value(userID), NewFriendApply::StatusNew});
    }
    saveNewFriendApplication(added + list);
}

void TimFriendService::onFriendApplicationsDeleted(const QStringList &userIDs)
{
    QList<NewFriendApply> list = _applications();
    QSet<QString> pending(userIDs.begin(), userIDs.end());
    for (NewFriendApply &entry : list) {
        // The entry stays in the list with a changed status. remove() succeeds once per ID, so at
        // most one entry is marked for each user.
        if (pending.remove(entry.apply.userID))
            entry.status = NewFriendApply::StatusDeleted;
    }
    saveNewFriendApplication(list);
}

void TimFriendService::onFriendsAdded(const QList<ImFriendInfo> &friends)
{
    _placeNewFriends(friends);
}

// Takes the friends by value because the listener's reference need not survive the wait.
QCoro::Task<void> TimFriendService::_placeNewFriends(QList<ImFriendInfo> friends)
{
    // Done before the first wait, so the kept entries are already updated when onFriendsAdded
    // returns.
    const QStringList unplaced = _markFriends(friends);
    QPointer<TimFriendService> self(this);
    if (!unplaced.isEmpty()) {
        // Friends with a kept application are left out, as acceptAddFriend puts them into the
        // group chosen there. Those without one have no chosen group and go to the default one.
        co_await m_friendGroups.addFriendToFriendGroup(TimFriendGroupService::kDefaultFriendGroup, unplaced);
        if (!self)
            co_return;
    }
    // Also needed when no one had to be placed, because the new friends must still appear in the
    // loaded groups.
    m_friendGroups.getFriendGroups();
}

// Marks the kept applications of new friends as accepted and returns the IDs that had none. For
// friends X, Y, X and a kept entry for Y, the entry is marked and the result is X alone.
QStringList TimFriendService::_markFriends(const QList<ImFriendInfo> &friends)
{
    QStringList withoutEntry;
    for (const ImFriendInfo &info : friends) {
        if (!info.userID.isEmpty() && !withoutEntry.contains(info.userID))
            withoutEntry.append(info.userID);
    }
    QList<NewFriendApply> list = _applications();
    for (NewFriendApply &entry : list) {
        // removeOne both tests for the user and takes the ID off the list, so what is left at the
        // end is exactly the friends without an entry.
        if (withoutEntry.removeOne(entry.apply.userID))
            entry.status = NewFriendApply::StatusFriend;
    }
    saveNewFriendApplication(list);
    return withoutEntry;
}

void TimFriendService::reset()
{
    // Turns away block list and search answers still under way. Only the state in memory is
    // cleared; the stored applications remain and are loaded again on the next use.
    ++m_generation;
    m_applicationsOwner.clear();
    m_applications.set({});
    m_applicationCount.set(0);
    m_currentApplication.set(std::nullopt);
    m_searchHits.set(std::nullopt);
}

} // namespace zelko
