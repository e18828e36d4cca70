#pragma once

#include "im/records/im_types.h"

#include <QString>

namespace zelko {

// The names the client shows for the IM records: the first candidate that is
// present and not empty.
//   group member (full or brief): name card, friend remark, nickname, user ID
//   message sender:               name card, friend remark, nickname, sender ID
//   friend:                       friend remark, profile nickname, user ID
//   user profile:                 nickname, user ID
//   friend application:           nickname, user ID
QString getName(const ImGroupMember &member);
QString getName(const ImGroupMemberBrief &member);
QString getName(const ImMessage &message);
QString getName(const ImFriendInfo &friendInfo);
QString getName(const ImUserProfile &profile);
QString getName(const ImFriendApplication &application);

} // namespace zelko
