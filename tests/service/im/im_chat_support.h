/*
 * Runs chat tests against a real server process with several logged-in users in one test.
 * ChatWorld starts the server, writes accounts into its database and hands out a ChatClient for
 * each login. A client sends through its own SDK, and what the server then pushes lands in its
 * ChatListener, where the test looks it up. The calls block on QCoro::waitFor(), which keeps the
 * event loop running, so events can be recorded while a request is pending. start() has to succeed
 * before accounts, SQL or logins can work.
 */
#pragma once

#include "dev_server_process.h"
#include "im/sdk/im_listeners.h"
#include "im/sdk/remote_im_sdk.h"
#include "user_sig.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// Shared pieces of the conversation, message and group tests: a stand-in
// with accounts made for the test, logged-in clients that record every
// conversation, message and group event, and short ways to create and send.
namespace imchat {

using namespace zelko;

// One object serves as all four listener kinds, so login() registers the same address several
// times. The lists only grow, and entries keep their order of arrival.
struct ChatListener : ImSdkListener, ImConversationListener, ImMessageListener, ImGroupListener
{
    QList<ImConversation> added;   // "newConversations"
    QList<ImConversation> changed; // "conversationsChanged"
    // Folder events share one list so that a test can compare their order across kinds, which
    // separate lists would lose.
    QStringList folderEvents;      // "created NAME", "added NAME ids", "removed NAME ids", "deleted NAME", "renamed OLD NEW"
    QList<ImMessage> messages;
    QList<std::pair<QString, ImGroupMemberBrief>> revoked;
    QStringList groupsCreated;

    static QString ids(const QList<ImConversation> &list)
    {
        QStringList out;
        for (const ImConversation &c : list)
            out.append(c.conversationID);
        return out.join(u',');
    }
    void onNewConversations(const QList<ImConversation> &list) override { added.append(list); }
    void onConversationsChanged(const QList<ImConversation> &list) override { changed.append(list); }
    void onConversationGroupCreated(const QString &name, const QList<ImConversation> &list) override
    {
        // Folder "Work" with a and b gives "created Work a,b"; without conversations the text ends
        // in a space after the name. Both values go into one arg() call, so a "%2" inside a name
        // is not replaced.
        folderEvents.append(QStringLiteral("created %1 %2").arg(name, ids(list)));
    }
    void onConversationGroupDeleted(const QString &name) override { folderEvents.append(QStringLiteral("deleted ") + name); }
    void onConversationGroupNameChanged(const QString &oldName, const QString &newName) override
    {
        folderEvents.append(QStringLiteral("renamed %1 %2").arg(oldName, newName));
    }
    void onConversationsAddedToGroup(const QString &name, const QList<ImConversation> &list) override
    {
        folderEvents.append(QStringLiteral("added %1 %2").arg(name, ids(list)));
    }
    void onConversationsDeletedFromGroup(const QString &name, const QList<ImConversation> &list) override
    {
        folderEvents.append(QStringLiteral("removed %1 %2").arg(name, ids(list)));
    }
    void onNewMessage(const ImMessage &message) override { messages.append(message); }
    void onMessageRevoked(const QString &msgID, const ImGroupMemberBrief &revoker) override
    {
        revoked.append({msgID, revoker});
    }
    void onGroupCreated(const QString &groupID) override { groupsCreated.append(groupID); }

    // The latest "changed" record of a conversation, if any.
    std::optional<ImConversation> lastChange(const QString &conversationID) const
    {
        // Searched from the back because a conversation may have been reported several times, and
        // the newest record is the one wanted.
        for (auto it = changed.crbegin(); it != changed.crend(); ++it) {
            if (it->conversationID == conversationID)
                return *it;
        }
        return std::nullopt;
    }
    bool gotMessage(const QString &msgID) const
    {
        return std::any_of(messages.cbegin(), messages.cend(), [&](const ImMessage &m) { return m.msgID == msgID; });
    }
};

// A different type from the global ChatClient in chat_fixture.h; code that sees both and uses this
// namespace has to qualify the name.
struct ChatClient
{
    QString user;
    // Declared before sdk, so it is destroyed after it: the SDK holds a pointer to this listener.
    ChatListener events;
    std::unique_ptr<RemoteImSdk> sdk;

    // Creates and sends a text (with mentions when `atUsers` is not empty).
    ImResultOf<ImMessage> sendText(const QString &text, const QString &receiver, const QString &groupID = {},
                                   const QStringList &atUsers = {})
    {
        // A failure to create the message is returned as it is, so the caller checks a single
        // result for both steps.
        const auto created = QCoro::waitFor(atUsers.isEmpty() ? sdk->createTextMessage(text)
                                                              : sdk->createTextAtMessage(text, atUsers));
        if (!created.ok())
            return created;
        return send(created.data, receiver, groupID);
    }
    ImResultOf<ImMessage> send(const ImMessage &created, const QString &receiver, const QString &groupID = {},
                               bool onlineOnly = false, const QString &cloudCustomData = {})
    {
        ImSendOptions options;
        options.receiver = receiver;
        options.groupID = groupID;
        options.onlineUserOnly = onlineOnly;
        options.cloudCustomData = cloudCustomData;
        return QCoro::waitFor(sdk->sendMessage(created, options));
    }
    // The user's listed conversation, from the service's list.
    std::optional<ImConversation> conversation(const QString &conversationID)
    {
        // Asks for one page of 100 from the start, so nullopt means the conversation is not on
        // that page.
        const auto page = QCoro::waitFor(sdk->getConversationList(QStringLiteral("0"), 100));
        for (const ImConversation &c : page.data.conversationList) {
            if (c.conversationID == conversationID)
                return c;
        }
        return std::nullopt;
    }
    QStringList historyIds(const QString &peer, const QString &groupID = {}, int count = 100)
    {
        // A non-empty groupID decides for the group history, and peer is then ignored. The IDs
        // keep the order in which the service returns the messages.
        const auto page = QCoro::waitFor(groupID.isEmpty() ? sdk->getC2CHistoryMessageList(peer, count, std::nullopt)
                                                           : sdk->getGroupHistoryMessageList(groupID, count, std::nullopt));
        QStringList ids;
        for (const ImMessage &m : page.data)
            ids.append(m.msgID);
        return ids;
    }
};

// A stand-in with the given accounts (IM user IDs) and nothing else.
class ChatWorld
{
public:
    const QString appId = QStringLiteral("1600077777");
    // Handed to the server in start() and used again in login(); signatures made with another key
    // would be refused.
    const QByteArray sigKey = "im-chat-test-user-sig-key";
    DevServerProcess server;

    bool start(const QStringList &users)
    {
        // The server comes first because addAccounts() writes to the database in its data
        // directory.
        if (!server.start({QStringLiteral("--im-app-id=") + appId,
                           QStringLiteral("--user-sig-key=") + QString::fromLatin1(sigKey)}))
            return false;
        return addAccounts(users);
    }

    // Accounts are written straight into the stand-in's database.
    bool addAccounts(const QStringList &users)
    {
        return sql([&](QSqlQuery &query) {
            for (const QString &user : users) {
                query.prepare(QStringLiteral("INSERT INTO accounts (phone, chat_id, chat_no, nickname, invite_code, "
                                             "created_at) VALUES (?, ?, ?, ?, ?, ?)"));
                // The other columns derive from the user ID: "lin" gets "phone-lin", "no-lin",
                // "Nick lin" and "code-lin". Different IDs therefore never share a value in them.
                query.addBindValue(QStringLiteral("phone-") + user);
                query.addBindValue(user);
                query.addBindValue(QStringLiteral("no-") + user);
                query.addBindValue(QStringLiteral("Nick ") + user);
                query.addBindValue(QStringLiteral("code-") + user);
                query.addBindValue(QDateTime::currentSecsSinceEpoch());
                if (!query.exec()) {
                    qWarning() << "account" << user << query.lastError().text();
                    // Stops at the first failure, and accounts inserted before it remain.
                    return false;
                }
            }
            return true;
        });
    }

    // Runs `work` on a connection of its own to the stand-in's database.
    template <typename Work>
    bool sql(Work work)
    {
        // Stays false when the database cannot be opened, in which case `work` is not called.
        bool ok = false;
        {
            // The connection name is fixed, so `work` must not call sql() again: adding a
            // connection under a name in use removes the existing one.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("chat-test"));
            db.setDatabaseName(server.dataDir() + QStringLiteral("/devserver.sqlite"));
            if (db.open()) {
                QSqlQuery query(db);
                query.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
                ok = work(query);
                db.close();
            }
        }
        // Comes after the inner block, when the handle and the query are gone, as Qt demands
        // before a connection is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("chat-test"));
        return ok;
    }

    // Moves a message's server time into the past (for the revoke time limit).
    bool age(const QString &msgID, int seconds)
    {
        return sql([&](QSqlQuery &query) {
            query.prepare(QStringLiteral("UPDATE im_messages SET timestamp = timestamp - ? WHERE msg_id = ?"));
            query.addBindValue(seconds);
            query.addBindValue(msgID);
            // An unknown message ID updates no row, which is no SQL error, so the row count is
            // checked too. With 130 seconds, a timestamp of 1000 becomes 870.
            return query.exec() && query.numRowsAffected() == 1;
        });
    }

    std::unique_ptr<ChatClient> login(const QString &user)
    {
        // Allocated on the heap because the SDK is given the address of `events`, which stays the
        // same when the returned pointer is moved.
        auto client = std::make_unique<ChatClient>();
        client->user = user;
        RemoteImSdk::Options options;
        options.url = QUrl(server.imUrl());
        options.requestTimeoutMs = 30000; // uploads and sanitizer builds take their time
        client->sdk = std::make_unique<RemoteImSdk>(options);
        // Listeners are added before initSdk() and login(), so that events pushed during or right
        // after the login are recorded as well.
        client->sdk->addConversationListener(&client->events);
        client->sdk->addMessageListener(&client->events);
        client->sdk->addGroupListener(&client->events);
        if (!QCoro::waitFor(client->sdk->initSdk(appId, &client->events)))
            return nullptr;
        const QString sig =
            devserver::issueUserSig(user, QDateTime::currentSecsSinceEpoch() + 3600, sigKey);
        const ImResult result = QCoro::waitFor(client->sdk->login(user, sig));
        if (!result.ok()) {
            qWarning() << "login of" << user << "failed:" << result.code << result.desc;
            return nullptr;
        }
        return client;
    }

    // A group of `owner` with `members`; its ID.
    QString createGroup(ChatClient &owner, const QStringList &members, const QString &type = QStringLiteral("Public"))
    {
        ImGroupInfo info;
        info.groupType = type;
        // Members a and b give "群 a、b". The name is cut to 32 UTF-16 units, so long member lists
        // lose their tail and two such groups may share a name.
        info.groupName = (QStringLiteral("群 ") + members.join(u'、')).left(32);
        info.groupAddOpt = ImGroupAddOpt::Auth;
        info.approveOpt = ImGroupAddOpt::Any;
        QList<ImGroupMember> list;
        // Only the given members are listed, all with the plain role; the owner is the user whose
        // client makes the request.
        for (const QString &m : members) {
            ImGroupMember member;
            member.userID = m;
            member.role = ImMemberRole::Member;
            list.append(member);
        }
        const auto created = QCoro::waitFor(owner.sdk->createGroup(info, list));
        if (!created.ok())
            qWarning() << "group creation failed:" << created.code << created.desc;
        return created.data;
    }
};

} // namespace imchat
