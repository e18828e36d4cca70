#pragma once

#include "common/state.h"
#include "im/im_connection_state.h"
#include "im/records/im_types.h"
#include "im/sdk/im_listeners.h"

#include <QCoro/QCoroTask>

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace zelko {

class ImSdk;
class TimFriendGroupService;
class TimFriendService;
class TimGroupService;
class TimMessageService;
class TimSessionService;

// Online statuses by user ID (status type 1 online, 2 offline).
using UserStatusMap = QMap<QString, ImUserStatus>;

// The IM core: starts the SDK, logs the user in after the backend login,
// installs the SDK event listeners and turns events into state changes. It is
// itself the SDK listener and the four event listeners (conversation, message,
// group, friendship); the SDK must outlive it.
class TimService : public QObject,
                   public ImSdkListener,
                   public ImConversationListener,
                   public ImMessageListener,
                   public ImGroupListener,
                   public ImFriendshipListener
{
    Q_OBJECT
public:
    struct Options
    {
        QString appId;           // the IM application ID (a setting)
        int typingResetMs = 1000; // how long one typing indicator shows
        // A login that failed for lack of a connection is tried again when the
        // connection comes up, or after this back-off (doubled up to the ceiling).
        int loginRetryInitialMs = 1000;
        int loginRetryMaxMs = 30000;
    };

    // `currentConversation` is the open conversation (the conversation list's
    // holder); `userStatus` the presence map that this service updates.
    TimService(ImSdk &sdk, Options options, State<std::optional<ImConversation>> &currentConversation,
               State<UserStatusMap> &userStatus, QObject *parent = nullptr);
    ~TimService() override;

    // The friend services that friendship events go to (created on first use
    // by the caller); without them those events change nothing.
    void setFriendServices(std::function<TimFriendService &()> friends,
                           std::function<TimFriendGroupService &()> friendGroups);

    // The group service that group events go to (created on first use by the
    // caller); without it those events change nothing.
    void setGroupService(std::function<TimGroupService &()> groups) { m_groupService = std::move(groups); }
    // The IM user this client is logged in as ("" when none).
    const QString &loggedInUser() const { return m_loggedInUser; }

    // Initialises the SDK once; later calls do nothing.
    QCoro::Task<void> initSdk();
    // True when the client is logged in to the IM service as `userID`:
    // already (same user: listeners reinstalled, no new login) or after a
    // fresh login (another logged-in user is logged out first). False when an
    // argument is missing, the SDK is still logging in, or the login fails.
    // A login that failed for lack of a connection is kept (user and
    // signature, in memory only) and tried again until it succeeds, is
    // refused, or a logout or another login replaces it.
    QCoro::Task<bool> login(const std::optional<QString> &userID, const std::optional<QString> &userSig);
    // Logs out of the SDK (waited for), then removes the listeners. A login
    // waiting to be tried again is dropped.
    QCoro::Task<void> logout();

    void removeAdvancedMsgListener();
    void removeFriendshipListener();
    void removeConversationListener();
    void removeGroupListener();

    bool isInitialised() const { return m_initialised; }
    // True while all four event listeners are installed.
    bool isListening() const;

    // The peer of the open one-to-one conversation is typing; true for a
    // while after each typing indicator.
    State<bool> &inputtingProvider() { return m_inputting; }
    // The IM session: connecting, connected, or failed with the reason.
    State<ImConnectionState> &imConnectionProvider() { return m_connection; }

    // Where the conversation and message events go, and what forgets the
    // signed-in user's chat state; given once by the state container (the
    // services are created on first use).
    struct ChatServices
    {
        std::function<TimSessionService &()> sessions;
        std::function<TimMessageService &()> messages;
        std::function<void()> resetUserState;
    };
    void setChatServices(ChatServices services) { m_chat = std::move(services); }

    // --- ImSdkListener
    void onConnecting() override;
    void onConnectSuccess() override;
    void onConnectFailed(int code, const QString &desc) override;
    void onKickedOffline() override;
    void onUserSigExpired() override;
    void onUserStatusChanged(const QList<ImUserStatus> &statuses) override;

    // --- ImConversationListener
    void onConversationsChanged(const QList<ImConversation> &conversations) override;
    void onNewConversations(const QList<ImConversation> &conversations) override;
    void onConversationGroupDeleted(const QString &groupName) override;
    void onConversationGroupNameChanged(const QString &oldName, const QString &newName) override;
    void onConversationsDeletedFromGroup(const QString &groupName,
                                         const QList<ImConversation> &conversations) override;

    // --- ImMessageListener
    void onNewMessage(const ImMessage &message) override;
    void onMessageRevoked(const QString &msgID, const ImGroupMemberBrief &revoker) override;

    // --- ImGroupListener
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

    // --- ImFriendshipListener
    void onFriendInfoChanged(const QList<ImFriendInfo> &friends) override;
    void onFriendApplicationsAdded(const QList<ImFriendApplication> &applications) override;
    void onFriendApplicationsDeleted(const QStringList &userIDs) override;
    void onFriendsAdded(const QList<ImFriendInfo> &friends) override;

signals:
    // The IM user changed: a login of another user (its ID) or a logout ("").
    // Per-user state of the other services is dropped on it.
    void loggedInUserChanged(const QString &userID);

signals:
    // The IM service refused the user's signature (invalid, expired, or no
    // such user): the IM session cannot come back with it.
    void loginRefused(int code);

private:
    struct WantedLogin
    {
        QString userID;
        QString userSig; // never logged
    };
    // Publishes the outcome of login attempt `attempt` (ignored once a later
    // login or a logout superseded it) and schedules the next try when the
    // failure was a lack of connection.
    void _finishLogin(int attempt, int code, const QString &desc);
    void _retryLogin();
    void _installListeners();
    void _startChatLoads();
    void _setTyping();
    QCoro::Task<void> _updatePresence(QList<ImUserStatus> statuses);
    QCoro::Task<void> _updateFriendPresence(QList<ImFriendInfo> friends);
    QCoro::Task<void> _placeNewFriends(QList<ImFriendInfo> friends);
    void _setLoggedInUser(const QString &userID);
    void _groupChanged(const QString &groupID);

    ImSdk &m_sdk;
    Options m_options;
    State<std::optional<ImConversation>> &m_currentConversation;
    State<UserStatusMap> &m_userStatus;
    State<bool> m_inputting{false};
    QTimer m_typingReset;
    State<ImConnectionState> m_connection;
    std::optional<WantedLogin> m_wanted; // the session the user is signed in for
    int m_loginAttempt = 0;
    bool m_loginRunning = false;
    bool m_sessionUp = false;
    QTimer m_loginRetry;
    int m_loginRetryMs = 0;

    bool m_initialised = false;
    bool m_conversationListener = false;
    bool m_messageListener = false;
    bool m_groupListener = false;
    bool m_friendshipListener = false;

    std::function<TimFriendService &()> m_friendService;
    std::function<TimFriendGroupService &()> m_friendGroupService;
    std::function<TimGroupService &()> m_groupService;
    QString m_loggedInUser; // the last user announced by loggedInUserChanged
    ChatServices m_chat;
};

} // namespace zelko
