#pragma once

// The IM service's records as plain value structs, with the values the service
// fixes on the wire. Only the fields the client reads or writes are kept.
//
// Each record converts to and from JSON: `toJson()` writes every field under
// the key named like the member; `fromJson()` is tolerant (a missing or
// mistyped field takes its default, nothing throws). This JSON is the frame
// format of the IM WebSocket protocol and the stored form of a friend
// application.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelko {

// ---------------------------------------------------------------------------
// Values fixed by the IM service

namespace ImElemType {
constexpr int None = 0;
constexpr int Text = 1;
constexpr int Custom = 2;
constexpr int Image = 3;
constexpr int Sound = 4;
constexpr int Video = 5;
constexpr int File = 6;
constexpr int Location = 7;
constexpr int Face = 8;
constexpr int GroupTips = 9;
constexpr int Merger = 10;
} // namespace ImElemType

namespace ImConversationType {
constexpr int C2C = 1;
constexpr int Group = 2;
} // namespace ImConversationType

namespace ImConversationPrefix {
inline const QString C2C = QStringLiteral("c2c_");
inline const QString Group = QStringLiteral("group_");
} // namespace ImConversationPrefix

namespace ImGroupType {
inline const QString Public = QStringLiteral("Public");
inline const QString Work = QStringLiteral("Work");
inline const QString Meeting = QStringLiteral("Meeting");
inline const QString AVChatRoom = QStringLiteral("AVChatRoom");
inline const QString Community = QStringLiteral("Community");
} // namespace ImGroupType

namespace ImMemberRole {
constexpr int None = 0; // not a member (own role in a group I am not in)
constexpr int Member = 200;
constexpr int Admin = 300;
constexpr int Owner = 400;
} // namespace ImMemberRole

// Filter of the group member list query.
namespace ImMemberFilter {
constexpr int All = 0;
constexpr int Owner = 1;
constexpr int Admin = 2;
constexpr int Common = 4;
} // namespace ImMemberFilter

namespace ImReceiveOpt {
constexpr int Receive = 0;
constexpr int NotReceive = 1;
constexpr int NotNotify = 2;
constexpr int NotNotifyExceptAt = 3;
constexpr int NotReceiveExceptAt = 4;
} // namespace ImReceiveOpt

namespace ImMessageStatus {
constexpr int Sending = 1;
constexpr int SendSucc = 2;
constexpr int SendFail = 3;
constexpr int Deleted = 4;
constexpr int LocalImported = 5;
constexpr int Revoked = 6;
} // namespace ImMessageStatus

namespace ImImageType {
constexpr int Origin = 0;
constexpr int Thumb = 1; // the variant the client shows
constexpr int Large = 2;
} // namespace ImImageType

namespace ImUserStatusType {
constexpr int Unknown = 0;
constexpr int Online = 1;
constexpr int Offline = 2;
} // namespace ImUserStatusType

namespace ImFriendApplicationType {
constexpr int ComeIn = 1;
constexpr int SendOut = 2;
constexpr int Both = 3;
} // namespace ImFriendApplicationType

namespace ImFriendRelation {
constexpr int None = 0;
constexpr int InMyList = 1;
constexpr int InOtherList = 2;
constexpr int BothWay = 3; // the only value counted as being friends
} // namespace ImFriendRelation

namespace ImGroupApplicationType {
constexpr int Join = 0;
constexpr int Invite = 1;
constexpr int InviteNeedsApproval = 2;
} // namespace ImGroupApplicationType

namespace ImGroupApplicationHandleStatus {
constexpr int Unhandled = 0;
constexpr int ByOther = 1;
constexpr int ByMe = 2;
} // namespace ImGroupApplicationHandleStatus

namespace ImGroupApplicationHandleResult {
constexpr int Refuse = 0;
constexpr int Agree = 1;
} // namespace ImGroupApplicationHandleResult

// Join option and invite-approval option of a group.
namespace ImGroupAddOpt {
constexpr int Forbid = 0;
constexpr int Auth = 1;
constexpr int Any = 2;
} // namespace ImGroupAddOpt

namespace ImLoginStatus {
constexpr int Logined = 1;
constexpr int Logining = 2;
constexpr int Logout = 3;
} // namespace ImLoginStatus

// Kind of a conversation's mention entry.
namespace ImAtType {
constexpr int AtMe = 1;
constexpr int AtAll = 2;
constexpr int AtAllAtMe = 3;
} // namespace ImAtType

namespace ImGroupTipsType {
constexpr int Join = 1;
constexpr int Invite = 2;
constexpr int Quit = 3;
constexpr int Kicked = 4;
constexpr int SetAdmin = 5;
constexpr int CancelAdmin = 6;
constexpr int GroupInfoChange = 7;
constexpr int MemberInfoChange = 8;
constexpr int TopicInfoChange = 9;
constexpr int PinnedMessageAdded = 10;
constexpr int PinnedMessageDeleted = 11;
} // namespace ImGroupTipsType

// Flag of a group change entry in group tips.
namespace ImGroupInfoChangeType {
constexpr int Name = 1;
constexpr int Introduction = 2;
constexpr int Notification = 3;
constexpr int FaceUrl = 4;
constexpr int Owner = 5;
constexpr int Custom = 6;
constexpr int ShutUpAll = 8;
constexpr int ReceiveOpt = 10;
constexpr int GroupAddOpt = 11;
constexpr int GroupApproveOpt = 12;
} // namespace ImGroupInfoChangeType

// The user ID put into a text message's mention list to mention everyone
// (three s in "Messsage", as the service spells it).
inline const QString kImAtAllUserId = QStringLiteral("__kImSDK_MesssageAtALL__");

// Keys of the custom fields that the client keeps in profiles and groups.
namespace ImProfileKey {
inline const QString OnlineStatus = QStringLiteral("OLStatus"); // "online" | "invisible"
inline const QString Area = QStringLiteral("Area");             // "province city"
inline const QString ChatNo = QStringLiteral("ChatNo");         // the user number
} // namespace ImProfileKey
inline const QString kImGroupMemberProtectKey = QStringLiteral("member_protect"); // "1" | "0"

// ---------------------------------------------------------------------------
// Result of every SDK call: code 0 is success, anything else a failure.

struct ImResult
{
    int code = 0;
    QString desc;
    QJsonValue data; // Undefined when the call gives no data

    bool ok() const { return code == 0; }
    static ImResult success(QJsonValue data = {}, QString desc = QStringLiteral("OK"));
    static ImResult failure(int code, QString desc);

    QJsonObject toJson() const;
    static ImResult fromJson(const QJsonObject &json);
    bool operator==(const ImResult &) const = default;
};

// ---------------------------------------------------------------------------
// Users

struct ImUserProfile
{
    QString userID;
    QString nickName;
    QString faceUrl;
    QString selfSignature;
    int gender = 0; // 0 unknown, 1 male, 2 female
    int allowType = 0; // friend-add permission
    QMap<QString, QString> customInfo;
    int role = 0;
    int level = 0;
    qint64 birthday = 0;

    QJsonObject toJson() const;
    static ImUserProfile fromJson(const QJsonObject &json);
    bool operator==(const ImUserProfile &) const = default;
};

struct ImUserStatus
{
    QString userID;
    int statusType = ImUserStatusType::Unknown;
    QString customStatus;

    QJsonObject toJson() const;
    static ImUserStatus fromJson(const QJsonObject &json);
    bool operator==(const ImUserStatus &) const = default;
};

// ---------------------------------------------------------------------------
// Friends

struct ImFriendInfo
{
    QString userID;
    QString friendRemark;
    QStringList friendGroups;
    QMap<QString, QString> friendCustomInfo;
    ImUserProfile userProfile;

    QJsonObject toJson() const;
    static ImFriendInfo fromJson(const QJsonObject &json);
    bool operator==(const ImFriendInfo &) const = default;
};

struct ImFriendApplication
{
    QString userID; // the other party
    QString nickname;
    QString faceUrl;
    qint64 addTime = 0;
    QString addSource;
    QString addWording;
    int type = 0; // ImFriendApplicationType

    QJsonObject toJson() const;
    static ImFriendApplication fromJson(const QJsonObject &json);
    bool operator==(const ImFriendApplication &) const = default;
};

struct ImFriendGroup
{
    QString name;
    int friendCount = 0;
    QStringList friendIDList;

    QJsonObject toJson() const;
    static ImFriendGroup fromJson(const QJsonObject &json);
    bool operator==(const ImFriendGroup &) const = default;
};

// One answer of "get friends info": the relation and the friend record.
struct ImFriendInfoResult
{
    int resultCode = 0;
    QString resultInfo;
    int relation = ImFriendRelation::None;
    ImFriendInfo friendInfo;

    QJsonObject toJson() const;
    static ImFriendInfoResult fromJson(const QJsonObject &json);
    bool operator==(const ImFriendInfoResult &) const = default;
};

// One answer of a friend operation on several users (check relation,
// add to a friend group, ...).
struct ImFriendOperationResult
{
    QString userID;
    int resultCode = 0;
    QString resultInfo;
    int relation = ImFriendRelation::None; // relation checks only

    QJsonObject toJson() const;
    static ImFriendOperationResult fromJson(const QJsonObject &json);
    bool operator==(const ImFriendOperationResult &) const = default;
};

// ---------------------------------------------------------------------------
// Groups

struct ImGroupMemberBrief
{
    QString userID;
    QString nickName;
    QString nameCard;
    QString friendRemark;
    QString faceUrl;

    QJsonObject toJson() const;
    static ImGroupMemberBrief fromJson(const QJsonObject &json);
    bool operator==(const ImGroupMemberBrief &) const = default;
};

struct ImGroupMember
{
    QString userID;
    int role = ImMemberRole::Member;
    qint64 muteUntil = 0; // seconds; 0 = not muted
    qint64 joinTime = 0;
    QMap<QString, QString> customInfo;
    QString nickName;
    QString nameCard;
    QString friendRemark;
    QString faceUrl;
    bool isOnline = false;

    ImGroupMemberBrief brief() const;
    QJsonObject toJson() const;
    static ImGroupMember fromJson(const QJsonObject &json);
    bool operator==(const ImGroupMember &) const = default;
};

struct ImGroupInfo
{
    QString groupID;
    QString groupType;
    QString groupName;
    QString notification;
    QString introduction;
    QString faceUrl;
    bool isAllMuted = false;
    QString owner;
    int groupAddOpt = ImGroupAddOpt::Auth;
    int memberCount = 0;
    int role = ImMemberRole::None; // my role in the group
    int recvOpt = ImReceiveOpt::Receive; // my receive option
    QMap<QString, QString> customInfo;
    int approveOpt = ImGroupAddOpt::Any; // invite-approval option

    QJsonObject toJson() const;
    static ImGroupInfo fromJson(const QJsonObject &json);
    bool operator==(const ImGroupInfo &) const = default;
};

// One answer of "get groups info".
struct ImGroupInfoResult
{
    int resultCode = 0;
    QString resultMessage;
    ImGroupInfo info;

    QJsonObject toJson() const;
    static ImGroupInfoResult fromJson(const QJsonObject &json);
    bool operator==(const ImGroupInfoResult &) const = default;
};

// One page of a group's member list; nextSeq "0" ends the list.
struct ImGroupMemberPage
{
    QString nextSeq = QStringLiteral("0");
    QList<ImGroupMember> memberInfoList;

    QJsonObject toJson() const;
    static ImGroupMemberPage fromJson(const QJsonObject &json);
    bool operator==(const ImGroupMemberPage &) const = default;
};

struct ImGroupApplication
{
    QString groupID;
    QString fromUser; // applicant
    QString fromUserNickName;
    QString fromUserFaceUrl;
    QString toUser; // invitee; "" when none
    qint64 addTime = 0;
    QString requestMsg;
    QString handledMsg;
    int type = ImGroupApplicationType::Join;
    int handleStatus = ImGroupApplicationHandleStatus::Unhandled;
    int handleResult = ImGroupApplicationHandleResult::Refuse;

    QJsonObject toJson() const;
    static ImGroupApplication fromJson(const QJsonObject &json);
    bool operator==(const ImGroupApplication &) const = default;
};

struct ImGroupApplicationResult
{
    int unreadCount = 0;
    QList<ImGroupApplication> groupApplicationList;

    QJsonObject toJson() const;
    static ImGroupApplicationResult fromJson(const QJsonObject &json);
    bool operator==(const ImGroupApplicationResult &) const = default;
};

// ---------------------------------------------------------------------------
// Messages and their elements

struct ImTextElem
{
    QString text;
    bool operator==(const ImTextElem &) const = default;
};

struct ImCustomElem
{
    QString data; // opaque, usually JSON text
    QString desc;
    bool operator==(const ImCustomElem &) const = default;
};

struct ImImage
{
    int type = ImImageType::Origin;
    QString url;
    int width = 0;
    int height = 0;
    bool operator==(const ImImage &) const = default;
};

struct ImImageElem
{
    QString path; // local path, sender's device only
    QList<ImImage> imageList;

    // The variant of `type`, or none.
    std::optional<ImImage> image(int type) const;
    bool operator==(const ImImageElem &) const = default;
};

struct ImSoundElem
{
    QString path; // local path, sender's device only
    QString url;
    int duration = 0; // seconds
    bool operator==(const ImSoundElem &) const = default;
};

struct ImVideoElem
{
    QString videoPath; // local, sender's device only
    QString videoUrl;
    int duration = 0; // seconds
    QString snapshotPath;
    QString snapshotUrl;
    int snapshotWidth = 0;
    int snapshotHeight = 0;
    bool operator==(const ImVideoElem &) const = default;
};

struct ImFileElem
{
    QString path; // local path, sender's device only
    QString fileName;
    QString url;
    qint64 fileSize = 0;
    bool operator==(const ImFileElem &) const = default;
};

struct ImLocationElem
{
    QString desc;
    double longitude = 0;
    double latitude = 0;
    bool operator==(const ImLocationElem &) const = default;
};

struct ImFaceElem
{
    int index = 0;
    QString data;
    bool operator==(const ImFaceElem &) const = default;
};

// A group change entry of group tips: flag plus a text, bool or int value.
struct ImGroupChangeInfo
{
    int type = 0; // ImGroupInfoChangeType
    QString value;
    bool boolValue = false;
    qint64 intValue = 0;
    bool operator==(const ImGroupChangeInfo &) const = default;
};

struct ImGroupMemberChangeInfo
{
    QString userID;
    qint64 muteTime = 0; // seconds
    bool operator==(const ImGroupMemberChangeInfo &) const = default;
};

struct ImGroupTipsElem
{
    QString groupID;
    int type = 0; // ImGroupTipsType
    ImGroupMemberBrief opMember;
    QList<ImGroupMemberBrief> memberList;
    QList<ImGroupChangeInfo> groupChangeInfoList;
    QList<ImGroupMemberChangeInfo> memberChangeInfoList;
    bool operator==(const ImGroupTipsElem &) const = default;
};

struct ImMergerElem
{
    QString title;
    QStringList abstractList; // summary lines, at most 3
    bool operator==(const ImMergerElem &) const = default;
};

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
    int displayStatus = 0; // written by the client; 6 = revoked
    int elemType = ImElemType::None; // type of the first element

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
    QString cloudCustomData;     // JSON; carries the reply reference
    bool isOnlineUserOnly = false;
    std::optional<ImUserProfile> senderProfile;
    std::optional<ImGroupMemberBrief> groupMemberInfo; // sender as a group member
    std::optional<ImGroupMemberBrief> revoker;

    QJsonObject toJson() const;
    static ImMessage fromJson(const QJsonObject &json);
    bool operator==(const ImMessage &) const = default;
};

// ---------------------------------------------------------------------------
// Conversations

struct ImGroupAtInfo
{
    qint64 seq = 0;
    int atType = ImAtType::AtMe;

    QJsonObject toJson() const;
    static ImGroupAtInfo fromJson(const QJsonObject &json);
    bool operator==(const ImGroupAtInfo &) const = default;
};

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
    std::optional<ImMessage> lastMessage;
    QString draftText;
    bool isPinned = false;
    int recvOpt = ImReceiveOpt::Receive;
    QList<ImGroupAtInfo> groupAtInfoList;
    QString customData;
    QStringList conversationGroupList;

    QJsonObject toJson() const;
    static ImConversation fromJson(const QJsonObject &json);
    bool operator==(const ImConversation &) const = default;
};

// ---------------------------------------------------------------------------
// Local message search

struct ImMessageSearchResultItem
{
    QString conversationID;
    int messageCount = 0;
    QList<ImMessage> messageList; // newest first

    QJsonObject toJson() const;
    static ImMessageSearchResultItem fromJson(const QJsonObject &json);
    bool operator==(const ImMessageSearchResultItem &) const = default;
};

struct ImMessageSearchResult
{
    int totalCount = 0;
    QList<ImMessageSearchResultItem> messageSearchResultItems;

    QJsonObject toJson() const;
    static ImMessageSearchResult fromJson(const QJsonObject &json);
    bool operator==(const ImMessageSearchResult &) const = default;
};

// ---------------------------------------------------------------------------
// Lists in JSON arrays (entries that are not objects are skipped).

template <typename T>
QJsonArray imToJsonArray(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return array;
}

template <typename T>
QList<T> imListFromJson(const QJsonValue &value)
{
    QList<T> items;
    const QJsonArray array = value.toArray();
    items.reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (entry.isObject())
            items.append(T::fromJson(entry.toObject()));
    }
    return items;
}

} // namespace zelko
