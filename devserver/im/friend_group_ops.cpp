// Friend groups (the only way clients list their friends), relation checks,
// friend records and the friend search. Every operation reads or changes the
// caller's own friend groups only.

#include "friend_args.h"
#include "friend_store.h"
#include "im_modules.h"
#include "im_service.h"
#include "im_session.h"
#include "im_user_directory.h"

#include <algorithm>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;
using namespace friend_args;

namespace {

// An unknown ID gets its own UnknownUser entry and the loop goes on, so the results follow the
// order of the request. The reply is ok even when every entry failed, unlike perUserReply; a
// client has to read the code of each entry.
ImReply checkFriend(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QStringList> ids = idList(args, "userIDList"_L1);
    if (!ids)
        return badArgs(u"userIDList must be a list of user IDs"_s);
    // An absent or non-boolean bothWays counts as true.
    const bool bothWays = args.value("bothWays"_L1).toBool(true);
    FriendStore store(service);
    ImUserDirectory directory(service);
    QList<ImFriendOperationResult> results;
    for (const QString &id : *ids) {
        if (!directory.exists(id)) {
            results.append(outcome(id, ImCode::UnknownUser, u"no user with that ID"_s));
            continue;
        }
        ImFriendOperationResult result = outcome(id);
        result.relation = bothWays ? store.relation(me, id)
                                   : (store.lists(me, id) ? ImFriendRelation::InMyList : ImFriendRelation::None);
        results.append(result);
    }
    return ImReply::ok(toArray(results));
}

// Works for strangers too: anyone with a profile gets a successful entry, and the relation field
// tells whether they are a friend.
ImReply friendsInfo(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QStringList> ids = idList(args, "userIDList"_L1);
    if (!ids)
        return badArgs(u"userIDList must be a list of user IDs"_s);
    FriendStore store(service);
    ImUserDirectory directory(service);
    QList<ImFriendInfoResult> results;
    for (const QString &id : *ids) {
        ImFriendInfoResult result;
        result.resultInfo = u"OK"_s;
        const std::optional<ImUserProfile> profile = directory.profile(id);
        if (!profile) {
            result.resultCode = ImCode::UnknownUser;
            result.resultInfo = u"no user with that ID"_s;
            // The failed entry still carries the ID, so that the client can match it to what it
            // asked for.
            result.friendInfo.userID = id;
            results.append(result);
            continue;
        }
        result.relation = store.relation(me, id);
        if (const auto info = store.friendInfo(me, id)) {
            result.friendInfo = *info;
        } else {
            // Without a friend record the entry is built from the directory profile alone, so the
            // friend-only fields, such as the remark, keep their defaults.
            result.friendInfo.userID = id;
            result.friendInfo.userProfile = *profile;
        }
        results.append(result);
    }
    return ImReply::ok(toArray(results));
}

// My friends whose user ID, nickname or remark (as switched on) contains one
// of the keywords; plain, case-sensitive.
ImReply searchFriends(ImService &service, const QString &me, const QJsonObject &args)
{
    // idList refuses empty texts, which matters here: QString::contains is true for an empty
    // keyword, so one would match every friend.
    const std::optional<QStringList> keywords = idList(args, "keywordList"_L1);
    if (!keywords)
        return badArgs(u"keywordList must be a list of texts"_s);
    // A missing switch is off. With all three off nothing can match, and the answer is a
    // successful empty list.
    const bool byId = args.value("isSearchUserID"_L1).toBool();
    const bool byNickname = args.value("isSearchNickName"_L1).toBool();
    const bool byRemark = args.value("isSearchRemark"_L1).toBool();
    FriendStore store(service);
    QList<ImFriendInfoResult> hits;
    for (const QString &id : store.friendsOf(me)) {
        const std::optional<ImFriendInfo> info = store.friendInfo(me, id);
        if (!info)
            continue;
        // One keyword in one switched-on field is enough. With only the nickname switched on, the
        // keywords "an" and "bo" find "Joan" through "an", but not "ANNA".
        const bool match = std::any_of(keywords->begin(), keywords->end(), [&](const QString &keyword) {
            return (byId && info->userID.contains(keyword)) ||
                   (byNickname && info->userProfile.nickName.contains(keyword)) ||
                   (byRemark && info->friendRemark.contains(keyword));
        });
        if (!match)
            continue;
        ImFriendInfoResult hit;
        hit.resultInfo = u"OK"_s;
        hit.relation = store.relation(me, id);
        hit.friendInfo = *info;
        hits.append(hit);
    }
    return ImReply::ok(toArray(hits));
}

ImReply friendGroups(ImService &service, const QString &me, const QJsonObject &args)
{
    // Leaving the key out gives an empty list, while a key that is present but malformed is an
    // error.
    const std::optional<QStringList> names =
        args.contains("groupNameList"_L1) ? idList(args, "groupNameList"_L1) : QStringList();
    if (!names)
        return badArgs(u"groupNameList must be a list of names"_s);
    return ImReply::ok(toArray(FriendStore(service).groups(me, *names)));
}

// Adds `ids` to my friend group `name`: each must be my friend.
QList<ImFriendOperationResult> addMembers(FriendStore &store, const QString &me, const QString &name,
                                          const QStringList &ids)
{
    // One refused user does not stop the rest, and neither caller wraps this in a transaction, so
    // members added before a failure stay in the group.
    QList<ImFriendOperationResult> results;
    for (const QString &id : ids) {
        // Only my own list counts: the other user need not list me back to be put into one of my
        // groups.
        if (!store.lists(me, id))
            results.append(outcome(id, ImCode::NotFriends, u"not in your friend list"_s));
        else if (!store.addToGroup(me, name, id))
            results.append(outcome(id, ImCode::InternalError, u"the friend group could not be stored"_s));
        else
            results.append(outcome(id));
    }
    return results;
}

ImReply createGroup(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QString> name = text(args, "groupName"_L1);
    const std::optional<QStringList> ids =
        args.contains("userIDList"_L1) ? idList(args, "userIDList"_L1) : QStringList();
    // Trimming serves only the blank test. The name goes to the store as sent, with any spaces
    // around it.
    if (!name || name->trimmed().isEmpty() || !ids)
        return badArgs(u"createFriendGroup needs a groupName and a userIDList"_s);
    FriendStore store(service);
    // Checked before creating so that a taken name gets its own code instead of the InternalError
    // of a failed write.
    if (store.groupExists(me, *name))
        return ImReply::fail(ImCode::FriendGroupExists, u"a friend group with this name exists"_s);
    if (!store.createGroup(me, *name))
        return ImReply::fail(ImCode::InternalError, u"the friend group could not be stored"_s);
    // The group exists by now, so the reply is ok even if no member could be added; the refusals
    // are in the per-user results.
    return ImReply::ok(toArray(addMembers(store, me, *name, *ids)));
}

ImReply renameGroup(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QString> oldName = text(args, "oldName"_L1);
    const std::optional<QString> newName = text(args, "newName"_L1);
    // Only the new name is tested for blankness; an empty old name is left to the existence check
    // below.
    if (!oldName || !newName || newName->trimmed().isEmpty())
        return badArgs(u"renameFriendGroup needs an oldName and a non-empty newName"_s);
    FriendStore store(service);
    if (!store.groupExists(me, *oldName))
        return ImReply::fail(ImCode::NoFriendGroup, u"no friend group with this name"_s);
    // Has to come before the check for a taken name, which would otherwise find the group itself
    // and report FriendGroupExists. It comes after the check of the old name, so renaming an
    // unknown group to itself still fails.
    if (*oldName == *newName)
        return ImReply::ok();
    if (store.groupExists(me, *newName))
        return ImReply::fail(ImCode::FriendGroupExists, u"a friend group with this name exists"_s);
    if (!store.renameGroup(me, *oldName, *newName))
        return ImReply::fail(ImCode::InternalError, u"the friend group could not be stored"_s);
    return ImReply::ok();
}

ImReply deleteGroups(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QStringList> names = idList(args, "groupNameList"_L1);
    if (!names || names->isEmpty())
        return badArgs(u"groupNameList must name at least one friend group"_s);
    FriendStore store(service);
    // Every name is checked before the first deletion: a request for "a" and "b" where "b" is
    // unknown deletes nothing.
    for (const QString &name : *names) {
        if (!store.groupExists(me, name))
            return ImReply::fail(ImCode::NoFriendGroup, u"no friend group named "_s + name);
    }
    // all_of stops at the first group that can't be deleted, and its false result is what tells
    // inTransaction that the batch failed.
    const bool deleted = store.inTransaction([&] {
        return std::all_of(names->begin(), names->end(), [&](const QString &name) { return store.deleteGroup(me, name); });
    });
    if (!deleted)
        return ImReply::fail(ImCode::InternalError, u"the friend groups could not be deleted"_s);
    return ImReply::ok();
}

ImReply addToGroup(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QString> name = text(args, "groupName"_L1);
    const std::optional<QStringList> ids = idList(args, "userIDList"_L1);
    if (!name || !ids)
        return badArgs(u"addFriendsToFriendGroup needs a groupName and a userIDList"_s);
    FriendStore store(service);
    if (!store.groupExists(me, *name))
        return ImReply::fail(ImCode::NoFriendGroup, u"no friend group with this name"_s);
    // Unlike createGroup, this fails when no user could be added, with the code of the first
    // refusal. An empty list is answered as invalid arguments.
    return perUserReply(addMembers(store, me, *name, *ids));
}

} // namespace

void installFriendGroupOps(ImService &service)
{
    // installFriendOps makes the same call, so neither installer relies on the other having run
    // first. It precedes the registrations so that no operation can run before the schema is
    // prepared.
    FriendStore::createSchema(service);
    service.registerUserOp(u"checkFriend"_s, checkFriend);
    service.registerUserOp(u"getFriendsInfo"_s, friendsInfo);
    service.registerUserOp(u"searchFriends"_s, searchFriends);
    service.registerUserOp(u"getFriendGroups"_s, friendGroups);
    service.registerUserOp(u"createFriendGroup"_s, createGroup);
    service.registerUserOp(u"renameFriendGroup"_s, renameGroup);
    service.registerUserOp(u"deleteFriendGroups"_s, deleteGroups);
    service.registerUserOp(u"addFriendsToFriendGroup"_s, addToGroup);
}

} // namespace zelko::devserver
