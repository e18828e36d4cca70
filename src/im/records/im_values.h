#pragma once

// The values that the IM service fixes on the wire: element types,
// conversation types and ID prefixes, roles, options, statuses and the keys of
// the custom fields the client keeps.

#include <QString>

namespace zelko {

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

} // namespace zelko
