// The message service's part in the session: the SDK's message and group
// events, the opened conversation's history, the search box, and the
// signed-in user's state.

#include "im/message/tim_message_service.h"

#include "common/logging.h"
#include "im/conversation/conversation_target.h"
#include "im/conversation/tim_session_service.h"
#include "im/member_name.h"
#include "im/records/conversation_rows.h"
#include "im/records/custom_payloads.h"
#include "im/tim_service.h"

#include <QDir>

namespace zelko {

namespace {

// The file of `userID`'s sent files in `dataFolder`: the folder is named by
// the ID's bytes in hex, so no ID can name another path.
QString sentFilesPathOf(const QString &dataFolder, const QString &userID)
{
    return QDir(dataFolder).filePath(QStringLiteral("users/%1/sent_files.json")
                                         .arg(QString::fromLatin1(userID.toUtf8().toHex())));
}

} // namespace

void TimMessageService::_listen()
{
    m_typingReset.setSingleShot(true);
    m_typingReset.setInterval(m_options.typingResetMs);
    connect(&m_typingReset, &QTimer::timeout, this, [this] { m_inputting.set(false); });

    // Nothing of the user who leaves stays on screen; every session starts
    // from empty lists. The files this device sent are kept with the user's data.
    _openSentFiles(m_tim.loggedInUser());
    connect(&m_tim, &TimService::loggedInUserChanged, this, [this](const QString &userID) {
        reset();
        _openSentFiles(userID);
    });
    connect(&m_tim, &TimService::sessionStarted, this, &TimMessageService::reset);
    connect(&m_sessions, &TimSessionService::conversationOpened, this, &TimMessageService::_loadOpened);
    connect(&m_sessions, &TimSessionService::searchRequested, this,
            [this](const QString &text) { searchLocalMessages(text, std::nullopt); });
    m_tim.addListeners({.message = this, .group = this});
}

void TimMessageService::_unlisten()
{
    m_tim.removeListeners({.message = this, .group = this});
}

void TimMessageService::_openSentFiles(const QString &userID)
{
    m_sentFiles.open(userID.isEmpty() || m_options.dataFolder.isEmpty()
                         ? QString()
                         : sentFilesPathOf(m_options.dataFolder, userID));
}

// An opened conversation shows its newest page (and a group its pinned messages).
void TimMessageService::_loadOpened(const ImConversation &conversation)
{
    m_lastMessage.set(std::nullopt);
    if (conversation.conversationID.contains(ImConversationPrefix::C2C)) {
        getC2CHistoryMessageList(peerUserIdOf(conversation), std::nullopt);
    } else if (conversation.conversationID.contains(ImConversationPrefix::Group)) {
        const QString groupID = groupIdOf(conversation);
        getGroupHistoryMessageList(groupID, std::nullopt);
        getPinnedGroupMessageList(groupID);
    }
}

void TimMessageService::onNewMessage(const ImMessage &message)
{
    const std::optional<ImConversation> &open = m_current.value();
    if (TypingIndicator::isTypingMessage(message)) {
        // Only the peer of the open one-to-one conversation is shown typing;
        // an indicator from anyone else changes nothing.
        // (The conversation ID is the one field every conversation record has.)
        const QString peer = open && open->conversationID.startsWith(ImConversationPrefix::C2C)
                                 ? open->conversationID.mid(ImConversationPrefix::C2C.size())
                                 : QString();
        if (!peer.isEmpty() && message.sender == peer && message.groupID.isEmpty())
            _setTyping();
        return;
    }

    if (!open || open->conversationID != ConversationId::ofMessage(message)) {
        qCInfo(lcIm) << "新消息不在当前会话中， 不执行插入";
        return;
    }
    const QString conversationID = open->conversationID;
    messageListProvider().insertMessage(message);
    if (message.groupTipsElem)
        putOwnRemarksInTips({message});
    m_sessions.cleanSessionUnreadCount(conversationID);
}

void TimMessageService::onMessageRevoked(const QString &msgID, const ImGroupMemberBrief &revoker)
{
    Q_UNUSED(revoker)
    messageListProvider().revokeMessage(msgID);
}

void TimMessageService::_setTyping()
{
    m_inputting.set(true);
    m_typingReset.start(); // (re)arms the reset
}

void TimMessageService::onGroupDismissed(const QString &groupID, const ImGroupMemberBrief &opUser)
{
    const bool byMe = !opUser.userID.isEmpty() && opUser.userID == m_tim.loggedInUser();
    const LocalNotice notice = LocalNotice::groupDismissed(byMe, getName(opUser));
    sendLocalMessage(notice.text, groupID, notice.kind);
}

} // namespace zelko
