/*
 * Holds the state and interface of an IM client in which one object owns the socket, the reconnect
 * timer and the login data. initSdk has to come first: until then login, logout and requests made
 * through _call fail with NotInitialised. The operations are coroutines, so a caller must co_await
 * the task to get its result, and the client can be destroyed while one is suspended. Replies and
 * events arrive over the same socket; _onText gives a reply to the call waiting under its ID and
 * an event to _dispatchEvent.
 */
#pragma once

#include "im/sdk/im_sdk.h"
#include "transport/transport.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>


namespace zelko {

class ImPendingCall;

// ImSdk over the stand-in's WebSocket protocol (devserver/PROTOCOL.md):
// requests {"id","op","args"} answered by {"id","code","desc","data"}, events
// pushed as {"event","data"}. Every operation is the same generic call (op
// name + args → reply → record). A call gets a non-zero code when it is made
// while the connection is down (at once) or gets no reply in time. The
// connection is re-opened with back-off after it drops, and a user who was
// logged in is logged in again with the same user ID and signature.
class RemoteImSdk : public QObject, public ImSdk
{
    Q_OBJECT
public:
    // Taken over at construction. The address is checked by initSdk, so an object with a bad one
    // can be built, but initSdk then returns false.
    struct Options
    {
        QUrl url;                     // "ws://127.0.0.1:PORT/im"
        // A login made while the connection is down can take twice this: up to 15 s for the
        // connection and up to 15 s more for the reply.
        int requestTimeoutMs = 15000; // per call; login also waits this long for the connection
        int reconnectInitialMs = 500; // first back-off, doubled after each failed attempt
        int reconnectMaxMs = 8000;    // back-off ceiling
        // Largest frame accepted from the service, well above its largest
        // legal reply. A peer could otherwise make the service push an event
        // big enough to freeze this client; a larger frame ends the
        // connection, which reconnects and logs in again as after any loss.
        qint64 maxIncomingFrameBytes = 16LL * 1024 * 1024;
    };

    explicit RemoteImSdk(Options options, QObject *parent = nullptr);
    // Calls still waiting end with ConnectionLost. A member coroutine that goes on after a wait
    // must check that the object still exists before it uses members, as login does with a
    // QPointer.
    ~RemoteImSdk() override;

    // True as soon as the socket is up, even while the automatic login still runs; other requests
    // are refused with NotConnected in that phase.
    bool isConnected() const { return m_connected; }

    // --- ImSdk
    QCoro::Task<bool> initSdk(const QString &appId, ImSdkListener *listener) override;
    // Reports the local state without asking the service; it stays Logined while a lost connection
    // is being restored.
    QCoro::Task<int> getLoginStatus() override;
    // Empty when nobody is logged in. During a first login it is still empty, because the ID is
    // stored only on success.
    QCoro::Task<QString> getLoginUser() override;
    // Waits for a connection if there is none yet, so it may be called right after initSdk. Fails
    // at once with LoginInProgress while another login runs. If it fails while a user is logged
    // in, that user stays.
    QCoro::Task<ImResult> login(const QString &userID, const QString &userSig) override;
    // Clears the stored user even when the connection is down, in which case it returns success
    // without a request. No later connection logs that user in again.
    QCoro::Task<ImResult> logout() override;

    // Listeners are kept as plain pointers and not owned, so remove one before it is destroyed.
    // Adding null or a listener already present changes nothing.
    void addConversationListener(ImConversationListener *listener) override;
    void removeConversationListener(ImConversationListener *listener) override;
    void addMessageListener(ImMessageListener *listener) override;
    void removeMessageListener(ImMessageListener *listener) override;
    void addGroupListener(ImGroupListener *listener) override;
    void removeGroupListener(ImGroupListener *listener) override;
    void addFriendshipListener(ImFriendshipListener *listener) override;
    void removeFriendshipListener(ImFriendshipListener *listener) override;

    QCoro::Task<ImResultOf<QStringList>> getConversationGroupList() override;
    QCoro::Task<ImResultOf<ImConversationPage>> getConversationList(const QString &nextSeq, int count) override;
    QCoro::Task<ImResult> pinConversation(const QString &conversationID, bool isPinned) override;
    QCoro::Task<ImResult> deleteConversation(const QString &conversationID) override;
    QCoro::Task<ImResult> createConversationGroup(const QString &groupName,
                                                  const QStringList &conversationIDs) override;
    QCoro::Task<ImResult> addConversationsToGroup(const QString &groupName,
                                                  const QStringList &conversationIDs) override;
    QCoro::Task<ImResult> deleteConversationsFromGroup(const QString &groupName,
                                                       const QStringList &conversationIDs) override;
    QCoro::Task<ImResult> deleteConversationGroup(const QString &groupName) override;
    QCoro::Task<ImResult> renameConversationGroup(const QString &oldName, const QString &newName) override;
    QCoro::Task<ImResult> cleanConversationUnreadMessageCount(const QString &conversationID) override;

    QCoro::Task<ImResultOf<ImMessage>> createTextMessage(const QString &text) override;
    QCoro::Task<ImResultOf<ImMessage>> createTextAtMessage(const QString &text, const QStringList &atUserList) override;
    // The path names a file on this machine, and the file travels in the request, so the frame
    // grows with its size.
    QCoro::Task<ImResultOf<ImMessage>> createImageMessage(const QString &imagePath) override;
    QCoro::Task<ImResultOf<ImMessage>> createFileMessage(const QString &filePath, const QString &fileName) override;
    QCoro::Task<ImResultOf<ImMessage>> createVideoMessage(const QString &videoPath, const QString &snapshotPath,
                                                          int duration) override;
    QCoro::Task<ImResultOf<ImMessage>> createSoundMessage(const QString &soundPath, int duration) override;
    QCoro::Task<ImResultOf<ImMessage>> createCustomMessage(const QString &data, const QString &description) override;
    QCoro::Task<ImResultOf<ImMessage>> createForwardMessage(const QString &msgID) override;
    QCoro::Task<ImResultOf<ImMessage>> createMergerMessage(const QStringList &msgIDs, const QString &title,
                                                           const QStringList &abstractList,
                                                           const QString &compatibleText) override;

    QCoro::Task<ImResultOf<ImMessage>> sendMessage(const ImMessage &created, const ImSendOptions &options) override;
    // Sends a message made in the client, such as one from MessageBuilder, in one request. Such a
    // message already carries its own ID, so pass it through MessageBuilder::renewed before
    // sending it a second time.
    QCoro::Task<ImResultOf<ImMessage>> sendNewMessage(const ImMessage &built, const ImSendOptions &options) override;
    QCoro::Task<ImResultOf<QList<ImMessage>>> getC2CHistoryMessageList(
        const QString &userID, int count, const std::optional<QString> &lastMsgID) override;
    QCoro::Task<ImResultOf<QList<ImMessage>>> getGroupHistoryMessageList(
        const QString &groupID, int count, const std::optional<QString> &lastMsgID) override;
    QCoro::Task<ImResult> revokeMessage(const ImMessage &message) override;
    QCoro::Task<ImResult> deleteMessages(const QStringList &msgIDs) override;
    QCoro::Task<ImResult> clearC2CHistoryMessage(const QString &userID) override;
    QCoro::Task<ImResult> clearGroupHistoryMessage(const QString &groupID) override;
    QCoro::Task<ImResult> setC2CReceiveMessageOpt(const QStringList &userIDs, int opt) override;
    QCoro::Task<ImResult> setGroupReceiveMessageOpt(const QString &groupID, int opt) override;
    QCoro::Task<ImResult> pinGroupMessage(const QString &groupID, const ImMessage &message, bool isPinned) override;
    QCoro::Task<ImResultOf<QList<ImMessage>>> getPinnedGroupMessageList(const QString &groupID) override;
    QCoro::Task<ImResultOf<QList<ImMessage>>> findMessages(const QStringList &msgIDs) override;
    QCoro::Task<ImResultOf<QList<ImMessage>>> downloadMergerMessage(const ImMessage &merged) override;
    QCoro::Task<ImResultOf<ImMessage>> insertGroupMessageToLocalStorage(const ImMessage &created,
                                                                        const QString &groupID,
                                                                        const QString &sender) override;
    QCoro::Task<ImResultOf<ImMessage>> insertNewGroupMessageToLocalStorage(const ImMessage &built,
                                                                           const QString &groupID) override;
    QCoro::Task<ImResultOf<ImMessageSearchResult>> searchLocalMessages(
        const QStringList &keywords, const QList<int> &messageTypes,
        const std::optional<QString> &conversationID) override;

    QCoro::Task<ImResultOf<QList<ImGroupInfoResult>>> getGroupsInfo(const QStringList &groupIDs) override;
    QCoro::Task<ImResultOf<ImGroupMemberPage>> getGroupMemberList(const QString &groupID, int filter,
                                                                  const QString &nextSeq) override;
    QCoro::Task<ImResultOf<QList<ImGroupMember>>> getGroupMembersInfo(const QString &groupID,
                                                                      const QStringList &userIDs) override;
    QCoro::Task<ImResultOf<QList<ImGroupInfo>>> getJoinedGroupList() override;
    QCoro::Task<ImResultOf<QString>> createGroup(const ImGroupInfo &info, const QList<ImGroupMember> &members) override;
    QCoro::Task<ImResult> joinGroup(const QString &groupID, const QString &message) override;
    QCoro::Task<ImResult> inviteUserToGroup(const QString &groupID, const QStringList &userIDs) override;
    QCoro::Task<ImResult> kickGroupMember(const QString &groupID, const QStringList &userIDs,
                                          const QString &reason) override;
    QCoro::Task<ImResult> muteGroupMember(const QString &groupID, const QString &userID, int seconds) override;
    QCoro::Task<ImResult> setGroupInfo(const ImGroupInfoChange &change) override;
    QCoro::Task<ImResult> setGroupMemberRole(const QString &groupID, const QString &userID, int role) override;
    QCoro::Task<ImResult> transferGroupOwner(const QString &groupID, const QString &userID) override;
    QCoro::Task<ImResult> dismissGroup(const QString &groupID) override;
    QCoro::Task<ImResult> quitGroup(const QString &groupID) override;
    QCoro::Task<ImResult> setGroupMemberNameCard(const QString &groupID, const QString &userID,
                                                 const QString &nameCard) override;
    QCoro::Task<ImResultOf<ImGroupApplicationResult>> getGroupApplicationList() override;
    QCoro::Task<ImResult> acceptGroupApplication(const ImGroupApplication &application, const QString &reason) override;
    QCoro::Task<ImResult> refuseGroupApplication(const ImGroupApplication &application, const QString &reason) override;
    QCoro::Task<ImResult> setGroupApplicationRead() override;
    QCoro::Task<ImResultOf<QList<ImGroupInfo>>> searchGroups(const QStringList &keywords, bool searchGroupID,
                                                             bool searchGroupName) override;

    QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> checkFriend(const QStringList &userIDs,
                                                                        bool bothWays) override;
    QCoro::Task<ImResultOf<QList<ImFriendInfoResult>>> getFriendsInfo(const QStringList &userIDs) override;
    QCoro::Task<ImResultOf<ImFriendOperationResult>> addFriend(const QString &userID, const QString &friendGroup,
                                                               const QString &addWording,
                                                               const QString &addSource) override;
    QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> deleteFromFriendList(
        const QStringList &userIDs) override;
    QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> addToBlackList(const QStringList &userIDs) override;
    QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> deleteFromBlackList(const QStringList &userIDs) override;
    QCoro::Task<ImResultOf<QList<ImFriendInfo>>> getBlackList() override;
    QCoro::Task<ImResult> setFriendRemark(const QString &userID, const QString &remark) override;
    QCoro::Task<ImResultOf<ImFriendOperationResult>> acceptFriendApplication(const QString &userID) override;
    QCoro::Task<ImResultOf<ImFriendOperationResult>> refuseFriendApplication(const QString &userID) override;
    QCoro::Task<ImResultOf<QList<ImFriendInfoResult>>> searchFriends(const QStringList &keywords, bool searchUserID,
                                                                     bool searchNickName, bool searchRemark) override;
    QCoro::Task<ImResultOf<QList<ImFriendGroup>>> getFriendGroups(const QStringList &names) override;
    QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> createFriendGroup(const QString &name,
                                                                              const QStringList &userIDs) override;
    QCoro::Task<ImResult> renameFriendGroup(const QString &oldName, const QString &newName) override;
    QCoro::Task<ImResult> deleteFriendGroups(const QStringList &names) override;
    QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> addFriendsToFriendGroup(const QString &name,
                                                                                    const QStringList &userIDs) override;

    QCoro::Task<ImResultOf<QList<ImUserProfile>>> getUsersInfo(const QStringList &userIDs) override;
    QCoro::Task<ImResult> setSelfInfo(const ImUserProfileChange &change) override;
    QCoro::Task<ImResultOf<QList<ImUserStatus>>> getUserStatus(const QStringList &userIDs) override;

    // The IM service answers 1003 to a request with more IDs than this.
    static constexpr qsizetype kUserIdsPerRequest = 1000;

signals:
    // Emitted after m_connected has changed, and only when a connection is established or an
    // established one ends; a failed attempt emits nothing. login waits on it.
    void connectedChanged(bool connected);

private:
    // The one generic request: sends {"id","op","args"} and waits for the reply,
    // the time-out or the loss of the connection.
    QCoro::Task<ImResult> _call(QString op, QJsonObject args);
    // _call plus decoding of the reply's data; a reply of the wrong shape gives BadReply.
    template <typename T, typename Decode>
    QCoro::Task<ImResultOf<T>> _callFor(QString op, QJsonObject args, Decode decode);
    // _callFor of an operation over "userIDList", split into requests of at most
    // kUserIdsPerRequest IDs whose answers are joined; one failed batch fails it.
    template <typename Item>
    QCoro::Task<ImResultOf<QList<Item>>> _callForUserBatches(QString op, QStringList userIDs);
    // Creates a message from a local file: the file travels in the request.
    QCoro::Task<ImResultOf<ImMessage>> _createFromFile(QString op, QJsonObject args, QStringList paths);
    // What the service reads of a message built by the client.
    static QJsonObject _builtMessageJson(const ImMessage &built);

    void _createSocket();
    // Does nothing before initSdk or while the socket is not closed. m_socket is null until
    // initSdk, so the test of m_initialised has to come first.
    void _open();
    // The same path serves the first connection and later ones; a stored user ID is what makes it
    // log in again.
    void _onConnected();
    void _onConnectionLost(const QString &why);
    // Leaves a timer that is already running alone, so two reports of one loss give one retry and
    // double the back-off once.
    void _scheduleReconnect();
    // Started without being awaited. It works with copies of the user ID and signature, which lets
    // it notice, once the reply is there, that the user has changed meanwhile.
    QCoro::Task<void> _loginAgain();
    // A malformed frame is dropped with a warning and the connection is left open. A reply with a
    // known ID but no numeric code fails its call with BadReply.
    void _onText(const QString &text);
    // Ends a waiting call. It takes the entry out of m_pending first, so of a reply, a time-out
    // and a connection loss the first to arrive counts, and an ID no longer in the table is
    // ignored.
    void _finish(const QString &id, const ImResult &result);
    void _failAllPending(int code, const QString &desc);
    // Changes local state only and sends nothing; telling the service is left to logout and
    // _loginAgain.
    void _endLogin();
    void _dispatchEvent(const QString &event, const QJsonObject &data);

    Options m_options;
    std::unique_ptr<transport::WebSocketLink> m_socket; // made by initSdk
    QTimer m_reconnectTimer;
    // The wait for the next retry, already doubled for it; set back to reconnectInitialMs whenever
    // a connection is established.
    int m_backoffMs;
    // Set by initSdk before the socket is created; the destructor clears it to stop new requests
    // and retries.
    bool m_initialised = false;
    bool m_connected = false;
    // True from the start of an automatic login until its answer or the loss of the connection;
    // meanwhile _call lets only login through.
    bool m_reloginInFlight = false;
    // Not owned, and null if initSdk was given none, so test it before use.
    ImSdkListener *m_sdkListener = nullptr;
    QString m_appId;

    // Logining is set by login alone; an automatic re-login leaves Logined in place until the
    // service refuses it.
    int m_loginStatus = ImLoginStatus::Logout;
    QString m_userID;
    QString m_userSig; // kept in memory only for the automatic re-login; never logged

    // Not reset on a reconnect, so the IDs "1", "2", "3" and so on stay unique for the life of the
    // object and a late reply cannot match a newer request.
    quint64 m_nextRequestId = 1;
    // Calls awaiting an answer, by request ID. The objects belong to the running _call coroutines;
    // _finish removes the pointer before it emits finished, so that no entry outlives its object.
    QHash<QString, ImPendingCall *> m_pending;

    // Filled through addOnce, so these lists hold no null and no duplicates and keep the order of
    // registration.
    QList<ImConversationListener *> m_conversationListeners;
    QList<ImMessageListener *> m_messageListeners;
    QList<ImGroupListener *> m_groupListeners;
    QList<ImFriendshipListener *> m_friendshipListeners;
};

} // namespace zelko
