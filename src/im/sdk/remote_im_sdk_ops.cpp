// The operations of RemoteImSdk. Each one is the same generic call: the op
// name (the operation's own name), its arguments as a JSON object, and a
// decoder of the reply's data into the record the operation answers.

#include "im/sdk/remote_im_sdk.h"

#include "common/upload_limits.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns reply data into a list, or gives nullopt when the data isn't an array, which _callFor
// reports as BadReply. An empty array passes and yields an empty list, so "nothing found" stays
// distinct from "wrong shape". The entries themselves are left to imListFromJson.
template <typename T>
std::optional<QList<T>> asList(const QJsonValue &v)
{
    if (!v.isArray())
        return std::nullopt;
    return imListFromJson<T>(v);
}

// Checks only that the data is a JSON object before handing it to T::fromJson. Null or absent data
// is refused here, so an operation answering a record never reports success without an object
// behind it.
template <typename T>
std::optional<T> asRecord(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    return T::fromJson(v.toObject());
}

// Strict about entries as well as the outer array: ["a", "b"] decodes to two strings, while ["a",
// 1] is refused as a whole instead of yielding a shortened list.
std::optional<QStringList> asStrings(const QJsonValue &v)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &entry : v.toArray()) {
        // QJsonValue::toString() gives an empty string for a non-string value, so without this
        // test a bad entry would slip into the list as a blank name.
        if (!entry.isString())
            return std::nullopt;
        list.append(entry.toString());
    }
    return list;
}

// An empty string is a valid answer here; only another JSON type gives nullopt. The explicit test
// is needed because toString() alone would turn a number or null into an empty string.
std::optional<QString> asString(const QJsonValue &v)
{
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// Converts any list of strings, not just IDs: keywords, group names and abstract lines go through
// it too. Order and duplicates are kept, and an empty list becomes an empty array.
QJsonArray ids(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// An absent ID is sent as an explicit JSON null, so the key is still present in the arguments. An
// engaged but empty string is a different case and goes out as "".
QJsonValue optionalId(const std::optional<QString> &id)
{
    return id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Wraps _call for operations that answer data. Decode takes the reply's QJsonValue and returns
// std::optional<T>, with nullopt meaning a wrong shape. The parameters are taken by value because
// the coroutine can suspend: the public methods build their arguments as temporaries that are gone
// once they return the task, so references would dangle.
template <typename T, typename Decode>
QCoro::Task<ImResultOf<T>> RemoteImSdk::_callFor(QString op, QJsonObject args, Decode decode)
{
    const ImResult reply = co_await _call(std::move(op), std::move(args));
    // Code and description are copied before anything is decoded, so a failed reply reaches the
    // caller with its own error and a default-constructed T. T therefore has to be
    // default-constructible.
    ImResultOf<T> result{reply.code, reply.desc, T{}};
    if (!reply.ok())
        co_return result;
    std::optional<T> value = decode(reply.data);
    // The call itself succeeded but its data can't be used, so the success code is replaced. For
    // example, getJoinedGroupList answered with an object instead of an array ends as BadReply
    // with an empty list.
    if (!value) {
        result.code = ImCode::BadReply;
        result.desc = u"the IM service answered with data of an unexpected shape"_s;
        co_return result;
    }
    // From here the code is still the successful one copied from the reply, so callers may read
    // data whenever ok() holds.
    result.data = std::move(*value);
    co_return result;
}

// Splits a long user list into requests of at most kUserIdsPerRequest IDs and joins the answers in
// request order. The requests run one after another, not in parallel. If the limit were 100, 250
// IDs would go out as 100, 100 and 50, with from at 0, 100 and 200. The object must outlive the
// whole task, since each round calls back into it after a suspension.
template <typename Item>
QCoro::Task<ImResultOf<QList<Item>>> RemoteImSdk::_callForUserBatches(QString op, QStringList userIDs)
{
    ImResultOf<QList<Item>> joined;
    qsizetype from = 0;
    // The condition is tested at the end so that an empty list still makes one request, with an
    // empty userIDList, and the service decides the answer. A list that is an exact multiple of
    // the limit adds no empty request: with a limit of 100 and 200 IDs, the loop stops when from
    // reaches 200.
    do {
        QJsonObject args;
        // mid() clamps at the end of the list, so the last slice is simply shorter and needs no
        // special case.
        args.insert(u"userIDList"_s, ids(userIDs.mid(from, kUserIdsPerRequest)));
        // op is copied, not moved, because the next round needs it again; args is built anew each
        // round and can be moved.
        ImResultOf<QList<Item>> batch = co_await _callFor<QList<Item>>(op, std::move(args), asList<Item>);
        // The first failing batch ends the operation and becomes its answer. Records gathered from
        // earlier batches are dropped, so a caller never gets a partial list that looks complete.
        if (!batch.ok())
            co_return batch;
        // Results are appended as they come, without removing duplicates or matching them to the
        // requested IDs. Callers should look records up by their own ID and not by position.
        joined.data += batch.data;
        from += kUserIdsPerRequest;
    } while (from < userIDs.size());
    co_return joined;
}

// Reads local files and sends their content inside the request, so the service needs no access to
// this machine's disk. Any file that can't be used ends the operation with LocalFileError before
// anything is sent. The loop never suspends: reading and encoding block the calling thread until
// all files are loaded.
QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::_createFromFile(QString op, QJsonObject args, QStringList paths)
{
    QJsonArray files;
    // as_const keeps the range-for from detaching the implicitly shared list, which would copy it
    // for nothing.
    for (const QString &path : std::as_const(paths)) {
        QFile file(path);
        // Error texts show only this bare name, not the full path: for /home/me/a.png the message
        // ends in "a.png".
        const QString name = QFileInfo(path).fileName();
        // An empty path counts as an unreadable file, so every path a caller passes is mandatory.
        // The file has to be open before the size check and the read below.
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            co_return ImResultOf<ImMessage>{ImCode::LocalFileError, u"cannot read the file "_s + name, {}};
        // Tested before readAll() so that an oversized file is never loaded into memory. A file of
        // exactly kMaxUploadBytes is accepted. The limit applies to each file separately, so a
        // request with two files can carry up to twice that amount before encoding.
        if (file.size() > kMaxUploadBytes)
            co_return ImResultOf<ImMessage>{ImCode::LocalFileError, u"the file is too large: "_s + name, {}};
        // JSON has no binary type, so the bytes travel as base64, where every 3 bytes become 4
        // characters: a 3 MiB file makes about 4 MiB of text. Base64 is pure ASCII, which makes
        // fromLatin1 lossless. Entries keep the order of paths, and the service can tell the files
        // apart only by that order, path or name.
        files.append(QJsonObject{{u"path"_s, path},
                                 {u"name"_s, name},
                                 {u"data"_s, QString::fromLatin1(file.readAll().toBase64())}});
    }
    // insert() replaces an existing key, so callers must not use "files" for an argument of their
    // own.
    args.insert(u"files"_s, files);
    co_return co_await _callFor<ImMessage>(std::move(op), std::move(args), asRecord<ImMessage>);
}

// --- conversations -----------------------------------------------------------

QCoro::Task<ImResultOf<QStringList>> RemoteImSdk::getConversationGroupList()
{
    return _callFor<QStringList>(u"getConversationGroupList"_s, {}, asStrings);
}

// Fetches a single page. Nothing here loops or remembers a position; the caller passes the nextSeq
// for each page it wants, and it travels as a string.
QCoro::Task<ImResultOf<ImConversationPage>> RemoteImSdk::getConversationList(const QString &nextSeq, int count)
{
    return _callFor<ImConversationPage>(u"getConversationList"_s, {{u"nextSeq"_s, nextSeq}, {u"count"_s, count}},
                                        asRecord<ImConversationPage>);
}

// Operations with no record to decode return the task of _call directly. The caller sees the
// reply's code and description unchanged, and the shape of any data is not checked, so BadReply is
// never set on this path here.
QCoro::Task<ImResult> RemoteImSdk::pinConversation(const QString &conversationID, bool isPinned)
{
    return _call(u"pinConversation"_s, {{u"conversationID"_s, conversationID}, {u"isPinned"_s, isPinned}});
}

QCoro::Task<ImResult> RemoteImSdk::deleteConversation(const QString &conversationID)
{
    return _call(u"deleteConversation"_s, {{u"conversationID"_s, conversationID}});
}

// The argument keys are part of the protocol and don't always match the parameter names:
// conversationIDs goes out as conversationIDList. Renaming a C++ parameter is harmless, renaming a
// key is not.
QCoro::Task<ImResult> RemoteImSdk::createConversationGroup(const QString &groupName, const QStringList &conversationIDs)
{
    return _call(u"createConversationGroup"_s,
                 {{u"groupName"_s, groupName}, {u"conversationIDList"_s, ids(conversationIDs)}});
}

QCoro::Task<ImResult> RemoteImSdk::addConversationsToGroup(const QString &groupName, const QStringList &conversationIDs)
{
    return _call(u"addConversationsToGroup"_s,
                 {{u"groupName"_s, groupName}, {u"conversationIDList"_s, ids(conversationIDs)}});
}

QCoro::Task<ImResult> RemoteImSdk::deleteConversationsFromGroup(const QString &groupName,
                                                                const QStringList &conversationIDs)
{
    return _call(u"deleteConversationsFromGroup"_s,
                 {{u"groupName"_s, groupName}, {u"conversationIDList"_s, ids(conversationIDs)}});
}

QCoro::Task<ImResult> RemoteImSdk::deleteConversationGroup(const QString &groupName)
{
    return _call(u"deleteConversationGroup"_s, {{u"groupName"_s, groupName}});
}

QCoro::Task<ImResult> RemoteImSdk::renameConversationGroup(const QString &oldName, const QString &newName)
{
    return _call(u"renameConversationGroup"_s, {{u"oldName"_s, oldName}, {u"newName"_s, newName}});
}

QCoro::Task<ImResult> RemoteImSdk::cleanConversationUnreadMessageCount(const QString &conversationID)
{
    return _call(u"cleanConversationUnreadMessageCount"_s, {{u"conversationID"_s, conversationID}});
}

// --- messages: creating --------------------------------------------------------

QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::createTextMessage(const QString &text)
{
    return _callFor<ImMessage>(u"createTextMessage"_s, {{u"text"_s, text}}, asRecord<ImMessage>);
}

QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::createTextAtMessage(const QString &text, const QStringList &atUserList)
{
    return _callFor<ImMessage>(u"createTextAtMessage"_s, {{u"text"_s, text}, {u"atUserList"_s, ids(atUserList)}},
                               asRecord<ImMessage>);
}

// Unlike the text variants, this can fail locally with LocalFileError, before any request is made.
QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::createImageMessage(const QString &imagePath)
{
    return _createFromFile(u"createImageMessage"_s, {}, {imagePath});
}

// Two names travel and they may differ. With filePath "/tmp/a1.tmp" and fileName "report.pdf", the
// fileName argument is "report.pdf" while the entry in files is named "a1.tmp".
QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::createFileMessage(const QString &filePath, const QString &fileName)
{
    return _createFromFile(u"createFileMessage"_s, {{u"fileName"_s, fileName}}, {filePath});
}

// The order of the paths matters: the video is files[0] and the snapshot files[1]. Both must be
// readable and each within the size limit, so a video without a snapshot file fails locally.
QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::createVideoMessage(const QString &videoPath,
                                                                   const QString &snapshotPath, int duration)
{
    return _createFromFile(u"createVideoMessage"_s, {{u"duration"_s, duration}}, {videoPath, snapshotPath});
}

QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::createSoundMessage(const QString &soundPath, int duration)
{
    return _createFromFile(u"createSoundMessage"_s, {{u"duration"_s, duration}}, {soundPath});
}

QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::createCustomMessage(const QString &data, const QString &description)
{
    return _callFor<ImMessage>(u"createCustomMessage"_s, {{u"data"_s, data}, {u"desc"_s, description}},
                               asRecord<ImMessage>);
}

// Only the ID of the original is sent, not its content, so the service has to be able to find that
// message by itself.
QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::createForwardMessage(const QString &msgID)
{
    return _callFor<ImMessage>(u"createForwardMessage"_s, {{u"msgID"_s, msgID}}, asRecord<ImMessage>);
}

// The messages to merge are named by ID only, while title, abstract lines and compatibleText are
// supplied by the caller and passed on as they are.
QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::createMergerMessage(const QStringList &msgIDs, const QString &title,
                                                                    const QStringList &abstractList,
                                                                    const QString &compatibleText)
{
    return _callFor<ImMessage>(u"createMergerMessage"_s,
                               {{u"msgIDList"_s, ids(msgIDs)},
                                {u"title"_s, title},
                                {u"abstractList"_s, ids(abstractList)},
                                {u"compatibleText"_s, compatibleText}},
                               asRecord<ImMessage>);
}

// --- messages: sending and the rest ---------------------------------------------

QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::sendMessage(const ImMessage &created, const ImSendOptions &options)
{
    // The options form the top level of the arguments and the message is added beside them. It is
    // inserted last, so it would win over an option of the same key. The message is written whole
    // here, in contrast to sendNewMessage.
    QJsonObject args = options.toJson();
    args.insert(u"message"_s, created.toJson());
    return _callFor<ImMessage>(u"sendMessage"_s, std::move(args), asRecord<ImMessage>);
}

// Only text and custom elements are written. A built message of another kind would travel with its
// elemType but without the content of its element, so such kinds belong on the create-then-send
// path through sendMessage.
QJsonObject RemoteImSdk::_builtMessageJson(const ImMessage &built)
{
    // Only what the service reads of a built message travels: its ID, sender,
    // kind, element and mentions.
    QJsonObject message{{u"msgID"_s, built.msgID},
                        {u"sender"_s, built.sender},
                        {u"elemType"_s, built.elemType},
                        {u"groupAtUserList"_s, ids(built.groupAtUserList)}};
    // An absent element leaves its key out entirely instead of writing null. The two tests are
    // independent, so a message holding both elements sends both.
    if (built.textElem)
        message.insert(u"textElem"_s, jsonrecord::write(*built.textElem));
    if (built.customElem)
        message.insert(u"customElem"_s, jsonrecord::write(*built.customElem));
    return message;
}

// Sends a message put together on this side, without a create call before it. It uses the same
// service operation as sendMessage, and the answered ImMessage is the service's version, which
// callers should use in place of the one they built.
QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::sendNewMessage(const ImMessage &built, const ImSendOptions &options)
{
    QJsonObject args = options.toJson();
    // This flag is what tells the two forms of the sendMessage operation apart; without it the
    // reduced message would look like one the service had created.
    args.insert(u"built"_s, true);
    args.insert(u"message"_s, _builtMessageJson(built));
    return _callFor<ImMessage>(u"sendMessage"_s, std::move(args), asRecord<ImMessage>);
}

// With no lastMsgID the key is sent as null, not left out. One call fetches one stretch of
// history, and the caller passes a message ID to continue from it.
QCoro::Task<ImResultOf<QList<ImMessage>>> RemoteImSdk::getC2CHistoryMessageList(
    const QString &userID, int count, const std::optional<QString> &lastMsgID)
{
    return _callFor<QList<ImMessage>>(
        u"getC2CHistoryMessageList"_s,
        {{u"userID"_s, userID}, {u"count"_s, count}, {u"lastMsgID"_s, optionalId(lastMsgID)}}, asList<ImMessage>);
}

QCoro::Task<ImResultOf<QList<ImMessage>>> RemoteImSdk::getGroupHistoryMessageList(
    const QString &groupID, int count, const std::optional<QString> &lastMsgID)
{
    return _callFor<QList<ImMessage>>(
        u"getGroupHistoryMessageList"_s,
        {{u"groupID"_s, groupID}, {u"count"_s, count}, {u"lastMsgID"_s, optionalId(lastMsgID)}}, asList<ImMessage>);
}

// Takes a whole message but sends just its msgID, so changes made to the other fields of the local
// copy have no effect.
QCoro::Task<ImResult> RemoteImSdk::revokeMessage(const ImMessage &message)
{
    return _call(u"revokeMessage"_s, {{u"msgID"_s, message.msgID}});
}

QCoro::Task<ImResult> RemoteImSdk::deleteMessages(const QStringList &msgIDs)
{
    return _call(u"deleteMessages"_s, {{u"msgIDList"_s, ids(msgIDs)}});
}

QCoro::Task<ImResult> RemoteImSdk::clearC2CHistoryMessage(const QString &userID)
{
    return _call(u"clearC2CHistoryMessage"_s, {{u"userID"_s, userID}});
}

QCoro::Task<ImResult> RemoteImSdk::clearGroupHistoryMessage(const QString &groupID)
{
    return _call(u"clearGroupHistoryMessage"_s, {{u"groupID"_s, groupID}});
}

// Takes several users at once, whereas the group counterpart below takes a single group. The list
// goes out in one request, not in batches.
QCoro::Task<ImResult> RemoteImSdk::setC2CReceiveMessageOpt(const QStringList &userIDs, int opt)
{
    return _call(u"setC2CReceiveMessageOpt"_s, {{u"userIDList"_s, ids(userIDs)}, {u"opt"_s, opt}});
}

QCoro::Task<ImResult> RemoteImSdk::setGroupReceiveMessageOpt(const QString &groupID, int opt)
{
    return _call(u"setGroupReceiveMessageOpt"_s, {{u"groupID"_s, groupID}, {u"opt"_s, opt}});
}

QCoro::Task<ImResult> RemoteImSdk::pinGroupMessage(const QString &groupID, const ImMessage &message, bool isPinned)
{
    return _call(u"pinGroupMessage"_s,
                 {{u"groupID"_s, groupID}, {u"msgID"_s, message.msgID}, {u"isPinned"_s, isPinned}});
}

QCoro::Task<ImResultOf<QList<ImMessage>>> RemoteImSdk::getPinnedGroupMessageList(const QString &groupID)
{
    return _callFor<QList<ImMessage>>(u"getPinnedGroupMessageList"_s, {{u"groupID"_s, groupID}}, asList<ImMessage>);
}

QCoro::Task<ImResultOf<QList<ImMessage>>> RemoteImSdk::findMessages(const QStringList &msgIDs)
{
    return _callFor<QList<ImMessage>>(u"findMessages"_s, {{u"msgIDList"_s, ids(msgIDs)}}, asList<ImMessage>);
}

// The merged content isn't taken from the record passed in: its msgID goes to the service, which
// answers the contained messages as a list.
QCoro::Task<ImResultOf<QList<ImMessage>>> RemoteImSdk::downloadMergerMessage(const ImMessage &merged)
{
    return _callFor<QList<ImMessage>>(u"downloadMergerMessage"_s, {{u"msgID"_s, merged.msgID}}, asList<ImMessage>);
}

// For a message obtained from a create call: it is sent whole, and the sender is given separately
// by the caller.
QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::insertGroupMessageToLocalStorage(const ImMessage &created,
                                                                                 const QString &groupID,
                                                                                 const QString &sender)
{
    return _callFor<ImMessage>(
        u"insertGroupMessageToLocalStorage"_s,
        {{u"message"_s, created.toJson()}, {u"groupID"_s, groupID}, {u"sender"_s, sender}}, asRecord<ImMessage>);
}

// Counterpart of the method above for a message built on this side. It calls the same service
// operation with the built flag and the reduced message, and takes the sender from the message
// itself, so built.sender must be filled in beforehand.
QCoro::Task<ImResultOf<ImMessage>> RemoteImSdk::insertNewGroupMessageToLocalStorage(const ImMessage &built,
                                                                                    const QString &groupID)
{
    return _callFor<ImMessage>(u"insertGroupMessageToLocalStorage"_s,
                               {{u"built"_s, true}, {u"message"_s, _builtMessageJson(built)}, {u"groupID"_s, groupID},
                                {u"sender"_s, built.sender}},
                               asRecord<ImMessage>);
}

QCoro::Task<ImResultOf<ImMessageSearchResult>> RemoteImSdk::searchLocalMessages(
    const QStringList &keywords, const QList<int> &messageTypes, const std::optional<QString> &conversationID)
{
    // The types are integers, so they are copied one by one; ids() handles string lists only. An
    // empty list is sent as an empty array.
    QJsonArray types;
    for (int type : messageTypes)
        types.append(type);
    return _callFor<ImMessageSearchResult>(
        u"searchLocalMessages"_s,
        {{u"keywordList"_s, ids(keywords)}, {u"messageTypeList"_s, types},
         {u"conversationID"_s, optionalId(conversationID)}},
        asRecord<ImMessageSearchResult>);
}

// --- groups --------------------------------------------------------------------

QCoro::Task<ImResultOf<QList<ImGroupInfoResult>>> RemoteImSdk::getGroupsInfo(const QStringList &groupIDs)
{
    return _callFor<QList<ImGroupInfoResult>>(u"getGroupsInfo"_s, {{u"groupIDList"_s, ids(groupIDs)}},
                                              asList<ImGroupInfoResult>);
}

// One page per call, as with getConversationList: the caller keeps nextSeq and repeats with the
// same group and filter.
QCoro::Task<ImResultOf<ImGroupMemberPage>> RemoteImSdk::getGroupMemberList(const QString &groupID, int filter,
                                                                           const QString &nextSeq)
{
    return _callFor<ImGroupMemberPage>(u"getGroupMemberList"_s,
                                       {{u"groupID"_s, groupID}, {u"filter"_s, filter}, {u"nextSeq"_s, nextSeq}},
                                       asRecord<ImGroupMemberPage>);
}

// All IDs go out in a single request here. The splitting done for getUsersInfo and getUserStatus
// is not applied, so a long list is passed on at full length.
QCoro::Task<ImResultOf<QList<ImGroupMember>>> RemoteImSdk::getGroupMembersInfo(const QString &groupID,
                                                                               const QStringList &userIDs)
{
    return _callFor<QList<ImGroupMember>>(u"getGroupMembersInfo"_s,
                                          {{u"groupID"_s, groupID}, {u"userIDList"_s, ids(userIDs)}},
                                          asList<ImGroupMember>);
}

QCoro::Task<ImResultOf<QList<ImGroupInfo>>> RemoteImSdk::getJoinedGroupList()
{
    return _callFor<QList<ImGroupInfo>>(u"getJoinedGroupList"_s, {}, asList<ImGroupInfo>);
}

// The answer is a bare JSON string and not a record, hence asString. An object in its place gives
// BadReply even though the service reported success, so that code doesn't prove that no group was
// created.
QCoro::Task<ImResultOf<QString>> RemoteImSdk::createGroup(const ImGroupInfo &info, const QList<ImGroupMember> &members)
{
    return _callFor<QString>(u"createGroup"_s, {{u"info"_s, info.toJson()}, {u"memberList"_s, imToJsonArray(members)}},
                             asString);
}

QCoro::Task<ImResult> RemoteImSdk::joinGroup(const QString &groupID, const QString &message)
{
    return _call(u"joinGroup"_s, {{u"groupID"_s, groupID}, {u"message"_s, message}});
}

QCoro::Task<ImResult> RemoteImSdk::inviteUserToGroup(const QString &groupID, const QStringList &userIDs)
{
    return _call(u"inviteUserToGroup"_s, {{u"groupID"_s, groupID}, {u"userIDList"_s, ids(userIDs)}});
}

QCoro::Task<ImResult> RemoteImSdk::kickGroupMember(const QString &groupID, const QStringList &userIDs,
                                                   const QString &reason)
{
    return _call(u"kickGroupMember"_s,
                 {{u"groupID"_s, groupID}, {u"userIDList"_s, ids(userIDs)}, {u"reason"_s, reason}});
}

QCoro::Task<ImResult> RemoteImSdk::muteGroupMember(const QString &groupID, const QString &userID, int seconds)
{
    return _call(u"muteGroupMember"_s, {{u"groupID"_s, groupID}, {u"userID"_s, userID}, {u"seconds"_s, seconds}});
}

// The change itself is the argument object, with its fields at the top level. The group it applies
// to must therefore be part of the change. setSelfInfo differs in that it nests its change under a
// key.
QCoro::Task<ImResult> RemoteImSdk::setGroupInfo(const ImGroupInfoChange &change)
{
    return _call(u"setGroupInfo"_s, change.toJson());
}

QCoro::Task<ImResult> RemoteImSdk::setGroupMemberRole(const QString &groupID, const QString &userID, int role)
{
    return _call(u"setGroupMemberRole"_s, {{u"groupID"_s, groupID}, {u"userID"_s, userID}, {u"role"_s, role}});
}

QCoro::Task<ImResult> RemoteImSdk::transferGroupOwner(const QString &groupID, const QString &userID)
{
    return _call(u"transferGroupOwner"_s, {{u"groupID"_s, groupID}, {u"userID"_s, userID}});
}

QCoro::Task<ImResult> RemoteImSdk::dismissGroup(const QString &groupID)
{
    return _call(u"dismissGroup"_s, {{u"groupID"_s, groupID}});
}

QCoro::Task<ImResult> RemoteImSdk::quitGroup(const QString &groupID)
{
    return _call(u"quitGroup"_s, {{u"groupID"_s, groupID}});
}

QCoro::Task<ImResult> RemoteImSdk::setGroupMemberNameCard(const QString &groupID, const QString &userID,
                                                          const QString &nameCard)
{
    return _call(u"setGroupMemberNameCard"_s,
                 {{u"groupID"_s, groupID}, {u"userID"_s, userID}, {u"nameCard"_s, nameCard}});
}

QCoro::Task<ImResultOf<ImGroupApplicationResult>> RemoteImSdk::getGroupApplicationList()
{
    return _callFor<ImGroupApplicationResult>(u"getGroupApplicationList"_s, {}, asRecord<ImGroupApplicationResult>);
}

// The whole application record is sent back, not just an ID, so callers should pass one as they
// received it from getGroupApplicationList.
QCoro::Task<ImResult> RemoteImSdk::acceptGroupApplication(const ImGroupApplication &application, const QString &reason)
{
    return _call(u"acceptGroupApplication"_s, {{u"application"_s, application.toJson()}, {u"reason"_s, reason}});
}

QCoro::Task<ImResult> RemoteImSdk::refuseGroupApplication(const ImGroupApplication &application, const QString &reason)
{
    return _call(u"refuseGroupApplication"_s, {{u"application"_s, application.toJson()}, {u"reason"_s, reason}});
}

QCoro::Task<ImResult> RemoteImSdk::setGroupApplicationRead()
{
    return _call(u"setGroupApplicationRead"_s, {});
}

// The flags are passed on unchanged under keys with an "is" prefix. Setting both to false is not
// caught here; the service decides what that search answers.
QCoro::Task<ImResultOf<QList<ImGroupInfo>>> RemoteImSdk::searchGroups(const QStringList &keywords, bool searchGroupID,
                                                                      bool searchGroupName)
{
    return _callFor<QList<ImGroupInfo>>(u"searchGroups"_s,
                                        {{u"keywordList"_s, ids(keywords)},
                                         {u"isSearchGroupID"_s, searchGroupID},
                                         {u"isSearchGroupName"_s, searchGroupName}},
                                        asList<ImGroupInfo>);
}

// --- friendship -------------------------------------------------------------------

QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> RemoteImSdk::checkFriend(const QStringList &userIDs,
                                                                                 bool bothWays)
{
    // ok() speaks for the call as a whole. Nothing here looks into the decoded records, so callers
    // have to examine the entries for individual users themselves.
    return _callFor<QList<ImFriendOperationResult>>(u"checkFriend"_s,
                                                    {{u"userIDList"_s, ids(userIDs)}, {u"bothWays"_s, bothWays}},
                                                    asList<ImFriendOperationResult>);
}

QCoro::Task<ImResultOf<QList<ImFriendInfoResult>>> RemoteImSdk::getFriendsInfo(const QStringList &userIDs)
{
    return _callFor<QList<ImFriendInfoResult>>(u"getFriendsInfo"_s, {{u"userIDList"_s, ids(userIDs)}},
                                               asList<ImFriendInfoResult>);
}

// Handles one user and so answers one record, decoded by asRecord. The operations taking a list of
// users answer a list; mixing up the decoders would turn every successful reply into BadReply.
QCoro::Task<ImResultOf<ImFriendOperationResult>> RemoteImSdk::addFriend(const QString &userID,
                                                                        const QString &friendGroup,
                                                                        const QString &addWording,
                                                                        const QString &addSource)
{
    return _callFor<ImFriendOperationResult>(u"addFriend"_s,
                                             {{u"userID"_s, userID},
                                              {u"friendGroup"_s, friendGroup},
                                              {u"addWording"_s, addWording},
                                              {u"addSource"_s, addSource}},
                                             asRecord<ImFriendOperationResult>);
}

QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> RemoteImSdk::deleteFromFriendList(const QStringList &userIDs)
{
    return _callFor<QList<ImFriendOperationResult>>(u"deleteFromFriendList"_s, {{u"userIDList"_s, ids(userIDs)}},
                                                    asList<ImFriendOperationResult>);
}

QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> RemoteImSdk::addToBlackList(const QStringList &userIDs)
{
    return _callFor<QList<ImFriendOperationResult>>(u"addToBlackList"_s, {{u"userIDList"_s, ids(userIDs)}},
                                                    asList<ImFriendOperationResult>);
}

QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> RemoteImSdk::deleteFromBlackList(const QStringList &userIDs)
{
    return _callFor<QList<ImFriendOperationResult>>(u"deleteFromBlackList"_s, {{u"userIDList"_s, ids(userIDs)}},
                                                    asList<ImFriendOperationResult>);
}

QCoro::Task<ImResultOf<QList<ImFriendInfo>>> RemoteImSdk::getBlackList()
{
    return _callFor<QList<ImFriendInfo>>(u"getBlackList"_s, {}, asList<ImFriendInfo>);
}

// The key is friendRemark, not remark. An empty remark is sent as an empty string.
QCoro::Task<ImResult> RemoteImSdk::setFriendRemark(const QString &userID, const QString &remark)
{
    return _call(u"setFriendRemark"_s, {{u"userID"_s, userID}, {u"friendRemark"_s, remark}});
}

// Identified by the user's ID alone, unlike group applications, which need their full record.
QCoro::Task<ImResultOf<ImFriendOperationResult>> RemoteImSdk::acceptFriendApplication(const QString &userID)
{
    return _callFor<ImFriendOperationResult>(u"acceptFriendApplication"_s, {{u"userID"_s, userID}},
                                             asRecord<ImFriendOperationResult>);
}

QCoro::Task<ImResultOf<ImFriendOperationResult>> RemoteImSdk::refuseFriendApplication(const QString &userID)
{
    return _callFor<ImFriendOperationResult>(u"refuseFriendApplication"_s, {{u"userID"_s, userID}},
                                             asRecord<ImFriendOperationResult>);
}

QCoro::Task<ImResultOf<QList<ImFriendInfoResult>>> RemoteImSdk::searchFriends(const QStringList &keywords,
                                                                              bool searchUserID, bool searchNickName,
                                                                              bool searchRemark)
{
    return _callFor<QList<ImFriendInfoResult>>(u"searchFriends"_s,
                                               {{u"keywordList"_s, ids(keywords)},
                                                {u"isSearchUserID"_s, searchUserID},
                                                {u"isSearchNickName"_s, searchNickName},
                                                {u"isSearchRemark"_s, searchRemark}},
                                               asList<ImFriendInfoResult>);
}

// An empty list of names is sent as an empty array, with no shortcut here, so its meaning is left
// to the service.
QCoro::Task<ImResultOf<QList<ImFriendGroup>>> RemoteImSdk::getFriendGroups(const QStringList &names)
{
    return _callFor<QList<ImFriendGroup>>(u"getFriendGroups"_s, {{u"groupNameList"_s, ids(names)}},
                                          asList<ImFriendGroup>);
}

// Creates the group and fills it in one request. The answer is a list of records as with the other
// multi-user operations, and a good overall code doesn't replace checking them.
QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> RemoteImSdk::createFriendGroup(const QString &name,
                                                                                       const QStringList &userIDs)
{
    return _callFor<QList<ImFriendOperationResult>>(u"createFriendGroup"_s,
                                                    {{u"groupName"_s, name}, {u"userIDList"_s, ids(userIDs)}},
                                                    asList<ImFriendOperationResult>);
}

QCoro::Task<ImResult> RemoteImSdk::renameFriendGroup(const QString &oldName, const QString &newName)
{
    return _call(u"renameFriendGroup"_s, {{u"oldName"_s, oldName}, {u"newName"_s, newName}});
}

QCoro::Task<ImResult> RemoteImSdk::deleteFriendGroups(const QStringList &names)
{
    return _call(u"deleteFriendGroups"_s, {{u"groupNameList"_s, ids(names)}});
}

QCoro::Task<ImResultOf<QList<ImFriendOperationResult>>> RemoteImSdk::addFriendsToFriendGroup(
    const QString &name, const QStringList &userIDs)
{
    return _callFor<QList<ImFriendOperationResult>>(u"addFriendsToFriendGroup"_s,
                                                    {{u"groupName"_s, name}, {u"userIDList"_s, ids(userIDs)}},
                                                    asList<ImFriendOperationResult>);
}

// --- users ----------------------------------------------------------------------

QCoro::Task<ImResultOf<QList<ImUserProfile>>> RemoteImSdk::getUsersInfo(const QStringList &userIDs)
{
    // Batched, so a long list costs several round trips and any one failing fails the whole.
    // userIDs is copied into the coroutine's own parameter, so the caller's list may go away while
    // the task is pending.
    return _callForUserBatches<ImUserProfile>(u"getUsersInfo"_s, userIDs);
}

QCoro::Task<ImResult> RemoteImSdk::setSelfInfo(const ImUserProfileChange &change)
{
    // The change is nested under "profile" here, where setGroupInfo spreads its fields over the
    // top level.
    return _call(u"setSelfInfo"_s, {{u"profile"_s, change.toJson()}});
}

QCoro::Task<ImResultOf<QList<ImUserStatus>>> RemoteImSdk::getUserStatus(const QStringList &userIDs)
{
    // The batches are fetched one after another, so for a long list the joined statuses were not
    // all taken at the same moment.
    return _callForUserBatches<ImUserStatus>(u"getUserStatus"_s, userIDs);
}

} // namespace zelko
