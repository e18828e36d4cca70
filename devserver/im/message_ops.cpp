// Creating and sending messages of every kind, history pages, finding
// messages by ID, opening merged forwards and searching texts.

#include "backend/upload_store.h"
#include "built_message.h"
#include "friend_store.h"
#include "group_access.h"
#include "im_modules.h"
#include "im_request_args.h"
#include "im_service.h"
#include "im_session.h"
#include "im_user_directory.h"
#include "media_upload.h"
#include "message_delivery.h"
#include "message_store.h"
#include "stored_field_caps.h"

#include <QDateTime>
#include <QJsonDocument>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// Most messages one history page answers.
constexpr int kMaxHistoryPage = 100;
// Most bytes of message JSON one history page answers: a page whose records
// would pass it is cut short (it still holds at least one message), and the
// client pages on from its oldest message as after any page; only [] ends the
// history. Well under the WebSocket's 512 KiB outgoing frame, so a page goes
// out as one frame.
constexpr qsizetype kMaxHistoryReplyBytes = 256 * 1024;
// Most summary lines of a merged forward.
constexpr qsizetype kMaxMergeSummaryLines = 3;
// Most messages one merged forward carries (counted as sent).
constexpr qsizetype kMaxMergedMessages = 100;

ImReply invalid(const QString &desc)
{
    return ImReply::fail(ImCode::InvalidArguments, desc);
}

ImReply storageFailed()
{
    return ImReply::fail(ImCode::InternalError, u"the message could not be stored"_s);
}

// Stores a created message of `owner` and answers it as the owner sees it.
ImReply answerCreated(ImService &service, const QString &owner, const ImMessage &content,
                      const QString &bundleId = {})
{
    // saveCreated() hands back just the new ID, so the answer is built from a draft record that
    // never enters the messages table. It has no receiver or group yet; send() sets those.
    MessageStore messages(service);
    const auto id = messages.saveCreated(owner, content, bundleId);
    if (!id)
        return storageFailed();
    StoredMessage draft;
    draft.msgID = *id;
    draft.sender = owner;
    draft.timestamp = QDateTime::currentSecsSinceEpoch();
    draft.content = content;
    ImMessage created = messages.render(draft, owner);
    // render() copies the record's status, so this has to come after it: the message is stored for
    // its owner but has not been delivered.
    created.status = ImMessageStatus::Sending;
    return ImReply::ok(created.toJson());
}

// A stored message the user sees, or none.
std::optional<StoredMessage> visibleMessage(MessageStore &messages, const QString &user, const QString &msgId)
{
    // An unknown ID and a message the user may not see give the same empty result, so the callers
    // answer both alike. isVisibleTo() also says no when its query fails.
    auto message = messages.byId(msgId);
    if (!message || !messages.isVisibleTo(*message, user))
        return std::nullopt;
    return message;
}

// Decides what may be forwarded or put into a merged message. A revoked message has had its body
// emptied, and group tips are notices rather than something to pass on.
bool isContent(const StoredMessage &message)
{
    const int type = message.content.elemType;
    return message.status != ImMessageStatus::Revoked && type != ImElemType::GroupTips && type != ImElemType::None;
}

// Checks an upload request and hands its files to a worker; the created message is answered later.
void startUpload(ImService &service, MediaUpload::Kind kind, int fileCount, const ImSession &session,
                 const QJsonObject &args, const ImService::Responder &respond)
{
    // Each refusal below answers through respond and returns at once, so the request gets a single
    // answer and no file reaches MediaUpload::run() until the checks have passed.
    if (auto refused = refuseStoredFields(StoredFields::UploadLabels, args))
        return respond(*refused);
    auto files = MediaUpload::filesArg(args, fileCount);
    if (!files)
        return respond(invalid(u"files must hold %1 file(s) of base64 data"_s.arg(fileCount)));
    // A name is demanded for the File kind alone; images, videos and sounds pass here without one.
    if (kind == MediaUpload::Kind::File && !args.value("fileName"_L1).isString())
        return respond(invalid(u"fileName must be a text"_s));
    const bool timed = kind == MediaUpload::Kind::Video || kind == MediaUpload::Kind::Sound;
    // value_or(-1) lets an unusable duration fail the same test as a negative one. A duration of 0
    // passes.
    if (timed && intArg(args, "duration"_L1).value_or(-1) < 0)
        return respond(invalid(u"duration must be a whole number of seconds"_s));
    // The store can be absent, and run() is handed it without a further check, so this test has to
    // come first.
    if (!service.uploadStore())
        return respond(ImReply::fail(ImCode::InternalError, u"uploads are not available"_s));
    // The callback runs after this function has returned, when the session may be gone, so it
    // keeps its own copy of the user ID instead of a reference to the session.
    const QString owner = session.userId();
    MediaUpload::run(kind, std::move(*files), args, service.uploadStore(), &service,
                     [&service, owner, respond](std::optional<ImMessage> content, const QString &error) {
                         // The callback gets either content or an error text. The created message
                         // is stored at this point and not earlier, so a failed upload leaves no
                         // record behind.
                         respond(content ? answerCreated(service, owner, *content) : invalid(error));
                     });
}

// An async operation answers through its responder instead of a return value, which lets the reply
// wait for the worker. The lambda outlives this call, so kind and fileCount are captured by value;
// service is held by reference and must live as long as its operations.
void registerUpload(ImService &service, const QString &op, MediaUpload::Kind kind, int fileCount)
{
    service.registerAsyncOp(op, ImService::Access::LoggedIn,
                            [&service, kind, fileCount](ImSession &session, const QJsonObject &args,
                                                        ImService::Responder respond) {
                                startUpload(service, kind, fileCount, session, args, respond);
                            });
}

// The operations installed here end in answerCreated(): they check their arguments, store content
// for the session's user and return it with a new ID. Delivery is a separate step, done when
// sendMessage names that ID.
void installCreateOps(ImService &service)
{
    const auto loggedIn = ImService::Access::LoggedIn;
    service.registerOp(u"createTextMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        if (auto refused = refuseStoredFields(StoredFields::TextMessage, args))
            return *refused;
        const auto text = textArg(args, "text"_L1);
        if (!text)
            return invalid(u"text must be a text"_s);
        ImMessage content;
        content.elemType = ImElemType::Text;
        content.textElem = ImTextElem{*text};
        return answerCreated(service, session.userId(), content);
    });

    service.registerOp(u"createTextAtMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        if (auto refused = refuseStoredFields(StoredFields::TextMessage, args))
            return *refused;
        const auto text = textArg(args, "text"_L1);
        const auto mentioned = idListArg(args, "atUserList"_L1);
        if (!text || !mentioned)
            return invalid(u"text and atUserList are required"_s);
        ImMessage content;
        content.elemType = ImElemType::Text;
        content.textElem = ImTextElem{*text};
        // Mentions sit beside an ordinary text element instead of forming a kind of their own, so
        // search() finds these messages like other texts. send() drops the list again when the
        // message goes to a single receiver.
        content.groupAtUserList = *mentioned;
        return answerCreated(service, session.userId(), content);
    });

    service.registerOp(u"createCustomMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        if (auto refused = refuseStoredFields(StoredFields::CustomMessage, args))
            return *refused;
        const auto data = textArg(args, "data"_L1);
        const QJsonValue desc = args.value("desc"_L1);
        // desc may be missing or null, in which case toString() below yields an empty text. A
        // value of another type, such as a number, is refused rather than quietly turned into an
        // empty text.
        if (!data || !(desc.isString() || desc.isUndefined() || desc.isNull()))
            return invalid(u"data (and desc) must be texts"_s);
        ImMessage content;
        content.elemType = ImElemType::Custom;
        content.customElem = ImCustomElem{*data, desc.toString()};
        return answerCreated(service, session.userId(), content);
    });

    // A copy of a message the user sees, from the user, with a new ID.
    service.registerOp(u"createForwardMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto id = idArg(args, "msgID"_L1);
        if (!id)
            return invalid(u"msgID is required"_s);
        MessageStore messages(service);
        const auto source = visibleMessage(messages, session.userId(), *id);
        if (!source || !isContent(*source))
            return invalid(u"no such message to forward"_s);
        // contentOf() leaves out the ID, sender, times and status of the source, so the copy
        // starts as a fresh message of this user. Mentions and custom data belonged to the
        // original occasion and are dropped as well.
        ImMessage content = MessageStore::contentOf(source->content);
        content.groupAtUserList.clear();
        content.cloudCustomData.clear();
        // The original's local paths name files on its sender's device.
        MessageStore::clearLocalPaths(content);
        // Passing on the source's bundle ID lets a forwarded merged message open the copies
        // already stored, without duplicating them. Access goes by bundle, so whoever sees the new
        // message can open it too.
        return answerCreated(service, session.userId(), content, source->bundleId);
    });

    // Stored copies of the included messages, with their senders, travel with every
    // sent copy of the merged message, so any receiver can open them.
    service.registerOp(u"createMergerMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        if (auto refused = refuseStoredFields(StoredFields::MergerMessage, args))
            return *refused;
        const auto ids = idListArg(args, "msgIDList"_L1, kMaxMergedMessages);
        const auto title = textArg(args, "title"_L1);
        if (!ids || ids->isEmpty() || !title || !args.value("abstractList"_L1).isArray())
            return invalid(u"msgIDList (1 to 100 IDs), title and abstractList are required"_s);
        QStringList lines;
        for (const QJsonValue &line : args.value("abstractList"_L1).toArray()) {
            if (!line.isString())
                return invalid(u"abstractList must hold texts"_s);
            lines.append(line.toString());
        }
        if (lines.size() > kMaxMergeSummaryLines)
            return invalid(u"a merged message has at most 3 summary lines"_s);
        MessageStore messages(service);
        QList<ImMessage> items;
        // One message that is missing, hidden from the user or not forwardable fails the whole
        // request. Nothing has been written at this stage, because the copies are saved after the
        // loop.
        for (const QString &id : *ids) {
            const auto source = visibleMessage(messages, session.userId(), id);
            if (!source || !isContent(*source))
                return invalid(u"no such message to forward: "_s + id);
            // Rendered as the original sender sees it, not as the creator does, because the copy
            // will be shown to whoever opens the merged message and must not carry the creator's
            // own friend remarks. That view keeps the sender's local paths, hence the explicit
            // clearing below.
            ImMessage item = messages.render(*source, source->sender);
            item.friendRemark.clear();
            MessageStore::clearLocalPaths(item);
            items.append(item);
        }
        // The copies are stored before the message that names them, so a failed saveBundle()
        // cannot leave behind a created message pointing at missing copies.
        const QString bundleId = MessageStore::newMessageId();
        if (!messages.saveBundle(bundleId, items))
            return storageFailed();
        ImMessage content;
        content.elemType = ImElemType::Merger;
        content.mergerElem = ImMergerElem{*title, lines};
        return answerCreated(service, session.userId(), content, bundleId);
    });

    registerUpload(service, u"createImageMessage"_s, MediaUpload::Kind::Image, 1);
    registerUpload(service, u"createFileMessage"_s, MediaUpload::Kind::File, 1);
    // A video comes as two files, the other kinds as one. The count goes through to
    // MediaUpload::filesArg(), and startUpload() refuses the request when that returns nothing.
    registerUpload(service, u"createVideoMessage"_s, MediaUpload::Kind::Video, 2);
    registerUpload(service, u"createSoundMessage"_s, MediaUpload::Kind::Sound, 1);
}

// Sends content from one of two sources: a message the client built itself, or one stored earlier
// by a create operation. Both then pass the same target checks before anything is delivered, and
// the sender gets back the delivered message as seen from their side.
ImReply send(ImService &service, const QString &sender, const QJsonObject &args)
{
    if (auto refused = refuseStoredFields(StoredFields::SendOptions, args))
        return *refused;
    const auto built = flagArg(args, "built"_L1);
    const auto receiver = textArg(args, "receiver"_L1);
    const auto groupId = textArg(args, "groupID"_L1);
    const auto onlineOnly = flagArg(args, "onlineUserOnly"_L1);
    const auto noUnread = flagArg(args, "isExcludedFromUnreadCount"_L1);
    const auto noLast = flagArg(args, "isExcludedFromLastMessage"_L1);
    const QJsonValue cloud = args.value("cloudCustomData"_L1);
    if (!built || !receiver || !groupId || !onlineOnly || !noUnread || !noLast ||
        !(cloud.isString() || cloud.isUndefined() || cloud.isNull()))
        return invalid(u"message, receiver, groupID and the send options are required"_s);
    // Equal answers mean both are empty or both are filled, and either case is refused. With a
    // receiver and no group the comparison is false == true, so the request goes on.
    if (receiver->isEmpty() == groupId->isEmpty())
        return invalid(u"a message goes to one receiver or one group"_s);
    MessageStore messages(service);
    StoredMessage message;
    message.sender = sender;
    // A built message brings its own ID along. For a created one just the content and the bundle
    // ID are taken over, and msgID is left unset when the message goes to deliver().
    if (*built) {
        auto read = readBuiltMessage(messages, sender, args.value("message"_L1));
        if (const ImReply *refusal = std::get_if<ImReply>(&read))
            return *refusal;
        BuiltMessage &whole = std::get<BuiltMessage>(read);
        message.msgID = whole.msgID;
        message.content = std::move(whole.content);
    } else {
        const QString createdId = args.value("message"_L1).toObject().value("msgID"_L1).toString();
        // created() matches the owner as well as the ID and ignores expired records, so a user can
        // send neither another user's created message nor one kept too long.
        const auto created = messages.created(sender, createdId);
        if (!created)
            return invalid(u"no such created message; create it first"_s);
        message.content = created->content;
        message.bundleId = created->bundleId;
    }
    // Custom data is given at sending time: this overwrites whatever the content held, and a
    // request without cloudCustomData clears it.
    message.content.cloudCustomData = cloud.toString();
    if (!receiver->isEmpty()) {
        if (*receiver == sender || !ImUserDirectory(service).exists(*receiver))
            return invalid(u"no such receiver"_s);
        // A user who blocked the sender receives nothing from them.
        if (isBlocked(service.database(), *receiver, sender))
            return ImReply::fail(ImCode::Blocked, u"the receiver does not accept your messages"_s);
        message.receiver = *receiver;
        // Mentions have a meaning in groups only, so a text created with an atUserList loses it
        // here.
        message.content.groupAtUserList.clear();
    } else {
        if (auto refusal = refuseGroupSend(GroupStore(service), *groupId, sender))
            return *refusal;
        message.groupID = *groupId;
    }
    const auto sent = MessageDelivery(service).deliver(message, {*onlineOnly, *noUnread, *noLast});
    if (!sent)
        return storageFailed();
    // Rendered from what deliver() returned, not from the local message, so the answer shows the
    // record as it was sent.
    return ImReply::ok(messages.render(*sent, sender).toJson());
}

// Shared by the one-to-one and group operations, which differ just in how they form
// conversationId. Pages run from newest to oldest.
ImReply history(ImService &service, const QString &viewer, const QString &conversationId, const QJsonObject &args)
{
    const auto count = intArg(args, "count"_L1);
    const QJsonValue cursor = args.value("lastMsgID"_L1);
    if (!count || *count < 1 || !(cursor.isString() || cursor.isNull() || cursor.isUndefined()))
        return invalid(u"count (at least 1) and lastMsgID (text or null) are required"_s);
    MessageStore messages(service);
    // 0 stands for no cursor; MessageStore::history() then starts at the newest message.
    qint64 beforeRow = 0;
    if (cursor.isString() && !cursor.toString().isEmpty()) {
        // The cursor must belong to this conversation but need not be visible any more: a message
        // the viewer has since deleted for themselves still marks a place to page on from. Nothing
        // but its row is used.
        const auto anchor = messages.byId(cursor.toString());
        if (!anchor || anchor->conversationIdFor(viewer) != conversationId)
            return invalid(u"lastMsgID is not a message of this conversation"_s);
        beforeRow = anchor->row;
    }
    QJsonArray page;
    qsizetype bytes = 0;
    // The smaller value is picked in 64 bits before narrowing to int, so a huge count cannot wrap
    // round. A count of 250 becomes 100.
    for (const StoredMessage &m : messages.history(viewer, conversationId, beforeRow,
                                                   int(qMin<qint64>(*count, kMaxHistoryPage)))) {
        const QJsonObject rendered = messages.render(m, viewer).toJson();
        bytes += QJsonDocument(rendered).toJson(QJsonDocument::Compact).size();
        // Tested before appending, and skipped for the first message. With records of 200 KiB and
        // 100 KiB the first goes in, the second would make 300 KiB and ends the page; a single
        // record of 300 KiB is still answered.
        if (!page.isEmpty() && bytes > kMaxHistoryReplyBytes)
            break;
        page.append(rendered);
    }
    return ImReply::ok(page);
}

// Groups matching texts by conversation. Conversations appear in the order of their newest match,
// because searchText() returns the newest messages first.
ImReply search(ImService &service, const QString &viewer, const QJsonObject &args)
{
    const auto keywords = idListArg(args, "keywordList"_L1);
    const QJsonValue types = args.value("messageTypeList"_L1);
    const QJsonValue conversation = args.value("conversationID"_L1);
    if (!keywords || keywords->isEmpty() || !(types.isArray() || types.isUndefined()) ||
        !(conversation.isString() || conversation.isNull() || conversation.isUndefined()))
        return invalid(u"keywordList, messageTypeList and conversationID (text or null) are required"_s);
    // Only texts are searched: a type list without text finds nothing.
    bool texts = types.toArray().isEmpty();
    // A missing or empty type list has already set texts to true; otherwise one text entry
    // anywhere in the list is enough.
    for (const QJsonValue &type : types.toArray())
        texts = texts || type.toInt() == ImElemType::Text;
    ImMessageSearchResult result;
    if (texts) {
        MessageStore messages(service);
        // Without a conversation ID the scope stays unset, and the search covers the viewer's
        // conversations together.
        const std::optional<QString> scope =
            conversation.isString() ? std::optional<QString>(conversation.toString()) : std::nullopt;
        // Maps a conversation ID to its position in the result list. Positions stay valid while
        // the list grows, which references to its items would not. Matches in conversations A, B,
        // A give item A with count 2, item B with count 1 and a total of 3.
        QHash<QString, qsizetype> itemOf;
        for (const StoredMessage &m : messages.searchText(viewer, *keywords, scope)) {
            const QString id = m.conversationIdFor(viewer);
            if (!itemOf.contains(id)) {
                // The size before the append is the index the new item will get, so the two
                // statements must keep this order.
                itemOf.insert(id, result.messageSearchResultItems.size());
                result.messageSearchResultItems.append(ImMessageSearchResultItem{id, 0, {}});
            }
            ImMessageSearchResultItem &item = result.messageSearchResultItems[itemOf.value(id)];
            item.messageList.append(messages.render(m, viewer));
            ++item.messageCount;
            ++result.totalCount;
        }
    }
    return ImReply::ok(result.toJson());
}

} // namespace

void installMessageOps(ImService &service)
{
    // The tables have to exist before an operation can run a query on them, so the schema comes
    // before the registrations.
    MessageStore::createSchema(service);
    installCreateOps(service);

    const auto loggedIn = ImService::Access::LoggedIn;
    service.registerOp(u"sendMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        return send(service, session.userId(), args);
    });

    service.registerOp(u"getC2CHistoryMessageList"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto peer = idArg(args, "userID"_L1);
        if (!peer)
            return invalid(u"userID is required"_s);
        return history(service, session.userId(), ImConversationPrefix::C2C + *peer, args);
    });

    service.registerOp(
        u"getGroupHistoryMessageList"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
            const auto group = idArg(args, "groupID"_L1);
            if (!group)
                return invalid(u"groupID is required"_s);
            return history(service, session.userId(), ImConversationPrefix::Group + *group, args);
        });

    // Any message the user sees, in any conversation; unknown IDs are left out.
    service.registerOp(u"findMessages"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto ids = idListArg(args, "msgIDList"_L1);
        if (!ids)
            return invalid(u"msgIDList must be a list of message IDs"_s);
        MessageStore messages(service);
        QJsonArray found;
        // Results follow the order of the request, but may be fewer than the IDs asked for, so a
        // client has to match them by msgID and not by position.
        for (const QString &id : *ids) {
            if (const auto m = visibleMessage(messages, session.userId(), id))
                found.append(messages.render(*m, session.userId()).toJson());
        }
        return ImReply::ok(found);
    });

    service.registerOp(u"downloadMergerMessage"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        const auto id = idArg(args, "msgID"_L1);
        if (!id)
            return invalid(u"msgID is required"_s);
        MessageStore messages(service);
        const QString viewer = session.userId();
        // Access is decided for the bundle rather than for the message itself, which lets a user
        // open a merged message nested inside another one they received.
        const auto bundle = messages.openableBundle(viewer, *id);
        if (!bundle)
            return invalid(u"no such merged message"_s);
        ImUserDirectory directory(service);
        QJsonArray items;
        // The stored copies are the same for everyone who opens them, so each is taken by value
        // and given the viewer's own friend remark just for this answer.
        for (ImMessage item : messages.bundleItems(*bundle)) {
            if (item.sender != viewer) {
                item.friendRemark = directory.friendRemark(viewer, item.sender);
                MessageStore::clearLocalPaths(item);
            }
            items.append(item.toJson());
        }
        return ImReply::ok(items);
    });

    service.registerOp(u"searchLocalMessages"_s, loggedIn, [&service](ImSession &session, const QJsonObject &args) {
        return search(service, session.userId(), args);
    });
}

} // namespace zelko::devserver
