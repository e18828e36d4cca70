/*
 * Turns messages, their elements, conversations and local search results into QJsonObject values
 * and back, with the key strings spelled out by hand on both sides. A search result writes its
 * items, an item its messages, and a message passes its elements through writeElem to file-local
 * helpers; reading goes down the same levels through imListFromJson and readElem. Conversations
 * join this path through their last message. The element helpers come in write and read pairs that
 * must use identical keys, because a key changed on one side alone no longer survives a round
 * trip. No state is kept between calls.
 */
#include "im/records/im_types.h"
#include "im/records/json_fields.h"

// JSON forms of messages, their elements, conversations and search results.
// An element is written only when the message holds it; on reading, an
// element key that does not hold an object leaves the element absent.

namespace zelko {

using namespace Qt::Literals::StringLiterals;
using namespace jsonfields;

// Scans in list order and hands back a copy of the first match, so a later duplicate is not
// reached: with types 1, 2, 2, asking for 2 gives the second entry. An empty list gives nullopt,
// and changing the result does not touch imageList.
std::optional<ImImage> ImImageElem::image(int type) const
{
    for (const ImImage &variant : imageList) {
        if (variant.type == type)
            return variant;
    }
    return std::nullopt;
}

namespace {

QJsonObject textToJson(const ImTextElem &e)
{
    return QJsonObject{{"text"_L1, e.text}};
}

ImTextElem textFromJson(const QJsonObject &o)
{
    return ImTextElem{readString(o, "text"_L1)};
}

QJsonObject customToJson(const ImCustomElem &e)
{
    return QJsonObject{{"data"_L1, e.data}, {"desc"_L1, e.desc}};
}

ImCustomElem customFromJson(const QJsonObject &o)
{
    // Positional initialization: the values land in declaration order, data and then desc. Both
    // are QString, so swapping them here, or swapping the struct's members, would still compile.
    return ImCustomElem{readString(o, "data"_L1), readString(o, "desc"_L1)};
}

// The "imageList" key is written even for an element without variants, as an empty array.
QJsonObject imageToJson(const ImImageElem &e)
{
    QJsonArray variants;
    for (const ImImage &v : e.imageList) {
        variants.append(QJsonObject{
            {"type"_L1, v.type},
            {"url"_L1, v.url},
            {"width"_L1, v.width},
            {"height"_L1, v.height},
        });
    }
    return QJsonObject{{"path"_L1, e.path}, {"imageList"_L1, variants}};
}

ImImageElem imageFromJson(const QJsonObject &o)
{
    ImImageElem e;
    e.path = readString(o, "path"_L1);
    // toArray() yields an empty array for a missing or non-array value, so the loop then does
    // nothing and the element keeps just its path.
    const QJsonArray variants = o.value("imageList"_L1).toArray();
    for (const QJsonValue &entry : variants) {
        // A stray entry is dropped instead of becoming a blank variant: two objects with a number
        // between them give two images, still in their order.
        if (!entry.isObject())
            continue;
        const QJsonObject v = entry.toObject();
        ImImage image;
        // This assignment replaces the Origin default of ImImage with whatever readInt returns,
        // also when the key is missing.
        image.type = readInt(v, "type"_L1);
        image.url = readString(v, "url"_L1);
        image.width = readInt(v, "width"_L1);
        image.height = readInt(v, "height"_L1);
        e.imageList.append(image);
    }
    return e;
}

QJsonObject soundToJson(const ImSoundElem &e)
{
    return QJsonObject{
        {"path"_L1, e.path},
        {"url"_L1, e.url},
        {"duration"_L1, e.duration},
    };
}

ImSoundElem soundFromJson(const QJsonObject &o)
{
    ImSoundElem e;
    e.path = readString(o, "path"_L1);
    e.url = readString(o, "url"_L1);
    e.duration = readInt(o, "duration"_L1);
    return e;
}

QJsonObject videoToJson(const ImVideoElem &e)
{
    return QJsonObject{
        {"videoPath"_L1, e.videoPath},
        {"videoUrl"_L1, e.videoUrl},
        {"duration"_L1, e.duration},
        {"snapshotPath"_L1, e.snapshotPath},
        {"snapshotUrl"_L1, e.snapshotUrl},
        {"snapshotWidth"_L1, e.snapshotWidth},
        {"snapshotHeight"_L1, e.snapshotHeight},
    };
}

ImVideoElem videoFromJson(const QJsonObject &o)
{
    ImVideoElem e;
    e.videoPath = readString(o, "videoPath"_L1);
    e.videoUrl = readString(o, "videoUrl"_L1);
    e.duration = readInt(o, "duration"_L1);
    e.snapshotPath = readString(o, "snapshotPath"_L1);
    e.snapshotUrl = readString(o, "snapshotUrl"_L1);
    e.snapshotWidth = readInt(o, "snapshotWidth"_L1);
    e.snapshotHeight = readInt(o, "snapshotHeight"_L1);
    return e;
}

QJsonObject fileToJson(const ImFileElem &e)
{
    return QJsonObject{
        {"path"_L1, e.path},
        {"fileName"_L1, e.fileName},
        {"url"_L1, e.url},
        {"fileSize"_L1, e.fileSize},
    };
}

ImFileElem fileFromJson(const QJsonObject &o)
{
    ImFileElem e;
    e.path = readString(o, "path"_L1);
    e.fileName = readString(o, "fileName"_L1);
    e.url = readString(o, "url"_L1);
    // Sizes need 64 bits: a file of 3,000,000,000 bytes is above the int maximum of 2,147,483,647.
    e.fileSize = readInt64(o, "fileSize"_L1);
    return e;
}

QJsonObject locationToJson(const ImLocationElem &e)
{
    return QJsonObject{{"desc"_L1, e.desc}, {"longitude"_L1, e.longitude}, {"latitude"_L1, e.latitude}};
}

ImLocationElem locationFromJson(const QJsonObject &o)
{
    // Longitude stands before latitude in the struct. Both are doubles, so a swapped pair would
    // compile and move the location unnoticed.
    return ImLocationElem{readString(o, "desc"_L1), readDouble(o, "longitude"_L1), readDouble(o, "latitude"_L1)};
}

QJsonObject faceToJson(const ImFaceElem &e)
{
    return QJsonObject{{"index"_L1, e.index}, {"data"_L1, e.data}};
}

ImFaceElem faceFromJson(const QJsonObject &o)
{
    return ImFaceElem{readInt(o, "index"_L1), readString(o, "data"_L1)};
}

// Member records go through their own toJson, while the two change lists have no such method in
// use here and are built by hand. Each group change is written with its text, bool and int slots
// together, whichever of them its type uses.
QJsonObject groupTipsToJson(const ImGroupTipsElem &e)
{
    QJsonArray groupChanges;
    for (const ImGroupChangeInfo &c : e.groupChangeInfoList) {
        groupChanges.append(QJsonObject{
            {"type"_L1, c.type},
            {"value"_L1, c.value},
            {"boolValue"_L1, c.boolValue},
            {"intValue"_L1, c.intValue},
        });
    }
    QJsonArray memberChanges;
    for (const ImGroupMemberChangeInfo &c : e.memberChangeInfoList)
        memberChanges.append(QJsonObject{{"userID"_L1, c.userID}, {"muteTime"_L1, c.muteTime}});
    return QJsonObject{
        {"groupID"_L1, e.groupID},
        {"type"_L1, e.type},
        {"opMember"_L1, e.opMember.toJson()},
        {"memberList"_L1, imToJsonArray(e.memberList)},
        {"groupChangeInfoList"_L1, groupChanges},
        {"memberChangeInfoList"_L1, memberChanges},
    };
}

ImGroupTipsElem groupTipsFromJson(const QJsonObject &o)
{
    ImGroupTipsElem e;
    e.groupID = readString(o, "groupID"_L1);
    e.type = readInt(o, "type"_L1);
    // opMember is a plain member, not an optional: toObject() turns a missing or malformed value
    // into an empty object, and fromJson still builds a record from it. The revoker of a message,
    // by contrast, can be absent.
    e.opMember = ImGroupMemberBrief::fromJson(o.value("opMember"_L1).toObject());
    e.memberList = imListFromJson<ImGroupMemberBrief>(o.value("memberList"_L1));
    for (const QJsonValue &entry : o.value("groupChangeInfoList"_L1).toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject c = entry.toObject();
        e.groupChangeInfoList.append(ImGroupChangeInfo{
            readInt(c, "type"_L1),
            readString(c, "value"_L1),
            readBool(c, "boolValue"_L1),
            readInt64(c, "intValue"_L1),
        });
    }
    // Entries are checked one at a time, as in the loop above, so a malformed one costs only
    // itself and the resulting list can be shorter than the JSON array.
    for (const QJsonValue &entry : o.value("memberChangeInfoList"_L1).toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject c = entry.toObject();
        e.memberChangeInfoList.append(
            ImGroupMemberChangeInfo{readString(c, "userID"_L1), readInt64(c, "muteTime"_L1)});
    }
    return e;
}

QJsonObject mergerToJson(const ImMergerElem &e)
{
    // The summary lines are written at whatever length the list has; this step neither trims nor
    // pads them.
    return QJsonObject{{"title"_L1, e.title}, {"abstractList"_L1, QJsonArray::fromStringList(e.abstractList)}};
}

ImMergerElem mergerFromJson(const QJsonObject &o)
{
    return ImMergerElem{readString(o, "title"_L1), readStringList(o, "abstractList"_L1)};
}

// Taking the converter as an argument lets one template serve all the element types. An empty
// optional adds no key at all, not a null, which keeps an absent element distinct from one with
// empty fields: a text element with no text still writes a "textElem" object.
template <typename Elem, typename Write>
void writeElem(QJsonObject &o, QLatin1StringView key, const std::optional<Elem> &elem, Write write)
{
    if (elem)
        o.insert(key, write(*elem));
}

// Leaves elem untouched unless the value is an object. The callers pass members of a freshly built
// ImMessage, so untouched means nullopt there. An empty object still counts as an object and gives
// a present element.
template <typename Elem, typename Read>
void readElem(const QJsonObject &o, QLatin1StringView key, std::optional<Elem> &elem, Read read)
{
    // value() returns an undefined value for a missing key, and isObject() is false for that, for
    // null and for every other type, so the single test below covers all these cases.
    const QJsonValue v = o.value(key);
    if (v.isObject())
        elem = read(v.toObject());
}

} // namespace

// Works in two stages: the plain fields go in unconditionally, even when empty or zero, and the
// optional records are inserted afterwards, only if set.
QJsonObject ImMessage::toJson() const
{
    QJsonObject o{
        {"msgID"_L1, msgID},
        {"timestamp"_L1, timestamp},
        {"seq"_L1, seq},
        {"sender"_L1, sender},
        {"nickName"_L1, nickName},
        {"faceUrl"_L1, faceUrl},
        {"friendRemark"_L1, friendRemark},
        {"nameCard"_L1, nameCard},
        {"groupID"_L1, groupID},
        {"userID"_L1, userID},
        {"status"_L1, status},
        {"displayStatus"_L1, displayStatus},
        {"elemType"_L1, elemType},
        {"groupAtUserList"_L1, QJsonArray::fromStringList(groupAtUserList)},
        {"cloudCustomData"_L1, cloudCustomData},
        {"isOnlineUserOnly"_L1, isOnlineUserOnly},
    };
    // Whether an element is written depends on its own optional and not on elemType, so a message
    // holding a text and a custom element keeps both.
    writeElem(o, "textElem"_L1, textElem, textToJson);
    writeElem(o, "customElem"_L1, customElem, customToJson);
    writeElem(o, "imageElem"_L1, imageElem, imageToJson);
    writeElem(o, "soundElem"_L1, soundElem, soundToJson);
    writeElem(o, "videoElem"_L1, videoElem, videoToJson);
    writeElem(o, "fileElem"_L1, fileElem, fileToJson);
    writeElem(o, "locationElem"_L1, locationElem, locationToJson);
    writeElem(o, "faceElem"_L1, faceElem, faceToJson);
    writeElem(o, "groupTipsElem"_L1, groupTipsElem, groupTipsToJson);
    writeElem(o, "mergerElem"_L1, mergerElem, mergerToJson);
    if (senderProfile)
        o.insert("senderProfile"_L1, senderProfile->toJson());
    if (groupMemberInfo)
        o.insert("groupMemberInfo"_L1, groupMemberInfo->toJson());
    if (revoker)
        o.insert("revoker"_L1, revoker->toJson());
    return o;
}

// Fills a default-constructed message. Each read looks up its own key and none depends on an
// earlier one, so the order of the statements carries no meaning.
ImMessage ImMessage::fromJson(const QJsonObject &json)
{
    ImMessage m;
    m.msgID = readString(json, "msgID"_L1);
    m.timestamp = readInt64(json, "timestamp"_L1);
    m.seq = readInt64(json, "seq"_L1);
    m.sender = readString(json, "sender"_L1);
    m.nickName = readString(json, "nickName"_L1);
    m.faceUrl = readString(json, "faceUrl"_L1);
    m.friendRemark = readString(json, "friendRemark"_L1);
    m.nameCard = readString(json, "nameCard"_L1);
    m.groupID = readString(json, "groupID"_L1);
    m.userID = readString(json, "userID"_L1);
    m.status = readInt(json, "status"_L1);
    m.displayStatus = readInt(json, "displayStatus"_L1);
    // Copied as stored, not worked out from the elements read below. The number can therefore name
    // a kind whose element is absent, and code that wants the element has to test its optional.
    m.elemType = readInt(json, "elemType"_L1);
    readElem(json, "textElem"_L1, m.textElem, textFromJson);
    readElem(json, "customElem"_L1, m.customElem, customFromJson);
    readElem(json, "imageElem"_L1, m.imageElem, imageFromJson);
    readElem(json, "soundElem"_L1, m.soundElem, soundFromJson);
    readElem(json, "videoElem"_L1, m.videoElem, videoFromJson);
    readElem(json, "fileElem"_L1, m.fileElem, fileFromJson);
    readElem(json, "locationElem"_L1, m.locationElem, locationFromJson);
    readElem(json, "faceElem"_L1, m.faceElem, faceFromJson);
    readElem(json, "groupTipsElem"_L1, m.groupTipsElem, groupTipsFromJson);
    readElem(json, "mergerElem"_L1, m.mergerElem, mergerFromJson);
    m.groupAtUserList = readStringList(json, "groupAtUserList"_L1);
    m.cloudCustomData = readString(json, "cloudCustomData"_L1);
    m.isOnlineUserOnly = readBool(json, "isOnlineUserOnly"_L1);
    m.senderProfile = readOptional<ImUserProfile>(json, "senderProfile"_L1);
    m.groupMemberInfo = readOptional<ImGroupMemberBrief>(json, "groupMemberInfo"_L1);
    m.revoker = readOptional<ImGroupMemberBrief>(json, "revoker"_L1);
    return m;
}

QJsonObject ImGroupAtInfo::toJson() const
{
    return QJsonObject{{"seq"_L1, seq}, {"atType"_L1, atType}};
}

ImGroupAtInfo ImGroupAtInfo::fromJson(const QJsonObject &json)
{
    // AtMe is passed as the fallback to match the member initializer in ImGroupAtInfo; if that
    // default changes, change both.
    return ImGroupAtInfo{readInt64(json, "seq"_L1), readInt(json, "atType"_L1, ImAtType::AtMe)};
}

QJsonObject ImConversation::toJson() const
{
    QJsonObject o{
        {"conversationID"_L1, conversationID},
        {"type"_L1, type},
        {"userID"_L1, userID},
        {"groupID"_L1, groupID},
        {"showName"_L1, showName},
        {"faceUrl"_L1, faceUrl},
        {"groupType"_L1, groupType},
        {"unreadCount"_L1, unreadCount},
        {"draftText"_L1, draftText},
        {"isPinned"_L1, isPinned},
        {"recvOpt"_L1, recvOpt},
        {"groupAtInfoList"_L1, imToJsonArray(groupAtInfoList)},
        {"customData"_L1, customData},
        {"conversationGroupList"_L1, QJsonArray::fromStringList(conversationGroupList)},
    };
    // The whole last message is nested here with its elements. The nesting ends there, because a
    // message holds neither a conversation nor another message.
    if (lastMessage)
        o.insert("lastMessage"_L1, lastMessage->toJson());
    return o;
}

ImConversation ImConversation::fromJson(const QJsonObject &json)
{
    ImConversation c;
    c.conversationID = readString(json, "conversationID"_L1);
    c.type = readInt(json, "type"_L1);
    c.userID = readString(json, "userID"_L1);
    c.groupID = readString(json, "groupID"_L1);
    c.showName = readString(json, "showName"_L1);
    c.faceUrl = readString(json, "faceUrl"_L1);
    c.groupType = readString(json, "groupType"_L1);
    c.unreadCount = readInt(json, "unreadCount"_L1);
    c.lastMessage = readOptional<ImMessage>(json, "lastMessage"_L1);
    c.draftText = readString(json, "draftText"_L1);
    c.isPinned = readBool(json, "isPinned"_L1);
    // No fallback is passed here, so the result of readInt replaces the Receive default that the
    // struct starts with.
    c.recvOpt = readInt(json, "recvOpt"_L1);
    c.groupAtInfoList = imListFromJson<ImGroupAtInfo>(json.value("groupAtInfoList"_L1));
    c.customData = readString(json, "customData"_L1);
    c.conversationGroupList = readStringList(json, "conversationGroupList"_L1);
    return c;
}

QJsonObject ImMessageSearchResultItem::toJson() const
{
    return QJsonObject{
        {"conversationID"_L1, conversationID},
        {"messageCount"_L1, messageCount},
        {"messageList"_L1, imToJsonArray(messageList)},
    };
}

ImMessageSearchResultItem ImMessageSearchResultItem::fromJson(const QJsonObject &json)
{
    ImMessageSearchResultItem item;
    item.conversationID = readString(json, "conversationID"_L1);
    // The count comes from its own key and not from the list length: a stored 12 beside a single
    // listed message stays 12.
    item.messageCount = readInt(json, "messageCount"_L1);
    item.messageList = imListFromJson<ImMessage>(json.value("messageList"_L1));
    return item;
}

QJsonObject ImMessageSearchResult::toJson() const
{
    return QJsonObject{
        {"totalCount"_L1, totalCount},
        {"messageSearchResultItems"_L1, imToJsonArray(messageSearchResultItems)},
    };
}

// Rebuilds the whole tree in one call, since each item reads its messages and each message its
// elements. The total is read on its own and not summed from the items.
ImMessageSearchResult ImMessageSearchResult::fromJson(const QJsonObject &json)
{
    ImMessageSearchResult r;
    r.totalCount = readInt(json, "totalCount"_L1);
    r.messageSearchResultItems =
        imListFromJson<ImMessageSearchResultItem>(json.value("messageSearchResultItems"_L1));
    return r;
}

} // namespace zelko
