#pragma once

#include "im/records/im_types.h"
#include "im/sdk/im_error_codes.h"
#include "im/sdk/im_listeners.h"

#include <QCoro/QCoroTask>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelko {

// The result of an IM call that yields a value: code 0 = success (then `data`
// holds the value), any other code = failure with a readable `desc`.
template <typename T>
struct ImResultOf
{
    int code = ImCode::Ok;
    QString desc;
    T data{};

    bool ok() const { return code == ImCode::Ok; }
};

// One page of the conversation list.
struct ImConversationPage
{
    QString nextSeq = QStringLiteral("0");
    bool isFinished = true;
    QList<ImConversation> conversationList;

    static ImConversationPage fromJson(const QJsonObject &json);
};

// How a created message is sent (one receiver or one group).
struct ImSendOptions
{
    QString receiver; // peer user ID, "" for a group message
    QString groupID;  // "" for a one-to-one message
    int priority = 0;
    bool onlineUserOnly = false;
    bool isExcludedFromUnreadCount = false;
    bool isExcludedFromLastMessage = false;
    bool needReadReceipt = false;
    QString cloudCustomData; // passed through to every receiver unchanged
    QString localCustomData;

    QJsonObject toJson() const;
};

// A partial update of a group: only the fields that are set change.
struct ImGroupInfoChange
{
    QString groupID;
    QString groupType;
    std::optional<QString> groupName;
    std::optional<QString> notification;
    std::optional<QString> introduction;
    std::optional<QString> faceUrl;
    std::optional<int> groupAddOpt;
    std::optional<int> approveOpt;
    std::optional<bool> isAllMuted;
    QMap<QString, QString> customInfo; // keys given change, others are kept

    QJsonObject toJson() const;
};

// A partial update of the own profile: only the fields that are set change;
// custom keys are free-form and merged into the stored ones.
struct ImUserProfileChange
{
    std::optional<QString> nickName;
    std::optional<QString> faceUrl;
    std::optional<QString> selfSignature;
    std::optional<int> gender;
    std::optional<qint64> birthday; // milliseconds since the epoch
    std::optional<int> role;
    std::optional<int> allowType;
    QMap<QString, QString> customInfo;

    QJsonObject toJson() const;
};

// The IM service as the client sees it: every operation and event the client
// uses. All operations are asynchronous, complete on the UI thread and never
// throw: a failure is a non-zero code. Screens never see this interface;
// the Tim* services are its only users.
class ImSdk
{
public:
    virtual ~ImSdk() = default;

    // --- Core -------------------------------------------------------------
    // Starts the SDK for application `appId`; `listener` gets the connection and
    // account events. Further calls do nothing and answer true.
    virtual QCoro::Task<bool> initSdk(const QString &appId, ImSdkListener *listener) = 0;
    virtual QCoro::Task<int> getLoginStatus() = 0;     // ImLoginStatus
    virtual QCoro::Task<QString> getLoginUser() = 0;   // "" when nobody is logged in
    virtual QCoro::Task<ImResult> login(const QString &userID, const QString &userSig) = 0;
    virtual QCoro::Task<ImResult> logout() = 0;

    // Listeners: a listener added twice is kept once; removing an unknown one does nothing.
    virtual void addConversationListener(ImConversationListener *listener) = 0;
    virtual void removeConversationListener(ImConversationListener *listener) = 0;
    virtual void addMessageListener(ImMessageListener *listener) = 0;
    virtual void removeMessageListener(ImMessageListener *listener) = 0;
    virtual void addGroupListener(ImGroupListener *listener) = 0;
    virtual void removeGroupListener(ImGroupListener *listener) = 0;
    virtual void addFriendshipListener(ImFriendshipListener *listener) = 0;
    virtual void removeFriendshipListener(ImFriendshipListener *listener) = 0;

    // --- Conversations ----------------------------------------------------
    virtual QCoro::Task<ImResultOf<QStringList>> getConversationGroupList() = 0;
    virtual QCoro::Task<ImResultOf<ImConversationPage>> getConversationList(const QString &nextSeq, int count) = 0;
    virtual QCoro::Task<ImResult> pinConversation(const QString &conversationID, bool isPinned) = 0;
    virtual QCoro::Task<ImResult> deleteConversation(const QString &conversationID) = 0;
    virtual QCoro::Task<ImResult> createConversationGroup(const QString &groupName,
                                                          const QStringList &conversationIDs) = 0;
    virtual QCoro::Task<ImResult> addConversationsToGroup(const QString &groupName,
                                                          const QStringList &conversationIDs) = 0;
    virtual QCoro::Task<ImResult> deleteConversationsFromGroup(const QString &groupName,
                                                               const QStringList &conversationIDs) = 0;
    virtual QCoro::Task<ImResult> deleteConversationGroup(const QString &groupName) = 0;
    virtual QCoro::Task<ImResult> renameConversationGroup(const QString &oldName, const QString &newName) = 0;
    virtual QCoro::Task<ImResult> cleanConversationUnreadMessageCount(const QString &conversationID) = 0;

    // --- Messages: creating (the created message carries its ID) ------------
    virtual QCoro::Task<ImResultOf<ImMessage>> createTextMessage(const QString &text) = 0;
    virtual QCoro::Task<ImResultOf<ImMessage>> createTextAtMessage(const QString &text,
                                                                   const QStringList &atUserList) = 0;
    virtual QCoro::Task<ImResultOf<ImMessage>> createImageMessage(const QString &imagePath) = 0;
    virtual QCoro::Task<ImResultOf<ImMessage>> createFileMessage(const QString &filePath, const QString &fileName) = 0;
    virtual QCoro::Task<ImResultOf<ImMessage>> createVideoMessage(const QString &videoPath,
                                                                  const QString &snapshotPath, int duration) = 0;
    virtual QCoro::Task<ImResultOf<ImMessage>> createSoundMessage(const QString &soundPath, int duration) = 0;
    virtual QCoro::Task<ImResultOf<ImMessage>> createCustomMessage(const QString &data,
                                                                   const QString &description = {}) = 0;
    virtual QCoro::Task<ImResultOf<ImMessage>> createForwardMessage(const QString &msgID) = 0;
    virtual QCoro::Task<ImResultOf<ImMessage>> createMergerMessage(const QStringList &msgIDs, const QString &title,
                                                                   const QStringList &abstractList,
                                                                   const QString &compatibleText = {}) = 0;

    // --- Messages: sending and the rest -------------------------------------
    // Sends a created message; every send of the same created message is an
    // independent message whose ID (in the answer) is the one receivers see.
    virtual QCoro::Task<ImResultOf<ImMessage>> sendMessage(const ImMessage &created, const ImSendOptions &options) = 0;
    // Sends a message built by the client (message_builder.h: text, text with
    // mentions, custom) whole, in one request. The answer carries the ID
    // everyone sees: the built one, unless the service had to replace it.
    virtual QCoro::Task<ImResultOf<ImMessage>> sendNewMessage(const ImMessage &built, const ImSendOptions &options) = 0;
    // Newest first, strictly older than `lastMsgID` (none = from the newest); [] past the oldest.
    virtual QCoro::Task<ImResultOf<QList<ImMessage>>> getC2CHistoryMessageList(
        const QString &userID, int count, const std::optional<QString> &lastMsgID) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImMessage>>> getGroupHistoryMessageList(
        const QString &groupID, int count, const std::optional<QString> &lastMsgID) = 0;
    virtual QCoro::Task<ImResult> revokeMessage(const ImMessage &message) = 0;
    virtual QCoro::Task<ImResult> deleteMessages(const QStringList &msgIDs) = 0;
    virtual QCoro::Task<ImResult> clearC2CHistoryMessage(const QString &userID) = 0;
    virtual QCoro::Task<ImResult> clearGroupHistoryMessage(const QString &groupID) = 0;
    virtual QCoro::Task<ImResult> setC2CReceiveMessageOpt(const QStringList &userIDs, int opt) = 0;
    virtual QCoro::Task<ImResult> setGroupReceiveMessageOpt(const QString &groupID, int opt) = 0;
    virtual QCoro::Task<ImResult> pinGroupMessage(const QString &groupID, const ImMessage &message, bool isPinned) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImMessage>>> getPinnedGroupMessageList(const QString &groupID) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImMessage>>> findMessages(const QStringList &msgIDs) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImMessage>>> downloadMergerMessage(const ImMessage &merged) = 0;
    // Stores a created message in this user's own copy of the group history only.
    virtual QCoro::Task<ImResultOf<ImMessage>> insertGroupMessageToLocalStorage(const ImMessage &created,
                                                                                const QString &groupID,
                                                                                const QString &sender) = 0;
    // The same for a message built by the client (message_builder.h), in one request.
    virtual QCoro::Task<ImResultOf<ImMessage>> insertNewGroupMessageToLocalStorage(const ImMessage &built,
                                                                                   const QString &groupID) = 0;
    // `conversationID` none = every conversation.
    virtual QCoro::Task<ImResultOf<ImMessageSearchResult>> searchLocalMessages(
        const QStringList &keywords, const QList<int> &messageTypes,
        const std::optional<QString> &conversationID) = 0;

    // --- Groups -------------------------------------------------------------
    virtual QCoro::Task<ImResultOf<QList<ImGroupInfoResult>>> getGroupsInfo(const QStringList &groupIDs) = 0;
    // `filter` is an ImMemberFilter; nextSeq "0" starts, an answer of "0" ends.
    virtual QCoro::Task<ImResultOf<ImGroupMemberPage>> getGroupMemberList(const QString &groupID, int filter,
                                                                          const QString &nextSeq) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImGroupMember>>> getGroupMembersInfo(const QString &groupID,
                                                                              const QStringList &userIDs) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImGroupInfo>>> getJoinedGroupList() = 0;
    // Uses info's groupID (may be ""), groupType, groupName, groupAddOpt and approveOpt; answers the group ID.
    virtual QCoro::Task<ImResultOf<QString>> createGroup(const ImGroupInfo &info,
                                                         const QList<ImGroupMember> &members) = 0;
    virtual QCoro::Task<ImResult> joinGroup(const QString &groupID, const QString &message) = 0;
    virtual QCoro::Task<ImResult> inviteUserToGroup(const QString &groupID, const QStringList &userIDs) = 0;
    virtual QCoro::Task<ImResult> kickGroupMember(const QString &groupID, const QStringList &userIDs,
                                                  const QString &reason) = 0;
    virtual QCoro::Task<ImResult> muteGroupMember(const QString &groupID, const QString &userID, int seconds) = 0;
    virtual QCoro::Task<ImResult> setGroupInfo(const ImGroupInfoChange &change) = 0;
    virtual QCoro::Task<ImResult> setGroupMemberRole(const QString &groupID, const QString &userID, int role) = 0;
    virtual QCoro::Task<ImResult> transferGroupOwner(const QString &groupID, const QString &userID) = 0;
    virtual QCoro::Task<ImResult> dismissGroup(const QString &groupID) = 0;
    virtual QCoro::Task<ImResult> quitGroup(const QString &groupID) = 0;
    virtual QCoro::Task<ImResult> setGroupMemberNameCard(const QString &groupID, const QString &userID,
                                                         const QString &nameCard) = 0;
    virtual QCoro::Task<ImResultOf<ImGroupApplicationResult>> getGroupApplicationList() = 0;
    virtual QCoro::Task<ImResult> acceptGroupApplication(const ImGroupApplication &application,
                                                         const QString &reason) = 0;
    virtual QCoro::Task<ImResult> refuseGroupApplication(const ImGroupApplication &application,
                                                         const QString &reason) = 0;
    virtual QCoro::Task<ImResult> setGroupApplicationRead() = 0;
    virtual QCoro::Task<ImResultOf<QList<ImGroupInfo>>> searchGroups(const QStringList &keywords,
                                                                     bool searchGroupID, bool searchGroupName) = 0;

    // --- Friendship ---------------------------------------------------------
    // `bothWays` checks the relation from both sides (ImFriendRelation in each answer).
    virtual QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> checkFriend(const QStringList &userIDs,
                                                                                bool bothWays) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImFriendInfoResult>>> getFriendsInfo(const QStringList &userIDs) = 0;
    virtual QCoro::Task<ImResultOf<ImFriendOperationResult>> addFriend(const QString &userID,
                                                                       const QString &friendGroup,
                                                                       const QString &addWording,
                                                                       const QString &addSource = {}) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> deleteFromFriendList(
        const QStringList &userIDs) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> addToBlackList(const QStringList &userIDs) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> deleteFromBlackList(
        const QStringList &userIDs) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImFriendInfo>>> getBlackList() = 0;
    virtual QCoro::Task<ImResult> setFriendRemark(const QString &userID, const QString &remark) = 0;
    // Accepts and makes the two users friends both ways.
    virtual QCoro::Task<ImResultOf<ImFriendOperationResult>> acceptFriendApplication(const QString &userID) = 0;
    virtual QCoro::Task<ImResultOf<ImFriendOperationResult>> refuseFriendApplication(const QString &userID) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImFriendInfoResult>>> searchFriends(const QStringList &keywords,
                                                                             bool searchUserID, bool searchNickName,
                                                                             bool searchRemark) = 0;
    // Empty `names` = every friend group.
    virtual QCoro::Task<ImResultOf<QList<ImFriendGroup>>> getFriendGroups(const QStringList &names) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> createFriendGroup(const QString &name,
                                                                                      const QStringList &userIDs) = 0;
    virtual QCoro::Task<ImResult> renameFriendGroup(const QString &oldName, const QString &newName) = 0;
    virtual QCoro::Task<ImResult> deleteFriendGroups(const QStringList &names) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> addFriendsToFriendGroup(
        const QString &name, const QStringList &userIDs) = 0;

    // --- Users --------------------------------------------------------------
    // Profiles of any users, friends or not; unknown IDs are left out.
    virtual QCoro::Task<ImResultOf<QList<ImUserProfile>>> getUsersInfo(const QStringList &userIDs) = 0;
    virtual QCoro::Task<ImResult> setSelfInfo(const ImUserProfileChange &change) = 0;
    virtual QCoro::Task<ImResultOf<QList<ImUserStatus>>> getUserStatus(const QStringList &userIDs) = 0;
};

} // namespace zelko
