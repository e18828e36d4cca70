#pragma once

#include "common/state.h"
#include "im/message/message_list_notifier.h"
#include "im/message/sent_file_store.h"
#include "im/sdk/im_listeners.h"
#include "im/sdk/im_sdk.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QSet>
#include <QTimer>

#include <optional>

namespace zelko {

class TimService;
class TimSessionService;

// Everything about messages: the open conversation's message list with its
// paging and time separators, the history dialog's list, locating a message,
// every send flow, revoke, delete, clear, pinned group messages, the
// do-not-disturb switch and the local message search. It handles the message
// events (new messages, revokes, the open peer's typing indicator) and keeps
// a local notice of a dismissed group.
class TimMessageService : public QObject, public ImMessageListener, public ImGroupListener
{
    Q_OBJECT
public:
    struct Options
    {
        int pageSize = 20;        // main list page
        int historyPageSize = 50; // history dialog page
        int scrollLoadMargin = 200; // logical pixels from the oldest end that load a page
        int flashStepMs = 120;    // a located row flashes in these steps
        int typingResetMs = 1000; // how long one typing indicator shows
        // Where each user's record of the files this device sent is kept
        // (beside the preferences); "" keeps none.
        QString dataFolder;
    };

    // `replyMessage` is the composer's reply target (`replyMessageProvider`);
    // `sessions` resolves search hits to conversations and holds their state;
    // an opened conversation loads its history here.
    TimMessageService(ImSdk &sdk, TimService &tim, State<std::optional<ImConversation>> &currentConversation,
                      State<std::optional<ImMessage>> &replyMessage, TimSessionService &sessions, Options options,
                      QObject *parent = nullptr);
    ~TimMessageService() override;

    // --- state holders
    MessageListNotifier &messageListProvider() { return m_messageList; }
    MessageListNotifier &historyMessageProvider() { return m_historyList; }
    State<std::optional<ImMessage>> &lastMessageProvider() { return m_lastMessage; }
    State<std::optional<QString>> &historyLastMessageProvider() { return m_historyLastMessage; }
    State<std::optional<QString>> &findLocationMessageProvider() { return m_findLocationMessage; }
    State<QList<ImMessage>> &mergerMessageListProvider() { return m_mergerMessageList; }
    State<QList<ImMessage>> &pinedMessageListProvider() { return m_pinedMessageList; }
    State<bool> &enableSelectMessageProvider() { return m_enableSelectMessage; }
    State<bool> &enableHistorySelectMessageProvider() { return m_enableHistorySelectMessage; }
    // The peer of the open one-to-one conversation is typing; true for a
    // while after each typing indicator.
    State<bool> &inputtingProvider() { return m_inputting; }
    bool noMoreHistory() const { return m_noMoreHistory; }
    // The local files of the messages this device sent.
    SentFileStore &sentFiles() { return m_sentFiles; }
    const SentFileStore &sentFiles() const { return m_sentFiles; }

    // --- main list
    // A page of the one-to-one (group) history: the newest page when
    // `lastMsgID` is none or empty (it replaces the rows), else the page
    // older than it (appended). None when the request failed, the end was
    // already reached, or the same page is already on its way.
    QCoro::Task<std::optional<QList<ImMessage>>> getC2CHistoryMessageList(QString userID,
                                                                          std::optional<QString> lastMsgID);
    QCoro::Task<std::optional<QList<ImMessage>>> getGroupHistoryMessageList(QString groupID,
                                                                            std::optional<QString> lastMsgID);
    // The chat window's list was scrolled: `position` and `maximum` along the
    // axis whose end is the oldest message. Near that end, the next page loads.
    void onScrolled(int position, int maximum);
    // Finds a message in the main list, loading older pages as needed: its
    // row index, or none once the history is exhausted.
    QCoro::Task<std::optional<int>> locationMessageById(QString msgID, QString groupID, QString userID);
    // Asks the chat window to show row `index` and flashes the located row.
    void jumpToIndex(int index);

    // --- history dialog
    QCoro::Task<void> getHistoryMessageList(QString groupID, QString userID, std::optional<QString> lastMsgID);

    // Group tips name people by user ID and profile only. This user's own
    // remarks for them are read from the friendship records and put into the
    // rows of the tips among `messages` (the history dialog's rows when
    // `historyDialog`, else the main list's), which then show those names.
    QCoro::Task<void> putOwnRemarksInTips(QList<ImMessage> messages, bool historyDialog = false);

    // --- sending (each resolves true when every send succeeded)
    QCoro::Task<bool> sendTextMessage(QString text, QStringList atUserIds, QString groupID, QString userID);
    QCoro::Task<bool> sendPicMessage(QString path, QString groupID, QString userID);
    QCoro::Task<bool> sendFileMessage(QString path, QString fileName, QString groupID, QString userID);
    QCoro::Task<bool> sendVideoMessage(QString path, QString snapshotPath, QString groupID, QString userID);
    QCoro::Task<bool> sendVoiceMessage(QString path, int duration, QString groupID, QString userID);
    // One contact card, sent to every user, then to every group.
    QCoro::Task<bool> sendBusinessNameMessage(ImUserProfile profile, QStringList userIds, QStringList groupIds);
    QCoro::Task<bool> sendInputtingMessage(QString userID);
    // Forwards `msg`, or else the selected rows of the history (main) list.
    QCoro::Task<bool> sendForwardMessage(QStringList groupIds, QStringList userIds, bool history,
                                         std::optional<MessageData> msg);
    // Merges the selected rows of the history (main) list into one message.
    QCoro::Task<bool> sendMergerMessage(QStringList groupIds, bool fromHistory, QString title, QStringList userIds);
    // A notice stored only in this user's copy of the group's history.
    QCoro::Task<bool> sendLocalMessage(QString text, QString groupID, QString kind);
    // Sends a message created by the service (uploads, forwards, merges).
    QCoro::Task<bool> _sendMessage(ImResultOf<ImMessage> created, QString receiver, QString groupId,
                                   bool onlineUserOnly = false);

    // --- other operations
    QCoro::Task<int> sendRevokeMessage(MessageData row);
    // Deletes `msg`, or else the selected rows of the history (main) list,
    // for this user, and drops them from both lists.
    void deleteMessage(bool history, const std::optional<MessageData> &msg);
    QCoro::Task<bool> clearHistoryMessageList(std::optional<QString> groupID, std::optional<QString> userID);
    void setMessageNotNotify(const std::optional<QString> &groupID, bool notNotify,
                             const std::optional<QString> &userID);
    QCoro::Task<int> pinGroupMessage(QString groupID, bool pinned, ImMessage message);
    QCoro::Task<std::optional<QList<ImMessage>>> getPinnedGroupMessageList(QString groupID);
    QCoro::Task<std::optional<ImMessage>> findMessageById(QString msgID);
    QCoro::Task<std::optional<QList<ImMessage>>> downloadMessageList(ImMessage merged);
    // Publishes the text-message hits of `keyword` (one conversation, or all).
    QCoro::Task<void> searchLocalMessages(QString keyword, std::optional<QString> conversationID);

    // --- ImMessageListener: a message of the open conversation joins its
    // list (and clears its unread count); others only change the rows.
    void onNewMessage(const ImMessage &message) override;
    void onMessageRevoked(const QString &msgID, const ImGroupMemberBrief &revoker) override;
    // --- ImGroupListener: the group's conversation keeps a local notice of who dismissed it.
    void onGroupDismissed(const QString &groupID, const ImGroupMemberBrief &opUser) override;

    // Forgets everything of the signed-in user.
    void reset();

signals:
    // The chat window should scroll so that row `index` is at the top.
    void scrollToRowRequested(int index);
    // A main-list page request finished (whatever its outcome).
    void pageFinished();

private:
    // Connects to the session and the conversation list's events (tim_message_events.cpp).
    void _listen();
    void _unlisten();
    void _loadOpened(const ImConversation &conversation);
    void _openSentFiles(const QString &userID);
    void _setTyping();
    QCoro::Task<std::optional<QList<ImMessage>>> _historyPage(bool group, QString targetID,
                                                              std::optional<QString> lastMsgID);
    QCoro::Task<std::optional<QList<ImMessage>>> _nextPage(QString groupID, QString userID);
    QString _nextPageKey(const QString &groupID, const QString &userID) const;
    bool _isOpenTarget(const QString &receiver, const QString &groupId) const;
    QStringList _selectedIds(bool history, const std::optional<MessageData> &msg) const;
    QCoro::Task<bool> _sendToAll(ImMessage created, QStringList userIds, QStringList groupIds);
    // Sends a message built here (MessageBuilder) in one request.
    QCoro::Task<bool> _sendNew(ImMessage built, QString receiver, QString groupId, bool onlineUserOnly = false);
    // Shows `message` when it goes to the open conversation and sends it, built
    // here or created by the service.
    QCoro::Task<bool> _send(ImMessage message, bool built, QString receiver, QString groupId, bool onlineUserOnly);

    ImSdk &m_sdk;
    TimService &m_tim;
    SentFileStore m_sentFiles;
    State<std::optional<ImConversation>> &m_current;
    State<std::optional<ImMessage>> &m_reply;
    TimSessionService &m_sessions;
    Options m_options;

    bool m_noMoreHistory = false;
    bool m_pageRequested = false;
    int m_listGeneration = 0;     // bumped by every first page and reset
    QSet<QString> m_pagesInFlight; // conversation + anchor of the pages on their way
    QTimer m_flash;
    int m_flashStep = 0;
    QString m_flashValue;
    State<bool> m_inputting{false};
    QTimer m_typingReset;

    MessageListNotifier m_messageList;
    MessageListNotifier m_historyList;
    State<std::optional<ImMessage>> m_lastMessage;
    State<std::optional<QString>> m_historyLastMessage;
    State<std::optional<QString>> m_findLocationMessage;
    State<QList<ImMessage>> m_mergerMessageList;
    State<QList<ImMessage>> m_pinedMessageList;
    State<bool> m_enableSelectMessage{false};
    State<bool> m_enableHistorySelectMessage{false};
};

} // namespace zelko
