// Pushed events of the IM protocol: each event name decodes its data into
// records and calls the matching method of every installed listener of its
// kind. Unknown events are logged and dropped.

#include "im/records/json_fields.h"
#include "im/sdk/remote_im_sdk.h"

#include "common/logging.h"

#include <functional>

namespace zelko {

using namespace Qt::Literals::StringLiterals;
using jsonfields::readBool;
using jsonfields::readString;
using jsonfields::readStringList;

namespace {

// A missing key or a value that is not an object becomes an empty object here, so the decoder
// still runs and the event is still delivered, with whatever the record holds when no field is
// given.
ImGroupMemberBrief briefOf(const QJsonObject &data, QLatin1StringView key)
{
    return ImGroupMemberBrief::fromJson(data.value(key).toObject());
}

// The key is fixed because the events that name several members share it; events about one person
// go through briefOf with a key of their own.
QList<ImGroupMemberBrief> briefsOf(const QJsonObject &data)
{
    return imListFromJson<ImGroupMemberBrief>(data.value("memberList"_L1));
}

// Group and member change entries travel in the shape of a group-tips element.
ImGroupTipsElem changesOf(const QJsonObject &data)
{
    // The entries are wrapped in a throw-away message so that ImMessage's own decoder parses them
    // and the format is not described twice. Nothing but the tips element of this carrier is used.
    const ImMessage carrier = ImMessage::fromJson(QJsonObject{{u"groupTipsElem"_s, data}});
    // When the decoder sets no element, a default one stands in, so callers can take a list from
    // it without a test.
    return carrier.groupTipsElem.value_or(ImGroupTipsElem{});
}

// Calls `call` on a snapshot of `listeners`, so a listener may remove itself.
template <typename L, typename Call>
void notify(const QList<L *> &listeners, Call call)
{
    // QList shares its data until one side is modified, so this copy is cheap; a removal detaches
    // the SDK's list and leaves the loop's iterators valid. A listener that another one removes
    // during the round is still called for this event, so it must outlive the round; one added
    // meanwhile first hears the next event.
    const QList<L *> snapshot = listeners;
    for (L *listener : snapshot)
        call(listener);
}

} // namespace

// Finds the handler by event name and runs it to the end before returning. A handler decodes the
// data first and then calls the listeners, so slow work in a listener holds up the events behind
// it.
void RemoteImSdk::_dispatchEvent(const QString &event, const QJsonObject &data)
{
    using Handler = std::function<void(RemoteImSdk &, const QJsonObject &)>;
    // Built on the first call and shared by every RemoteImSdk, which is why the lambdas capture
    // nothing and get the instance as a parameter. Being written inside a member function, they
    // have the same access to its members as the method itself. A new event needs an entry here
    // and a method in the listener class.
    static const QHash<QString, Handler> handlers = {
        // --- account and presence
        {u"kickedOffline"_s,
         [](RemoteImSdk &sdk, const QJsonObject &) {
             // The login is ended before the listener hears of it, and also when there is no
             // listener. In the reverse order, _endLogin would run over whatever the callback had
             // just started, such as a new login.
             sdk._endLogin();
             // There is a single SDK listener, held as a pointer that may be null, so it is tested
             // here instead of going through notify.
             if (sdk.m_sdkListener)
                 sdk.m_sdkListener->onKickedOffline();
         }},
        {u"userSigExpired"_s,
         [](RemoteImSdk &sdk, const QJsonObject &) {
             // Same order as for kickedOffline: the session is closed first, then reported.
             sdk._endLogin();
             if (sdk.m_sdkListener)
                 sdk.m_sdkListener->onUserSigExpired();
         }},
        {u"selfInfoUpdated"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // The profile is decoded inside the call, so without a listener no decoding takes
             // place.
             if (sdk.m_sdkListener)
                 sdk.m_sdkListener->onSelfInfoUpdated(ImUserProfile::fromJson(d.value("profile"_L1).toObject()));
         }},
        {u"userStatusChanged"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // The statuses arrive as a list, so one event can report several users at once.
             if (sdk.m_sdkListener)
                 sdk.m_sdkListener->onUserStatusChanged(imListFromJson<ImUserStatus>(d.value("statusList"_L1)));
         }},
        // --- conversations
        {u"newConversations"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Decoded once, outside notify, so that all listeners read the same list by reference
             // instead of each causing a new decode.
             const auto list = imListFromJson<ImConversation>(d.value("conversationList"_L1));
             notify(sdk.m_conversationListeners, [&](auto *l) { l->onNewConversations(list); });
         }},
        {u"conversationsChanged"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Takes the same data as newConversations; the event name alone tells new entries
             // from changed ones.
             const auto list = imListFromJson<ImConversation>(d.value("conversationList"_L1));
             notify(sdk.m_conversationListeners, [&](auto *l) { l->onConversationsChanged(list); });
         }},
        {u"conversationGroupCreated"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const auto list = imListFromJson<ImConversation>(d.value("conversationList"_L1));
             // The callback takes the name before the list, although the list is read first.
             const QString name = readString(d, "groupName"_L1);
             notify(sdk.m_conversationListeners, [&](auto *l) { l->onConversationGroupCreated(name, list); });
         }},
        {u"conversationGroupDeleted"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Just the name is read: listeners learn which group is gone, not which conversations
             // were in it.
             const QString name = readString(d, "groupName"_L1);
             notify(sdk.m_conversationListeners, [&](auto *l) { l->onConversationGroupDeleted(name); });
         }},
        {u"conversationGroupNameChanged"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Both names are plain strings, so swapping them would still compile; the callback
             // expects the old one first.
             const QString oldName = readString(d, "oldName"_L1);
             const QString newName = readString(d, "newName"_L1);
             notify(sdk.m_conversationListeners,
                    [&](auto *l) { l->onConversationGroupNameChanged(oldName, newName); });
         }},
        {u"conversationsAddedToGroup"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Reads the same two keys as conversationGroupCreated, but reports to a separate
             // method, so a listener can tell a new group from additions to one.
             const auto list = imListFromJson<ImConversation>(d.value("conversationList"_L1));
             const QString name = readString(d, "groupName"_L1);
             notify(sdk.m_conversationListeners, [&](auto *l) { l->onConversationsAddedToGroup(name, list); });
         }},
        {u"conversationsDeletedFromGroup"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Whole conversation records are decoded here too, not bare IDs, in contrast to the
             // friend deletions below.
             const auto list = imListFromJson<ImConversation>(d.value("conversationList"_L1));
             const QString name = readString(d, "groupName"_L1);
             notify(sdk.m_conversationListeners, [&](auto *l) { l->onConversationsDeletedFromGroup(name, list); });
         }},
        // --- messages
        {u"newMessage"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // The message sits one level down, under "message". If that is absent, listeners are
             // still called, with the record decoded from an empty object.
             const ImMessage message = ImMessage::fromJson(d.value("message"_L1).toObject());
             notify(sdk.m_messageListeners, [&](auto *l) { l->onNewMessage(message); });
         }},
        {u"messageRevoked"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // The message is named by its ID alone, so a listener has to look up its own copy to
             // mark it as revoked.
             const QString msgID = readString(d, "msgID"_L1);
             // The person who revoked comes under a key of its own, not under "opUser" as in the
             // group events.
             const ImGroupMemberBrief revoker = briefOf(d, "revoker"_L1);
             notify(sdk.m_messageListeners, [&](auto *l) { l->onMessageRevoked(msgID, revoker); });
         }},
        // --- groups
        {u"groupMembersJoined"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // No operator is passed on, unlike for invited and kicked members, so a listener
             // cannot learn from this event who let them in.
             const auto members = briefsOf(d);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onMembersJoined(g, members); });
         }},
        {u"groupMemberLeft"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // One member under "member", not a "memberList": several departures take several
             // events.
             const auto member = briefOf(d, "member"_L1);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onMemberLeft(g, member); });
         }},
        {u"groupMembersInvited"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // The operator and the members share one record type; "opUser" is the one who acted
             // and "memberList" holds those acted upon.
             const auto op = briefOf(d, "opUser"_L1);
             const auto members = briefsOf(d);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onMembersInvited(g, op, members); });
         }},
        {u"groupMembersKicked"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             const auto op = briefOf(d, "opUser"_L1);
             // The data has the same shape as for groupMembersInvited, so the two handlers differ
             // just in the method they call.
             const auto members = briefsOf(d);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onMembersKicked(g, op, members); });
         }},
        {u"groupMemberInfoChanged"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // The whole event data is handed over, not a nested object, because the change lists
             // lie beside "groupID" at the top level.
             const auto changes = changesOf(d).memberChangeInfoList;
             notify(sdk.m_groupListeners, [&](auto *l) { l->onMemberInfoChanged(g, changes); });
         }},
        {u"groupCreated"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Nothing but the ID is read; a listener that needs the group's details has to ask
             // for them.
             const QString g = readString(d, "groupID"_L1);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onGroupCreated(g); });
         }},
        {u"groupDismissed"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // The operator is passed along, so listeners can say who dismissed the group.
             const auto op = briefOf(d, "opUser"_L1);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onGroupDismissed(g, op); });
         }},
        {u"groupRecycled"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Same data as groupDismissed, kept as a separate callback so that listeners can tell
             // the two endings apart.
             const QString g = readString(d, "groupID"_L1);
             const auto op = briefOf(d, "opUser"_L1);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onGroupRecycled(g, op); });
         }},
        {u"groupInfoChanged"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // Uses the same decoder as groupMemberInfoChanged but takes the other list, the one
             // about the group itself.
             const auto changes = changesOf(d).groupChangeInfoList;
             notify(sdk.m_groupListeners, [&](auto *l) { l->onGroupInfoChanged(g, changes); });
         }},
        {u"groupJoinApplicationReceived"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // The applicant travels under "member", the key that groupMemberLeft uses for the
             // person leaving.
             const auto applicant = briefOf(d, "member"_L1);
             const QString reason = readString(d, "opReason"_L1);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onJoinApplicationReceived(g, applicant, reason); });
         }},
        {u"groupApplicationProcessed"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             const auto op = briefOf(d, "opUser"_L1);
             // Approval and refusal arrive as the same event, and this flag is what tells them
             // apart.
             const bool agreed = readBool(d, "isAgreeJoin"_L1);
             // The same key as in the application event, but here it comes with the decision and
             // not with the request.
             const QString reason = readString(d, "opReason"_L1);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onApplicationProcessed(g, op, agreed, reason); });
         }},
        {u"groupAdminGranted"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             const auto op = briefOf(d, "opUser"_L1);
             // A list, so one event can promote several members at once.
             const auto members = briefsOf(d);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onAdminGranted(g, op, members); });
         }},
        {u"groupAdminRevoked"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             const auto op = briefOf(d, "opUser"_L1);
             // Mirrors groupAdminGranted; a mix-up of the two callbacks would compile unnoticed,
             // since their parameters are identical.
             const auto members = briefsOf(d);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onAdminRevoked(g, op, members); });
         }},
        {u"groupQuit"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // No member is read, unlike for groupMemberLeft, so the callback carries the group
             // alone.
             const QString g = readString(d, "groupID"_L1);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onQuitFromGroup(g); });
         }},
        {u"groupCustomData"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // Passed on as plain text; its meaning is left to the listeners, and nothing is
             // parsed here.
             const QString customData = readString(d, "customData"_L1);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onCustomDataReceived(g, customData); });
         }},
        {u"groupAttributesChanged"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // The map is handed over as it came, without merging it with earlier attributes.
             const auto attributes = jsonfields::readStringMap(d, "attributes"_L1);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onAttributesChanged(g, attributes); });
         }},
        {u"groupTopicsChanged"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // Topics stay raw JSON, so a listener reads the keys itself; a missing "topic" gives
             // an empty object.
             const QJsonObject detail = d.value("topic"_L1).toObject();
             notify(sdk.m_groupListeners, [&](auto *l) { l->onTopicsChanged(g, detail); });
         }},
        {u"groupAllMuted"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QString g = readString(d, "groupID"_L1);
             // Muting and unmuting share this event, so a listener must look at the flag and not
             // take the call itself as a mute.
             const bool muted = readBool(d, "isMute"_L1);
             notify(sdk.m_groupListeners, [&](auto *l) { l->onAllMembersMuted(g, muted); });
         }},
        // --- friendship
        {u"friendApplicationsAdded"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Additions carry whole application records, since the listener may not know them
             // yet.
             const auto list = imListFromJson<ImFriendApplication>(d.value("applicationList"_L1));
             notify(sdk.m_friendshipListeners, [&](auto *l) { l->onFriendApplicationsAdded(list); });
         }},
        {u"friendApplicationsDeleted"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Deletions carry user IDs, enough to find the entries a listener already holds.
             const QStringList ids = readStringList(d, "userIDList"_L1);
             notify(sdk.m_friendshipListeners, [&](auto *l) { l->onFriendApplicationsDeleted(ids); });
         }},
        {u"friendApplicationsRead"_s,
         [](RemoteImSdk &sdk, const QJsonObject &) {
             // The event has no data to read, so the parameter stays unnamed; no single
             // application is singled out as read.
             notify(sdk.m_friendshipListeners, [&](auto *l) { l->onFriendApplicationsRead(); });
         }},
        {u"friendsAdded"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const auto list = imListFromJson<ImFriendInfo>(d.value("friendList"_L1));
             notify(sdk.m_friendshipListeners, [&](auto *l) { l->onFriendsAdded(list); });
         }},
        {u"friendsDeleted"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             const QStringList ids = readStringList(d, "userIDList"_L1);
             notify(sdk.m_friendshipListeners, [&](auto *l) { l->onFriendsDeleted(ids); });
         }},
        {u"friendInfoChanged"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Changed friends come as whole records under the same key as added ones, so a
             // listener can replace its entry by user ID.
             const auto list = imListFromJson<ImFriendInfo>(d.value("friendList"_L1));
             notify(sdk.m_friendshipListeners, [&](auto *l) { l->onFriendInfoChanged(list); });
         }},
        {u"blacklistAdded"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // Blacklisted users also arrive as friend records under "friendList"; the event name
             // is all that separates them from friendsAdded.
             const auto list = imListFromJson<ImFriendInfo>(d.value("friendList"_L1));
             notify(sdk.m_friendshipListeners, [&](auto *l) { l->onBlacklistAdded(list); });
         }},
        {u"blacklistDeleted"_s,
         [](RemoteImSdk &sdk, const QJsonObject &d) {
             // The same "userIDList" as for friendsDeleted, but sent to the blacklist callback;
             // the two must not be confused.
             const QStringList ids = readStringList(d, "userIDList"_L1);
             notify(sdk.m_friendshipListeners, [&](auto *l) { l->onBlacklistDeleted(ids); });
         }},
    };

    // One lookup serves both the test and the call. Names are compared exactly, upper and lower
    // case included.
    const auto handler = handlers.constFind(event);
    if (handler == handlers.constEnd()) {
        // Logs the name without the data, and the return keeps the end iterator from being
        // dereferenced below.
        qCWarning(lcIm) << "dropped an unknown IM event" << event;
        return;
    }
    (*handler)(*this, data);
}

} // namespace zelko
