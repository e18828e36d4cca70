#include "im/records/im_types.h"

#include "im/records/json_fields.h"

// JSON forms of the user, friend and group records. The message and
// conversation records are in im_message_json.cpp.

namespace zelko {

using namespace Qt::Literals::StringLiterals;
using namespace jsonfields;

ImResult ImResult::success(QJsonValue data, QString desc)
{
    return ImResult{0, std::move(desc), std::move(data)};
}

ImResult ImResult::failure(int code, QString desc)
{
    return ImResult{code, std::move(desc), QJsonValue(QJsonValue::Undefined)};
}

QJsonObject ImResult::toJson() const
{
    QJsonObject o{{"code"_L1, code}, {"desc"_L1, desc}};
    if (!data.isUndefined())
        o.insert("data"_L1, data);
    return o;
}

ImResult ImResult::fromJson(const QJsonObject &json)
{
    ImResult r;
    // A frame without a code is not a success.
    r.code = json.value("code"_L1).isDouble() ? readInt(json, "code"_L1, -1) : -1;
    r.desc = readString(json, "desc"_L1);
    r.data = json.value("data"_L1);
    return r;
}

// --- users -----------------------------------------------------------------

QJsonObject ImUserProfile::toJson() const
{
    return QJsonObject{
        {"userID"_L1, userID},
        {"nickName"_L1, nickName},
        {"faceUrl"_L1, faceUrl},
        {"selfSignature"_L1, selfSignature},
        {"gender"_L1, gender},
        {"allowType"_L1, allowType},
        {"customInfo"_L1, writeStringMap(customInfo)},
        {"role"_L1, role},
        {"level"_L1, level},
        {"birthday"_L1, birthday},
    };
}

ImUserProfile ImUserProfile::fromJson(const QJsonObject &json)
{
    ImUserProfile p;
    p.userID = readString(json, "userID"_L1);
    p.nickName = readString(json, "nickName"_L1);
    p.faceUrl = readString(json, "faceUrl"_L1);
    p.selfSignature = readString(json, "selfSignature"_L1);
    p.gender = readInt(json, "gender"_L1);
    p.allowType = readInt(json, "allowType"_L1);
    p.customInfo = readStringMap(json, "customInfo"_L1);
    p.role = readInt(json, "role"_L1);
    p.level = readInt(json, "level"_L1);
    p.birthday = readInt64(json, "birthday"_L1);
    return p;
}

QJsonObject ImUserStatus::toJson() const
{
    return QJsonObject{
        {"userID"_L1, userID},
        {"statusType"_L1, statusType},
        {"customStatus"_L1, customStatus},
    };
}

ImUserStatus ImUserStatus::fromJson(const QJsonObject &json)
{
    ImUserStatus s;
    s.userID = readString(json, "userID"_L1);
    s.statusType = readInt(json, "statusType"_L1);
    s.customStatus = readString(json, "customStatus"_L1);
    return s;
}

// --- friends ---------------------------------------------------------------

QJsonObject ImFriendInfo::toJson() const
{
    return QJsonObject{
        {"userID"_L1, userID},
        {"friendRemark"_L1, friendRemark},
        {"friendGroups"_L1, QJsonArray::fromStringList(friendGroups)},
        {"friendCustomInfo"_L1, writeStringMap(friendCustomInfo)},
        {"userProfile"_L1, userProfile.toJson()},
    };
}

ImFriendInfo ImFriendInfo::fromJson(const QJsonObject &json)
{
    ImFriendInfo f;
    f.userID = readString(json, "userID"_L1);
    f.friendRemark = readString(json, "friendRemark"_L1);
    f.friendGroups = readStringList(json, "friendGroups"_L1);
    f.friendCustomInfo = readStringMap(json, "friendCustomInfo"_L1);
    f.userProfile = ImUserProfile::fromJson(json.value("userProfile"_L1).toObject());
    return f;
}

QJsonObject ImFriendApplication::toJson() const
{
    return QJsonObject{
        {"userID"_L1, userID},
        {"nickname"_L1, nickname},
        {"faceUrl"_L1, faceUrl},
        {"addTime"_L1, addTime},
        {"addSource"_L1, addSource},
        {"addWording"_L1, addWording},
        {"type"_L1, type},
    };
}

ImFriendApplication ImFriendApplication::fromJson(const QJsonObject &json)
{
    ImFriendApplication a;
    a.userID = readString(json, "userID"_L1);
    a.nickname = readString(json, "nickname"_L1);
    a.faceUrl = readString(json, "faceUrl"_L1);
    a.addTime = readInt64(json, "addTime"_L1);
    a.addSource = readString(json, "addSource"_L1);
    a.addWording = readString(json, "addWording"_L1);
    a.type = readInt(json, "type"_L1);
    return a;
}

QJsonObject ImFriendGroup::toJson() const
{
    return QJsonObject{
        {"name"_L1, name},
        {"friendCount"_L1, friendCount},
        {"friendIDList"_L1, QJsonArray::fromStringList(friendIDList)},
    };
}

ImFriendGroup ImFriendGroup::fromJson(const QJsonObject &json)
{
    ImFriendGroup g;
    g.name = readString(json, "name"_L1);
    g.friendCount = readInt(json, "friendCount"_L1);
    g.friendIDList = readStringList(json, "friendIDList"_L1);
    return g;
}

QJsonObject ImFriendInfoResult::toJson() const
{
    return QJsonObject{
        {"resultCode"_L1, resultCode},
        {"resultInfo"_L1, resultInfo},
        {"relation"_L1, relation},
        {"friendInfo"_L1, friendInfo.toJson()},
    };
}

ImFriendInfoResult ImFriendInfoResult::fromJson(const QJsonObject &json)
{
    ImFriendInfoResult r;
    r.resultCode = readInt(json, "resultCode"_L1);
    r.resultInfo = readString(json, "resultInfo"_L1);
    r.relation = readInt(json, "relation"_L1);
    r.friendInfo = ImFriendInfo::fromJson(json.value("friendInfo"_L1).toObject());
    return r;
}

QJsonObject ImFriendOperationResult::toJson() const
{
    return QJsonObject{
        {"userID"_L1, userID},
        {"resultCode"_L1, resultCode},
        {"resultInfo"_L1, resultInfo},
        {"relation"_L1, relation},
    };
}

ImFriendOperationResult ImFriendOperationResult::fromJson(const QJsonObject &json)
{
    ImFriendOperationResult r;
    r.userID = readString(json, "userID"_L1);
    r.resultCode = readInt(json, "resultCode"_L1);
    r.resultInfo = readString(json, "resultInfo"_L1);
    r.relation = readInt(json, "relation"_L1);
    return r;
}

// --- groups ----------------------------------------------------------------

QJsonObject ImGroupMemberBrief::toJson() const
{
    return QJsonObject{
        {"userID"_L1, userID},
        {"nickName"_L1, nickName},
        {"nameCard"_L1, nameCard},
        {"friendRemark"_L1, friendRemark},
        {"faceUrl"_L1, faceUrl},
    };
}

ImGroupMemberBrief ImGroupMemberBrief::fromJson(const QJsonObject &json)
{
    ImGroupMemberBrief b;
    b.userID = readString(json, "userID"_L1);
    b.nickName = readString(json, "nickName"_L1);
    b.nameCard = readString(json, "nameCard"_L1);
    b.friendRemark = readString(json, "friendRemark"_L1);
    b.faceUrl = readString(json, "faceUrl"_L1);
    return b;
}

ImGroupMemberBrief ImGroupMember::brief() const
{
    return ImGroupMemberBrief{userID, nickName, nameCard, friendRemark, faceUrl};
}

QJsonObject ImGroupMember::toJson() const
{
    return QJsonObject{
        {"userID"_L1, userID},
        {"role"_L1, role},
        {"muteUntil"_L1, muteUntil},
        {"joinTime"_L1, joinTime},
        {"customInfo"_L1, writeStringMap(customInfo)},
        {"nickName"_L1, nickName},
        {"nameCard"_L1, nameCard},
        {"friendRemark"_L1, friendRemark},
        {"faceUrl"_L1, faceUrl},
        {"isOnline"_L1, isOnline},
    };
}

ImGroupMember ImGroupMember::fromJson(const QJsonObject &json)
{
    ImGroupMember m;
    m.userID = readString(json, "userID"_L1);
    m.role = readInt(json, "role"_L1, ImMemberRole::Member);
    m.muteUntil = readInt64(json, "muteUntil"_L1);
    m.joinTime = readInt64(json, "joinTime"_L1);
    m.customInfo = readStringMap(json, "customInfo"_L1);
    m.nickName = readString(json, "nickName"_L1);
    m.nameCard = readString(json, "nameCard"_L1);
    m.friendRemark = readString(json, "friendRemark"_L1);
    m.faceUrl = readString(json, "faceUrl"_L1);
    m.isOnline = readBool(json, "isOnline"_L1);
    return m;
}

QJsonObject ImGroupInfo::toJson() const
{
    return QJsonObject{
        {"groupID"_L1, groupID},
        {"groupType"_L1, groupType},
        {"groupName"_L1, groupName},
        {"notification"_L1, notification},
        {"introduction"_L1, introduction},
        {"faceUrl"_L1, faceUrl},
        {"isAllMuted"_L1, isAllMuted},
        {"owner"_L1, owner},
        {"groupAddOpt"_L1, groupAddOpt},
        {"memberCount"_L1, memberCount},
        {"role"_L1, role},
        {"recvOpt"_L1, recvOpt},
        {"customInfo"_L1, writeStringMap(customInfo)},
        {"approveOpt"_L1, approveOpt},
    };
}

ImGroupInfo ImGroupInfo::fromJson(const QJsonObject &json)
{
    ImGroupInfo g;
    g.groupID = readString(json, "groupID"_L1);
    g.groupType = readString(json, "groupType"_L1);
    g.groupName = readString(json, "groupName"_L1);
    g.notification = readString(json, "notification"_L1);
    g.introduction = readString(json, "introduction"_L1);
    g.faceUrl = readString(json, "faceUrl"_L1);
    g.isAllMuted = readBool(json, "isAllMuted"_L1);
    g.owner = readString(json, "owner"_L1);
    g.groupAddOpt = readInt(json, "groupAddOpt"_L1, ImGroupAddOpt::Auth);
    g.memberCount = readInt(json, "memberCount"_L1);
    g.role = readInt(json, "role"_L1);
    g.recvOpt = readInt(json, "recvOpt"_L1);
    g.customInfo = readStringMap(json, "customInfo"_L1);
    g.approveOpt = readInt(json, "approveOpt"_L1, ImGroupAddOpt::Any);
    return g;
}

QJsonObject ImGroupInfoResult::toJson() const
{
    return QJsonObject{
        {"resultCode"_L1, resultCode},
        {"resultMessage"_L1, resultMessage},
        {"info"_L1, info.toJson()},
    };
}

ImGroupInfoResult ImGroupInfoResult::fromJson(const QJsonObject &json)
{
    ImGroupInfoResult r;
    r.resultCode = readInt(json, "resultCode"_L1);
    r.resultMessage = readString(json, "resultMessage"_L1);
    r.info = ImGroupInfo::fromJson(json.value("info"_L1).toObject());
    return r;
}

QJsonObject ImGroupMemberPage::toJson() const
{
    return QJsonObject{
        {"nextSeq"_L1, nextSeq},
        {"memberInfoList"_L1, imToJsonArray(memberInfoList)},
    };
}

ImGroupMemberPage ImGroupMemberPage::fromJson(const QJsonObject &json)
{
    ImGroupMemberPage p;
    p.nextSeq = readString(json, "nextSeq"_L1, QStringLiteral("0"));
    p.memberInfoList = imListFromJson<ImGroupMember>(json.value("memberInfoList"_L1));
    return p;
}

QJsonObject ImGroupApplication::toJson() const
{
    return QJsonObject{
        {"groupID"_L1, groupID},
        {"fromUser"_L1, fromUser},
        {"fromUserNickName"_L1, fromUserNickName},
        {"fromUserFaceUrl"_L1, fromUserFaceUrl},
        {"toUser"_L1, toUser},
        {"addTime"_L1, addTime},
        {"requestMsg"_L1, requestMsg},
        {"handledMsg"_L1, handledMsg},
        {"type"_L1, type},
        {"handleStatus"_L1, handleStatus},
        {"handleResult"_L1, handleResult},
    };
}

ImGroupApplication ImGroupApplication::fromJson(const QJsonObject &json)
{
    ImGroupApplication a;
    a.groupID = readString(json, "groupID"_L1);
    a.fromUser = readString(json, "fromUser"_L1);
    a.fromUserNickName = readString(json, "fromUserNickName"_L1);
    a.fromUserFaceUrl = readString(json, "fromUserFaceUrl"_L1);
    a.toUser = readString(json, "toUser"_L1);
    a.addTime = readInt64(json, "addTime"_L1);
    a.requestMsg = readString(json, "requestMsg"_L1);
    a.handledMsg = readString(json, "handledMsg"_L1);
    a.type = readInt(json, "type"_L1);
    a.handleStatus = readInt(json, "handleStatus"_L1);
    a.handleResult = readInt(json, "handleResult"_L1);
    return a;
}

QJsonObject ImGroupApplicationResult::toJson() const
{
    return QJsonObject{
        {"unreadCount"_L1, unreadCount},
        {"groupApplicationList"_L1, imToJsonArray(groupApplicationList)},
    };
}

ImGroupApplicationResult ImGroupApplicationResult::fromJson(const QJsonObject &json)
{
    ImGroupApplicationResult r;
    r.unreadCount = readInt(json, "unreadCount"_L1);
    r.groupApplicationList = imListFromJson<ImGroupApplication>(json.value("groupApplicationList"_L1));
    return r;
}

} // namespace zelko
