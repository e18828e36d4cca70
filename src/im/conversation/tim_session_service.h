#pragma once

#include "common/state.h"
#include "im/conversation/session_list_notifier.h"
#include "im/conversation/session_rows.h"
#include "im/records/contact_records.h"
#include "im/records/search_results.h"
#include "im/sdk/im_listeners.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>

#include <optional>

namespace zelko {

class ImSdk;
class TimService;

// The conversation list of the chat module: loads the account's conversations
// and folders after login, keeps them sorted as conversation events arrive,
// opens conversations, starts chats, pins, deletes, manages folders and runs
// the search box's local search. Screens watch its state holders. It handles
// the conversation events; each new session starts from no rows and loads.
class TimSessionService : public QObject, public ImConversationListener
{
    Q_OBJECT
public:
    struct Options
    {
        int searchDelayMs = 1000; // the search box waits this long for more typing
    };

    // `currentConversation` is the open conversation; `userStatus` the
    // presence map the rows show.
    TimSessionService(ImSdk &sdk, TimService &tim, State<std::optional<ImConversation>> &currentConversation,
                      State<QMap<QString, ImUserStatus>> &userStatus, Options options, QObject *parent = nullptr);
    ~TimSessionService() override;

    // --- state holders
    SessionListNotifier &sessionListProvider() { return m_sessionList; }
    State<std::optional<ImConversation>> &currentConversationProvider() { return m_current; }
    State<QString> &currentGroupSessionProvider() { return m_currentGroupSession; }
    State<bool> &showHideSessionProvider() { return m_showHideSession; }
    State<QList<ImConversation>> &hideSessionListProvider() { return m_hideSessionList; }
    State<std::optional<ImConversation>> &selectMoreSessionProvider() { return m_selectMoreSession; }
    State<std::optional<ImConversation>> &moveConversationProvider() { return m_moveConversation; }
    State<QString> &searchSessionProvider() { return m_searchSession; }
    State<std::optional<LocalMessageResult>> &searchLocalMessageProvider() { return m_searchLocalMessage; }
    State<std::optional<QList<LocalFriend>>> &searchLocalFriendProvider() { return m_searchLocalFriend; }
    State<std::optional<QList<LocalGroup>>> &searchGroupFriendProvider() { return m_searchGroupFriend; }
    State<int> &showLocalFriendCountProvider() { return m_showLocalFriendCount; }
    State<int> &showLocalGroupCountProvider() { return m_showLocalGroupCount; }
    // The search box's text, created on first use.
    State<QString> &getTextEditingController();

    // The conversations as last fetched by getSessionList.
    const QList<ImConversation> &rawConversations() const { return m_raw; }
    // The conversation with that ID among the current rows and folder
    // members, else among the fetched ones; none when unknown.
    std::optional<ImConversation> findConversation(const QString &conversationID) const;

    // --- loading and events
    // Rebuilds the rows from the account's folders and conversations.
    QCoro::Task<void> getSessionList();
    void onNewConversation(const QList<ImConversation> &conversations);
    void onConversationChanged(const QList<ImConversation> &conversations);

    // --- ImConversationListener
    void onNewConversations(const QList<ImConversation> &conversations) override;
    // The open conversation's record is replaced too.
    void onConversationsChanged(const QList<ImConversation> &conversations) override;
    void onConversationsDeletedFromGroup(const QString &name, const QList<ImConversation> &conversations) override;
    void onConversationGroupNameChanged(const QString &oldName, const QString &newName) override;
    void onConversationGroupDeleted(const QString &name) override;
    // Takes over online statuses (the presence map): rows with a peer user ID
    // show the status stored under it (none when absent).
    void updateStatus(const QMap<QString, ImUserStatus> &statuses);

    // --- opening
    // Opens `conversation`, showing its row first when it has none.
    void onInsertConversation(const ImConversation &conversation);
    // Opens a conversation (a folder row opens the folder panel).
    void _selectSession(const ImConversation &conversation);
    // Starts a chat with a user or a group (exactly one is given).
    void startChatSession(const std::optional<ImUserInfo> &userInfo, const std::optional<ImGroupInfo> &groupInfo);
    // Fills the folder panel with the members of the folder `name`.
    void showGroupSessionList(const QString &name);
    // Clears the unread count of a conversation: one request in flight per
    // conversation; calls made meanwhile are answered by one more request
    // once it returns, so a burst of messages costs at most two.
    void cleanSessionUnreadCount(const QString &conversationID);

    // --- operations
    QCoro::Task<bool> pinConversation(ImConversation conversation, bool pinned);
    QCoro::Task<bool> deleteConversation(ImConversation conversation);
    QCoro::Task<int> createConversationGroup(QString name);
    QCoro::Task<int> addConversationsToGroup(QString name, QString conversationID);
    QCoro::Task<void> removeHideConversation(QString name, ImConversation conversation);
    QCoro::Task<void> removeHideGroup(QString name);
    QCoro::Task<void> renameGroup(QString newName, QString oldName);
    // Folder menu: clears the unread count of every member conversation.
    void markAllUnread(const ZelkoConversation &folder);
    // Folder menu: switches every member conversation to "receive, do not notify".
    void markAllNotNotify(const ZelkoConversation &folder);

    // --- search box
    // Called on every change of the search text; searches once typing pauses.
    void search(const QString &text);
    void clearInputSearch();

    // Forgets everything of the signed-in user (rows, open conversation,
    // folder panel, search).
    void reset();

signals:
    // A conversation was opened (the message service loads its history,
    // screens and the group service its details).
    void conversationOpened(const zelko::ImConversation &conversation);
    // The search box paused on `text`: the message, friend and group searches run on it.
    void searchRequested(const QString &text);

private:
    void _publish();
    void _clearHits();
    void _searchPending();
    void _openFolderPanel(const QString &name);
    QCoro::Task<void> _clearUnread(QString conversationID);

    ImSdk &m_sdk;
    TimService &m_tim;
    State<std::optional<ImConversation>> &m_current;
    State<QMap<QString, ImUserStatus>> &m_userStatus;
    Options m_options;

    SessionListNotifier m_sessionList;
    SessionRows m_rows{m_sessionList};
    QList<ImConversation> m_raw;
    // Conversations whose unread count is being cleared, each with whether
    // another clear was asked for meanwhile.
    QHash<QString, bool> m_unreadClears;
    int m_loadGeneration = 0;   // bumped by every reset and list load
    QTimer m_searchPause;     // the pause after the last search text
    QString m_pendingSearch; // the text searched when the pause ends

    State<QString> m_currentGroupSession;
    State<bool> m_showHideSession{false};
    State<QList<ImConversation>> m_hideSessionList;
    State<std::optional<ImConversation>> m_selectMoreSession;
    State<std::optional<ImConversation>> m_moveConversation;
    State<QString> m_searchSession;
    State<std::optional<LocalMessageResult>> m_searchLocalMessage;
    State<std::optional<QList<LocalFriend>>> m_searchLocalFriend;
    State<std::optional<QList<LocalGroup>>> m_searchGroupFriend;
    State<int> m_showLocalFriendCount{3};
    State<int> m_showLocalGroupCount{3};
    std::unique_ptr<State<QString>> m_searchField;
};

} // namespace zelko
