/*
 * Keeps the conversation list in step with the SDK and handles opening, starting and grouping
 * chats. A load asks for the folder names and then the conversations, builds the rows and hands
 * them to `m_rows`; SDK events and finished requests afterwards edit single rows there, and
 * `_publish()` closes such a round of edits. The open chat lives in `m_current`, the folder panel
 * in `m_currentGroupSession`, `m_hideSessionList` and `m_showHideSession`. Requests are
 * coroutines, so the service may be reset or destroyed while one waits: those that touch members
 * afterwards check a `QPointer` first, and loads also check `m_loadGeneration`.
 */
#include "im/conversation/tim_session_service.h"

#include "common/logging.h"
#include "im/conversation/conversation_target.h"
#include "im/tim_service.h"
#include "im/sdk/im_sdk.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>

#include <algorithm>

#include <chrono>

namespace zelko {

namespace {

// The conversation list comes in one answer; the count only bounds a page
// of services that page.
constexpr int kConversationPageCount = 100000;

// Without a peer user ID, `onlineStatus` keeps its default. The status is looked up when the row
// is built; later status changes reach existing rows through `updateStatus()`.
ZelkoConversation rowOf(const ImConversation &conversation, const QMap<QString, ImUserStatus> &statuses)
{
    ZelkoConversation row;
    row.conversation = conversation;
    if (!conversation.userID.isEmpty())
        row.onlineStatus = onlineStatusOf(statuses, conversation.userID);
    return row;
}

} // namespace

// The SDK, the `TimService` and both states are held by reference, so they have to outlive this
// object.
TimSessionService::TimSessionService(ImSdk &sdk, TimService &tim,
                                     State<std::optional<ImConversation>> &currentConversation,
                                     State<QMap<QString, ImUserStatus>> &userStatus, Options options,
                                     QObject *parent)
    : QObject(parent),
      m_sdk(sdk),
      m_tim(tim),
      m_current(currentConversation),
      m_userStatus(userStatus),
      m_options(options)
{
    connect(&m_userStatus, &StateSignals::changed, this, [this] { updateStatus(m_userStatus.value()); });
    m_searchPause.setSingleShot(true);
    m_searchPause.setInterval(m_options.searchDelayMs);
    connect(&m_searchPause, &QTimer::timeout, this, &TimSessionService::_searchPending);
    // Nothing of the user who leaves stays on screen; every session (a login,
    // also of the same user) starts from a clean list and loads it, not waited for.
    connect(&m_tim, &TimService::loggedInUserChanged, this, &TimSessionService::reset);
    connect(&m_tim, &TimService::sessionStarted, this, [this] {
        // `reset()` has to come first: it raises `m_loadGeneration`, so called after
        // `getSessionList()` it would make the new load drop its own answer.
        reset();
        getSessionList();
    });
    m_tim.addListeners({.conversation = this});
}

TimSessionService::~TimSessionService()
{
    // Ends the registration made in the constructor, so that `m_tim` keeps no pointer to a
    // destroyed listener.
    m_tim.removeListeners({.conversation = this});
}

void TimSessionService::onConversationsChanged(const QList<ImConversation> &conversations)
{
    qCInfo(lcIm) << "收到会话更新 --- 需要更新会话";
    const std::optional<ImConversation> &open = m_current.value();
    for (const ImConversation &conversation : conversations) {
        if (open && conversation.conversationID == open->conversationID) {
            // Refreshes the copy of the open chat directly. Going through `_selectSession()` would
            // not work, as it returns early for the ID that is already open.
            m_current.set(conversation);
            break;
        }
    }
    onConversationChanged(conversations);
}

void TimSessionService::onNewConversations(const QList<ImConversation> &conversations)
{
    onNewConversation(conversations);
}

State<QString> &TimSessionService::getTextEditingController()
{
    // Created on first use, and later calls return the same object. Until then the pointer is
    // null, which is why `reset()` and `clearInputSearch()` test it.
    if (!m_searchField)
        m_searchField = std::make_unique<State<QString>>();
    return *m_searchField;
}

std::optional<ImConversation> TimSessionService::findConversation(const QString &conversationID) const
{
    // The rows are asked first because events keep them up to date. `m_raw` is written only by a
    // load and by `reset()`, so a copy found there is as old as the last load.
    if (auto found = m_rows.findConversation(conversationID))
        return found;
    for (const ImConversation &conversation : m_raw) {
        if (conversation.conversationID == conversationID)
            return conversation;
    }
    return std::nullopt;
}

void TimSessionService::_publish()
{
    m_sessionList.publish();
}

// --- loading ---------------------------------------------------------------

QCoro::Task<void> TimSessionService::getSessionList()
{
    // Each load takes a new number and compares it after every wait. If load 4 is waiting when
    // `reset()` raises the counter to 5, load 4 ends without touching the rows. `self` is tested
    // first, since reading the counter of a destroyed service would be invalid.
    const int generation = ++m_loadGeneration;
    QPointer<TimSessionService> self(this);

    const ImResultOf<QStringList> names = co_await m_sdk.getConversationGroupList();
    if (!self || generation != m_loadGeneration)
        co_return;
    // The hash has no order of its own, so `folderOrder` remembers the order in which names turn
    // up. Inserting an empty member list here gives a folder without conversations its row too,
    // and a name listed twice is taken once.
    QStringList folderOrder;
    QHash<QString, QList<ImConversation>> folderMembers;
    // When the names can't be fetched the load goes on; folders then come just from the group
    // lists of the conversations.
    if (names.ok()) {
        for (const QString &name : names.data) {
            if (!folderMembers.contains(name)) {
                folderOrder.append(name);
                folderMembers.insert(name, {});
            }
        }
    }

    const ImResultOf<ImConversationPage> page = co_await m_sdk.getConversationList(QStringLiteral("0"),
                                                                                  kConversationPageCount);
    if (!self || generation != m_loadGeneration)
        co_return;
    // A failed answer counts as an empty list, so the rows are then replaced by the named folders
    // alone.
    m_raw = page.ok() ? page.data.conversationList : QList<ImConversation>{};

    const QMap<QString, ImUserStatus> statuses = m_userStatus.value();
    QList<ZelkoConversation> pinned;
    QList<ZelkoConversation> other;
    for (const ImConversation &conversation : std::as_const(m_raw)) {
        if (conversation.conversationGroupList.isEmpty()) {
            (conversation.isPinned ? pinned : other).append(rowOf(conversation, statuses));
            continue;
        }
        // A conversation in folders gets no row of its own, even when pinned. One that belongs to
        // A and B becomes a member of both.
        for (const QString &name : conversation.conversationGroupList) {
            // This test must precede the `folderMembers[name]` below, which creates the entry:
            // afterwards the name would look known and never reach `folderOrder`, leaving its
            // folder without a row.
            if (!folderMembers.contains(name))
                folderOrder.append(name);
            folderMembers[name].append(conversation);
        }
    }
    for (const QString &name : std::as_const(folderOrder)) {
        QList<ImConversation> members = folderMembers.value(name);
        // `assign()` sorts rows, not the members inside a folder, so these are sorted here.
        sortByRecency(members);
        other.append(ZelkoConversation::folder(name, members));
    }
    m_rows.assign(std::move(pinned), std::move(other));
    _publish();
}

void TimSessionService::onNewConversation(const QList<ImConversation> &conversations)
{
    const QMap<QString, ImUserStatus> statuses = m_userStatus.value();
    // In front, in the given order; a row that already shows the conversation
    // (a chat just started) is replaced rather than doubled.
    for (auto it = conversations.crbegin(); it != conversations.crend(); ++it)
        m_rows.putOnTop(rowOf(*it, statuses));
    _publish();
}

// Also the closing step of the other handlers: called with an empty list it changes no
// conversation, but still sorts what is out of order and publishes.
void TimSessionService::onConversationChanged(const QList<ImConversation> &conversations)
{
    const QMap<QString, ImUserStatus> statuses = m_userStatus.value();
    for (const ImConversation &conversation : conversations) {
        if (conversation.conversationGroupList.isEmpty()) {
            m_rows.place(rowOf(conversation, statuses)); // its row changes and moves
            continue;
        }
        // A conversation that is now in a folder is shown inside it, so its own row goes. Folders
        // it has left are not searched here; `onConversationsDeletedFromGroup()` takes members
        // out.
        m_rows.removeEverywhere(conversation.conversationID);
        // In every folder it belongs to; a name without a folder row drops
        // it from view until the folder appears.
        for (const QString &name : conversation.conversationGroupList)
            m_rows.editFolders(name, [&](ZelkoConversation &folder) { putFolderMember(folder, conversation); });
        // The panel shows a copy of the folder's members, so an edit of the folder row doesn't
        // reach it. It is copied again when the panel is open on a folder this conversation
        // belongs to.
        if (m_currentGroupSession.value().size() && m_showHideSession.value()
            && conversation.conversationGroupList.contains(m_currentGroupSession.value()))
            showGroupSessionList(m_currentGroupSession.value());
    }
    m_rows.sortBoth();
    _publish();
}

void TimSessionService::onConversationsDeletedFromGroup(const QString &name,
                                                        const QList<ImConversation> &conversations)
{
    for (const ImConversation &conversation : conversations) {
        // Looked up anew for each conversation, because `resortOther()` may have moved the folder
        // in the round before.
        const int index = m_rows.folderIndex(name);
        if (index < 0)
            continue;
        m_rows.editOther(index, [&](ZelkoConversation &folder) { removeFolderMember(folder, conversation.conversationID); });
        // Losing a member can change the folder's last message and with it the order key, so the
        // row is moved after the edit.
        m_rows.resortOther(index);
        if (name == m_currentGroupSession.value())
            showGroupSessionList(name);
    }
    onConversationChanged({});
}

void TimSessionService::onConversationGroupNameChanged(const QString &oldName, const QString &newName)
{
    const int index = m_rows.folderIndex(oldName);
    if (index >= 0) {
        // The three fields must change together: `folderIndex()` searches by name, while
        // `_selectSession()` reads the name back from the conversation ID. The last message stays
        // as it is, so the row needs no move.
        m_rows.editOther(index, [&](ZelkoConversation &folder) {
            folder.conversation.conversationID = ConversationId::folder(newName);
            folder.conversation.showName = newName;
            folder.folderName = newName;
        });
        // Keeps an open panel tied to its folder; with the old name later refreshes would no
        // longer match it.
        if (m_currentGroupSession.value() == oldName)
            m_currentGroupSession.set(newName);
    }
    onConversationChanged({});
}

void TimSessionService::onConversationGroupDeleted(const QString &name)
{
    const int index = m_rows.folderIndex(name);
    if (index >= 0) {
        // The folder is taken out as a value before its members are placed, since placing rows
        // shifts the indexes.
        const ZelkoConversation folder = m_rows.takeOther(index);
        for (const ImConversation &member : folder.members.value_or(QList<ImConversation>{})) {
            ImConversation released = member;
            released.conversationGroupList.removeAll(name);
            // Just members left without a folder return as rows. When A is deleted, a member of A
            // and B keeps B in its list and stays visible there, while a member of A alone gets
            // its own row.
            if (released.conversationGroupList.isEmpty())
                m_rows.place(rowOf(released, m_userStatus.value()));
        }
    }
    if (m_currentGroupSession.value() == name) {
        // Closes the panel and empties its list, as the folder it showed is gone.
        m_showHideSession.set(false);
        m_hideSessionList.set({});
    }
    onConversationChanged({});
}

void TimSessionService::updateStatus(const QMap<QString, ImUserStatus> &statuses)
{
    // Works on the existing rows, so a status change needs no reload.
    m_rows.updateOnlineStatuses(statuses);
    _publish();
}

// --- opening ---------------------------------------------------------------

void TimSessionService::_openFolderPanel(const QString &name)
{
    // Name and members are set before the flag, so whoever reacts to the panel being shown finds
    // its content in place.
    m_currentGroupSession.set(name);
    showGroupSessionList(name);
    m_showHideSession.set(true);
}

// Opens the row or folder member that already has this ID, and adds a row only if there is none.
// What is found wins over the argument, so a chat started from a bare profile opens with the data
// the list already holds.
void TimSessionService::onInsertConversation(const ImConversation &conversation)
{
    const QString &id = conversation.conversationID;
    std::optional<ImConversation> taken;
    for (qsizetype i = 0; i < m_rows.pinnedCount(); ++i) {
        if (m_rows.at(i).conversation.conversationID == id)
            taken = m_rows.at(i).conversation; // the last such row
    }
    if (!taken) {
        for (qsizetype i = m_rows.pinnedCount(); i < m_rows.size(); ++i) {
            const ZelkoConversation &row = m_rows.at(i);
            // A row without members is compared by its own ID. A folder with members is searched
            // through them instead, and its own ID is not compared.
            if ((!row.members || row.members->isEmpty()) && row.conversation.conversationID == id) {
                taken = row.conversation;
                break;
            }
            if (!row.members)
                continue;
            const auto member = std::find_if(row.members->cbegin(), row.members->cend(),
                                             [&](const ImConversation &m) { return m.conversationID == id; });
            if (member != row.members->cend()) {
                taken = *member;
                // The match sits inside a folder, so its panel is opened as well to make the
                // selected conversation visible.
                _openFolderPanel(row.folderName.value_or(QString()));
                break;
            }
        }
    }
    if (!taken) {
        // Put on top rather than sorted: a chat without messages has order key 0 and would land at
        // the bottom.
        m_rows.putOnTop(rowOf(conversation, m_userStatus.value()));
        _publish();
        taken = conversation;
    }
    _selectSession(*taken);
}

void TimSessionService::_selectSession(const ImConversation &conversation)
{
    // A folder is recognised by its ID and cannot become the open chat: its panel opens and
    // `m_current` stays as it was.
    if (ConversationId::isFolder(conversation.conversationID)) {
        _openFolderPanel(ConversationId::folderName(conversation.conversationID));
        return;
    }
    const std::optional<ImConversation> &open = m_current.value();
    // Selecting the open chat again does nothing, so it sends neither a second signal nor an
    // unread clear.
    if (open && open->conversationID == conversation.conversationID)
        return;

    // Set before `conversationOpened` is emitted, so that receivers already read the new chat from
    // the state.
    m_current.set(conversation);
    if (conversation.unreadCount > 0)
        cleanSessionUnreadCount(conversation.conversationID);
    emit conversationOpened(conversation);
}

void TimSessionService::startChatSession(const std::optional<ImUserInfo> &userInfo,
                                         const std::optional<ImGroupInfo> &groupInfo)
{
    ImConversation conversation;
    conversation.recvOpt = ImReceiveOpt::Receive;
    if (userInfo) {
        // A given user takes precedence over a group. With an empty user ID nothing is opened,
        // even if a group was passed too.
        const QString userID = userInfo->getUserId().value_or(QString());
        if (userID.isEmpty())
            return;
        conversation.conversationID = ConversationId::c2c(userID);
        conversation.type = ImConversationType::C2C;
        conversation.userID = userID;
        conversation.showName = userInfo->getName();
        // The picture comes from the user profile if there is one, otherwise from the friend
        // entry; with neither it stays at its default.
        if (userInfo->userProfile)
            conversation.faceUrl = userInfo->userProfile->faceUrl;
        else if (userInfo->friendInfo)
            conversation.faceUrl = userInfo->friendInfo->userProfile.faceUrl;
    } else if (groupInfo && !groupInfo->groupID.isEmpty()) {
        conversation.conversationID = ConversationId::group(groupInfo->groupID);
        conversation.type = ImConversationType::Group;
        conversation.groupID = groupInfo->groupID;
        conversation.showName = groupInfo->groupName;
        conversation.faceUrl = groupInfo->faceUrl;
        conversation.groupType = groupInfo->groupType;
    } else {
        return;
    }
    onInsertConversation(conversation);
}

void TimSessionService::showGroupSessionList(const QString &name)
{
    const int index = m_rows.folderIndex(name);
    // Copies the members, so callers repeat this after changing the folder. An unknown name, or a
    // folder without members, gives an empty list.
    m_hideSessionList.set(index < 0 ? QList<ImConversation>{}
                                    : m_rows.otherAt(index).members.value_or(QList<ImConversation>{}));
}

void TimSessionService::cleanSessionUnreadCount(const QString &conversationID)
{
    // An entry in `m_unreadClears` means a clear is running for that ID, and its value tells
    // whether another must follow. Three calls during one request just set the flag three times,
    // so a single further request is sent.
    const auto running = m_unreadClears.find(conversationID);
    if (running != m_unreadClears.end()) {
        *running = true;
        return;
    }
    // Inserted before the coroutine starts, because `_clearUnread()` reads the entry after its
    // request and removes it at the end.
    m_unreadClears.insert(conversationID, false);
    _clearUnread(conversationID);
}

// The ID is taken by value so that the coroutine owns it; a reference could dangle once the caller
// has returned during the wait.
QCoro::Task<void> TimSessionService::_clearUnread(QString conversationID)
{
    QPointer<TimSessionService> self(this);
    bool again = true;
    while (again) {
        // The service counts a message before it tells anyone of it: a clear
        // sent after the last one arrived clears them all.
        co_await m_sdk.cleanConversationUnreadMessageCount(conversationID);
        if (!self)
            co_return;
        // Reads the flag and lowers it before the next request goes out, so a call arriving during
        // that request raises it again and is not lost. The loop depends on this flag alone: the
        // result of a clear is not looked at, and a failed one is not repeated.
        again = m_unreadClears.value(conversationID);
        m_unreadClears[conversationID] = false;
    }
    m_unreadClears.remove(conversationID);
}

// --- operations ------------------------------------------------------------

QCoro::Task<bool> TimSessionService::pinConversation(ImConversation conversation, bool pinned)
{
    QPointer<TimSessionService> self(this);
    const ImResult result = co_await m_sdk.pinConversation(conversation.conversationID, pinned);
    if (!self)
        co_return false;
    // The rows change after the service has agreed; on failure they stay as they are and the
    // caller gets false.
    if (result.ok()) {
        conversation.isPinned = pinned;
        // Its row changes and moves between the parts.
        if (pinned)
            m_rows.placePinned(rowOf(conversation, m_userStatus.value()));
        else
            m_rows.placeOther(rowOf(conversation, m_userStatus.value()));
    }
    onConversationChanged({});
    co_return result.ok();
}

QCoro::Task<bool> TimSessionService::deleteConversation(ImConversation conversation)
{
    QPointer<TimSessionService> self(this);
    const ImResult result = co_await m_sdk.deleteConversation(conversation.conversationID);
    if (!self)
        co_return false;
    if (result.ok()) {
        // Removes its own row; copies inside folders are separate and are taken out one folder at
        // a time below.
        m_rows.removeEverywhere(conversation.conversationID);
        for (const QString &name : std::as_const(conversation.conversationGroupList)) {
            // The index is fetched per name, as re-sorting one folder can shift the others.
            const int index = m_rows.folderIndex(name);
            if (index < 0)
                continue;
            m_rows.editOther(index, [&](ZelkoConversation &folder) {
                removeFolderMember(folder, conversation.conversationID);
            });
            m_rows.resortOther(index);
            if (name == m_currentGroupSession.value())
                showGroupSessionList(name);
        }
    }
    onConversationChanged({});
    co_return result.ok();
}

QCoro::Task<int> TimSessionService::createConversationGroup(QString name)
{
    QPointer<TimSessionService> self(this);
    const QStringList none;
    const ImResult result = co_await m_sdk.createConversationGroup(name, none);
    // The code lives in the coroutine's own frame, so it can still be returned when the service is
    // gone; just the row is skipped.
    if (!self)
        co_return result.code;
    if (result.ok()) {
        m_rows.placeOther(ZelkoConversation::newFolder(name, QDateTime::currentSecsSinceEpoch()));
        onConversationChanged({});
    }
    co_return result.code;
}

// Sends the request and leaves the rows alone; they follow when the SDK reports the change to the
// listener methods. No member is used after the wait, so no `QPointer` is needed. The same holds
// for the three methods below.
QCoro::Task<int> TimSessionService::addConversationsToGroup(QString name, QString conversationID)
{
    const QStringList ids{conversationID};
    const ImResult result = co_await m_sdk.addConversationsToGroup(name, ids);
    co_return result.code;
}

QCoro::Task<void> TimSessionService::removeHideConversation(QString name, ImConversation conversation)
{
    const QStringList ids{conversation.conversationID};
    co_await m_sdk.deleteConversationsFromGroup(name, ids);
}

QCoro::Task<void> TimSessionService::removeHideGroup(QString name)
{
    co_await m_sdk.deleteConversationGroup(name);
}

QCoro::Task<void> TimSessionService::renameGroup(QString newName, QString oldName)
{
    // The order of the names is swapped: this method takes the new one first, the SDK call the old
    // one.
    co_await m_sdk.renameConversationGroup(oldName, newName);
}

// Requests a clear of the unread count for each member. One whose clear is already running gets
// its repeat flag set instead of a second parallel request.
void TimSessionService::markAllUnread(const ZelkoConversation &folder)
{
    for (const ImConversation &member : folder.members.value_or(QList<ImConversation>{}))
        cleanSessionUnreadCount(member.conversationID);
}

void TimSessionService::markAllNotNotify(const ZelkoConversation &folder)
{
    // Sends one request per member without waiting for the answers. The peer ID is tried first,
    // then the group ID; a member with neither is skipped.
    for (const ImConversation &member : folder.members.value_or(QList<ImConversation>{})) {
        const QString peer = peerUserIdOf(member);
        const QString group = groupIdOf(member);
        if (!peer.isEmpty())
            m_sdk.setC2CReceiveMessageOpt({peer}, ImReceiveOpt::NotNotify);
        else if (!group.isEmpty())
            m_sdk.setGroupReceiveMessageOpt(group, ImReceiveOpt::NotNotify);
    }
}

// --- search box ------------------------------------------------------------

void TimSessionService::_clearHits()
{
    m_searchLocalMessage.set(std::nullopt);
    m_searchLocalFriend.set(std::nullopt);
    m_searchGroupFriend.set(std::nullopt);
}

void TimSessionService::search(const QString &text)
{
    m_searchSession.set(text);
    if (text.isEmpty()) {
        // Without this stop, a search still waiting would fire for text that has already been
        // deleted.
        m_searchPause.stop();
        _clearHits();
        return;
    }
    // Searches once the text has stayed the same for the pause; a text typed
    // meanwhile restarts the wait.
    m_pendingSearch = text;
    // Starting a running timer begins its wait again. With a delay of 300 ms, texts typed at 0 and
    // 200 ms lead to one search at 500 ms, for the second text.
    m_searchPause.start();
}

void TimSessionService::_searchPending()
{
    emit searchRequested(m_pendingSearch);
}

void TimSessionService::clearInputSearch()
{
    if (m_searchField)
        m_searchField->set(QString());
    _clearHits();
}

void TimSessionService::reset()
{
    // Makes a load that is still waiting end without writing its answer into the cleared list.
    ++m_loadGeneration;
    m_searchPause.stop();
    // Clears in flight end with their request; none follows for the user who left.
    for (bool &again : m_unreadClears)
        again = false;
    m_rows.clear();
    // Has to be emptied along with the rows, since `findConversation()` falls back on it and would
    // still return the former user's conversations.
    m_raw.clear();
    _publish();
    m_current.set(std::nullopt);
    m_currentGroupSession.set(QString());
    m_showHideSession.set(false);
    m_hideSessionList.set({});
    m_selectMoreSession.set(std::nullopt);
    m_moveConversation.set(std::nullopt);
    m_searchSession.set(QString());
    _clearHits();
    m_showLocalFriendCount.set(3);
    m_showLocalGroupCount.set(3);
    if (m_searchField)
        m_searchField->set(QString());
}

} // namespace zelko
