// The group service's part in the session: the SDK's group events, the
// opened conversation, the search box, and the signed-in user's state.

#include "im/group/tim_group_service.h"

#include "im/conversation/tim_session_service.h"
#include "im/tim_service.h"

namespace zelko {

// Called last in the constructor. The connections end with this object by themselves; the listener
// registration does not and needs _unlisten.
void TimGroupService::_listen()
{
    // Nothing of one user's groups or group applications shows for the next;
    // every session loads the applications of my groups, not waited for.
    connect(&m_tim, &TimService::loggedInUserChanged, this, &TimGroupService::reset);
    connect(&m_tim, &TimService::sessionStarted, this, [this] { getGroupApplicationList(); });
    connect(&m_sessions, &TimSessionService::conversationOpened, this, &TimGroupService::_conversationOpened);
    connect(&m_sessions, &TimSessionService::searchRequested, this,
            [this](const QString &text) { searchLocalGroup(text); });
    m_tim.addListeners({.group = this});
}

void TimGroupService::_unlisten()
{
    m_tim.removeListeners({.group = this});
}

// Leaving for a non-group conversation clears the group info, so onGroupChanged then finds no open
// group and reloads only the joined list.
void TimGroupService::_conversationOpened(const ImConversation &conversation)
{
    if (conversation.type != ImConversationType::Group) {
        m_groupInfo.set(std::nullopt);
        return;
    }
    // Member states may stay when the same group opens again, but the notice is cleared on each
    // opening of a group.
    onConversationOpened(conversation);
    m_notice.set(std::nullopt);
}

// Like most handlers below, this uses only the group ID: onGroupChanged fetches the state anew, so
// the event's details are not merged in.
void TimGroupService::onGroupDismissed(const QString &groupID, const ImGroupMemberBrief &)
{
    onGroupChanged(groupID);
}

// A burst of these events costs few requests, because calls made during a running refresh are
// merged into one further round.
void TimGroupService::onJoinApplicationReceived(const QString &, const ImGroupMemberBrief &, const QString &)
{
    getGroupApplicationList();
}

void TimGroupService::onMembersJoined(const QString &groupID, const QList<ImGroupMemberBrief> &)
{
    onGroupChanged(groupID);
}

void TimGroupService::onMemberLeft(const QString &groupID, const ImGroupMemberBrief &)
{
    onGroupChanged(groupID);
}

void TimGroupService::onMembersInvited(const QString &groupID, const ImGroupMemberBrief &,
                                       const QList<ImGroupMemberBrief> &)
{
    onGroupChanged(groupID);
}

// deleteMember starts no reload itself; for the open group the member lists are fetched again
// here.
void TimGroupService::onMembersKicked(const QString &groupID, const ImGroupMemberBrief &,
                                      const QList<ImGroupMemberBrief> &)
{
    onGroupChanged(groupID);
}

void TimGroupService::onMemberInfoChanged(const QString &groupID, const QList<ImGroupMemberChangeInfo> &)
{
    onGroupChanged(groupID);
}

void TimGroupService::onGroupInfoChanged(const QString &groupID, const QList<ImGroupChangeInfo> &)
{
    onGroupChanged(groupID);
}

// Reloads the group, not the application list; answers given through _handleApplication refresh
// that list there.
void TimGroupService::onApplicationProcessed(const QString &groupID, const ImGroupMemberBrief &, bool,
                                             const QString &)
{
    onGroupChanged(groupID);
}

// The settings grid is ordered by role, so a role change has to rebuild it and not just alter one
// entry.
void TimGroupService::onAdminGranted(const QString &groupID, const ImGroupMemberBrief &,
                                     const QList<ImGroupMemberBrief> &)
{
    onGroupChanged(groupID);
}

void TimGroupService::onAdminRevoked(const QString &groupID, const ImGroupMemberBrief &,
                                     const QList<ImGroupMemberBrief> &)
{
    onGroupChanged(groupID);
}

void TimGroupService::onQuitFromGroup(const QString &groupID)
{
    onGroupChanged(groupID);
}

// setAllMemberMute leaves the shown info as it is; the reload here fetches the new state if the
// group is open.
void TimGroupService::onAllMembersMuted(const QString &groupID, bool)
{
    onGroupChanged(groupID);
}

} // namespace zelko
