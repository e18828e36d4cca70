#pragma once

// The custom payloads the client puts into messages and profiles, or parses
// out of them: the contact card, the typing indicator, the reply reference,
// local notices, call records and the custom profile and group fields.
// Received payloads are peer input: anything that does not decode as the
// expected JSON is an unknown kind, never an error.

#include "im/records/im_types.h"
#include "im/records/json_record.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <tuple>

namespace zelko {

// Decodes a payload text as one JSON object; none when it is not one.
std::optional<QJsonObject> decodeJsonObject(const QString &text);

enum class CustomPayloadKind {
    Unknown,
    ContactCard, // "businessID": "namecard"
    CallRecord,  // "businessID": 1 (the number)
    Typing,      // "type": "typing"
};

// The kind of a custom element's data text.
CustomPayloadKind customPayloadKind(const QString &data);

// A contact card (custom element, description "[名片]").
struct ContactCard
{
    static inline const QString kBusinessId = QStringLiteral("namecard");
    static inline const QString kDescription = QStringLiteral("[名片]");

    QString userID;
    QString nickName; // the display name of the card's user
    QString faceUrl;  // empty when the card carries none

    // The data text, byte for byte: keys "businessID", "faceUrl", "nickName",
    // "userID" in that order, one space after each colon and comma, every
    // value a JSON string. A missing face URL is written as the text "null".
    static QString toData(const QString &userID, const QString &nickName,
                          const std::optional<QString> &faceUrl);
    // The card of a received data text; none when it is not a card.
    static std::optional<ContactCard> fromData(const QString &data);
    bool operator==(const ContactCard &) const = default;
};

// The typing indicator: a custom element without description, sent as an
// online-only message to the peer of a one-to-one conversation.
struct TypingIndicator
{
    // {"type":"typing","typingType":"text"}
    static QString data();
    // True for a data text (empty counts as "{}") whose "type" is "typing".
    static bool isTypingData(const QString &data);
    // A received message is a typing indicator when it is a custom,
    // online-only message with typing data.
    static bool isTypingMessage(const ImMessage &message);
};

// The reply reference carried in a message's cloud custom data.
struct ReplyReference
{
    QString replyToId;      // target message ID
    QString replyToSender;  // target sender user ID
    QString replyToContent; // summary text of the target
    QString replyToType = QStringLiteral("text");

    static constexpr auto jsonFields()
    {
        using namespace Qt::Literals::StringLiterals;
        using R = ReplyReference;
        return std::tuple{
            jsonField("replyToId", &R::replyToId),
            jsonField("replyToSender", &R::replyToSender),
            jsonField("replyToContent", &R::replyToContent),
            jsonField("replyToType", &R::replyToType).orElse(""_L1),
        };
    }

    // Compact JSON, keys in the order above.
    QString toCloudCustomData() const;
    // None unless the text is a JSON object; missing fields are empty.
    static std::optional<ReplyReference> fromCloudCustomData(const QString &cloudCustomData);
    bool operator==(const ReplyReference &) const = default;
};

// A notice inserted only into the local history of a group: the custom
// element's data is the text, its description the kind.
struct LocalNotice
{
    static inline const QString kCreateGroupSuccess = QStringLiteral("create_group_success");
    static inline const QString kGroupDismissed = QStringLiteral("group_dismissed");

    QString kind;
    QString text;

    static LocalNotice createGroupSuccess(); // "创建群聊成功"
    // "你解散了群聊" when I dismissed the group, else "<name>解散了群聊".
    static LocalNotice groupDismissed(bool byMe, const QString &operatorName);
    // The notice of a custom element whose description is a notice kind.
    static std::optional<LocalNotice> fromElem(const ImCustomElem &elem);
    bool operator==(const LocalNotice &) const = default;
};

// A call record (received only): "businessID" is the number 1 and "data" a
// text that decodes to JSON whose "data"."cmd" tells a video call.
struct CallRecord
{
    bool isVideo = false;

    // "[视频电话]" or "[语音电话]".
    QString summary() const;
    // None when the data is not a call record. An inner "data" that does not
    // decode counts as a voice call.
    static std::optional<CallRecord> fromData(const QString &data);
    bool operator==(const CallRecord &) const = default;
};

// Values of the custom profile fields (keys in ImProfileKey).
namespace ProfileFieldValue {
inline const QString Online = QStringLiteral("online");
inline const QString Invisible = QStringLiteral("invisible");
// "OLStatus" for the chosen presence.
QString onlineStatus(bool invisible);
// "Area": province and city joined by one space.
QString area(const QString &province, const QString &city);
} // namespace ProfileFieldValue

// The group's member protection mode ("member_protect": "1" on, "0" off).
QString memberProtectValue(bool on);
bool isMemberProtectOn(const ImGroupInfo &group);

} // namespace zelko
