/*
 * Gives the client typed values for users, friends and groups in place of raw JSON objects. Each
 * struct pairs its members with keys in jsonFields(): fromJson() starts from a default record and
 * overlays the entries of the right type, and toJson() walks the same list the other way. Results
 * and pages hold other records, which are read and written through their own lists, so a type held
 * by value must be defined above its holder. No record checks one field against another, so a
 * count and its list may disagree.
 */
#pragma once

// The IM service's records of users, friends and groups (see im_types.h).

#include "im/records/im_values.h"
#include "im/records/json_record.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <tuple>

namespace zelko {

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
    // Keeps string values only: reading {"a":"x","b":5} gives just a, so a number has to travel as
    // text to survive.
    QMap<QString, QString> customInfo;
    int role = 0;
    int level = 0;
    // Takes whole JSON numbers in the full 64-bit range; 12.5 or a quoted number leaves it 0.
    qint64 birthday = 0;

    // The key text is separate from the member's name, so renaming a member leaves the JSON
    // unchanged, while editing the key changes it. A member left out of the list would be neither
    // written nor read, yet would still count in operator==.
    static constexpr auto jsonFields()
    {
        using R = ImUserProfile;
        // Entry order has no effect on the result: QJsonObject keeps its keys sorted, and each
        // entry is looked up by key. Two entries with the same key would overwrite each other on
        // writing.
        return std::tuple{
            jsonField("userID", &R::userID),
            jsonField("nickName", &R::nickName),
            jsonField("faceUrl", &R::faceUrl),
            jsonField("selfSignature", &R::selfSignature),
            jsonField("gender", &R::gender),
            jsonField("allowType", &R::allowType),
            jsonField("customInfo", &R::customInfo),
            jsonField("role", &R::role),
            jsonField("level", &R::level),
            jsonField("birthday", &R::birthday),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImUserProfile fromJson(const QJsonObject &json) { return jsonrecord::read<ImUserProfile>(json); }
    // Compares every member, customInfo included, so two profiles of one user differ as soon as a
    // single custom value does.
    bool operator==(const ImUserProfile &) const = default;
};

struct ImUserStatus
{
    QString userID;
    // Unknown (0) is also what a missing or mistyped status reads as, so incomplete data does not
    // pass for Offline (2).
    int statusType = ImUserStatusType::Unknown;
    QString customStatus;

    static constexpr auto jsonFields()
    {
        using R = ImUserStatus;
        return std::tuple{
            jsonField("userID", &R::userID),
            jsonField("statusType", &R::statusType),
            jsonField("customStatus", &R::customStatus),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImUserStatus fromJson(const QJsonObject &json) { return jsonrecord::read<ImUserStatus>(json); }
    bool operator==(const ImUserStatus &) const = default;
};

// ---------------------------------------------------------------------------
// Friends

struct ImFriendInfo
{
    // The ID may occur here and again in userProfile. Each is read from its own key and neither is
    // copied to the other.
    QString userID;
    QString friendRemark;
    // Entries that are not strings are dropped, so ["a",1,"b"] reads as two groups; a value that
    // is not an array leaves the list empty.
    QStringList friendGroups;
    QMap<QString, QString> friendCustomInfo;
    // Held by value, so it is written as an object even when nothing is set, and a missing profile
    // reads as an all-default one. Check userProfile.userID to tell a filled profile from an
    // absent one.
    ImUserProfile userProfile;

    static constexpr auto jsonFields()
    {
        using R = ImFriendInfo;
        return std::tuple{
            jsonField("userID", &R::userID),
            jsonField("friendRemark", &R::friendRemark),
            jsonField("friendGroups", &R::friendGroups),
            jsonField("friendCustomInfo", &R::friendCustomInfo),
            jsonField("userProfile", &R::userProfile),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImFriendInfo fromJson(const QJsonObject &json) { return jsonrecord::read<ImFriendInfo>(json); }
    bool operator==(const ImFriendInfo &) const = default;
};

struct ImFriendApplication
{
    QString userID; // the other party
    // Spelled with a small n, unlike nickName in the profile and member records. JSON keys are
    // case-sensitive, so the key must keep this spelling to match.
    QString nickname;
    QString faceUrl;
    qint64 addTime = 0;
    QString addSource;
    QString addWording;
    // The named types run from 1 to 3, so the default 0 matches none of them and marks an
    // application whose type was missing or unreadable.
    int type = 0; // ImFriendApplicationType

    static constexpr auto jsonFields()
    {
        using R = ImFriendApplication;
        return std::tuple{
            jsonField("userID", &R::userID),
            jsonField("nickname", &R::nickname),
            jsonField("faceUrl", &R::faceUrl),
            jsonField("addTime", &R::addTime),
            jsonField("addSource", &R::addSource),
            jsonField("addWording", &R::addWording),
            jsonField("type", &R::type),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    // Stored applications are read by the same rules as received ones: after a key is changed,
    // older stored data would silently give that member's default.
    static ImFriendApplication fromJson(const QJsonObject &json)
    {
        return jsonrecord::read<ImFriendApplication>(json);
    }
    bool operator==(const ImFriendApplication &) const = default;
};

struct ImFriendGroup
{
    QString name;
    // Read on its own, not derived from friendIDList: {"friendCount":3} alone gives a count of 3
    // with an empty list. Code that changes the list must set the count itself.
    int friendCount = 0;
    QStringList friendIDList;

    static constexpr auto jsonFields()
    {
        using R = ImFriendGroup;
        return std::tuple{
            jsonField("name", &R::name),
            jsonField("friendCount", &R::friendCount),
            jsonField("friendIDList", &R::friendIDList),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImFriendGroup fromJson(const QJsonObject &json) { return jsonrecord::read<ImFriendGroup>(json); }
    bool operator==(const ImFriendGroup &) const = default;
};

// One answer of "get friends info": the relation and the friend record.
struct ImFriendInfoResult
{
    // Without orElse(), a missing code reads as 0 here, whereas ImResult reads a missing code as
    // -1.
    int resultCode = 0;
    QString resultInfo;
    int relation = ImFriendRelation::None;
    // Is a default record when the answer has no friend object, so an empty userID inside it is
    // possible and there is no separate "absent" state.
    ImFriendInfo friendInfo;

    static constexpr auto jsonFields()
    {
        using R = ImFriendInfoResult;
        return std::tuple{
            jsonField("resultCode", &R::resultCode),
            jsonField("resultInfo", &R::resultInfo),
            jsonField("relation", &R::relation),
            jsonField("friendInfo", &R::friendInfo),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImFriendInfoResult fromJson(const QJsonObject &json)
    {
        return jsonrecord::read<ImFriendInfoResult>(json);
    }
    bool operator==(const ImFriendInfoResult &) const = default;
};

// One answer of a friend operation on several users (check relation,
// add to a friend group, ...).
struct ImFriendOperationResult
{
    QString userID;
    int resultCode = 0;
    QString resultInfo;
    // Stays None when the key is missing, which does not by itself say that the users are
    // unrelated.
    int relation = ImFriendRelation::None; // relation checks only

    static constexpr auto jsonFields()
    {
        using R = ImFriendOperationResult;
        return std::tuple{
            jsonField("userID", &R::userID),
            jsonField("resultCode", &R::resultCode),
            jsonField("resultInfo", &R::resultInfo),
            jsonField("relation", &R::relation),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImFriendOperationResult fromJson(const QJsonObject &json)
    {
        return jsonrecord::read<ImFriendOperationResult>(json);
    }
    bool operator==(const ImFriendOperationResult &) const = default;
};

// ---------------------------------------------------------------------------
// Groups

struct ImGroupMemberBrief
{
    // ImGroupMember::brief() fills these five members by position. All are QString, so reordering
    // them here would still compile but would put names into the wrong members; change both places
    // together.
    QString userID;
    QString nickName;
    QString nameCard;
    QString friendRemark;
    QString faceUrl;

    static constexpr auto jsonFields()
    {
        using R = ImGroupMemberBrief;
        return std::tuple{
            jsonField("userID", &R::userID),
            jsonField("nickName", &R::nickName),
            jsonField("nameCard", &R::nameCard),
            jsonField("friendRemark", &R::friendRemark),
            jsonField("faceUrl", &R::faceUrl),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImGroupMemberBrief fromJson(const QJsonObject &json)
    {
        return jsonrecord::read<ImGroupMemberBrief>(json);
    }
    bool operator==(const ImGroupMemberBrief &) const = default;
};

// The full member record, with role, mute and join data beyond what the brief form carries.
struct ImGroupMember
{
    QString userID;
    // A missing role reads as an ordinary member (200). The same holds for 1.5, a fraction, and
    // 3000000000, which does not fit an int, since both fall back to the default.
    int role = ImMemberRole::Member;
    qint64 muteUntil = 0; // seconds; 0 = not muted
    qint64 joinTime = 0;
    QMap<QString, QString> customInfo;
    QString nickName;
    QString nameCard;
    QString friendRemark;
    QString faceUrl;
    bool isOnline = false;

    // Returns an independent copy of the ID, names and face URL; later changes to this member do
    // not reach it.
    ImGroupMemberBrief brief() const;
    static constexpr auto jsonFields()
    {
        using R = ImGroupMember;
        return std::tuple{
            jsonField("userID", &R::userID),
            jsonField("role", &R::role),
            jsonField("muteUntil", &R::muteUntil),
            jsonField("joinTime", &R::joinTime),
            jsonField("customInfo", &R::customInfo),
            jsonField("nickName", &R::nickName),
            jsonField("nameCard", &R::nameCard),
            jsonField("friendRemark", &R::friendRemark),
            jsonField("faceUrl", &R::faceUrl),
            jsonField("isOnline", &R::isOnline),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImGroupMember fromJson(const QJsonObject &json) { return jsonrecord::read<ImGroupMember>(json); }
    // Includes isOnline and muteUntil, so a member who merely comes online no longer equals the
    // earlier copy. Compare userID to match the person.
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
    // This and approveOpt take their values from the same ImGroupAddOpt set but default
    // differently: Auth (1) here, Any (2) there. Forbid is 0, so a missing option never reads as
    // Forbid.
    int groupAddOpt = ImGroupAddOpt::Auth;
    int memberCount = 0;
    // Defaults to None (0), not Member (200) as in ImGroupMember, so a group record without a role
    // does not make the user a member.
    int role = ImMemberRole::None; // my role in the group
    int recvOpt = ImReceiveOpt::Receive; // my receive option
    // String values only: {"member_protect":"1"} is kept, while {"member_protect":1} is dropped as
    // if the key were missing.
    QMap<QString, QString> customInfo;
    int approveOpt = ImGroupAddOpt::Any; // invite-approval option

    static constexpr auto jsonFields()
    {
        using R = ImGroupInfo;
        return std::tuple{
            jsonField("groupID", &R::groupID),
            jsonField("groupType", &R::groupType),
            jsonField("groupName", &R::groupName),
            jsonField("notification", &R::notification),
            jsonField("introduction", &R::introduction),
            jsonField("faceUrl", &R::faceUrl),
            jsonField("isAllMuted", &R::isAllMuted),
            jsonField("owner", &R::owner),
            jsonField("groupAddOpt", &R::groupAddOpt),
            jsonField("memberCount", &R::memberCount),
            jsonField("role", &R::role),
            jsonField("recvOpt", &R::recvOpt),
            jsonField("customInfo", &R::customInfo),
            jsonField("approveOpt", &R::approveOpt),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImGroupInfo fromJson(const QJsonObject &json) { return jsonrecord::read<ImGroupInfo>(json); }
    bool operator==(const ImGroupInfo &) const = default;
};

// One answer of "get groups info".
struct ImGroupInfoResult
{
    int resultCode = 0;
    QString resultMessage;
    // Always present as a value; look at resultCode before using it, since an answer without a
    // group object leaves every member at its default.
    ImGroupInfo info;

    static constexpr auto jsonFields()
    {
        using R = ImGroupInfoResult;
        return std::tuple{
            jsonField("resultCode", &R::resultCode),
            jsonField("resultMessage", &R::resultMessage),
            jsonField("info", &R::info),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImGroupInfoResult fromJson(const QJsonObject &json)
    {
        return jsonrecord::read<ImGroupInfoResult>(json);
    }
    bool operator==(const ImGroupInfoResult &) const = default;
};

// One page of a group's member list; nextSeq "0" ends the list.
struct ImGroupMemberPage
{
    // Kept as a string, and a missing or non-string value reads as "0", so such a page counts as
    // the last one.
    QString nextSeq = QStringLiteral("0");
    // Non-object entries are skipped, so the list can be shorter than the array sent; an empty
    // object still gives a member, with an empty userID.
    QList<ImGroupMember> memberInfoList;

    static constexpr auto jsonFields()
    {
        using R = ImGroupMemberPage;
        return std::tuple{
            jsonField("nextSeq", &R::nextSeq),
            jsonField("memberInfoList", &R::memberInfoList),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImGroupMemberPage fromJson(const QJsonObject &json)
    {
        return jsonrecord::read<ImGroupMemberPage>(json);
    }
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
    // Refuse (0) is also the default, so it means a refusal only when handleStatus is not
    // Unhandled. A fresh application holds Unhandled together with Refuse.
    int handleResult = ImGroupApplicationHandleResult::Refuse;

    static constexpr auto jsonFields()
    {
        using R = ImGroupApplication;
        return std::tuple{
            jsonField("groupID", &R::groupID),
            jsonField("fromUser", &R::fromUser),
            jsonField("fromUserNickName", &R::fromUserNickName),
            jsonField("fromUserFaceUrl", &R::fromUserFaceUrl),
            jsonField("toUser", &R::toUser),
            jsonField("addTime", &R::addTime),
            jsonField("requestMsg", &R::requestMsg),
            jsonField("handledMsg", &R::handledMsg),
            jsonField("type", &R::type),
            jsonField("handleStatus", &R::handleStatus),
            jsonField("handleResult", &R::handleResult),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImGroupApplication fromJson(const QJsonObject &json)
    {
        return jsonrecord::read<ImGroupApplication>(json);
    }
    bool operator==(const ImGroupApplication &) const = default;
};

struct ImGroupApplicationResult
{
    // Taken from its own key rather than counted from the list, so it can differ from the number
    // of Unhandled entries below.
    int unreadCount = 0;
    QList<ImGroupApplication> groupApplicationList;

    static constexpr auto jsonFields()
    {
        using R = ImGroupApplicationResult;
        return std::tuple{
            jsonField("unreadCount", &R::unreadCount),
            jsonField("groupApplicationList", &R::groupApplicationList),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImGroupApplicationResult fromJson(const QJsonObject &json)
    {
        return jsonrecord::read<ImGroupApplicationResult>(json);
    }
    bool operator==(const ImGroupApplicationResult &) const = default;
};

} // namespace zelko
