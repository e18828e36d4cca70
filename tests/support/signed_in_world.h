#pragma once

// The signed-in world of the service and UI tests: a stand-in on loopback
// (demo seed, fresh accounts per test) and clients that are each a whole
// AppContext - the product's own wiring - signed in to the IM service.

#include "account/storage_service.h"
#include "common/app_config.h"
#include "context/app_context.h"
#include "dev_server_process.h"
#include "im/composer/tim_send_msg_body_service.h"
#include "im/conversation/tim_session_service.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/friend/tim_friend_service.h"
#include "im/message/tim_message_service.h"
#include "im/sdk/im_sdk.h"
#include "im/tim_service.h"
#include "im/user/user_presence.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace world {

using namespace zelko;

// The stand-in's IM settings (given on its command line).
inline const QString kAppId = QStringLiteral("1600077777");
inline const QByteArray kSigKey = "signed-in-world-user-sig-key";
// An address where no stand-in listens: such a client never connects.
inline const QString kNowhere = QStringLiteral("ws://127.0.0.1:9/im");

// The stand-in's command line: the demo seed and the IM settings above.
QStringList serverArgs();
// A valid user signature for `userId` (an hour long).
QString sigOf(const QString &userId);
// Creates accounts with these IM user IDs (nickname = ID upper-cased) in the
// running stand-in's database; false (with a warning) when that fails.
bool addAccounts(const DevServerProcess &server, const QStringList &userIds);
// The product's timings, shorter where tests wait on them; recordings and
// thumbnails go to `tempDir`.
ContextOptions testOptions(const QString &tempDir = {});
// Runs the event loop until `condition` holds (true) or the time is up (false).
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

// One client as the product wires it (an AppContext of its own, on a
// preferences file of its own), with its services under short names.
class ChatClient
{
public:
    // A client of the stand-in at `imUrl` (none: it never connects, events
    // are handled only when a test gives them).
    explicit ChatClient(const QString &imUrl = kNowhere, const QString &appId = kAppId, const QString &tempDir = {});
    explicit ChatClient(std::unique_ptr<AppContext> context);
    ~ChatClient();

    // The shown conversation list as "id" / "folder:name[m1,m2]" entries.
    QStringList rowIds() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;

public:
    std::unique_ptr<AppContext> context;
    ImSdk &sdk;
    TimService &tim;
    State<std::optional<ImConversation>> &current;
    State<UserStatusMap> &userStatus;
    State<std::optional<ImMessage>> &reply;
    TimSessionService *sessions;
    TimMessageService *messages;
    TimSendMsgBodyService *composer;
};

// The stand-in and the clients' preferences files.
class SignedInWorld
{
public:
    // Starts the stand-in (with `extraArgs` after the usual ones).
    bool start(const QStringList &extraArgs = {});
    const DevServerProcess &server() const { return m_server; }
    DevServerProcess &server() { return m_server; }

    // The settings of a client of this stand-in.
    AppConfig config() const;
    // A client, signed out, on a preferences file of its own.
    std::unique_ptr<AppContext> newContext();
    // New accounts "<stem><serial>", one per stem; empty when they cannot be made.
    QStringList newUsers(const QStringList &stems);
    // A client logged in to the IM service as `id` (its values kept under
    // the prefix `id`), its conversation list loaded; nullptr when the login fails.
    std::unique_ptr<AppContext> signIn(const QString &id);
    std::unique_ptr<ChatClient> signInClient(const QString &id);

    // `from` asks `to` and `to` accepts (both into "我的好友").
    static bool befriend(AppContext &from, AppContext &to, const QString &fromId, const QString &toId);
    static bool send(AppContext &from, const QString &toUserId, const QString &text);

private:
    DevServerProcess m_server;
    QTemporaryDir m_dir;
    int m_serial = 0;
};

} // namespace world
