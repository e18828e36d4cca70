#pragma once

#include "common/state.h"
#include "im/group/group_member_list_notifier.h"
#include "im/records/contact_records.h"
#include "im/records/search_results.h"
#include "im/sdk/im_listeners.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelko {

class GroupRemarkStore;
class ImSdk;
class TimFriendGroupService;
class TimMessageService;
class TimService;
class TimSessionService;
struct ImGroupInfoChange;

// The IM service's group operations for the client: the open group (info,
// the settings grid of members, my own member record, all members), creating,
// joining, quitting and dismissing groups, inviting and removing members,
// roles, owner transfer and muting, the group settings, the pending
// applications of my groups with their badge, the contacts module's group
// lists and the group search. Every bool result is true exactly when the
// service answered code 0. It handles the group events: the open group and
// my group list follow membership, role and setting changes.
class TimGroupService : public QObject, public ImGroupListener
{
    Q_OBJECT
public:
    // Most members the settings grid shows.
    static constexpr int kSettingGridSize = 11;
    // Most hits of the group search.
    static constexpr int kMaxSearchHits = 20;

    // An opened group conversation loads the group (`sessions`' opened
    // conversation, also its search box's group hits); `messages` keeps the
    // local notice of a created group; `friendGroups` holds the pickers'
    // ticks; `remarks` keeps my group remarks; `currentConversation` is the
    // open conversation: answers for a group no longer open are dropped.
    TimGroupService(ImSdk &sdk, TimService &tim, TimSessionService &sessions, TimMessageService &messages,
                    TimFriendGroupService &friendGroups, GroupRemarkStore &remarks,
                    State<std::optional<ImConversation>> &currentConversation, QObject *parent = nullptr);
    ~TimGroupService() override;

    // --- state of the open group
    State<std::optional<ImGroupInfo>> &groupInfoProvider() { return m_groupInfo; }
    State<QList<ImGroupMember>> &groupSettingMemberListProvider() { return m_settingMembers; }
    State<std::optional<ImGroupMember>> &groupMyselfInfoProvider() { return m_myself; }
    GroupMemberListNotifier &groupAllMemberListProvider() { return m_allMembers; }
    State<std::optional<QString>> &groupNoticeCountProvider() { return m_notice; }
    // --- my groups and their applications
    State<QList<ImGroupInfo>> &joinedGroupListProvider() { return m_joined; }
    State<QList<ImGroupInfo>> &myGroupListProvider() { return m_myGroups; }
    State<QList<GroupApplication>> &newGroupApplicationProvider() { return m_applications; }
    State<std::optional<GroupApplication>> &currentGroupApplicationProvider() { return m_currentApplication; }
    State<int> &newGroupNoticeCountProvider() { return m_unread; }
    // --- the settings panels
    State<bool> &showSettingProvider() { return m_showSetting; }
    State<bool> &showMoreSettingProvider() { return m_showMoreSetting; }
    State<std::optional<QString>> &settingTypeProvider() { return m_settingType; }

    // --- the open group
    QCoro::Task<std::optional<ImGroupInfo>> getGroupInfo(QString groupID);
    // The settings grid: owner, administrators, ordinary members (first page
    // each), at most 11; then my own record (not waited for).
    QCoro::Task<void> getGroupMembers(QString groupID);
    QCoro::Task<void> getGroupMyselfInfo(QString groupID);
    // Every member, page by page; a failed page ends with what was collected.
    QCoro::Task<void> getGroupAllMembers(QString groupID);
    // The first page of members (their faces make the group avatar); empty on failure.
    QCoro::Task<QList<ImGroupMember>> getGroupHeadMembers(QString groupID);
    // A group conversation was opened: its states are loaded again.
    void onConversationOpened(const ImConversation &conversation);

    // --- my groups
    // Fetches my groups; a failed fetch keeps the last list.
    QCoro::Task<void> getAllGroup();
    // "1" groups I own, "2" groups I own or manage, "3" all, anything else none.
    void showTagGroupList(const QString &category);

    // --- membership and roles
    QCoro::Task<bool> createGroup(QList<FriendInfo> friends);
    QCoro::Task<bool> joinGroup(QString groupID, QString message);
    QCoro::Task<bool> inviteGroup(QString groupID, QList<FriendInfo> friends);
    QCoro::Task<bool> deleteMember(QString groupID, QStringList userIDs);
    QCoro::Task<bool> setMemberMute(QString groupID, int seconds, QString userID);
    QCoro::Task<bool> setAllMemberMute(QString groupID, bool muted);
    QCoro::Task<bool> setMemberAdmin(QString groupID, bool admin, QString userID);
    QCoro::Task<bool> transferGroupOwner(QString groupID, QString userID);
    QCoro::Task<bool> dismissGroupOwner(QString groupID);
    QCoro::Task<bool> exitGroupOwner(QString groupID);

    // --- group settings (each refreshes the group info on success)
    QCoro::Task<bool> editGroupInfoName(QString groupID, QString groupType, QString name);
    QCoro::Task<bool> editGroupInfoFaceUrl(QString groupID, QString groupType, QString faceUrl);
    QCoro::Task<bool> editGroupAddType(QString groupID, QString groupType, int option);
    QCoro::Task<bool> editGroupApproveType(QString groupID, QString groupType, int option);
    QCoro::Task<bool> editGroupMemberProtect(QString groupID, QString groupType, bool on);
    // My name card in the group; false without asking while nobody is signed in.
    QCoro::Task<bool> editGroupInfoNickname(QString groupID, QString nameCard);
    void editGroupInfoRemark(const QString &groupID, const QString &remark);

    // --- applications
    // Coalescing: at most one refresh runs; requests meanwhile cause one more run.
    QCoro::Task<void> getGroupApplicationList();
    QCoro::Task<void> acceptGroupApplication(ImGroupApplication application);
    QCoro::Task<void> refuseGroupApplication(ImGroupApplication application);
    void setGroupApplicationRead();

    // --- search
    QCoro::Task<void> searchLocalGroup(QString keyword);

    // A group event for `groupID`: the open group's states and my group list
    // are brought up to date (membership, roles or settings changed).
    void onGroupChanged(const QString &groupID);

    // --- ImGroupListener (tim_group_events.cpp)
    void onGroupDismissed(const QString &groupID, const ImGroupMemberBrief &opUser) override;
    void onJoinApplicationReceived(const QString &groupID, const ImGroupMemberBrief &applicant,
                                   const QString &reason) override;
    void onMembersJoined(const QString &groupID, const QList<ImGroupMemberBrief> &members) override;
    void onMemberLeft(const QString &groupID, const ImGroupMemberBrief &member) override;
    void onMembersInvited(const QString &groupID, const ImGroupMemberBrief &opUser,
                          const QList<ImGroupMemberBrief> &members) override;
    void onMembersKicked(const QString &groupID, const ImGroupMemberBrief &opUser,
                         const QList<ImGroupMemberBrief> &members) override;
    void onMemberInfoChanged(const QString &groupID, const QList<ImGroupMemberChangeInfo> &changes) override;
    void onGroupInfoChanged(const QString &groupID, const QList<ImGroupChangeInfo> &changes) override;
    void onApplicationProcessed(const QString &groupID, const ImGroupMemberBrief &opUser, bool agreed,
                                const QString &reason) override;
    void onAdminGranted(const QString &groupID, const ImGroupMemberBrief &opUser,
                        const QList<ImGroupMemberBrief> &members) override;
    void onAdminRevoked(const QString &groupID, const ImGroupMemberBrief &opUser,
                        const QList<ImGroupMemberBrief> &members) override;
    void onQuitFromGroup(const QString &groupID) override;
    void onAllMembersMuted(const QString &groupID, bool muted) override;

    // Forgets every state of the signed-in user (another user signs in, or
    // nobody); answers still on their way for them are dropped.
    void reset();

private:
    void _listen();
    void _unlisten();
    // The opened conversation (any): a group's loads, the previous group's notice goes.
    void _conversationOpened(const ImConversation &conversation);
    QCoro::Task<bool> _editGroupInfo(ImGroupInfoChange change);
    QCoro::Task<void> _handleApplication(ImGroupApplication application, bool accept);
    QString _openGroupType(const QString &groupID) const;
    // An answer for a group whose conversation is no longer open is dropped.
    // (No conversation open, or that group's.)
    bool _shows(const QString &groupID) const
    {
        const std::optional<ImConversation> &open = m_current.value();
        return !open || open->groupID == groupID;
    }

    ImSdk &m_sdk;
    TimService &m_tim;
    TimSessionService &m_sessions;
    TimMessageService &m_messages;
    TimFriendGroupService &m_friendGroups;
    GroupRemarkStore &m_remarks;
    State<std::optional<ImConversation>> &m_current;
    State<std::optional<QList<LocalGroup>>> &m_searchHits;

    State<std::optional<ImGroupInfo>> m_groupInfo;
    State<QList<ImGroupMember>> m_settingMembers;
    State<std::optional<ImGroupMember>> m_myself;
    GroupMemberListNotifier m_allMembers;
    State<std::optional<QString>> m_notice;
    State<QList<ImGroupInfo>> m_joined;
    State<QList<ImGroupInfo>> m_myGroups;
    State<QList<GroupApplication>> m_applications;
    State<std::optional<GroupApplication>> m_currentApplication;
    State<int> m_unread{0};
    State<bool> m_showSetting{false};
    State<bool> m_showMoreSetting{false};
    State<std::optional<QString>> m_settingType;

    bool m_refreshRunning = false;
    bool m_refreshRequested = false;
    // Bumped by reset: answers for an earlier user are dropped.
    int m_generation = 0;
};

} // namespace zelko
