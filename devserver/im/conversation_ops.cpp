// Conversations of the logged-in user: the list, pinning, deleting, clearing
// the unread count, receive options, and folders (conversation groups) with
// their events.

#include "conversation_store.h"
#include "group_store.h"
#include "im_modules.h"
#include "im_request_args.h"
#include "im_service.h"
#include "im_session.h"
#include "im_user_directory.h"
#include "message_store.h"

#include <variant>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// Longest folder name.
constexpr qsizetype kMaxFolderName = 100;

// Refusal for anything the caller got wrong. It covers malformed arguments as well as names and
// conversations that do not exist, so clients tell the cases apart by the text, not by the code.
ImReply invalid(const QString &desc)
{
    return ImReply::fail(ImCode::InvalidArguments, desc);
}

// Reply for a store call that reported failure after the arguments had already been accepted.
ImReply storageFailed()
{
    return ImReply::fail(ImCode::InternalError, u"the conversation could not be stored"_s);
}

// The caller's listed conversation, or the reply refusing the request.
std::variant<ConversationStore::Row, ImReply> listedConversation(ConversationStore &store, const QString &owner,
                                                                 const QJsonObject &args)
{
    // Two refusals are possible: the ID is missing or unusable, or it names nothing the user can
    // see. Callers get a copy of the row, change it and hand it back to save().
    const auto id = idArg(args, "conversationID"_L1);
    if (!id)
        return invalid(u"conversationID is required"_s);
    // row() also returns rows marked deleted, so the flag has to be tested here. A hidden
    // conversation is refused just like one that never existed.
    const auto row = store.row(owner, *id);
    if (!row || row->deleted)
        return invalid(u"no such conversation"_s);
    return *row;
}

// Gives nothing both for an absent name and for one that is too long, so callers need a single
// check. The limit is inclusive and counts UTF-16 units: 100 pass, 101 do not.
std::optional<QString> folderName(const QJsonObject &args, QLatin1StringView key)
{
    auto name = idArg(args, key);
    if (!name || name->size() > kMaxFolderName)
        return std::nullopt;
    return name;
}

// Checks that every ID is a listed conversation of the owner.
bool allListed(ConversationStore &store, const QString &owner, const QStringList &ids)
{
    // An empty list passes, which lets a folder be created without conversations.
    for (const QString &id : ids) {
        const auto row = store.row(owner, id);
        if (!row || row->deleted)
            return false;
    }
    return true;
}

// Reads each row afresh and keeps the order of the IDs, leaving out those without a row. Call it
// after the change is stored, because the rendered conversations carry their current folder names.
QJsonArray rendered(ConversationStore &store, const QString &owner, const QStringList &ids)
{
    QJsonArray list;
    for (const QString &id : ids) {
        if (const auto row = store.row(owner, id))
            list.append(store.render(*row).toJson());
    }
    return list;
}

// Stores a receive option of one conversation (kept for a conversation that has no
// messages yet) and tells the owner when it is listed.
bool setReceiveOption(ConversationStore &store, const QString &owner, const QString &conversationId, int opt)
{
    // ensure() answers an optional bool, and the test here is for "no value", meaning failure. A
    // contained false only says that the conversation is not new to the owner, which is fine at
    // this point.
    if (!store.ensure(owner, conversationId, false))
        return false;
    // save() writes the other mutable columns too, so the current row is read first and just the
    // option is changed in it. Starting from a blank Row would reset the unread count and the pin.
    auto row = store.row(owner, conversationId);
    if (!row)
        return false;
    row->recvOpt = opt;
    if (!store.save(*row))
        return false;
    // announce() skips rows marked deleted, so a row created here merely to hold the option causes
    // no event.
    store.announce(owner, {conversationId}, false);
    return true;
}

// The changing operations share one pattern: check the arguments, check the folder and the
// conversations, write, push the folder event, then announce the conversations whose folder list
// changed. The handlers hold the service by reference, so it must outlive their registration.
void installFolderOps(ImService &service)
{
    const auto loggedIn = ImService::Access::LoggedIn;
    service.registerOp(u"getConversationGroupList"_s, loggedIn, [&service](ImSession &session, const QJsonObject &) {
        return ImReply::ok(QJsonArray::fromStringList(ConversationStore(service).folders(session.userId())));
    });

    // The folder may start empty, but the ID list itself has to be present in the request.
    service.registerOp(u"createConversationGroup"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto name = folderName(args, "groupName"_L1);
        const auto ids = idListArg(args, "conversationIDList"_L1);
        if (!name || !ids)
            return invalid(u"a folder needs a name of at most 100 characters and a list of conversation IDs"_s);
        ConversationStore store(service);
        const QString owner = session.userId();
        // Checked ahead of the insert so that a taken name gets a clear refusal. Otherwise the
        // primary key on owner and name would make the insert fail and the client would see a
        // storage error.
        if (store.folders(owner).contains(*name))
            return invalid(u"a folder with this name exists"_s);
        // All IDs are checked before the first write, so one unknown conversation refuses the
        // request without leaving a folder behind.
        if (!allListed(store, owner, *ids))
            return invalid(u"no such conversation"_s);
        // The || keeps the order: members are added once the folder row exists, and not at all if
        // creating it failed.
        if (!store.createFolder(owner, *name) || !store.addToFolder(owner, *name, *ids))
            return storageFailed();
        // Rendered after the write, so the conversations in this event already list the new
        // folder.
        service.pushToUser(owner, u"conversationGroupCreated"_s,
                           {{u"groupName"_s, *name}, {u"conversationList"_s, rendered(store, owner, *ids)}});
        // A second event goes out because each conversation's own folder list changed as well.
        // With no IDs, announce() returns without sending anything.
        store.announce(owner, *ids, false);
        return ImReply::ok();
    });

    service.registerOp(u"addConversationsToGroup"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto name = folderName(args, "groupName"_L1);
        const auto ids = idListArg(args, "conversationIDList"_L1);
        if (!name || !ids)
            return invalid(u"groupName and conversationIDList are required"_s);
        ConversationStore store(service);
        const QString owner = session.userId();
        // Membership rows could be inserted without a matching folder row, since the tables have
        // no foreign key. This check is what ties a new member to an existing folder.
        if (!store.folders(owner).contains(*name))
            return invalid(u"no such folder"_s);
        if (!allListed(store, owner, *ids))
            return invalid(u"no such conversation"_s);
        // A conversation already in the folder is accepted and stays there once. It still appears
        // in the event, which is built from the requested IDs.
        if (!store.addToFolder(owner, *name, *ids))
            return storageFailed();
        service.pushToUser(owner, u"conversationsAddedToGroup"_s,
                           {{u"groupName"_s, *name}, {u"conversationList"_s, rendered(store, owner, *ids)}});
        store.announce(owner, *ids, false);
        return ImReply::ok();
    });

    service.registerOp(
        u"deleteConversationsFromGroup"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
            const auto name = folderName(args, "groupName"_L1);
            const auto ids = idListArg(args, "conversationIDList"_L1);
            if (!name || !ids)
                return invalid(u"groupName and conversationIDList are required"_s);
            ConversationStore store(service);
            const QString owner = session.userId();
            if (!store.folders(owner).contains(*name))
                return invalid(u"no such folder"_s);
            // Narrows the request to the conversations really in the folder, so the event reports
            // just actual removals. With A and B in the folder and a request for A and C, members
            // becomes [A], and C is dropped without an error.
            QStringList members;
            for (const QString &id : *ids) {
                if (store.foldersOf(owner, id).contains(*name))
                    members.append(id);
            }
            // An empty members list counts as success: nothing is deleted, and the event goes out
            // with an empty conversation list.
            if (!store.removeFromFolder(owner, *name, members))
                return storageFailed();
            service.pushToUser(owner, u"conversationsDeletedFromGroup"_s,
                               {{u"groupName"_s, *name}, {u"conversationList"_s, rendered(store, owner, members)}});
            store.announce(owner, members, false);
            return ImReply::ok();
        });

    service.registerOp(u"deleteConversationGroup"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto name = folderName(args, "groupName"_L1);
        if (!name)
            return invalid(u"groupName is required"_s);
        ConversationStore store(service);
        const QString owner = session.userId();
        if (!store.folders(owner).contains(*name))
            return invalid(u"no such folder"_s);
        // Must be read before the folder is deleted, since deleteFolder() removes the membership
        // rows this list comes from.
        const QStringList members = store.folderMembers(owner, *name);
        if (!store.deleteFolder(owner, *name))
            return storageFailed();
        service.pushToUser(owner, u"conversationGroupDeleted"_s, {{u"groupName"_s, *name}});
        // Its conversations now carry one folder name fewer.
        store.announce(owner, members, false);
        return ImReply::ok();
    });

    service.registerOp(u"renameConversationGroup"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto oldName = folderName(args, "oldName"_L1);
        const auto newName = folderName(args, "newName"_L1);
        if (!oldName || !newName)
            return invalid(u"oldName and newName (at most 100 characters) are required"_s);
        ConversationStore store(service);
        const QString owner = session.userId();
        // One read serves both checks: the old name has to be there and the new one must not be.
        const QStringList names = store.folders(owner);
        if (!names.contains(*oldName))
            return invalid(u"no such folder"_s);
        // Has to come before the check for a taken name, which would otherwise find the folder
        // itself and refuse. It comes after the existence check, so an unknown folder is refused
        // even when both names are equal.
        if (*oldName == *newName)
            return ImReply::ok();
        if (names.contains(*newName))
            return invalid(u"a folder with this name exists"_s);
        if (!store.renameFolder(owner, *oldName, *newName))
            return storageFailed();
        service.pushToUser(owner, u"conversationGroupNameChanged"_s,
                           {{u"oldName"_s, *oldName}, {u"newName"_s, *newName}});
        return ImReply::ok();
    });
}

} // namespace

// Entry point that registers the operations. Handlers keep no state between calls: each builds a
// short-lived ConversationStore and takes the user from the session, never from the arguments, so
// a request can touch only the caller's own rows.
void installConversationOps(ImService &service)
{
    // The tables are created before any handler that reads them is registered.
    ConversationStore::createSchema(service);
    installFolderOps(service);

    const auto loggedIn = ImService::Access::LoggedIn;
    // Every conversation in one page: the client asks once and sorts by itself.
    service.registerOp(u"getConversationList"_s, loggedIn, [&service](ImSession &session, const QJsonObject &) {
        QJsonArray list;
        // list() returns by value, so the loop does not depend on the temporary store, which is
        // gone once the range has been evaluated.
        for (const ImConversation &c : ConversationStore(service).list(session.userId()))
            list.append(c.toJson());
        // isFinished is true on this first reply, so there is no further page to ask for, and
        // nextSeq is a constant.
        return ImReply::ok(
            QJsonObject{{u"nextSeq"_s, u"0"_s}, {u"isFinished"_s, true}, {u"conversationList"_s, list}});
    });

    service.registerOp(u"pinConversation"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        // The type is tested explicitly because toBool() turns a missing or non-boolean value into
        // false, which would unpin the conversation instead of refusing the request.
        if (!args.value("isPinned"_L1).isBool())
            return invalid(u"isPinned must be a boolean"_s);
        ConversationStore store(service);
        auto found = listedConversation(store, session.userId(), args);
        // get_if gives null when the variant holds a row, so past this point std::get for the row
        // cannot throw.
        if (auto *refusal = std::get_if<ImReply>(&found))
            return *refusal;
        auto row = std::get<ConversationStore::Row>(found);
        row.pinned = args.value("isPinned"_L1).toBool();
        if (!store.save(row))
            return storageFailed();
        store.announce(row.owner, {row.conversationId}, false);
        return ImReply::ok();
    });

    // Gone for this user only, without events, until new traffic brings it back as new.
    service.registerOp(u"deleteConversation"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        ConversationStore store(service);
        auto found = listedConversation(store, session.userId(), args);
        if (auto *refusal = std::get_if<ImReply>(&found))
            return *refusal;
        auto row = std::get<ConversationStore::Row>(found);
        // The row is marked, not removed, so the pin and the receive option survive. ensure()
        // clears the mark when the conversation is to be listed again.
        row.deleted = true;
        // Reset now so that old unread messages and mentions do not reappear when the conversation
        // comes back.
        row.unread = 0;
        row.mentions.clear();
        return store.save(row) ? ImReply::ok() : storageFailed();
    });

    service.registerOp(
        u"cleanConversationUnreadMessageCount"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
            ConversationStore store(service);
            auto found = listedConversation(store, session.userId(), args);
            if (auto *refusal = std::get_if<ImReply>(&found))
                return *refusal;
            auto row = std::get<ConversationStore::Row>(found);
            // Mentions go together with the count, so no "you were mentioned" entry is left on a
            // conversation shown as read.
            row.unread = 0;
            row.mentions.clear();
            if (!store.save(row))
                return storageFailed();
            store.announce(row.owner, {row.conversationId}, false);
            return ImReply::ok();
        });

    service.registerOp(u"setC2CReceiveMessageOpt"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto users = idListArg(args, "userIDList"_L1);
        const auto opt = intArg(args, "opt"_L1);
        // The optional is tested before it is dereferenced. The bounds are inclusive, and a value
        // outside them is refused, not clamped.
        if (!users || !opt || *opt < ImReceiveOpt::Receive || *opt > ImReceiveOpt::NotReceiveExceptAt)
            return invalid(u"userIDList and an opt from 0 to 4 are required"_s);
        ImUserDirectory directory(service);
        // Every user is checked before any option is stored, so one bad ID in the list leaves all
        // the conversations unchanged. The caller's own ID is refused in the same way.
        for (const QString &user : *users) {
            if (!directory.exists(user) || user == session.userId())
                return invalid(u"no such user: "_s + user);
        }
        ConversationStore store(service);
        for (const QString &user : *users) {
            // The prefix turns a user ID into the conversation ID that the store parses. The
            // conversation need not exist yet.
            if (!setReceiveOption(store, session.userId(), ImConversationPrefix::C2C + user, int(*opt)))
                return storageFailed();
        }
        return ImReply::ok();
    });

    service.registerOp(u"setGroupReceiveMessageOpt"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto group = idArg(args, "groupID"_L1);
        const auto opt = intArg(args, "opt"_L1);
        if (!group || !opt || *opt < ImReceiveOpt::Receive || *opt > ImReceiveOpt::NotReceiveExceptAt)
            return invalid(u"groupID and an opt from 0 to 4 are required"_s);
        // role() serves as the membership test: it has no value for someone outside the group.
        // Without it a user could create conversation rows for groups they do not belong to.
        if (!GroupStore(service).role(*group, session.userId()))
            return ImReply::fail(ImCode::PermissionDenied, u"you are not a member of this group"_s);
        ConversationStore store(service);
        if (!setReceiveOption(store, session.userId(), ImConversationPrefix::Group + *group, int(*opt)))
            return storageFailed();
        return ImReply::ok();
    });
}

} // namespace zelko::devserver
