/*
 * Converts between the SDK's call records and the JSON of the protocol. A reply page is read with
 * fallbacks for missing fields, while the outgoing records are written as objects. Send options go
 * out complete, but partial updates leave out what was not set.
 */
#include "im/sdk/im_sdk.h"

#include "im/records/json_fields.h"

namespace zelko {

using namespace Qt::Literals::StringLiterals;

ImConversationPage ImConversationPage::fromJson(const QJsonObject &json)
{
    ImConversationPage page;
    page.nextSeq = jsonfields::readString(json, "nextSeq"_L1, u"0"_s);
    // A reply without the flag counts as the last page, so a caller that pages until finished
    // stops.
    page.isFinished = jsonfields::readBool(json, "isFinished"_L1, true);
    page.conversationList = imListFromJson<ImConversation>(json.value("conversationList"_L1));
    return page;
}

QJsonObject ImSendOptions::toJson() const
{
    // Empty and default values are written too.
    return QJsonObject{
        {u"receiver"_s, receiver},
        {u"groupID"_s, groupID},
        {u"priority"_s, priority},
        {u"onlineUserOnly"_s, onlineUserOnly},
        {u"isExcludedFromUnreadCount"_s, isExcludedFromUnreadCount},
        {u"isExcludedFromLastMessage"_s, isExcludedFromLastMessage},
        {u"needReadReceipt"_s, needReadReceipt},
        {u"cloudCustomData"_s, cloudCustomData},
        {u"localCustomData"_s, localCustomData},
    };
}

namespace {
template <typename T>
void insertIfSet(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    // Tests whether a value is set, not what it is: "" or false is still sent, so a text can be
    // cleared.
    if (value)
        object.insert(key, *value);
}
} // namespace

QJsonObject ImGroupInfoChange::toJson() const
{
    // These two are sent even when nothing changes.
    QJsonObject o{{u"groupID"_s, groupID}, {u"groupType"_s, groupType}};
    insertIfSet(o, u"groupName"_s, groupName);
    insertIfSet(o, u"notification"_s, notification);
    insertIfSet(o, u"introduction"_s, introduction);
    insertIfSet(o, u"faceUrl"_s, faceUrl);
    insertIfSet(o, u"groupAddOpt"_s, groupAddOpt);
    insertIfSet(o, u"approveOpt"_s, approveOpt);
    insertIfSet(o, u"isAllMuted"_s, isAllMuted);
    // An empty map means no change, so it is left out.
    if (!customInfo.isEmpty())
        o.insert(u"customInfo"_s, jsonfields::writeStringMap(customInfo));
    return o;
}

QJsonObject ImUserProfileChange::toJson() const
{
    // Starts empty: a change with nothing set gives {}.
    QJsonObject o;
    insertIfSet(o, u"nickName"_s, nickName);
    insertIfSet(o, u"faceUrl"_s, faceUrl);
    insertIfSet(o, u"selfSignature"_s, selfSignature);
    insertIfSet(o, u"gender"_s, gender);
    insertIfSet(o, u"birthday"_s, birthday);
    insertIfSet(o, u"role"_s, role);
    insertIfSet(o, u"allowType"_s, allowType);
    if (!customInfo.isEmpty())
        o.insert(u"customInfo"_s, jsonfields::writeStringMap(customInfo));
    return o;
}

} // namespace zelko
