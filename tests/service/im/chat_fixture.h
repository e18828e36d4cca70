/*
 * Builds the chat services around one SDK object so that tests can drive them without the
 * application. The SDK feeds the services, which share the current conversation, the user statuses
 * and the pending reply through State objects owned here. Sessions and messages need each other,
 * so one side of that pair is reached through a getter that is resolved on use. Delays and ticks
 * are set to a few milliseconds to keep tests short.
 */
#pragma once

#include "im/composer/tim_send_msg_body_service.h"
#include "im/conversation/tim_session_service.h"
#include "im/message/tim_message_service.h"
#include "im/sdk/remote_im_sdk.h"
#include "im/tim_service.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>

// One client of the chat services: an SDK connection, the IM core and the
// conversation, message and composer services wired as the state container
// wires them. Without a server URL it never connects (event handling only).
struct ChatClient
{
    // The lambdas below capture this, so the object has to stay where it was built; the unique_ptr
    // members and the declared destructor rule out copying and moving it.
    explicit ChatClient(const QString &imUrl = QStringLiteral("ws://127.0.0.1:9/im"), const QString &appId = {},
                        QString tempDir = {})
        : sdk(zelko::RemoteImSdk::Options{QUrl(imUrl), 8000, 100, 1000}),
          tim(sdk, zelko::TimService::Options{appId, 1000}, current, userStatus)
    {
        zelko::TimSessionService::Options sessionOptions;
        sessionOptions.searchDelayMs = 50;
        // The message service does not exist yet and takes *sessions itself, so it is handed over
        // as a getter. Calling that getter before messages is assigned below would dereference a
        // null pointer.
        sessions = std::make_unique<zelko::TimSessionService>(
            sdk, current, userStatus, [this]() -> zelko::TimMessageService & { return *messages; }, sessionOptions);
        zelko::TimMessageService::Options messageOptions;
        messageOptions.flashStepMs = 5;
        messages = std::make_unique<zelko::TimMessageService>(sdk, current, reply, *sessions, messageOptions);
        zelko::TimSendMsgBodyService::Options composerOptions;
        composerOptions.tickMs = 20;
        composerOptions.tempDir = std::move(tempDir);
        composer = std::make_unique<zelko::TimSendMsgBodyService>(*messages, current, reply, composerOptions);
        // Set last, once all three services exist. The third callback empties them, users before
        // the services they use, and then clears the current conversation.
        tim.setChatServices({
            [this]() -> zelko::TimSessionService & { return *sessions; },
            [this]() -> zelko::TimMessageService & { return *messages; },
            [this] {
                composer->reset();
                messages->reset();
                sessions->reset();
                current.set(std::nullopt);
            },
        });
    }

    ~ChatClient()
    {
        // Each service goes before the one it holds a reference to. The tim member is destroyed
        // later, so its getters must not be used from here on.
        composer.reset();
        messages.reset();
        sessions.reset();
    }

    zelko::RemoteImSdk sdk;
    zelko::State<std::optional<zelko::ImConversation>> current;
    zelko::State<zelko::UserStatusMap> userStatus;
    zelko::State<std::optional<zelko::ImMessage>> reply;
    zelko::TimService tim;
    std::unique_ptr<zelko::TimSessionService> sessions;
    std::unique_ptr<zelko::TimMessageService> messages;
    std::unique_ptr<zelko::TimSendMsgBodyService> composer;

    // The shown conversation list as "id" / "folder:name[m1,m2]" entries.
    QStringList rowIds() const
    {
        QStringList ids;
        for (const zelko::ZelkoConversation &row : sessions->sessionListProvider().value()) {
            if (!row.folderName) {
                ids << row.conversation.conversationID;
                continue;
            }
            QStringList members;
            for (const zelko::ImConversation &m : row.members.value_or(QList<zelko::ImConversation>{}))
                members << m.conversationID;
            // A folder "Work" holding a and b gives "folder:Work[a,b]", and one without members
            // gives "folder:Work[]".
            ids << QStringLiteral("folder:%1[%2]").arg(*row.folderName, members.join(u','));
        }
        return ids;
    }
};
