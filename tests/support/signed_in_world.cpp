/*
 * Sets up a local server with accounts and gives tests clients that are signed in to it.
 * SignedInWorld::start() must come first, because the clients' addresses and the account database
 * come from the running server. newUsers() then writes accounts straight into that database,
 * signIn() logs a fresh context in with a signature made here, and ChatClient wraps such a
 * context. Steps that run as coroutines are waited for with QCoro::waitFor(), so tests read as
 * plain sequential code.
 */
#include "signed_in_world.h"

#include "account/storage_service.h"
#include "im/composer/tim_send_msg_body_service.h"
#include "im/conversation/tim_session_service.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/friend/tim_friend_service.h"
#include "im/message/tim_message_service.h"
#include "im/tim_service.h"
#include "platform/preferences_store.h"
#include "user_sig.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace world {

// The server gets the same app ID and key that config() and sigOf() use; if they differed, the
// signatures made here would not match the server's key.
QStringList serverArgs()
{
    return {QStringLiteral("--seed=demo"), QStringLiteral("--im-app-id=") + kAppId,
            QStringLiteral("--user-sig-key=") + QString::fromLatin1(kSigKey)};
}

QString sigOf(const QString &userId)
{
    return devserver::issueUserSig(userId, QDateTime::currentSecsSinceEpoch() + 3600, kSigKey);
}

// The rows are inserted one by one without a transaction: after a failure the remaining IDs are
// skipped, but rows already written stay.
bool addAccounts(const DevServerProcess &server, const QStringList &userIds)
{
    // Counts across all calls in the process, which keeps phone, number and invite code distinct.
    // Serial 7 gives phone 17700000007, "ft7" and "FTI7".
    static int serial = 0;
    const QString connection = QStringLiteral("signed-in-world-accounts");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(server.dataDir() + QStringLiteral("/devserver.sqlite"));
        ok = db.open();
        QSqlQuery query(db);
        // The running server has the same file open, so a locked database is retried for up to 5
        // seconds instead of failing at once.
        query.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
        for (const QString &id : userIds) {
            ++serial;
            query.prepare(QStringLiteral("INSERT INTO accounts (phone, chat_id, chat_no, nickname, invite_code, "
                                         "created_at) VALUES (?, ?, ?, ?, ?, ?)"));
            query.addBindValue(QStringLiteral("1770000%1").arg(serial, 4, 10, QLatin1Char('0')));
            query.addBindValue(id);
            query.addBindValue(QStringLiteral("ft%1").arg(serial));
            query.addBindValue(id.toUpper());
            query.addBindValue(QStringLiteral("FTI%1").arg(serial));
            query.addBindValue(QDateTime::currentSecsSinceEpoch());
            if (ok && !query.exec()) {
                qWarning() << "account insert failed:" << query.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, hence the
    // inner block that destroys both first.
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

ContextOptions testOptions(const QString &tempDir)
{
    ContextOptions options;
    options.imRequestTimeoutMs = 8000;
    options.imReconnectInitialMs = 100;
    options.imReconnectMaxMs = 1000;
    options.loginRetryInitialMs = 200;
    options.loginRetryMaxMs = 1000;
    options.searchDelayMs = 50;
    options.flashStepMs = 5;
    options.recordTickMs = 20;
    options.composerTempDir = tempDir;
    return options;
}

// Tests the condition at once, then every 20 ms inside the loop. It is called many times, so it
// should have no side effects.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    // A real event loop: the keychain's answers arrive through GLib sources,
    // which QTest::qWaitFor's polling does not always dispatch.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // The loop is the timer's context object, so a time-out still pending when this function
    // returns is dropped with it.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    // Asked again because the loop ends both on success and on time-out; the result is what holds
    // now.
    return condition();
}

namespace {

// Sets only the IM address and app ID; the other settings stay as AppConfig::load() gives them.
std::unique_ptr<AppContext> contextIn(const QTemporaryDir &dir, const QString &imUrl, const QString &appId,
                                      const QString &tempDir)
{
    AppConfig config = AppConfig::load();
    config.set(QStringLiteral("im_url"), imUrl);
    config.set(QStringLiteral("im_app_id"), appId);
    return std::make_unique<AppContext>(
        config, std::make_unique<PreferencesStore>(dir.filePath(QStringLiteral("prefs.ini"))), testOptions(tempDir));
}

} // namespace

// Relies on the declaration order in the class: m_dir exists before the context whose preferences
// file lies in it and is removed after it, and the context exists before the references taken from
// it.
ChatClient::ChatClient(const QString &imUrl, const QString &appId, const QString &tempDir)
    : m_dir(std::make_unique<QTemporaryDir>()),
      context(contextIn(*m_dir, imUrl, appId, tempDir)),
      sdk(context->imSdk()),
      tim(context->timService()),
      current(context->currentConversationProvider()),
      userStatus(context->userStatusProvider()),
      reply(context->replyMessageProvider()),
      sessions(&context->timSessionService()),
      messages(&context->timMessageService()),
      composer(&context->timSendMsgBodyService())
{
}

// Takes over a context, which must not be null because it is dereferenced here. m_dir stays empty:
// for a context from SignedInWorld the preferences file lies in that world's folder, so the world
// should outlive the client.
ChatClient::ChatClient(std::unique_ptr<AppContext> signedIn)
    : context(std::move(signedIn)),
      sdk(context->imSdk()),
      tim(context->timService()),
      current(context->currentConversationProvider()),
      userStatus(context->userStatusProvider()),
      reply(context->replyMessageProvider()),
      sessions(&context->timSessionService()),
      messages(&context->timMessageService()),
      composer(&context->timSendMsgBodyService())
{
}

ChatClient::~ChatClient() = default;

// Entries keep the order of the list. A folder "work" holding a and b gives "folder:work[a,b]";
// without members it gives "folder:work[]".
QStringList ChatClient::rowIds() const
{
    QStringList ids;
    for (const ZelkoConversation &row : sessions->sessionListProvider().value()) {
        if (!row.folderName) {
            ids << row.conversation.conversationID;
            continue;
        }
        QStringList members;
        for (const ImConversation &m : row.members.value_or(QList<ImConversation>{}))
            members << m.conversationID;
        ids << QStringLiteral("folder:%1[%2]").arg(*row.folderName, members.join(u','));
    }
    return ids;
}

// The usual arguments go in together with the extra ones, so DevServerProcess remembers both and a
// restart repeats them.
bool SignedInWorld::start(const QStringList &extraArgs)
{
    return m_dir.isValid() && m_server.start(serverArgs() + extraArgs);
}

// Reads the server's port at the time of the call, so it needs a successful start() before it;
// until then the addresses carry port 0.
AppConfig SignedInWorld::config() const
{
    AppConfig config = AppConfig::load();
    config.set(QStringLiteral("backend_url"), m_server.baseUrl());
    config.set(QStringLiteral("im_url"), m_server.imUrl());
    config.set(QStringLiteral("im_app_id"), kAppId);
    return config;
}

// Each call takes a new serial, so two clients of one world never share a preferences file.
std::unique_ptr<AppContext> SignedInWorld::newContext()
{
    const QString prefs = m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_serial));
    return std::make_unique<AppContext>(config(), std::make_unique<PreferencesStore>(prefs),
                                        testOptions(m_dir.path()));
}

// One serial serves the whole call: stems "amy" and "bob" at serial 3 become "amy3" and "bob3".
// Stems within a call must differ, or their IDs would be equal. newContext() advances the same
// counter, so numbers can skip.
QStringList SignedInWorld::newUsers(const QStringList &stems)
{
    ++m_serial;
    QStringList ids;
    for (const QString &stem : stems)
        ids.append(stem + QString::number(m_serial));
    return addAccounts(m_server, ids) ? ids : QStringList();
}

std::unique_ptr<AppContext> SignedInWorld::signIn(const QString &id)
{
    auto context = newContext();
    // Set before the login, so that what the login stores already falls under this user's prefix.
    context->storageService().setKeyPrefix(id);
    if (!QCoro::waitFor(context->timService().login(id, sigOf(id))))
        return nullptr;
    // The list load the login started, waited for here.
    QCoro::waitFor(context->timSessionService().getSessionList());
    return context;
}

std::unique_ptr<ChatClient> SignedInWorld::signInClient(const QString &id)
{
    auto context = signIn(id);
    // A failed login is passed on as null, since ChatClient's constructor would dereference it.
    return context ? std::make_unique<ChatClient>(std::move(context)) : nullptr;
}

// Both sides get the group first, as the request and the acceptance each name it. The results of
// creating it are not checked.
bool SignedInWorld::befriend(AppContext &from, AppContext &to, const QString &fromId, const QString &toId)
{
    const QString group = TimFriendGroupService::kDefaultFriendGroup;
    QCoro::waitFor(to.timFriendGroupService().createFriendGroup(group));
    QCoro::waitFor(from.timFriendGroupService().createFriendGroup(group));
    if (!QCoro::waitFor(from.timFriendService().addFriend(toId, group, QStringLiteral("hi"))))
        return false;
    // The request reaches `to` separately from the answer `from` got, so it is accepted only once
    // it shows in the list. `fromId` must be the ID `from` is signed in with, or this waits the
    // full 10 seconds and fails.
    if (!waitUntil([&] {
            for (const NewFriendApply &apply : to.timFriendService().newFriendApplicationProvider().value()) {
                if (apply.apply.userID == fromId)
                    return true;
            }
            return false;
        }))
        return false;
    return QCoro::waitFor(to.timFriendService().acceptAddFriend(fromId, group));
}

// Waits for the sender's task only; a test that needs the message at the receiver has to wait for
// it there, for example with waitUntil().
bool SignedInWorld::send(AppContext &from, const QString &toUserId, const QString &text)
{
    return QCoro::waitFor(from.timMessageService().sendTextMessage(text, {}, {}, toUserId));
}

} // namespace world
