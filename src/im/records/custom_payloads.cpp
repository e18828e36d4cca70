/*
 * Classifies the JSON carried by custom messages and converts contact cards, typing indicators,
 * reply references, local notices and call records to or from their stored form. Decoding starts
 * at decodeJsonObject, which turns malformed text into none, and customPayloadKind then picks the
 * kind from a few keys. The profile and group field helpers at the end work on plain strings
 * instead.
 */
#include "im/records/custom_payloads.h"

#include "im/records/json_text.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace zelko {

using namespace Qt::Literals::StringLiterals;

std::optional<QJsonObject> decodeJsonObject(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

namespace {

// The ID must be a JSON number: 1 and 1.0 both match, the text "1" does not.
bool isCallRecordId(const QJsonValue &businessId)
{
    return businessId.isDouble() && businessId.toDouble() == 1.0;
}

} // namespace

CustomPayloadKind customPayloadKind(const QString &data)
{
    // Empty data is read as an object without keys, so it falls through the tests below to
    // Unknown.
    const std::optional<QJsonObject> object = decodeJsonObject(data.isEmpty() ? u"{}"_s : data);
    if (!object)
        return CustomPayloadKind::Unknown;
    const QJsonValue businessId = object->value("businessID"_L1);
    // The business ID is tested before the type, so a card or call record that also has a "typing"
    // type keeps its own kind.
    if (businessId.isString() && businessId.toString() == ContactCard::kBusinessId)
        return CustomPayloadKind::ContactCard;
    if (isCallRecordId(businessId))
        return CustomPayloadKind::CallRecord;
    if (object->value("type"_L1).toString() == "typing"_L1)
        return CustomPayloadKind::Typing;
    return CustomPayloadKind::Unknown;
}

// --- contact card ----------------------------------------------------------

QString ContactCard::toData(const QString &userID, const QString &nickName,
                            const std::optional<QString> &faceUrl)
{
    // A missing face URL is written as the text "null", which fromData turns back into an empty
    // string; after a round trip, no URL and an empty URL look the same.
    return jsontext::object(
        {
            {u"businessID"_s, kBusinessId},
            {u"faceUrl"_s, faceUrl.value_or(u"null"_s)},
            {u"nickName"_s, nickName},
            {u"userID"_s, userID},
        },
        jsontext::Spacing::Spaced);
}

std::optional<ContactCard> ContactCard::fromData(const QString &data)
{
    const std::optional<QJsonObject> object = decodeJsonObject(data);
    if (!object || object->value("businessID"_L1).toString() != kBusinessId)
        return std::nullopt;
    ContactCard card;
    card.userID = object->value("userID"_L1).toString();
    card.nickName = object->value("nickName"_L1).toString();
    card.faceUrl = object->value("faceUrl"_L1).toString();
    // Cards made without a face URL carry the text "null".
    if (card.faceUrl == "null"_L1)
        card.faceUrl.clear();
    return card;
}

// --- typing indicator ------------------------------------------------------

QString TypingIndicator::data()
{
    // Carries no business ID, so customPayloadKind gets past its first two tests and recognises
    // the type.
    return jsontext::object({{u"type"_s, u"typing"_s}, {u"typingType"_s, u"text"_s}});
}

bool TypingIndicator::isTypingData(const QString &data)
{
    return customPayloadKind(data) == CustomPayloadKind::Typing;
}

// The payload alone is not enough: a custom message with typing data that was not sent to online
// users only is not treated as an indicator.
bool TypingIndicator::isTypingMessage(const ImMessage &message)
{
    if (message.elemType != ImElemType::Custom || !message.isOnlineUserOnly)
        return false;
    return isTypingData(message.customElem ? message.customElem->data : QString());
}

// --- reply reference -------------------------------------------------------

QString ReplyReference::toCloudCustomData() const
{
    return jsontext::recordText(*this);
}

std::optional<ReplyReference> ReplyReference::fromCloudCustomData(const QString &cloudCustomData)
{
    const std::optional<QJsonObject> object = decodeJsonObject(cloudCustomData);
    if (!object)
        return std::nullopt;
    return jsonrecord::read<ReplyReference>(*object);
}

// --- local notices ---------------------------------------------------------

LocalNotice LocalNotice::createGroupSuccess()
{
    return LocalNotice{kCreateGroupSuccess, u"创建群聊成功"_s};
}

// The operator's name is ignored when this user dismissed the group.
LocalNotice LocalNotice::groupDismissed(bool byMe, const QString &operatorName)
{
    return LocalNotice{kGroupDismissed, (byMe ? u"你"_s : operatorName) + u"解散了群聊"_s};
}

// The description tells a notice from other custom elements; the data is the display text itself
// and is not decoded as JSON.
std::optional<LocalNotice> LocalNotice::fromElem(const ImCustomElem &elem)
{
    if (elem.desc != kCreateGroupSuccess && elem.desc != kGroupDismissed)
        return std::nullopt;
    return LocalNotice{elem.desc, elem.data};
}

// --- call record -----------------------------------------------------------

QString CallRecord::summary() const
{
    return isVideo ? u"[视频电话]"_s : u"[语音电话]"_s;
}

// The payload is nested: the outer "data" is a text holding an object, whose own "data" holds the
// command. For example {"businessID":1,"data":"{\"data\":{\"cmd\":\"videoCall\"}}"} gives a video
// call. None means the data is not a call record at all.
std::optional<CallRecord> CallRecord::fromData(const QString &data)
{
    const std::optional<QJsonObject> outer = decodeJsonObject(data);
    if (!outer || !isCallRecordId(outer->value("businessID"_L1)))
        return std::nullopt;
    CallRecord record;
    const std::optional<QJsonObject> inner = decodeJsonObject(outer->value("data"_L1).toString());
    // The business ID already proved this is a call, so unreadable details give a record with
    // default values rather than none.
    if (!inner)
        return record;
    // The inner "data" is an object, or a text holding one.
    QJsonValue details = inner->value("data"_L1);
    if (details.isString()) {
        const std::optional<QJsonObject> decoded = decodeJsonObject(details.toString());
        // Text that does not decode becomes a null value, whose toObject is empty; the command
        // then reads as empty and the call counts as voice.
        details = decoded ? QJsonValue(*decoded) : QJsonValue();
    }
    record.isVideo = details.toObject().value("cmd"_L1).toString() == "videoCall"_L1;
    return record;
}

// --- custom fields ---------------------------------------------------------

QString ProfileFieldValue::onlineStatus(bool invisible)
{
    return invisible ? Invisible : Online;
}

QString ProfileFieldValue::area(const QString &province, const QString &city)
{
    // The space is added even when a part is empty, so a province without a city ends in a space.
    return province + u' ' + city;
}

QString memberProtectValue(bool on)
{
    return on ? u"1"_s : u"0"_s;
}

bool isMemberProtectOn(const ImGroupInfo &group)
{
    // A missing field reads as an empty string and counts as off; only the exact "1" that
    // memberProtectValue writes counts as on.
    return group.customInfo.value(kImGroupMemberProtectKey) == "1"_L1;
}

} // namespace zelko
