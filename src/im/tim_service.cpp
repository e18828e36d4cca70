#include "im/tim_service.h"

#include "common/logging.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/friend/tim_friend_service.h"
#include "im/conversation/tim_session_service.h"
#include "im/group/tim_group_service.h"
#include "im/member_name.h"
#include "im/message/tim_message_service.h"
#include "im/records/conversation_rows.h"
#include "im/records/custom_payloads.h"
#include "im/sdk/im_sdk.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

TimService::TimService(ImSdk &sdk, Options options, State<std::optional<ImConversation>> &currentConversation,
                       State<UserStatusMap> &userStatus, QObject *parent)
    : QObject(parent),
      m_sdk(sdk),
      m_options(std::move(options)),
      m_currentConversation(currentConversation),
      m_userStatus(userStatus)
{
    m_typingReset.setSingleShot(true);
    m_typingReset.setInterval(m_options.typingResetMs);
    connect(&m_typingReset, &QTimer::timeout, this, [this] { m_inputting.set(false); });
    m_loginRetryMs = m_options.loginRetryInitialMs;
    m_loginRetry.setSingleShot(true);
    connect(&m_loginRetry, &QTimer::timeout, this, &TimService::_retryLogin);
}

TimService::~TimService()
{
    // The SDK outlives this service: it must not keep pointers to it.
    removeAdvancedMsgListener();
    removeFriendshipListener();
    removeConversationListener();
    removeGroupListener();
}

void TimService::setFriendServices(std::function<TimFriendService &()> friends,
                                   std::function<TimFriendGroupService &()> friendGroups)
{
    m_friendService = std::move(friends);
    m_friendGroupService = std::move(friendGroups);
}

void TimService::_setLoggedInUser(const QString &userID)
{
    if (m_loggedInUser == userID)
        return;
    m_loggedInUser = userID;
    emit loggedInUserChanged(userID);
}

QCoro::Task<void> TimService::initSdk()
{
    if (m_initialised)
        co_return;
    QPointer<TimService> self(this);
    const bool initialised = co_await m_sdk.initSdk(m_options.appId, this);
    if (self)
        m_initialised = initialised;
}

QCoro::Task<bool> TimService::login(const std::optional<QString> &userIDArg,
                                    const std::optional<QString> &userSigArg)
{
    if (!userIDArg || !userSigArg)
        co_return false;
    // Copies: the caller's values need not outlive the suspensions below.
    const QString userID = *userIDArg;
    const QString userSig = *userSigArg;
    QPointer<TimService> self(this);
    m_wanted = WantedLogin{userID, userSig};
    m_loginRetry.stop();
    const int attempt = ++m_loginAttempt;
    m_loginRunning = true;
    m_connection.set(ImConnectionState{ImConnectionState::Status::connecting, 0, {}});

    co_await initSdk();
    if (!self)
        co_return false;
    const int status = co_await m_sdk.getLoginStatus();
    if (!self)
        co_return false;

    if (status == ImLoginStatus::Logined) {
        const QString loggedInUser = co_await m_sdk.getLoginUser();
        if (!self)
            co_return false;
        if (!loggedInUser.isEmpty() && loggedInUser == userID) {
            _setLoggedInUser(userID);
            _installListeners();
            _finishLogin(attempt, ImCode::Ok, {});
            co_return true;
        }
        co_await m_sdk.logout();
        if (!self)
            co_return false;
        _setLoggedInUser(QString());
    } else if (status == ImLoginStatus::Logining) {
        qCInfo(lcIm) << "im service 登录中";
        _finishLogin(attempt, ImCode::LoginInProgress, u"another login is in progress"_s);
        co_return false;
    }

    // Never log the signature: only the user ID and the service's answer.
    const ImResult result = co_await m_sdk.login(userID, userSig);
    if (!self)
        co_return false;
    if (!result.ok()) {
        qCInfo(lcIm).noquote() << u"im service 登录失败 "_s + result.desc;
        _finishLogin(attempt, result.code, result.desc);
        co_return false;
    }
    qCInfo(lcIm).noquote() << u"im service 登录成功 "_s + result.desc;
    _setLoggedInUser(userID);
    _installListeners();
    _finishLogin(attempt, ImCode::Ok, {});
    co_return true;
}

namespace {

// Failures that a later attempt can overcome: the service was not reachable.
bool lackOfConnection(int code)
{
    return code == ImCode::NotConnected || code == ImCode::ConnectionLost || code == ImCode::Timeout ||
           code == ImCode::LoginInProgress;
}

// The service refused the credentials themselves: no attempt will succeed.
bool signatureRefused(int code)
{
    return code == ImCode::UserSigInvalid || code == ImCode::UserSigExpired || code == ImCode::UnknownUser;
}

} // namespace

void TimService::_finishLogin(int attempt, int code, const QString &desc)
{
    if (attempt != m_loginAttempt)
        return; // a later login or a logout took over
    m_loginRunning = false;
    if (code == ImCode::Ok) {
        m_sessionUp = true;
        m_loginRetryMs = m_options.loginRetryInitialMs;
        m_connection.set(ImConnectionState{ImConnectionState::Status::connected, 0, {}});
        return;
    }
    m_sessionUp = false;
    m_connection.set(ImConnectionState{ImConnectionState::Status::failed, code, desc});
    if (lackOfConnection(code)) {
        qCInfo(lcIm) << "IM login will be tried again in" << m_loginRetryMs << "ms or once connected";
        m_loginRetry.start(m_loginRetryMs);
        m_loginRetryMs = std::min(m_loginRetryMs * 2, m_options.loginRetryMaxMs);
        return;
    }
    m_wanted.reset();
    if (signatureRefused(code))
        emit loginRefused(code);
}

void TimService::_retryLogin()
{
    if (!m_wanted || m_loginRunning)
        return;
    m_loginRetry.stop();
    const WantedLogin wanted = *m_wanted;
    login(wanted.userID, wanted.userSig);
}

QCoro::Task<void> TimService::logout()
{
    // Nothing of the user who leaves stays on screen.
    if (m_chat.resetUserState)
        m_chat.resetUserState();
    QPointer<TimService> self(this);
    _setLoggedInUser(QString());
    m_wanted.reset();
    m_loginRetry.stop();
    ++m_loginAttempt;
    m_loginRunning = false;
    m_sessionUp = false;
    m_loginRetryMs = m_options.loginRetryInitialMs;
    m_connection.set(ImConnectionState{});
    co_await m_sdk.logout();
    if (!self)
        co_return;
    removeAdvancedMsgListener();
    removeFriendshipListener();
    removeConversationListener();
    removeGroupListener();
}

void TimService::_installListeners()
{
    // Each install first removes the one of its kind, so that a second login
    // never delivers events twice.
    removeConversationListener();
    m_sdk.addConversationListener(this);
    m_conversationListener = true;
    removeAdvancedMsgListener();
    m_sdk.addMessageListener(this);
    m_messageListener = true;
    removeGroupListener();
    m_sdk.addGroupListener(this);
    m_groupListener = true;
    removeFriendshipListener();
    m_sdk.addFriendshipListener(this);
    m_friendshipListener = true;
    _startChatLoads();
}

// Every login (listeners just installed) starts from a clean chat state and
// loads the conversation list and folders, not waited for.
void TimService::_startChatLoads()
{
    if (m_chat.resetUserState)
        m_chat.resetUserState();
    if (m_chat.sessions)
        m_chat.sessions().getSessionList();
    if (m_groupService)
        m_groupService().getGroupApplicationList();
}

void TimService::removeAdvancedMsgListener()
{
    if (std::exchange(m_messageListener, false))
        m_sdk.removeMessageListener(this);
}

void TimService::removeFriendshipListener()
{
    if (std::exchange(m_friendshipListener, false))
        m_sdk.removeFriendshipListener(this);
}

void TimService::removeConversationListener()
{
    if (std::exchange(m_conversationListener, false))
        m_sdk.removeConversationListener(this);
}

void TimService::removeGroupListener()
{
    if (std::exchange(m_groupListener, false))
        m_sdk.removeGroupListener(this);
}

bool TimService::isListening() const
{
    return m_conversationListener && m_messageListener && m_groupListener && m_friendshipListener;
}

// --- SDK listener ----------------------------------------------------------

void TimService::onConnecting()
{
    qCInfo(lcIm) << "连接中...";
    if (m_wanted && !m_loginRunning)
        m_connection.set(ImConnectionState{ImConnectionState::Status::connecting, 0, {}});
}

void TimService::onConnectSuccess()
{
    qCInfo(lcIm) << "连接成功";
    if (!m_wanted || m_loginRunning)
        return;
    if (m_sessionUp) {
        // The SDK logs a session that was up in again by itself.
        m_connection.set(ImConnectionState{ImConnectionState::Status::connected, 0, {}});
        return;
    }
    // A login that failed for lack of a connection goes now, not after its back-off.
    _retryLogin();
}

void TimService::onConnectFailed(int code, const QString &desc)
{
    qCInfo(lcIm).noquote() << u"连接失败: "_s + desc;
    if (m_wanted && !m_loginRunning)
        m_connection.set(ImConnectionState{ImConnectionState::Status::failed, code, desc});
}

void TimService::onKickedOffline()
{
    qCInfo(lcIm) << "被踢下线";
}

void TimService::onUserSigExpired()
{
    qCInfo(lcIm) << "票据过期";
    // A refusal of a login attempt is reported by the attempt itself; this is
    // the SDK's own re-login of a session that was up.
    if (!m_sessionUp || m_loginRunning)
        return;
    m_sessionUp = false;
    m_wanted.reset();
    m_connection.set(ImConnectionState{ImConnectionState::Status::failed, ImCode::UserSigExpired,
                                       u"the user signature has expired"_s});
    emit loginRefused(ImCode::UserSigExpired);
}

void TimService::onUserStatusChanged(const QList<ImUserStatus> &statuses)
{
    _updatePresence(statuses);
}

// Presence takes the status the service reports, except that a user whose
// chosen presence ("OLStatus") is "invisible" shows offline.
QCoro::Task<void> TimService::_updatePresence(QList<ImUserStatus> statuses)
{
    QStringList userIDs;
    for (const ImUserStatus &status : std::as_const(statuses)) {
        if (!status.userID.isEmpty())
            userIDs.append(status.userID);
    }
    if (userIDs.isEmpty())
        co_return;

    QPointer<TimService> self(this);
    const QString user = m_loggedInUser;
    const ImResultOf<QList<ImUserProfile>> profiles = co_await m_sdk.getUsersInfo(userIDs);
    if (!self)
        co_return;
    if (user != m_loggedInUser)
        co_return; // another user signed in meanwhile: not their friends
    QSet<QString> invisible;
    if (profiles.ok()) {
        for (const ImUserProfile &profile : profiles.data) {
            if (profile.customInfo.value(ImProfileKey::OnlineStatus) == ProfileFieldValue::Invisible)
                invisible.insert(profile.userID);
        }
    }

    UserStatusMap map = m_userStatus.value();
    for (ImUserStatus status : std::as_const(statuses)) {
        if (status.userID.isEmpty())
            continue;
        if (invisible.contains(status.userID))
            status.statusType = ImUserStatusType::Offline;
        map.insert(status.userID, status);
    }
    m_userStatus.set(map);
}

// --- conversation listener -------------------------------------------------

void TimService::onConversationsChanged(const QList<ImConversation> &conversations)
{
    qCInfo(lcIm) << "收到会话更新 --- 需要更新会话";
    const std::optional<ImConversation> &open = m_currentConversation.value();
    for (const ImConversation &conversation : conversations) {
        if (open && conversation.conversationID == open->conversationID) {
            m_currentConversation.set(conversation);
            break;
        }
    }
    if (m_chat.sessions)
        m_chat.sessions().onConversationChanged(conversations);
}

void TimService::onNewConversations(const QList<ImConversation> &conversations)
{
    if (m_chat.sessions)
        m_chat.sessions().onNewConversation(conversations);
}

void TimService::onConversationGroupDeleted(const QString &groupName)
{
    if (m_chat.sessions)
        m_chat.sessions().onConversationGroupDeleted(groupName);
}

void TimService::onConversationGroupNameChanged(const QString &oldName, const QString &newName)
{
    if (m_chat.sessions)
        m_chat.sessions().onConversationGroupNameChanged(oldName, newName);
}

void TimService::onConversationsDeletedFromGroup(const QString &groupName,
                                                 const QList<ImConversation> &conversations)
{
    if (m_chat.sessions)
        m_chat.sessions().onConversationsDeletedFromGroup(groupName, conversations);
}

// --- message listener ------------------------------------------------------

void TimService::onNewMessage(const ImMessage &message)
{
    if (TypingIndicator::isTypingMessage(message)) {
        // Only the peer of the open one-to-one conversation is shown typing;
        // an indicator from anyone else changes nothing.
        // (The conversation ID is the one field every conversation record has.)
        const std::optional<ImConversation> &open = m_currentConversation.value();
        const QString peer = open && open->conversationID.startsWith(ImConversationPrefix::C2C)
                                 ? open->conversationID.mid(ImConversationPrefix::C2C.size())
                                 : QString();
        if (!peer.isEmpty() && message.sender == peer && message.groupID.isEmpty())
            _setTyping();
        return;
    }

    const std::optional<ImConversation> &open = m_currentConversation.value();
    if (!open || open->conversationID != ConversationId::ofMessage(message)) {
        qCInfo(lcIm) << "新消息不在当前会话中， 不执行插入";
        return;
    }
    const QString conversationID = open->conversationID;
    if (m_chat.messages) {
        m_chat.messages().messageListProvider().insertMessage(message);
        if (message.groupTipsElem)
            m_chat.messages().putOwnRemarksInTips({message});
    }
    if (m_chat.sessions)
        m_chat.sessions().cleanSessionUnreadCount(conversationID);
}

void TimService::onMessageRevoked(const QString &msgID, const ImGroupMemberBrief &revoker)
{
    Q_UNUSED(revoker)
    if (m_chat.messages)
        m_chat.messages().messageListProvider().revokeMessage(msgID);
}

void TimService::_setTyping()
{
    m_inputting.set(true);
    m_typingReset.start(); // (re)arms the reset
}

// --- group listener -------------------------------------------------------

// The group's conversation keeps a local notice of who dismissed it.
void TimService::onGroupDismissed(const QString &groupID, const ImGroupMemberBrief &opUser)
{
    const bool byMe = !opUser.userID.isEmpty() && opUser.userID == m_loggedInUser;
    const LocalNotice notice = LocalNotice::groupDismissed(byMe, getName(opUser));
    if (m_chat.messages)
        m_chat.messages().sendLocalMessage(notice.text, groupID, notice.kind);
    _groupChanged(groupID);
}

void TimService::onJoinApplicationReceived(const QString &groupID, const ImGroupMemberBrief &applicant,
                                           const QString &reason)
{
    Q_UNUSED(groupID) Q_UNUSED(applicant) Q_UNUSED(reason)
    if (m_groupService)
        m_groupService().getGroupApplicationList();
}

// Membership, roles and settings: the open group and my group list follow.
void TimService::_groupChanged(const QString &groupID)
{
    if (m_groupService)
        m_groupService().onGroupChanged(groupID);
}

void TimService::onMembersJoined(const QString &groupID, const QList<ImGroupMemberBrief> &)
{
    _groupChanged(groupID);
}

void TimService::onMemberLeft(const QString &groupID, const ImGroupMemberBrief &)
{
    _groupChanged(groupID);
}

void TimService::onMembersInvited(const QString &groupID, const ImGroupMemberBrief &,
                                  const QList<ImGroupMemberBrief> &)
{
    _groupChanged(groupID);
}

void TimService::onMembersKicked(const QString &groupID, const ImGroupMemberBrief &, const QList<ImGroupMemberBrief> &)
{
    _groupChanged(groupID);
}

void TimService::onMemberInfoChanged(const QString &groupID, const QList<ImGroupMemberChangeInfo> &)
{
    _groupChanged(groupID);
}

void TimService::onGroupInfoChanged(const QString &groupID, const QList<ImGroupChangeInfo> &)
{
    _groupChanged(groupID);
}

void TimService::onApplicationProcessed(const QString &groupID, const ImGroupMemberBrief &, bool, const QString &)
{
    _groupChanged(groupID);
}

void TimService::onAdminGranted(const QString &groupID, const ImGroupMemberBrief &, const QList<ImGroupMemberBrief> &)
{
    _groupChanged(groupID);
}

void TimService::onAdminRevoked(const QString &groupID, const ImGroupMemberBrief &, const QList<ImGroupMemberBrief> &)
{
    _groupChanged(groupID);
}

void TimService::onQuitFromGroup(const QString &groupID)
{
    _groupChanged(groupID);
}

void TimService::onAllMembersMuted(const QString &groupID, bool)
{
    _groupChanged(groupID);
}

// --- friendship listener ---------------------------------------------------

void TimService::onFriendInfoChanged(const QList<ImFriendInfo> &friends)
{
    _updateFriendPresence(friends);
}

// A friend who chose "invisible" shows offline; for one who chose "online"
// the service is asked for the real connection state, since the profile
// field says nothing about whether the friend is connected.
QCoro::Task<void> TimService::_updateFriendPresence(QList<ImFriendInfo> friends)
{
    UserStatusMap map = m_userStatus.value();
    bool changed = false;
    QStringList visible;
    for (const ImFriendInfo &info : std::as_const(friends)) {
        const QString &id = info.userID.isEmpty() ? info.userProfile.userID : info.userID;
        const auto field = info.userProfile.customInfo.constFind(ImProfileKey::OnlineStatus);
        if (id.isEmpty() || field == info.userProfile.customInfo.constEnd())
            continue;
        if (*field == ProfileFieldValue::Invisible) {
            map.insert(id, ImUserStatus{id, ImUserStatusType::Offline, {}});
            changed = true;
        } else if (*field == ProfileFieldValue::Online) {
            visible.append(id);
        }
    }
    if (changed)
        m_userStatus.set(map);
    if (visible.isEmpty())
        co_return;

    QPointer<TimService> self(this);
    const QString user = m_loggedInUser;
    const ImResultOf<QList<ImUserStatus>> statuses = co_await m_sdk.getUserStatus(visible);
    if (!self || !statuses.ok())
        co_return;
    if (user != m_loggedInUser)
        co_return;
    map = m_userStatus.value();
    for (const ImUserStatus &status : statuses.data) {
        if (visible.contains(status.userID))
            map.insert(status.userID, status);
    }
    m_userStatus.set(map);
}

// Friend applications are kept on this computer; their entries follow these
// events (merged by user ID, marked refused or accepted).
void TimService::onFriendApplicationsAdded(const QList<ImFriendApplication> &applications)
{
    if (m_friendService)
        m_friendService().onFriendApplicationsAdded(applications);
}

void TimService::onFriendApplicationsDeleted(const QStringList &userIDs)
{
    if (m_friendService)
        m_friendService().onFriendApplicationsDeleted(userIDs);
}

void TimService::onFriendsAdded(const QList<ImFriendInfo> &friends)
{
    _placeNewFriends(friends);
}

// New friends without a kept application (accepted elsewhere, or added at
// once) go to the default friend group; then the friend groups are reloaded.
QCoro::Task<void> TimService::_placeNewFriends(QList<ImFriendInfo> friends)
{
    if (!m_friendService || !m_friendGroupService)
        co_return;
    const QStringList unplaced = m_friendService().onFriendsAdded(friends);
    QPointer<TimService> self(this);
    if (!unplaced.isEmpty()) {
        TimFriendGroupService &groups = m_friendGroupService();
        co_await groups.addFriendToFriendGroup(TimFriendGroupService::kDefaultFriendGroup, unplaced);
        if (!self)
            co_return;
    }
    m_friendGroupService().getFriendGroups();
}

} // namespace zelko
