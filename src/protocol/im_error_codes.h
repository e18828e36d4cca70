#pragma once

// Result codes of the IM protocol, shared by the client (RemoteImSdk) and the
// stand-in: both include this header (target zelko_protocol), neither the
// other's code. 0 is success; every other code is a failure whose reply also
// carries a readable desc. Codes that the client's services interpret
// (10004, 10030-10033) are fixed by the IM service; the rest are ours.
namespace zelko::ImCode {

inline constexpr int Ok = 0;

// Protocol and request errors, answered by the service.
inline constexpr int UnknownOperation = 1001;  // op not offered by the service
inline constexpr int MalformedRequest = 1002;  // frame is not {"id","op","args"}
inline constexpr int InvalidArguments = 1003;  // an argument is missing or mistyped
inline constexpr int NotLoggedIn = 1004;       // the operation needs a logged-in session
inline constexpr int InternalError = 1005;     // storage failure on the service side
inline constexpr int PermissionDenied = 1006;  // the caller may not do this
inline constexpr int TooLarge = 1007;          // a field to be stored is past its size cap

// Account errors.
inline constexpr int UserSigInvalid = 2001;    // forged, malformed or for another user
inline constexpr int UserSigExpired = 2002;
inline constexpr int UnknownUser = 2003;       // no account with that IM user ID
inline constexpr int AppIdMismatch = 2004;     // the client was started for another application

// Friendship errors.
inline constexpr int NotFriends = 3001;          // the user is not in the caller's friend list
inline constexpr int AlreadyFriends = 3002;
inline constexpr int NoFriendApplication = 3003; // no pending application from that user
inline constexpr int Blocked = 3004;             // one of the two users blocked the other
inline constexpr int FriendRequestsRefused = 3005; // the target accepts no friend requests
inline constexpr int FriendGroupExists = 3006;
inline constexpr int NoFriendGroup = 3007;

// Group errors.
inline constexpr int AlreadyInGroup = 4001;     // the user is a member already
inline constexpr int GroupJoinRefused = 4002;   // the group's join or invite option refuses it
inline constexpr int NoGroupApplication = 4003; // no pending application with those keys
inline constexpr int GroupNotFound = 10010;     // no such group, or it was dismissed

// Codes with a fixed meaning for the client's services.
inline constexpr int MessageAlreadyPinned = 10004;
inline constexpr int RevokeUnknownMessage = 10030;
inline constexpr int RevokeTimeLimit = 10031;
inline constexpr int RevokeNotRevocable = 10032;
inline constexpr int RevokeGroupTypeUnsupported = 10033;

} // namespace zelko::ImCode
