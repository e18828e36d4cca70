#pragma once

// Signed-in clients for the chat screens' tests: fresh IM accounts in a live
// stand-in, an app context per user, messages between them, and answers to
// the modal dialogs a screen opens.

#include "account/storage_service.h"
#include "context/app_context.h"
#include "friend_test_support.h"
#include "im/conversation/tim_session_service.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/friend/tim_friend_service.h"
#include "im/message/tim_message_service.h"
#include "im/tim_service.h"
#include "platform/preferences_store.h"
#include "sign_in_fixture.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace chatui {

using namespace zelko;

class Clients
{
public:
    bool start()
    {
        return m_dir.isValid() && m_server.start(friendtest::serverArgs());
    }

    const DevServerProcess &server() const { return m_server; }

    // New accounts "<stem><serial>" for each stem.
    QStringList newUsers(const QStringList &stems)
    {
        ++m_serial;
        QStringList ids;
        for (const QString &stem : stems)
            ids.append(stem + QString::number(m_serial));
        return friendtest::addAccounts(m_server, ids) ? ids : QStringList();
    }

    // A context signed in to the IM service as `id`, its conversation list loaded.
    std::unique_ptr<AppContext> signIn(const QString &id)
    {
        AppConfig config = sign_in_fixture::configFor(m_server);
        config.set(QStringLiteral("im_app_id"), friendtest::kAppId);
        auto context = std::make_unique<AppContext>(
            config, std::make_unique<PreferencesStore>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_serial))));
        context->storageService().setKeyPrefix(id);
        if (!QCoro::waitFor(context->timService().login(id, friendtest::sigOf(id))))
            return nullptr;
        QCoro::waitFor(context->timSessionService().getSessionList());
        return context;
    }

    // `from` asks `to` and `to` accepts (both into "我的好友").
    static bool befriend(AppContext &from, AppContext &to, const QString &fromId, const QString &toId)
    {
        const QString group = TimFriendGroupService::kDefaultFriendGroup;
        QCoro::waitFor(to.timFriendGroupService().createFriendGroup(group));
        QCoro::waitFor(from.timFriendGroupService().createFriendGroup(group));
        if (!QCoro::waitFor(from.timFriendService().addFriend(toId, group, QStringLiteral("hi"))))
            return false;
        if (!sign_in_fixture::waitUntil([&] {
                for (const NewFriendApply &apply : to.timFriendService().newFriendApplicationProvider().value()) {
                    if (apply.apply.userID == fromId)
                        return true;
                }
                return false;
            }))
            return false;
        return QCoro::waitFor(to.timFriendService().acceptAddFriend(fromId, group));
    }

    static bool send(AppContext &from, const QString &toUserId, const QString &text)
    {
        return QCoro::waitFor(from.timMessageService().sendTextMessage(text, {}, {}, toUserId));
    }

private:
    DevServerProcess m_server;
    QTemporaryDir m_dir;
    int m_serial = 0;
};

// The row of a conversation ID in the published list, or -1.
inline int rowIndexOf(AppContext &context, const QString &conversationID)
{
    const QList<ZelkoConversation> &rows = context.timSessionService().sessionListProvider().value();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).conversation.conversationID == conversationID)
            return i;
    }
    return -1;
}

// Runs `answer` on the next modal dialog as soon as it shows (polling the
// event loop, so that a dialog opened by `exec` gets its answer).
template <typename Dialog>
void answerNextDialog(std::function<void(Dialog *)> answer)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start();
}

} // namespace chatui
