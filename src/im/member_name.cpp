/*
 * Picks the name shown for an IM record: each overload lists that record's own name fields, best
 * first, and leaves the choice to firstDisplayName, so the order inside the braces is the whole
 * rule.
 */
#include "im/member_name.h"

#include "common/display_name.h"

namespace zelko {

QString getName(const ImGroupMember &member)
{
    // With nameCard and friendRemark empty and nickName "Sky", the result is "Sky".
    return firstDisplayName({member.nameCard, member.friendRemark, member.nickName, member.userID});
}

QString getName(const ImGroupMemberBrief &member)
{
    return firstDisplayName({member.nameCard, member.friendRemark, member.nickName, member.userID});
}

QString getName(const ImMessage &message)
{
    return firstDisplayName({message.nameCard, message.friendRemark, message.nickName, message.sender});
}

QString getName(const ImFriendInfo &friendInfo)
{
    return firstDisplayName({friendInfo.friendRemark, friendInfo.userProfile.nickName, friendInfo.userID});
}

QString getName(const ImUserProfile &profile)
{
    return firstDisplayName({profile.nickName, profile.userID});
}

QString getName(const ImFriendApplication &application)
{
    return firstDisplayName({application.nickname, application.userID});
}

} // namespace zelko
