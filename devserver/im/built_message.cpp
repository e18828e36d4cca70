/*
 * Turns the JSON of a message that the client built whole into an ImMessage, or into the reply
 * that refuses it. readBuiltMessage() checks the sender, the kind and which elements are present,
 * lets refuseText() or refuseCustom() fill in the content, and settles the ID last. Those two
 * return nullopt when they accept, and set the content only after their own checks have passed.
 * The message store is asked just whether an ID is taken.
 */
#include "built_message.h"

#include "im_request_args.h"
#include "message_store.h"
#include "stored_field_caps.h"

#include <QUuid>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

ImReply invalid(const QString &desc)
{
    return ImReply::fail(ImCode::InvalidArguments, desc);
}

// The element of each kind a client may build, by its JSON key.
constexpr std::pair<int, QLatin1StringView> kElements[] = {
    {ImElemType::Text, "textElem"_L1},       {ImElemType::Custom, "customElem"_L1},
    {ImElemType::Image, "imageElem"_L1},     {ImElemType::Sound, "soundElem"_L1},
    {ImElemType::Video, "videoElem"_L1},     {ImElemType::File, "fileElem"_L1},
    {ImElemType::Location, "locationElem"_L1}, {ImElemType::Face, "faceElem"_L1},
    {ImElemType::GroupTips, "groupTipsElem"_L1}, {ImElemType::Merger, "mergerElem"_L1},
};

bool isUuid(const QString &id)
{
    // The length admits the plain form alone, 32 digits and 4 hyphens; with braces it would be 38.
    // The all-zero UUID counts as null and is refused.
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

std::optional<ImReply> refuseText(const QJsonObject &message, ImMessage &content)
{
    const QJsonObject elem = message.value("textElem"_L1).toObject();
    // The caps come before the check for a missing text, so their refusal is the one returned when
    // both would apply.
    if (auto refused = refuseStoredFields(StoredFields::TextMessage, elem))
        return refused;
    const auto text = textArg(elem, "text"_L1);
    if (!text)
        return invalid(u"a text message needs textElem.text"_s);
    const QJsonValue mentions = message.value("groupAtUserList"_L1);
    // Starts as an empty list, which stands when the field is absent or null. It becomes nullopt
    // only when idListArg() rejects the value that was sent.
    std::optional<QStringList> mentioned = QStringList();
    if (!mentions.isUndefined() && !mentions.isNull())
        mentioned = idListArg(message, "groupAtUserList"_L1);
    if (!mentioned)
        return invalid(u"groupAtUserList must be a list of user IDs"_s);
    content.textElem = ImTextElem{*text};
    content.groupAtUserList = *mentioned;
    return std::nullopt;
}

std::optional<ImReply> refuseCustom(const QJsonObject &message, ImMessage &content)
{
    const QJsonObject elem = message.value("customElem"_L1).toObject();
    if (auto refused = refuseStoredFields(StoredFields::CustomMessage, elem))
        return refused;
    const auto data = textArg(elem, "data"_L1);
    const QJsonValue desc = elem.value("desc"_L1);
    // desc may be left out or null and is then stored as an empty text, but a number or an object
    // is refused.
    if (!data || !(desc.isString() || desc.isUndefined() || desc.isNull()))
        return invalid(u"a custom message needs customElem.data (and desc) as texts"_s);
    if (!message.value("groupAtUserList"_L1).toArray().isEmpty())
        return invalid(u"only a text message mentions users"_s);
    content.customElem = ImCustomElem{*data, desc.toString()};
    return std::nullopt;
}

} // namespace

std::variant<BuiltMessage, ImReply> readBuiltMessage(const MessageStore &messages, const QString &sender,
                                                     const QJsonValue &value)
{
    if (!value.isObject())
        return invalid(u"message must be the message itself"_s);
    const QJsonObject message = value.toObject();
    const QJsonValue from = message.value("sender"_L1);
    if (!(from.isString() || from.isUndefined() || from.isNull()))
        return invalid(u"sender must be a text"_s);
    // An absent, null or empty sender passes, because toString() gives an empty text for each of
    // them.
    if (!from.toString().isEmpty() && from.toString() != sender)
        return ImReply::fail(ImCode::PermissionDenied, u"a message is always sent as the signed-in user"_s);

    const QJsonValue kind = message.value("elemType"_L1);
    // A kind that is missing, not a number or a fraction such as 1.5 becomes -1.
    const int elemType = kind.isDouble() ? kind.toInt(-1) : -1;
    if (elemType != ImElemType::Text && elemType != ImElemType::Custom)
        return invalid(u"only text and custom messages are sent whole; pictures, files, sound, video, forwards "
                       u"and merged forwards are created first"_s);
    for (const auto &[type, key] : kElements) {
        const QJsonValue elem = message.value(key);
        // The row of the message's own kind must hold an object; each other row must be absent or
        // null. A text message with "imageElem": null passes, while one with "imageElem": {} is
        // refused.
        if (type == elemType ? !elem.isObject() : !(elem.isUndefined() || elem.isNull()))
            return invalid(u"a message carries its own kind's element and no other"_s);
    }

    BuiltMessage built;
    built.content.elemType = elemType;
    const auto refused =
        elemType == ImElemType::Text ? refuseText(message, built.content) : refuseCustom(message, built.content);
    if (refused)
        return *refused;

    const QJsonValue id = message.value("msgID"_L1);
    if (!(id.isString() || id.isUndefined() || id.isNull()))
        return invalid(u"msgID must be a text"_s);
    // An absent or null ID becomes "", which leaves it to the server to make one.
    built.msgID = id.toString();
    if (!built.msgID.isEmpty() && !isUuid(built.msgID))
        return invalid(u"msgID must be a UUID (or empty: the server makes one)"_s);
    // A taken ID never names two messages: the server makes a new one.
    if (!built.msgID.isEmpty() && messages.idInUse(built.msgID))
        built.msgID.clear();
    return built;
}

} // namespace zelko::devserver
