/*
 * Defines plain value types whose JSON mapping is a table: jsonFields() pairs each key with a
 * member pointer, and toJson and fromJson hand the record to jsonrecord::write and
 * jsonrecord::read, so both directions share one list of keys. Messages sit in the middle: they
 * hold at most one element of each kind, and conversations and search items hold messages in turn.
 * The element structs have a table but no toJson of their own, as they are converted as part of a
 * message. A new member that must reach the JSON needs an entry in its struct's table as well.
 */
#pragma once

// The IM service's records of messages with their elements, conversations and
// local message search results (see im_types.h). An element or other optional
// record is written only when the message holds it; on reading, a key that does
// not hold an object leaves it absent.

#include "im/records/im_user_group_types.h"
#include "im/records/json_record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <tuple>

namespace zelko {

// ---------------------------------------------------------------------------
// Messages and their elements

struct ImTextElem
{
    QString text;

    // The pattern for the records below: keys and member pointers only, so the table needs no
    // object and serves reading as well as writing. A member left out of it would still count in
    // operator== but have no JSON key, so a record could come back from a round trip unequal to
    // itself.
    static constexpr auto jsonFields()
    {
        using R = ImTextElem;
        return std::tuple{
            jsonField("text", &R::text),
        };
    }
    bool operator==(const ImTextElem &) const = default;
};

// The carrier for the client's own payloads; customPayloadKind and LocalNotice::fromElem tell them
// apart by data and by desc.
struct ImCustomElem
{
    // Do not assume JSON: a contact card or typing indicator has a JSON object here, but a
    // LocalNotice has the notice text itself.
    QString data; // opaque, usually JSON text
    // Serves as a tag for local notices, where it holds the notice kind. A contact card has "[名片]"
    // here, and a typing indicator is sent without a description.
    QString desc;

    static constexpr auto jsonFields()
    {
        using R = ImCustomElem;
        return std::tuple{
            jsonField("data", &R::data),
            jsonField("desc", &R::desc),
        };
    }
    bool operator==(const ImCustomElem &) const = default;
};

// One rendition of a picture. The same picture can stand in an imageList under several type
// values, each with its own URL and dimensions.
struct ImImage
{
    // A variant built without a type therefore answers to image(ImImageType::Origin).
    int type = ImImageType::Origin;
    QString url;
    int width = 0;
    int height = 0;

    static constexpr auto jsonFields()
    {
        using R = ImImage;
        return std::tuple{
            jsonField("type", &R::type),
            jsonField("url", &R::url),
            jsonField("width", &R::width),
            jsonField("height", &R::height),
        };
    }
    bool operator==(const ImImage &) const = default;
};

struct ImImageElem
{
    QString path; // local path, sender's device only
    // Nothing here forces the types to be unique. The order matters twice: image() takes the first
    // match, and operator== compares the lists entry by entry.
    QList<ImImage> imageList;

    // The variant of `type`, or none.
    std::optional<ImImage> image(int type) const;

    static constexpr auto jsonFields()
    {
        using R = ImImageElem;
        return std::tuple{
            jsonField("path", &R::path),
            jsonField("imageList", &R::imageList),
        };
    }
    bool operator==(const ImImageElem &) const = default;
};

// On any device but the sender's, path is of no use and url is the way to the recording.
struct ImSoundElem
{
    QString path; // local path, sender's device only
    QString url;
    int duration = 0; // seconds

    static constexpr auto jsonFields()
    {
        using R = ImSoundElem;
        return std::tuple{
            jsonField("path", &R::path),
            jsonField("url", &R::url),
            jsonField("duration", &R::duration),
        };
    }
    bool operator==(const ImSoundElem &) const = default;
};

// Describes two files, the clip and its still snapshot, each with a local path and a URL. Width
// and height belong to the snapshot; the clip's own dimensions are not recorded.
struct ImVideoElem
{
    QString videoPath; // local, sender's device only
    QString videoUrl;
    int duration = 0; // seconds
    QString snapshotPath;
    QString snapshotUrl;
    int snapshotWidth = 0;
    int snapshotHeight = 0;

    static constexpr auto jsonFields()
    {
        using R = ImVideoElem;
        return std::tuple{
            jsonField("videoPath", &R::videoPath),
            jsonField("videoUrl", &R::videoUrl),
            jsonField("duration", &R::duration),
            jsonField("snapshotPath", &R::snapshotPath),
            jsonField("snapshotUrl", &R::snapshotUrl),
            jsonField("snapshotWidth", &R::snapshotWidth),
            jsonField("snapshotHeight", &R::snapshotHeight),
        };
    }
    bool operator==(const ImVideoElem &) const = default;
};

struct ImFileElem
{
    QString path; // local path, sender's device only
    QString fileName;
    QString url;
    // An int would run out at 2,147,483,647 bytes, just under 2 GiB.
    qint64 fileSize = 0;

    static constexpr auto jsonFields()
    {
        using R = ImFileElem;
        return std::tuple{
            jsonField("path", &R::path),
            jsonField("fileName", &R::fileName),
            jsonField("url", &R::url),
            jsonField("fileSize", &R::fileSize),
        };
    }
    bool operator==(const ImFileElem &) const = default;
};

struct ImLocationElem
{
    QString desc;
    // Longitude comes first, and positional initializers rely on that order.
    double longitude = 0;
    double latitude = 0;

    static constexpr auto jsonFields()
    {
        using R = ImLocationElem;
        return std::tuple{
            jsonField("desc", &R::desc),
            jsonField("longitude", &R::longitude),
            jsonField("latitude", &R::latitude),
        };
    }
    // Coordinates are compared exactly, without a tolerance: a difference in the last digit makes
    // two locations unequal, and a NaN makes one unequal even to itself.
    bool operator==(const ImLocationElem &) const = default;
};

struct ImFaceElem
{
    // An index that was never set looks the same as a real index of 0.
    int index = 0;
    QString data;

    static constexpr auto jsonFields()
    {
        using R = ImFaceElem;
        return std::tuple{
            jsonField("index", &R::index),
            jsonField("data", &R::data),
        };
    }
    bool operator==(const ImFaceElem &) const = default;
};

// A group change entry of group tips: flag plus a text, bool or int value.
struct ImGroupChangeInfo
{
    // Decides which of the three slots below to read. The unused ones keep their defaults, so a
    // false or a 0 does not by itself show that a slot is in use.
    int type = 0; // ImGroupInfoChangeType
    QString value;
    bool boolValue = false;
    qint64 intValue = 0;

    static constexpr auto jsonFields()
    {
        using R = ImGroupChangeInfo;
        return std::tuple{
            jsonField("type", &R::type),
            jsonField("value", &R::value),
            jsonField("boolValue", &R::boolValue),
            jsonField("intValue", &R::intValue),
        };
    }
    bool operator==(const ImGroupChangeInfo &) const = default;
};

// Names its member by ID, so an entry can be matched to a person without relying on its position
// in the list.
struct ImGroupMemberChangeInfo
{
    QString userID;
    qint64 muteTime = 0; // seconds

    static constexpr auto jsonFields()
    {
        using R = ImGroupMemberChangeInfo;
        return std::tuple{
            jsonField("userID", &R::userID),
            jsonField("muteTime", &R::muteTime),
        };
    }
    bool operator==(const ImGroupMemberChangeInfo &) const = default;
};

struct ImGroupTipsElem
{
    QString groupID;
    int type = 0; // ImGroupTipsType
    // Held by value, so a tip without a known operator has a default record here, not a missing
    // one; test its contents, not its presence.
    ImGroupMemberBrief opMember;
    QList<ImGroupMemberBrief> memberList;
    QList<ImGroupChangeInfo> groupChangeInfoList;
    QList<ImGroupMemberChangeInfo> memberChangeInfoList;

    static constexpr auto jsonFields()
    {
        using R = ImGroupTipsElem;
        return std::tuple{
            jsonField("groupID", &R::groupID),
            jsonField("type", &R::type),
            jsonField("opMember", &R::opMember),
            jsonField("memberList", &R::memberList),
            jsonField("groupChangeInfoList", &R::groupChangeInfoList),
            jsonField("memberChangeInfoList", &R::memberChangeInfoList),
        };
    }
    bool operator==(const ImGroupTipsElem &) const = default;
};

// Holds only what a preview needs, a title and summary lines. The merged messages themselves are
// not part of the record.
struct ImMergerElem
{
    QString title;
    QStringList abstractList; // summary lines, at most 3

    static constexpr auto jsonFields()
    {
        using R = ImMergerElem;
        return std::tuple{
            jsonField("title", &R::title),
            jsonField("abstractList", &R::abstractList),
        };
    }
    bool operator==(const ImMergerElem &) const = default;
};

// One message as a self-contained value, so a copy is independent of the original. The elements
// are separate optionals and not a single variant, which lets one message hold several kinds at
// once; elemType then names only the first.
struct ImMessage
{
    QString msgID;
    qint64 timestamp = 0; // seconds
    qint64 seq = 0;       // sequence within a group
    QString sender;       // sender user ID; empty = drawn as own message
    QString nickName;
    QString faceUrl;
    QString friendRemark;
    QString nameCard;
    QString groupID;
    QString userID; // peer of a one-to-one message
    int status = 0;
    // Kept apart from status, so marking a message as revoked leaves the status value as it was.
    int displayStatus = 0; // written by the client; 6 = revoked
    int elemType = ImElemType::None; // type of the first element

    // std::optional stores its value inline and needs a complete type, so the element structs must
    // stay declared above this one. Test an element before dereferencing it, as elemType alone
    // does not prove that it is set.
    std::optional<ImTextElem> textElem;
    std::optional<ImCustomElem> customElem;
    std::optional<ImImageElem> imageElem;
    std::optional<ImSoundElem> soundElem;
    std::optional<ImVideoElem> videoElem;
    std::optional<ImFileElem> fileElem;
    std::optional<ImLocationElem> locationElem;
    std::optional<ImFaceElem> faceElem;
    std::optional<ImGroupTipsElem> groupTipsElem;
    std::optional<ImMergerElem> mergerElem;

    QStringList groupAtUserList; // mentioned user IDs (may hold the at-all ID)
    // ReplyReference::fromCloudCustomData reads this and gives none unless the text is a JSON
    // object, so a message with any other text here has no reply reference.
    QString cloudCustomData;     // JSON; carries the reply reference
    // One of the three conditions of TypingIndicator::isTypingMessage, next to being a custom
    // message and having typing data. Without this flag, typing data does not make a message a
    // typing indicator.
    bool isOnlineUserOnly = false;
    std::optional<ImUserProfile> senderProfile;
    std::optional<ImGroupMemberBrief> groupMemberInfo; // sender as a group member
    // Optional, unlike opMember in the group tips, so that no recorded revoker can be told from
    // one with empty fields.
    std::optional<ImGroupMemberBrief> revoker;

    static constexpr auto jsonFields()
    {
        using R = ImMessage;
        return std::tuple{
            jsonField("msgID", &R::msgID),
            jsonField("timestamp", &R::timestamp),
            jsonField("seq", &R::seq),
            jsonField("sender", &R::sender),
            jsonField("nickName", &R::nickName),
            jsonField("faceUrl", &R::faceUrl),
            jsonField("friendRemark", &R::friendRemark),
            jsonField("nameCard", &R::nameCard),
            jsonField("groupID", &R::groupID),
            jsonField("userID", &R::userID),
            jsonField("status", &R::status),
            jsonField("displayStatus", &R::displayStatus),
            jsonField("elemType", &R::elemType),
            jsonField("textElem", &R::textElem),
            jsonField("customElem", &R::customElem),
            jsonField("imageElem", &R::imageElem),
            jsonField("soundElem", &R::soundElem),
            jsonField("videoElem", &R::videoElem),
            jsonField("fileElem", &R::fileElem),
            jsonField("locationElem", &R::locationElem),
            jsonField("faceElem", &R::faceElem),
            jsonField("groupTipsElem", &R::groupTipsElem),
            jsonField("mergerElem", &R::mergerElem),
            jsonField("groupAtUserList", &R::groupAtUserList),
            jsonField("cloudCustomData", &R::cloudCustomData),
            jsonField("isOnlineUserOnly", &R::isOnlineUserOnly),
            jsonField("senderProfile", &R::senderProfile),
            jsonField("groupMemberInfo", &R::groupMemberInfo),
            jsonField("revoker", &R::revoker),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImMessage fromJson(const QJsonObject &json) { return jsonrecord::read<ImMessage>(json); }
    // Compares content, not identity: two copies with the same msgID are unequal as soon as one
    // has displayStatus 6 and the other 0. Compare msgID to ask whether two records stand for the
    // same message.
    bool operator==(const ImMessage &) const = default;
};

// ---------------------------------------------------------------------------
// Conversations

struct ImGroupAtInfo
{
    qint64 seq = 0;
    int atType = ImAtType::AtMe;

    static constexpr auto jsonFields()
    {
        using R = ImGroupAtInfo;
        return std::tuple{
            jsonField("seq", &R::seq),
            jsonField("atType", &R::atType),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImGroupAtInfo fromJson(const QJsonObject &json) { return jsonrecord::read<ImGroupAtInfo>(json); }
    bool operator==(const ImGroupAtInfo &) const = default;
};

// Combines the peer or group, what a list entry shows and the user's own settings, such as draft,
// pin and receive option. It has to follow ImMessage, which it embeds.
struct ImConversation
{
    QString conversationID;
    int type = 0; // ImConversationType
    QString userID;
    QString groupID;
    QString showName;
    QString faceUrl;
    QString groupType;
    int unreadCount = 0;
    // A full copy, not a reference: a change made to the message elsewhere, such as a revoke, does
    // not show here until this copy is replaced.
    std::optional<ImMessage> lastMessage;
    QString draftText;
    bool isPinned = false;
    int recvOpt = ImReceiveOpt::Receive;
    QList<ImGroupAtInfo> groupAtInfoList;
    QString customData;
    QStringList conversationGroupList;

    static constexpr auto jsonFields()
    {
        using R = ImConversation;
        return std::tuple{
            jsonField("conversationID", &R::conversationID),
            jsonField("type", &R::type),
            jsonField("userID", &R::userID),
            jsonField("groupID", &R::groupID),
            jsonField("showName", &R::showName),
            jsonField("faceUrl", &R::faceUrl),
            jsonField("groupType", &R::groupType),
            jsonField("unreadCount", &R::unreadCount),
            jsonField("lastMessage", &R::lastMessage),
            jsonField("draftText", &R::draftText),
            jsonField("isPinned", &R::isPinned),
            jsonField("recvOpt", &R::recvOpt),
            jsonField("groupAtInfoList", &R::groupAtInfoList),
            jsonField("customData", &R::customData),
            jsonField("conversationGroupList", &R::conversationGroupList),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImConversation fromJson(const QJsonObject &json) { return jsonrecord::read<ImConversation>(json); }
    // Covers the last message with all its elements, so a new draft, a changed unread count or a
    // revoked last message is each enough to make two conversations unequal.
    bool operator==(const ImConversation &) const = default;
};

// ---------------------------------------------------------------------------
// Local message search

struct ImMessageSearchResultItem
{
    QString conversationID;
    // Stored beside the list and not computed from it, so code that edits messageList has to
    // update this too if the two are to agree.
    int messageCount = 0;
    QList<ImMessage> messageList; // newest first

    static constexpr auto jsonFields()
    {
        using R = ImMessageSearchResultItem;
        return std::tuple{
            jsonField("conversationID", &R::conversationID),
            jsonField("messageCount", &R::messageCount),
            jsonField("messageList", &R::messageList),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImMessageSearchResultItem fromJson(const QJsonObject &json)
    {
        return jsonrecord::read<ImMessageSearchResultItem>(json);
    }
    bool operator==(const ImMessageSearchResultItem &) const = default;
};

// Groups the hits by conversation: three hits in one conversation and two in another make two
// items, not five.
struct ImMessageSearchResult
{
    // A number of its own, which nothing here derives from the items or from their counts.
    int totalCount = 0;
    QList<ImMessageSearchResultItem> messageSearchResultItems;

    static constexpr auto jsonFields()
    {
        using R = ImMessageSearchResult;
        return std::tuple{
            jsonField("totalCount", &R::totalCount),
            jsonField("messageSearchResultItems", &R::messageSearchResultItems),
        };
    }
    // One call writes every level: the result, its items, their messages and the elements inside
    // those.
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImMessageSearchResult fromJson(const QJsonObject &json)
    {
        return jsonrecord::read<ImMessageSearchResult>(json);
    }
    bool operator==(const ImMessageSearchResult &) const = default;
};

} // namespace zelko
