// Friends: requests (applications both ways, kept until handled and replayed
// to each side right after every login), accepting, refusing, deleting,
// remarks, and the block list. Every operation acts on the caller's own
// relations only: the user comes from the session, never from the arguments.

#include "friend_args.h"
#include "friend_store.h"
#include "im_modules.h"
#include "im_service.h"
#include "im_session.h"
#include "im_user_directory.h"

#include <QDateTime>
#include <QVariant>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;
using namespace friend_args;

namespace {

// Whole seconds since the epoch, not milliseconds; friendships, requests and blocks are all
// stamped with it.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The friend-add permission of a profile (ImUserProfile::allowType).
constexpr int kAllowAnyone = 0;
// Any other value, 1 for example, matches neither constant and takes the path in addFriend that
// stores a request to be confirmed.
constexpr int kAllowNobody = 2;

// Both users get the same event, each with the request as seen from their own side, which viewOf
// works out from the viewer's ID. The sender's other sessions thus learn of the request as well.
void pushApplication(ImService &service, const FriendStore &store, const FriendStore::Application &application)
{
    for (const QString &viewer : {application.toId, application.fromId}) {
        service.pushToUser(viewer, u"friendApplicationsAdded"_s,
                           {{u"applicationList"_s, QJsonArray{store.viewOf(application, viewer).toJson()}}});
    }
}

// Places `friendId` into `ownerId`'s friend group `name`, creating the group when needed.
bool placeInGroup(FriendStore &store, const QString &ownerId, const QString &name, const QString &friendId)
{
    // No group named means nothing to do, which counts as success so that callers can chain this
    // with && inside their transactions.
    if (name.isEmpty())
        return true;
    // createGroup runs only when the group is missing; an existing one is reused.
    if (!store.groupExists(ownerId, name) && !store.createGroup(ownerId, name))
        return false;
    return store.addToGroup(ownerId, name, friendId);
}

// Marks a session whose pending applications are still to be replayed.
const char *const kReplayPending = "friendApplicationsReplayPending";

// Sends one "friendApplicationsAdded" with every pending application of the
// session's user (both directions). It goes out just before the answer to the
// session's first request after the login: a client installs its listeners
// once the login has answered, so an event right after that answer could
// reach it before it listens.
void replayApplications(ImService &service, ImSession &session)
{
    // Pushes to this one session and not to the user, so sessions that already had their replay
    // don't receive the requests again. With nothing pending no event is sent.
    const QString user = session.userId();
    FriendStore store(service);
    QList<ImFriendApplication> views;
    for (const FriendStore::Application &application : store.applicationsOf(user))
        views.append(store.viewOf(application, user));
    if (!views.isEmpty())
        session.push(u"friendApplicationsAdded"_s, {{u"applicationList"_s, toArray(views)}});
}

// Ends in one of two ways: an immediate friendship if the target allows anyone, else a stored
// request that waits for acceptApplication or refuseApplication. All refusals come before the
// first write.
ImReply addFriend(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QString> target = text(args, "userID"_L1);
    // The three optional texts default to empty when absent. One that is present but not a string,
    // or longer than kMaxTextLength, rejects the whole request instead of being ignored.
    const std::optional<QString> group = args.contains("friendGroup"_L1) ? text(args, "friendGroup"_L1) : u""_s;
    const std::optional<QString> wording = args.contains("addWording"_L1) ? text(args, "addWording"_L1) : u""_s;
    const std::optional<QString> source = args.contains("addSource"_L1) ? text(args, "addSource"_L1) : u""_s;
    if (!target || target->isEmpty() || !group || !wording || !source)
        return badArgs(u"addFriend needs a userID and text friendGroup, addWording and addSource"_s);
    if (*target == me)
        return badArgs(u"a user cannot add themselves as a friend"_s);
    const std::optional<ImUserProfile> profile = ImUserDirectory(service).profile(*target);
    if (!profile)
        return ImReply::fail(ImCode::UnknownUser, u"no user with that ID"_s);
    FriendStore store(service);
    // Only a friendship listed on both sides stops here. A one-sided one goes on, so the missing
    // side can be added again.
    if (store.relation(me, *target) == ImFriendRelation::BothWay)
        return ImReply::fail(ImCode::AlreadyFriends, u"you are already friends"_s);
    // A block in either direction refuses the request, with the same answer for both, so the
    // caller isn't told which side it came from.
    if (store.blocks(*target, me) || store.blocks(me, *target))
        return ImReply::fail(ImCode::Blocked, u"one of you has blocked the other"_s);
    if (profile->allowType == kAllowNobody)
        return ImReply::fail(ImCode::FriendRequestsRefused, u"this user accepts no friend requests"_s);

    if (profile->allowType == kAllowAnyone) {
        // Making the friends, filling the group and dropping the pair's pending requests belong
        // together, hence one transaction. The group is applied to the caller's side only; the
        // target never chose one.
        const bool stored = store.inTransaction([&] {
            return store.makeFriends(me, *target, now()) && placeInGroup(store, me, *group, *target) &&
                   store.deleteApplications(me, *target);
        });
        if (!stored)
            return ImReply::fail(ImCode::InternalError, u"the friendship could not be stored"_s);
        // pushFriend reads the record back from the store and sends nothing if there is none, so
        // it has to follow the successful transaction.
        pushFriend(service, u"friendsAdded"_s, me, *target);
        pushFriend(service, u"friendsAdded"_s, *target, me);
        return ImReply::ok(outcome(*target).toJson());
    }

    // Needs confirmation: a repeated request replaces the pending one.
    const FriendStore::Application application{me, *target, *wording, *source, *group, now()};
    // Saved before it is pushed: a target who is offline now gets the request from
    // replayApplications after the next login. The wanted friend group is kept with it, for use on
    // acceptance.
    if (!store.saveApplication(application))
        return ImReply::fail(ImCode::InternalError, u"the friend request could not be stored"_s);
    pushApplication(service, store, application);
    return ImReply::ok(outcome(*target).toJson());
}

ImReply acceptApplication(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QString> applicant = text(args, "userID"_L1);
    if (!applicant || applicant->isEmpty())
        return badArgs(u"acceptFriendApplication needs a userID"_s);
    FriendStore store(service);
    // The sender comes first, then the receiver, so only a request sent to the caller is found.
    // Users can't accept a request they sent themselves.
    const std::optional<FriendStore::Application> application = store.application(*applicant, me);
    if (!application)
        return ImReply::fail(ImCode::NoFriendApplication, u"no friend request from this user"_s);
    // The requester's side goes into the friend group named in the request; the
    // accepting client places its own side.
    const bool stored = store.inTransaction([&] {
        // If the request named the group "Work", the accepting user lands in the applicant's
        // "Work", which is created if the applicant doesn't have it.
        return store.makeFriends(me, *applicant, now()) &&
               placeInGroup(store, *applicant, application->friendGroup, me) &&
               store.deleteApplications(me, *applicant);
    });
    if (!stored)
        return ImReply::fail(ImCode::InternalError, u"the friendship could not be stored"_s);
    // No "applications deleted" follows: the clients mark the request accepted on "friends added".
    pushFriend(service, u"friendsAdded"_s, me, *applicant);
    // Each side receives its own record of the other, so the two events differ in content.
    pushFriend(service, u"friendsAdded"_s, *applicant, me);
    return ImReply::ok(outcome(*applicant).toJson());
}

ImReply refuseApplication(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QString> applicant = text(args, "userID"_L1);
    if (!applicant || applicant->isEmpty())
        return badArgs(u"refuseFriendApplication needs a userID"_s);
    FriendStore store(service);
    // Looks for an incoming request only, so this operation does not withdraw a request the caller
    // sent.
    if (!store.application(*applicant, me))
        return ImReply::fail(ImCode::NoFriendApplication, u"no friend request from this user"_s);
    if (!store.deleteApplications(me, *applicant))
        return ImReply::fail(ImCode::InternalError, u"the friend request could not be removed"_s);
    // Each side is sent the ID of the other one. The applicant is thereby told that the request is
    // gone, and the event carries no reason.
    pushIds(service, me, u"friendApplicationsDeleted"_s, {*applicant});
    pushIds(service, *applicant, u"friendApplicationsDeleted"_s, {me});
    return ImReply::ok(outcome(*applicant).toJson());
}

ImReply deleteFriends(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QStringList> ids = idList(args, "userIDList"_L1);
    if (!ids)
        return badArgs(u"userIDList must be a list of user IDs"_s);
    FriendStore store(service);
    QList<ImFriendOperationResult> results;
    QStringList deleted;
    for (const QString &id : *ids) {
        // Any relation but None will do, so a friendship that is left on one side only can be
        // ended too.
        if (store.relation(me, id) == ImFriendRelation::None) {
            results.append(outcome(id, ImCode::NotFriends, u"not in your friend list"_s));
            continue;
        }
        // Each user has a transaction of their own: a failure is noted in that user's result and
        // leaves the earlier deletions in place.
        if (!store.inTransaction([&] { return store.endFriendship(me, id); })) {
            results.append(outcome(id, ImCode::InternalError, u"the friendship could not be removed"_s));
            continue;
        }
        results.append(outcome(id));
        deleted.append(id);
        // The former friends are told one by one, the caller once at the end. Deleting a and b
        // sends one event to a, one to b, and a single one listing both to the caller.
        pushIds(service, id, u"friendsDeleted"_s, {me});
    }
    if (!deleted.isEmpty())
        pushIds(service, me, u"friendsDeleted"_s, deleted);
    // Succeeds if at least one friend was deleted. An empty list reaches this point with no
    // results and is answered as invalid arguments.
    return perUserReply(results);
}

// Each user is handled separately: a block that succeeded stays even if a later one fails, and the
// final reply fails only when none succeeded.
ImReply blockUsers(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QStringList> ids = idList(args, "userIDList"_L1);
    if (!ids)
        return badArgs(u"userIDList must be a list of user IDs"_s);
    FriendStore store(service);
    ImUserDirectory directory(service);
    QList<ImFriendOperationResult> results;
    QList<ImFriendInfo> blocked;
    for (const QString &id : *ids) {
        const std::optional<ImUserProfile> profile = directory.profile(id);
        // Blocking oneself is answered with the same code as an unknown ID.
        if (!profile || id == me) {
            results.append(outcome(id, ImCode::UnknownUser, u"no other user with that ID"_s));
            continue;
        }
        // Blocking ends the friendship both ways and drops pending requests of the pair.
        const bool wereFriends = store.relation(me, id) != ImFriendRelation::None;
        // Both facts have to be read before the transaction, which removes the very records they
        // look up. The request is looked for in both directions, since either user may have sent
        // it.
        const bool hadRequest = store.application(me, id) || store.application(id, me);
        const bool stored = store.inTransaction([&] {
            // The chain stops at the first step that fails and hands that false to inTransaction,
            // so the block is not reported as stored unless the friendship and the requests were
            // dealt with too.
            return store.block(me, id, now()) && store.endFriendship(me, id) && store.deleteApplications(me, id);
        });
        if (!stored) {
            results.append(outcome(id, ImCode::InternalError, u"the block list could not be stored"_s));
            continue;
        }
        results.append(outcome(id));
        // Events go out only for what really existed. The blocked user hears that a friendship or
        // request ended, but gets no event about the block itself.
        if (wereFriends) {
            pushIds(service, me, u"friendsDeleted"_s, {id});
            pushIds(service, id, u"friendsDeleted"_s, {me});
        }
        if (hadRequest) {
            pushIds(service, me, u"friendApplicationsDeleted"_s, {id});
            pushIds(service, id, u"friendApplicationsDeleted"_s, {me});
        }
        // Built from the profile read earlier, because the friendship has just been ended; the
        // remark therefore stays at its default.
        ImFriendInfo info;
        info.userID = id;
        info.userProfile = *profile;
        blocked.append(info);
    }
    if (!blocked.isEmpty())
        service.pushToUser(me, u"blacklistAdded"_s, {{u"friendList"_s, toArray(blocked)}});
    // The reply comes after the event, so a client can see "blacklistAdded" before its own request
    // is answered.
    return perUserReply(results);
}

// The IDs are not looked up in the directory, so a block on a user who no longer has a profile can
// still be lifted. Whether an ID succeeds depends on the store alone.
ImReply unblockUsers(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QStringList> ids = idList(args, "userIDList"_L1);
    if (!ids)
        return badArgs(u"userIDList must be a list of user IDs"_s);
    FriendStore store(service);
    QList<ImFriendOperationResult> results;
    QStringList removed;
    for (const QString &id : *ids) {
        // Unblocking only unblocks: the friendship is not restored.
        if (!store.unblock(me, id)) {
            results.append(outcome(id, ImCode::InternalError, u"the block list could not be stored"_s));
            continue;
        }
        results.append(outcome(id));
        removed.append(id);
    }
    // One event for all users unblocked. It goes to the caller's own sessions only; the unblocked
    // users are not told.
    if (!removed.isEmpty())
        pushIds(service, me, u"blacklistDeleted"_s, removed);
    return perUserReply(results);
}

ImReply blackList(ImService &service, const QString &me)
{
    ImUserDirectory directory(service);
    QList<ImFriendInfo> entries;
    for (const QString &id : FriendStore(service).blockedBy(me)) {
        ImFriendInfo info;
        info.userID = id;
        // A blocked user without a profile stays in the list with just the ID, so that the client
        // can still show and unblock the entry.
        if (const auto profile = directory.profile(id))
            info.userProfile = *profile;
        entries.append(info);
    }
    return ImReply::ok(toArray(entries));
}

ImReply setRemark(ImService &service, const QString &me, const QJsonObject &args)
{
    const std::optional<QString> id = text(args, "userID"_L1);
    const std::optional<QString> remark = text(args, "friendRemark"_L1);
    // An empty remark is accepted and stored like any other, but the key has to be present:
    // leaving it out is an error, not a way to clear the remark.
    if (!id || id->isEmpty() || !remark)
        return badArgs(u"setFriendRemark needs a userID and a text friendRemark"_s);
    FriendStore store(service);
    // The caller's own list is enough; the remark can be set even if the other user no longer
    // lists the caller.
    if (!store.lists(me, *id))
        return ImReply::fail(ImCode::NotFriends, u"not in your friend list"_s);
    if (!store.setRemark(me, *id, *remark))
        return ImReply::fail(ImCode::InternalError, u"the remark could not be stored"_s);
    // Only the caller's sessions are told, since the remark belongs to their record of the friend
    // and not to the friend.
    pushFriend(service, u"friendInfoChanged"_s, me, *id);
    return ImReply::ok();
}

} // namespace

void installFriendOps(ImService &service)
{
    // Prepared before any operation is registered, as in installFriendGroupOps, because each
    // handler below works through FriendStore.
    FriendStore::createSchema(service);
    service.registerUserOp(u"addFriend"_s, addFriend);
    service.registerUserOp(u"acceptFriendApplication"_s, acceptApplication);
    service.registerUserOp(u"refuseFriendApplication"_s, refuseApplication);
    service.registerUserOp(u"deleteFromFriendList"_s, deleteFriends);
    service.registerUserOp(u"addToBlackList"_s, blockUsers);
    service.registerUserOp(u"deleteFromBlackList"_s, unblockUsers);
    service.registerUserOp(u"setFriendRemark"_s, setRemark);
    // This operation reads no arguments, so it is registered with the session itself and takes the
    // user from there. LoggedIn access matters because the handler relies on session.userId().
    service.registerOp(u"getBlackList"_s, ImService::Access::LoggedIn,
                       [&service](ImSession &session, const QJsonObject &) { return blackList(service, session.userId()); });

    // The mark sits on the session, not on the user, so a second device logging in gets a replay
    // of its own. The service is the context object, which ends both connections together with it.
    QObject::connect(&service, &ImService::sessionLoggedIn, &service,
                     [](ImSession *session) { session->setProperty(kReplayPending, true); });
    QObject::connect(&service, &ImService::requestArrived, &service,
                     [&service](ImSession *session, const QString &op) {
                         // A login or logout request leaves the mark untouched, so the replay
                         // waits for the first other request. Later requests find it cleared and
                         // return here.
                         if (op == "login"_L1 || op == "logout"_L1 || !session->property(kReplayPending).toBool())
                             return;
                         // Cleared before the replay, so one login leads to one replay at most,
                         // even if there was nothing to send.
                         session->setProperty(kReplayPending, false);
                         replayApplications(service, *session);
                     });
}

} // namespace zelko::devserver
