/*
 * Fills the message list of the open conversation and that of the history dialog page by page from
 * the SDK, and applies revokes, deletes, clears, pins and searches. Scrolling and locating a
 * message both go through _nextPage to _historyPage, which moves the cursor for the next page and
 * notes when the end is reached. Requests under way are kept by key in one shared set, and a
 * generation counter drops main-list answers that arrive after another first page or a reset. Once
 * a page is listed, the user's own friend remarks are looked up and put into its group tips.
 * Coroutines hold a QPointer across a wait and test it before touching members again.
 */
#include "im/message/tim_message_service.h"

#include "common/logging.h"
#include "im/message_summary.h"
#include "im/conversation/tim_session_service.h"
#include "im/records/search_results.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace zelko {

namespace {

// Names one page request. Group "g1" after message "m9" gives "group\ng1\nm9", and the first page
// of user "u1" gives "c2c\nu1\n". The prefix keeps a user and a group with the same ID apart.
QString pageKey(bool group, const QString &targetID, const std::optional<QString> &lastMsgID)
{
    return (group ? QStringLiteral("group\n") : QStringLiteral("c2c\n")) + targetID + QLatin1Char('\n')
           + lastMsgID.value_or(QString());
}

// For the main list a null and an empty ID both mean the first page. The history dialog differs:
// there an empty ID means the end.
bool isFirstPage(const std::optional<QString> &lastMsgID)
{
    return !lastMsgID || lastMsgID->isEmpty();
}

} // namespace

TimMessageService::TimMessageService(ImSdk &sdk, TimService &tim,
                                     State<std::optional<ImConversation>> &currentConversation,
                                     State<std::optional<ImMessage>> &replyMessage, TimSessionService &sessions,
                                     Options options, QObject *parent)
    : QObject(parent),
      m_sdk(sdk),
      m_tim(tim),
      m_current(currentConversation),
      m_reply(replyMessage),
      m_sessions(sessions),
      m_options(options)
{
    // The timer is set up and connected here but started by jumpToIndex.
    m_flash.setInterval(m_options.flashStepMs);
    connect(&m_flash, &QTimer::timeout, this, [this] {
        // "", value, "", value, "", value, "": three flashes, ending unlit.
        m_findLocationMessage.set(m_flashStep % 2 == 0 ? QString() : m_flashValue);
        if (++m_flashStep >= 7)
            m_flash.stop();
    });
    _listen();
}

TimMessageService::~TimMessageService()
{
    // Runs in the destructor body, while the members still exist.
    _unlisten();
}

// --- main list -------------------------------------------------------------

QCoro::Task<std::optional<QList<ImMessage>>> TimMessageService::getC2CHistoryMessageList(
    QString userID, std::optional<QString> lastMsgID)
{
    co_return co_await _historyPage(false, userID, lastMsgID);
}

QCoro::Task<std::optional<QList<ImMessage>>> TimMessageService::getGroupHistoryMessageList(
    QString groupID, std::optional<QString> lastMsgID)
{
    co_return co_await _historyPage(true, groupID, lastMsgID);
}

// Loads one page into the main list. An empty list as result means the end of the history; null
// means the page was skipped, failed or came too late, so callers must not read null as the end.
QCoro::Task<std::optional<QList<ImMessage>>> TimMessageService::_historyPage(bool group, QString targetID,
                                                                             std::optional<QString> lastMsgID)
{
    const bool first = isFirstPage(lastMsgID);
    // A first page starts a new list. Without this, a chat read to its end would block loading in
    // the next one.
    if (first)
        m_noMoreHistory = false;
    if (m_noMoreHistory)
        co_return std::nullopt;
    // The same page asked again while it is on its way (fast scrolling)
    // would be appended twice.
    const QString key = pageKey(group, targetID, first ? std::nullopt : lastMsgID);
    if (m_pagesInFlight.contains(key))
        co_return std::nullopt;
    m_pagesInFlight.insert(key);
    // A first page raises the generation and later pages take the current one. If an older page
    // leaves under 4 and another chat opens with 5, the answer for 4 no longer matches and is
    // dropped.
    const int generation = first ? ++m_listGeneration : m_listGeneration;
    const std::optional<QString> anchor = first ? std::nullopt : lastMsgID;

    QPointer<TimMessageService> self(this);
    QCoro::Task<ImResultOf<QList<ImMessage>>> request =
        group ? m_sdk.getGroupHistoryMessageList(targetID, m_options.pageSize, anchor)
              : m_sdk.getC2CHistoryMessageList(targetID, m_options.pageSize, anchor);
    const ImResultOf<QList<ImMessage>> result = co_await std::move(request);
    if (!self)
        co_return std::nullopt;
    // The key is freed and the signal sent before the generation test, so a page that came too
    // late can be asked for again and locateMessageById does not keep waiting for it.
    m_pagesInFlight.remove(key);
    emit pageFinished();
    // Another conversation was opened (or the user changed) meanwhile: the
    // page belongs to a list no longer shown.
    if (generation != m_listGeneration)
        co_return std::nullopt;

    std::optional<QList<ImMessage>> page;
    if (result.ok())
        page = result.data;
    if (first)
        m_messageList.initMessageList(page);
    else
        m_messageList.addMessageList(page);
    // Started without waiting, so the page is returned before the remarks are known. It has to
    // follow the insertion, because remarks are applied by replacing listed rows by ID.
    if (page)
        putOwnRemarksInTips(*page);
    if (page && page->isEmpty()) {
        // Further pages are refused until a first page or a reset clears the flag. The cursor
        // keeps its last message.
        m_noMoreHistory = true;
        co_return page;
    }
    // The last message of the page is the anchor for the next one. A failed page clears the
    // cursor, so the next request starts again from the first page.
    m_lastMessage.set(page ? std::optional<ImMessage>(page->last()) : std::nullopt);
    co_return page;
}

// Continues from the cursor. The user ID wins when both IDs are given, and without a cursor this
// is a first page.
QCoro::Task<std::optional<QList<ImMessage>>> TimMessageService::_nextPage(QString groupID, QString userID)
{
    const std::optional<ImMessage> &cursor = m_lastMessage.value();
    const std::optional<QString> lastMsgID = cursor ? std::optional<QString>(cursor->msgID) : std::nullopt;
    if (!userID.isEmpty())
        co_return co_await _historyPage(false, userID, lastMsgID);
    if (!groupID.isEmpty())
        co_return co_await _historyPage(true, groupID, lastMsgID);
    co_return std::nullopt;
}

// Must give the same key that _historyPage builds for the request _nextPage would make, with the
// same choice of user over group and the same handling of an empty cursor. Otherwise
// locateMessageById would miss a page under way.
QString TimMessageService::_nextPageKey(const QString &groupID, const QString &userID) const
{
    const std::optional<ImMessage> &cursor = m_lastMessage.value();
    const std::optional<QString> lastMsgID = cursor ? std::optional<QString>(cursor->msgID) : std::nullopt;
    const bool group = userID.isEmpty();
    return pageKey(group, group ? groupID : userID, isFirstPage(lastMsgID) ? std::nullopt : lastMsgID);
}

void TimMessageService::onScrolled(int position, int maximum)
{
    // With a margin of 100 and a maximum of 1000, position 900 asks for a page and 899 does not.
    // The flag makes the event after a request clear it and ask for nothing, which thins out the
    // burst of events near the end.
    if (position < maximum - m_options.scrollLoadMargin || m_pageRequested) {
        m_pageRequested = false;
        return;
    }
    m_pageRequested = true;
    const std::optional<ImConversation> &open = m_current.value();
    if (open)
        _nextPage(open->groupID, open->userID);
}

// Searches the loaded rows and loads further pages until the message turns up, the history ends or
// a page brings nothing. Returns the row index and leaves the ID in m_findLocationMessage, which
// jumpToIndex reads for the flash.
QCoro::Task<std::optional<int>> TimMessageService::locationMessageById(QString msgID, QString groupID,
                                                                       QString userID)
{
    QPointer<TimMessageService> self(this);
    for (;;) {
        const QList<MessageData> rows = m_messageList.value();
        for (int index = 0; index < rows.size(); ++index) {
            if (rows.at(index).message.msgID == msgID) {
                m_findLocationMessage.set(msgID);
                co_return index;
            }
        }
        if (m_noMoreHistory || (userID.isEmpty() && groupID.isEmpty()))
            co_return std::nullopt;
        // Asking for the same page again would return null from _historyPage, which the code below
        // takes as the end of the search.
        if (m_pagesInFlight.contains(_nextPageKey(groupID, userID))) {
            // A scroll already asked for that page: look again once it is in.
            co_await qCoro(this, &TimMessageService::pageFinished);
            if (!self)
                co_return std::nullopt;
            continue;
        }
        const std::optional<QList<ImMessage>> page = co_await _nextPage(groupID, userID);
        if (!self || !page || page->isEmpty())
            co_return std::nullopt;
    }
}

// Index -1 skips the scroll and just starts the flash.
void TimMessageService::jumpToIndex(int index)
{
    if (index != -1)
        emit scrollToRowRequested(index);
    // The ID is saved first because the timer overwrites m_findLocationMessage with each step.
    // Resetting the step lets a new jump restart a flash that is still running.
    m_flashValue = m_findLocationMessage.value().value_or(QString());
    m_flashStep = 0;
    m_flash.start();
}

// --- history dialog --------------------------------------------------------

QCoro::Task<void> TimMessageService::getHistoryMessageList(QString groupID, QString userID,
                                                           std::optional<QString> lastMsgID)
{
    if (lastMsgID && lastMsgID->isEmpty())
        co_return; // the end was reached
    // The group ID wins here when both are given, the reverse of _nextPage.
    const bool group = !groupID.isEmpty();
    // The extra prefix keeps this request apart from one for the same page of the main list, since
    // both share the set.
    const QString key = QStringLiteral("history\n") + pageKey(group, group ? groupID : userID, lastMsgID);
    if (m_pagesInFlight.contains(key))
        co_return;
    m_pagesInFlight.insert(key);
    QPointer<TimMessageService> self(this);
    QCoro::Task<ImResultOf<QList<ImMessage>>> request =
        group ? m_sdk.getGroupHistoryMessageList(groupID, m_options.historyPageSize, lastMsgID)
              : m_sdk.getC2CHistoryMessageList(userID, m_options.historyPageSize, lastMsgID);
    const ImResultOf<QList<ImMessage>> result = co_await std::move(request);
    if (!self)
        co_return;
    m_pagesInFlight.remove(key);
    if (!result.ok())
        co_return; // a failed page is not the end: the next scroll asks again
    if (!lastMsgID)
        m_historyList.initMessageList(result.data);
    else
        m_historyList.addMessageList(result.data);
    putOwnRemarksInTips(result.data, true);
    // An empty page stores an empty string, which is not null: passed back as lastMsgID it stops
    // the loading above. Null means that nothing has been loaded yet.
    m_historyLastMessage.set(result.data.isEmpty() ? QString() : result.data.last().msgID);
}

// Collects the people named in the group tips, asks for their friend data in one call and replaces
// the rows whose remarks changed. Takes the messages by value, as callers do not wait for it.
QCoro::Task<void> TimMessageService::putOwnRemarksInTips(QList<ImMessage> messages, bool historyDialog)
{
    QStringList named;
    for (const ImMessage &m : std::as_const(messages)) {
        if (!m.groupTipsElem)
            continue;
        // The operator is added to the members so that both get remarks. Each ID is asked for
        // once, however many tips name it.
        for (const ImGroupMemberBrief &person : m.groupTipsElem->memberList + QList{m.groupTipsElem->opMember}) {
            if (!person.userID.isEmpty() && !named.contains(person.userID))
                named.append(person.userID);
        }
    }
    if (named.isEmpty())
        co_return;
    QPointer<TimMessageService> self(this);
    const ImResultOf<QList<ImFriendInfoResult>> friends = co_await m_sdk.getFriendsInfo(named);
    if (!self || !friends.ok())
        co_return;
    QHash<QString, QString> remarks;
    for (const ImFriendInfoResult &result : friends.data) {
        if (!result.friendInfo.friendRemark.isEmpty())
            remarks.insert(result.friendInfo.userID, result.friendInfo.friendRemark);
    }
    if (remarks.isEmpty())
        co_return;
    MessageListNotifier &list = historyDialog ? m_historyList : m_messageList;
    // Each message is copied, changed and handed back to the list, so rows without a new remark
    // are not touched.
    for (ImMessage m : std::as_const(messages)) {
        if (!m.groupTipsElem)
            continue;
        bool changed = false;
        const auto putRemark = [&](ImGroupMemberBrief &person) {
            // A person without a remark gives an empty string here, so an existing remark is not
            // wiped.
            const QString remark = remarks.value(person.userID);
            if (!remark.isEmpty() && person.friendRemark != remark) {
                person.friendRemark = remark;
                changed = true;
            }
        };
        putRemark(m.groupTipsElem->opMember);
        for (ImGroupMemberBrief &person : m.groupTipsElem->memberList)
            putRemark(person);
        // A row no longer listed (another conversation was opened) is left alone.
        if (changed)
            list.replaceMessage(m.msgID, m);
    }
}

// --- other operations ------------------------------------------------------

QStringList TimMessageService::_selectedIds(bool history, const std::optional<MessageData> &msg) const
{
    // A given message takes the place of the selection even when it has no ID. The result is then
    // empty, and the selected rows are not used instead.
    if (msg)
        return msg->message.msgID.isEmpty() ? QStringList{} : QStringList{msg->message.msgID};
    QStringList ids;
    for (const MessageData &row : (history ? m_historyList : m_messageList).value()) {
        if (row.isSelected && !row.message.msgID.isEmpty())
            ids.append(row.message.msgID);
    }
    return ids;
}

// Both lists change after the SDK has accepted the revoke, so a refused one leaves them as they
// are. The code is returned in either case.
QCoro::Task<int> TimMessageService::sendRevokeMessage(MessageData row)
{
    QPointer<TimMessageService> self(this);
    const ImResult result = co_await m_sdk.revokeMessage(row.message);
    qCInfo(lcIm) << "revoke ====  " << result.code;
    if (self && result.ok()) {
        m_messageList.revokeMessage(row.message.msgID);
        m_historyList.revokeMessage(row.message.msgID);
    }
    co_return result.code;
}

void TimMessageService::deleteMessage(bool history, const std::optional<MessageData> &msg)
{
    // The IDs are read before any row is dropped, since afterwards the selection could no longer
    // be read from the list. A failed send without an ID gives an empty list, so the SDK is not
    // called and just the row goes.
    const QStringList ids = _selectedIds(history, msg);
    if (!ids.isEmpty())
        m_sdk.deleteMessages(ids);
    // Every list that shows a deleted message drops it, whichever list it
    // was picked in; a row without an ID (a send that failed) is dropped too.
    if (msg)
        m_messageList.deleteMessage(msg);
    else if (!history)
        m_messageList.deleteMessage(std::nullopt);
    m_messageList.deleteMessages(ids);
    m_historyList.deleteMessages(ids);
}

QCoro::Task<bool> TimMessageService::clearHistoryMessageList(std::optional<QString> groupID,
                                                             std::optional<QString> userID)
{
    QPointer<TimMessageService> self(this);
    ImResult result;
    // The user ID wins over the group ID. With neither, the result is false and the SDK is not
    // called.
    if (userID && !userID->isEmpty())
        result = co_await m_sdk.clearC2CHistoryMessage(*userID);
    else if (groupID && !groupID->isEmpty())
        result = co_await m_sdk.clearGroupHistoryMessage(*groupID);
    else
        co_return false;
    // A refused clear keeps the history: the list stays as it is.
    if (self && result.ok())
        m_messageList.clearMessage();
    co_return result.ok();
}

void TimMessageService::setMessageNotNotify(const std::optional<QString> &groupID, bool notNotify,
                                            const std::optional<QString> &userID)
{
    // Maps the flag to the SDK's option. The request is not awaited, and nothing is sent when both
    // IDs are missing or empty.
    const int opt = notNotify ? ImReceiveOpt::NotNotify : ImReceiveOpt::Receive;
    if (userID && !userID->isEmpty())
        m_sdk.setC2CReceiveMessageOpt({*userID}, opt);
    else if (groupID && !groupID->isEmpty())
        m_sdk.setGroupReceiveMessageOpt(*groupID, opt);
}

QCoro::Task<int> TimMessageService::pinGroupMessage(QString groupID, bool pinned, ImMessage message)
{
    QPointer<TimMessageService> self(this);
    const ImResult result = co_await m_sdk.pinGroupMessage(groupID, message, pinned);
    // The pinned list is loaded again after success and awaited, so it is up to date when the
    // caller resumes. The returned code is that of the pin itself, even if the reload fails.
    if (self && result.ok())
        co_await getPinnedGroupMessageList(groupID);
    co_return result.code;
}

QCoro::Task<std::optional<QList<ImMessage>>> TimMessageService::getPinnedGroupMessageList(QString groupID)
{
    QPointer<TimMessageService> self(this);
    const ImResultOf<QList<ImMessage>> result = co_await m_sdk.getPinnedGroupMessageList(groupID);
    if (!self)
        co_return std::nullopt;
    // The list belongs to the open group; a late answer for another group
    // is not shown.
    const std::optional<ImConversation> &open = m_current.value();
    // With group g1 open, an answer for g2 is returned to the caller but leaves the shown list
    // alone. A failure for the open group empties the list and returns null.
    if (!open || open->groupID.isEmpty() || open->groupID == groupID)
        m_pinedMessageList.set(result.ok() ? result.data : QList<ImMessage>{});
    if (!result.ok())
        co_return std::nullopt;
    co_return QList<ImMessage>(result.data);
}

// Null stands for both a failed lookup and an unknown ID. No QPointer is needed, as no member is
// used after the wait.
QCoro::Task<std::optional<ImMessage>> TimMessageService::findMessageById(QString msgID)
{
    const QStringList ids{msgID};
    const ImResultOf<QList<ImMessage>> result = co_await m_sdk.findMessages(ids);
    if (!result.ok() || result.data.isEmpty())
        co_return std::nullopt;
    co_return ImMessage(result.data.first());
}

QCoro::Task<std::optional<QList<ImMessage>>> TimMessageService::downloadMessageList(ImMessage merged)
{
    QPointer<TimMessageService> self(this);
    const ImResultOf<QList<ImMessage>> result = co_await m_sdk.downloadMergerMessage(merged);
    qCDebug(lcIm) << "ddddddddddddd  " << result.code << result.data.size();
    if (!self)
        co_return std::nullopt;
    // A failed download empties the list, so the contents of the merged message opened before do
    // not stay on show.
    m_mergerMessageList.set(result.ok() ? result.data : QList<ImMessage>{});
    if (!result.ok())
        co_return std::nullopt;
    co_return QList<ImMessage>(result.data);
}

QCoro::Task<void> TimMessageService::searchLocalMessages(QString keyword, std::optional<QString> conversationID)
{
    QPointer<TimMessageService> self(this);
    const QStringList keywords{keyword};
    const QList<int> types{ImElemType::Text};
    const ImResultOf<ImMessageSearchResult> result =
        co_await m_sdk.searchLocalMessages(keywords, types, conversationID);
    if (!self)
        co_return;
    // The search box moved on (or was emptied) while this search ran.
    if (!conversationID && m_sessions.searchSessionProvider().value() != keyword)
        co_return;
    State<std::optional<LocalMessageResult>> &hits = m_sessions.searchLocalMessageProvider();
    if (!result.ok() || result.data.messageSearchResultItems.isEmpty() || result.data.totalCount < 1) {
        // No hits are published as null, not as a result with zero items.
        hits.set(std::nullopt);
        co_return;
    }
    LocalMessageResult published;
    // This is the SDK's total. Conversations not found below are left out of the items but not
    // subtracted, so it can be greater than the rows show.
    published.totalCount = result.data.totalCount;
    for (const ImMessageSearchResultItem &item : result.data.messageSearchResultItems) {
        // Any conversation of the current list (also one that arrived after
        // the list was loaded).
        const std::optional<ImConversation> conversation = m_sessions.findConversation(item.conversationID);
        if (!conversation)
            continue;
        LocalMessage hit;
        hit.matchCount = item.messageCount;
        // The highlighted line comes from the first matching message, while the hit keeps the full
        // list.
        if (!item.messageList.isEmpty())
            hit.summaryRuns = highlightRuns(messageToText(item.messageList.first()), keyword,
                                            RunColor::MessagePlain);
        hit.messages = item.messageList;
        hit.conversation = *conversation;
        published.items.append(hit);
    }
    hits.set(published);
}

// Returns the service to its state before any conversation was opened, for instance when the user
// changes.
void TimMessageService::reset()
{
    // Makes main-list pages still under way count as too late, so they cannot fill the emptied
    // list. Clearing the keys next lets the same pages be asked for again at once.
    ++m_listGeneration;
    m_pagesInFlight.clear();
    m_noMoreHistory = false;
    m_pageRequested = false;
    m_flash.stop();
    // The timer is stopped and the typing state cleared by hand, so no later tick is needed for
    // it.
    m_typingReset.stop();
    m_inputting.set(false);
    m_messageList.initMessageList(QList<ImMessage>{});
    m_historyList.initMessageList(QList<ImMessage>{});
    m_lastMessage.set(std::nullopt);
    // Null and not an empty string, which getHistoryMessageList would take as the end of the
    // history.
    m_historyLastMessage.set(std::nullopt);
    m_findLocationMessage.set(std::nullopt);
    m_mergerMessageList.set({});
    m_pinedMessageList.set({});
    m_enableSelectMessage.set(false);
    m_enableHistorySelectMessage.set(false);
}

} // namespace zelko
