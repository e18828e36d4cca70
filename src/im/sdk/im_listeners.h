/*
 * Declares the callbacks through which IM events reach the rest of the client, split by subject so
 * that a class takes on just the kinds it needs. For pushed events, RemoteImSdk::_dispatchEvent
 * decodes the JSON into records and calls the matching method, one listener after another. The
 * records are passed by reference and belong to the dispatcher, so a listener that needs them
 * after the call, for example across a co_await, must keep a copy.
 */
#pragma once

#include "im/records/im_types.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The listener kinds of the IM SDK. A listener overrides the events it
// handles; every event has an empty default. All events are delivered on the
// UI thread, in the order the service sent them.
namespace zelko {

// Connection and account events; given to ImSdk::initSdk.
class ImSdkListener
{
public:
    // Virtual, so that deleting a listener through this base also runs the derived destructor.
    virtual ~ImSdkListener() = default;
    // This and the next two callbacks report the connection itself; they have no entry in the
    // table of pushed events.
    virtual void onConnecting() {}
    virtual void onConnectSuccess() {}
    virtual void onConnectFailed(int code, const QString &desc) { Q_UNUSED(code) Q_UNUSED(desc) }
    // Another device logged in as this user; this session is logged out.
    virtual void onKickedOffline() {}
    // The user signature is no longer accepted; this session is logged out.
    virtual void onUserSigExpired() {}
    // Brings the whole profile record, not just the fields that changed.
    virtual void onSelfInfoUpdated(const ImUserProfile &profile) { Q_UNUSED(profile) }
    // Friends whose online state changed.
    virtual void onUserStatusChanged(const QList<ImUserStatus> &statuses) { Q_UNUSED(statuses) }
};

// Covers conversations and the named groups they are sorted into; a conversation group is
// identified by its name, not by an ID.
class ImConversationListener
{
public:
    virtual ~ImConversationListener() = default;
    virtual void onNewConversations(const QList<ImConversation> &conversations) { Q_UNUSED(conversations) }
    // Has the same signature as onNewConversations, so an override under the wrong name would go
    // unnoticed by the compiler.
    virtual void onConversationsChanged(const QList<ImConversation> &conversations) { Q_UNUSED(conversations) }
    virtual void onConversationGroupCreated(const QString &groupName, const QList<ImConversation> &conversations)
    {
        // In Qt 6, Q_UNUSED brings its own semicolon, which is why two can stand side by side.
        Q_UNUSED(groupName) Q_UNUSED(conversations)
    }
    virtual void onConversationGroupDeleted(const QString &groupName) { Q_UNUSED(groupName) }
    // The name is the group's key, so anything stored under `oldName` has to move to `newName`.
    virtual void onConversationGroupNameChanged(const QString &oldName, const QString &newName)
    {
        Q_UNUSED(oldName) Q_UNUSED(newName)
    }
    virtual void onConversationsAddedToGroup(const QString &groupName, const QList<ImConversation> &conversations)
    {
        Q_UNUSED(groupName) Q_UNUSED(conversations)
    }
    // Reports conversations leaving a group; deletion of the group itself comes through
    // onConversationGroupDeleted.
    virtual void onConversationsDeletedFromGroup(const QString &groupName, const QList<ImConversation> &conversations)
    {
        Q_UNUSED(groupName) Q_UNUSED(conversations)
    }
};

// The message events (the "advanced" message listener of the service).
class ImMessageListener
{
public:
    virtual ~ImMessageListener() = default;
    virtual void onNewMessage(const ImMessage &message) { Q_UNUSED(message) }
    // Gives the ID, not the message; `revoker` is the person who withdrew it.
    virtual void onMessageRevoked(const QString &msgID, const ImGroupMemberBrief &revoker)
    {
        Q_UNUSED(msgID) Q_UNUSED(revoker)
    }
};

// Events of all groups arrive at the same listener, so one that shows a single group has to
// compare `groupID` first.
class ImGroupListener
{
public:
    virtual ~ImGroupListener() = default;
    // Names no operator; invitations, which do have one, come through onMembersInvited.
    virtual void onMembersJoined(const QString &groupID, const QList<ImGroupMemberBrief> &members)
    {
        Q_UNUSED(groupID) Q_UNUSED(members)
    }
    // One member per call, in contrast to the list of onMembersKicked.
    virtual void onMemberLeft(const QString &groupID, const ImGroupMemberBrief &member)
    {
        Q_UNUSED(groupID) Q_UNUSED(member)
    }
    virtual void onMembersInvited(const QString &groupID, const ImGroupMemberBrief &opUser,
                                  const QList<ImGroupMemberBrief> &members)
    {
        Q_UNUSED(groupID) Q_UNUSED(opUser) Q_UNUSED(members)
    }
    // `opUser` did the removing and `members` were removed.
    virtual void onMembersKicked(const QString &groupID, const ImGroupMemberBrief &opUser,
                                 const QList<ImGroupMemberBrief> &members)
    {
        Q_UNUSED(groupID) Q_UNUSED(opUser) Q_UNUSED(members)
    }
    // Concerns members' data within the group; changes to the group itself go to
    // onGroupInfoChanged.
    virtual void onMemberInfoChanged(const QString &groupID, const QList<ImGroupMemberChangeInfo> &changes)
    {
        Q_UNUSED(groupID) Q_UNUSED(changes)
    }
    virtual void onGroupCreated(const QString &groupID) { Q_UNUSED(groupID) }
    virtual void onGroupDismissed(const QString &groupID, const ImGroupMemberBrief &opUser)
    {
        Q_UNUSED(groupID) Q_UNUSED(opUser)
    }
    // Takes the same arguments as onGroupDismissed; a listener that treats both endings alike has
    // to override both.
    virtual void onGroupRecycled(const QString &groupID, const ImGroupMemberBrief &opUser)
    {
        Q_UNUSED(groupID) Q_UNUSED(opUser)
    }
    virtual void onGroupInfoChanged(const QString &groupID, const QList<ImGroupChangeInfo> &changes)
    {
        Q_UNUSED(groupID) Q_UNUSED(changes)
    }
    virtual void onJoinApplicationReceived(const QString &groupID, const ImGroupMemberBrief &applicant,
                                           const QString &reason)
    {
        Q_UNUSED(groupID) Q_UNUSED(applicant) Q_UNUSED(reason)
    }
    // Called for approval and refusal alike, with `agreed` false for a refusal.
    virtual void onApplicationProcessed(const QString &groupID, const ImGroupMemberBrief &opUser, bool agreed,
                                        const QString &reason)
    {
        Q_UNUSED(groupID) Q_UNUSED(opUser) Q_UNUSED(agreed) Q_UNUSED(reason)
    }
    virtual void onAdminGranted(const QString &groupID, const ImGroupMemberBrief &opUser,
                                const QList<ImGroupMemberBrief> &members)
    {
        Q_UNUSED(groupID) Q_UNUSED(opUser) Q_UNUSED(members)
    }
    virtual void onAdminRevoked(const QString &groupID, const ImGroupMemberBrief &opUser,
                                const QList<ImGroupMemberBrief> &members)
    {
        Q_UNUSED(groupID) Q_UNUSED(opUser) Q_UNUSED(members)
    }
    // Carries no member, unlike onMemberLeft.
    virtual void onQuitFromGroup(const QString &groupID) { Q_UNUSED(groupID) }
    virtual void onCustomDataReceived(const QString &groupID, const QString &data)
    {
        Q_UNUSED(groupID) Q_UNUSED(data)
    }
    virtual void onAttributesChanged(const QString &groupID, const QMap<QString, QString> &attributes)
    {
        Q_UNUSED(groupID) Q_UNUSED(attributes)
    }
    // Topic created, deleted or changed; `detail` is the service's topic record.
    virtual void onTopicsChanged(const QString &groupID, const QJsonObject &detail)
    {
        Q_UNUSED(groupID) Q_UNUSED(detail)
    }
    // Also called when the mute is lifted, then with `muted` false.
    virtual void onAllMembersMuted(const QString &groupID, bool muted) { Q_UNUSED(groupID) Q_UNUSED(muted) }
};

// Covers friend applications, friends and the blacklist. Additions and changes bring full records,
// deletions bring user IDs.
class ImFriendshipListener
{
public:
    virtual ~ImFriendshipListener() = default;
    virtual void onFriendApplicationsAdded(const QList<ImFriendApplication> &applications)
    {
        Q_UNUSED(applications)
    }
    virtual void onFriendApplicationsDeleted(const QStringList &userIDs) { Q_UNUSED(userIDs) }
    // Has no arguments, so it cannot tell which applications were read.
    virtual void onFriendApplicationsRead() {}
    virtual void onFriendsAdded(const QList<ImFriendInfo> &friends) { Q_UNUSED(friends) }
    virtual void onFriendsDeleted(const QStringList &userIDs) { Q_UNUSED(userIDs) }
    virtual void onFriendInfoChanged(const QList<ImFriendInfo> &friends) { Q_UNUSED(friends) }
    // Uses the friend record for blacklisted users as well.
    virtual void onBlacklistAdded(const QList<ImFriendInfo> &users) { Q_UNUSED(users) }
    virtual void onBlacklistDeleted(const QStringList &userIDs) { Q_UNUSED(userIDs) }
};

} // namespace zelko
