#pragma once

// The operation modules of the IM half. Each registers its operations on the
// service and creates the im_* tables it owns. A new area of the protocol is
// one more installer here and one line in ImService's constructor.
namespace zelko::devserver {

class ImService;

void installAccountOps(ImService &service); // login, logout, kicking
void installProfileOps(ImService &service); // user profiles and presence
void installFriendOps(ImService &service);      // friends, friend applications, block list
void installFriendGroupOps(ImService &service); // friend groups, friend lookups and search
void installGroupOps(ImService &service); // group creation and the group reads
void installGroupMemberOps(ImService &service); // joining, inviting, kicking, quitting, dismissing, roles, muting
void installGroupInfoOps(ImService &service);   // group settings, group search, join applications
void installConversationOps(ImService &service); // conversation lists, pinning, folders, unread counts
void installMessageOps(ImService &service); // creating, sending, history, find, merged forwards, search
void installMessageEditOps(ImService &service); // revoke, delete, clear, pinned group messages, local notices

} // namespace zelko::devserver
