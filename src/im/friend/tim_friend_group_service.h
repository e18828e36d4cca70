#pragma once

#include "common/state.h"
#include "im/friend/friend_list_notifiers.h"
#include "im/records/contact_records.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zelko {

class ImSdk;
class TimService;
class UserPresence;

// Friend groups and their friends (the only way the client lists friends),
// the ticks of the user pickers, and the presence of friends.
class TimFriendGroupService : public QObject
{
    Q_OBJECT
public:
    static inline const QString kDefaultFriendGroup = QStringLiteral("我的好友");

    // `presence` takes the friends' statuses this service fetches.
    TimFriendGroupService(ImSdk &sdk, TimService &tim, UserPresence &presence, QObject *parent = nullptr);
    ~TimFriendGroupService() override;

    FriendGroupListNotifier &friendGroupListProvider() { return m_groupList; }
    FriendGroupMemberNotifier &friendGroupInfosProvider() { return m_contactsList; }
    FriendGroupMemberNotifier &friendListForSelectProvider() { return m_selectList; }
    State<QList<FriendInfo>> &selectedFriendListProvider() { return m_selected; }
    State<QStringList> &friendGroupNameListProvider() { return m_groupNames; }

    // Loads my friend groups, publishes them and loads each group's friends (not waited for).
    QCoro::Task<void> getFriendGroups();
    // The non-empty names of my friend groups, in order (also published).
    QCoro::Task<QStringList> getFriendGroupNames();
    // Shows the stored friends of `name` in the picker list (`isSelect`) or the contacts list.
    void getFriendGroupInfoList(const QString &name, bool isSelect = false);
    QCoro::Task<bool> createFriendGroup(QString name);
    QCoro::Task<bool> renameFriendGroup(QString newName, QString oldName);
    QCoro::Task<bool> deleteFriendGroup(QStringList names);
    // The user IDs added successfully.
    QCoro::Task<QStringList> addFriendToFriendGroup(QString groupName, QStringList userIDs);
    QCoro::Task<void> getFriendStatus(QStringList userIDs);

    // The friends stored under a group (loaded with getFriendGroups).
    QList<FriendInfo> friendsOf(const QString &groupName) const;

    // Picker ticks.
    void checkFriendGroupIsSelected(const QString &name);
    // Ticks or unticks every friend of a group but those in `fixed` (members
    // a picker shows as already present); then the group's flag and the
    // selection are brought up to date.
    void selectedFriendGroup(const QString &name, bool selected, const QSet<QString> &fixed = {});
    void resetSelectedFriendCount();
    // Ticks one friend of a group (the picker's row click); then the group's
    // flag and the selection are brought up to date.
    void selectFriend(const QString &groupName, const QString &userID, bool selected);

    // Forgets every friend group, friend and tick: another user signs in (or
    // nobody). Loads still on their way are dropped.
    void reset();

private:
    QCoro::Task<void> _getFriendInfo(ImFriendGroup group);
    void _recount();
    QList<FriendInfo> *_stored(const QString &groupName);

    ImSdk &m_sdk;
    UserPresence &m_presence;
    FriendGroupListNotifier m_groupList;
    FriendGroupMemberNotifier m_contactsList;
    FriendGroupMemberNotifier m_selectList;
    State<QList<FriendInfo>> m_selected;
    State<QStringList> m_groupNames;
    // Friends by group name, in the order the groups were first loaded.
    QList<QPair<QString, QList<FriendInfo>>> m_friendsByGroup;
    // Bumped by reset: answers for an earlier user are dropped.
    int m_generation = 0;
};

} // namespace zelko
