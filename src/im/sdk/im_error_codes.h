#pragma once

// The IM result codes the client knows: the protocol's own (answered by the
// service) and the failures RemoteImSdk reports when a request never got an
// answer.
#include "protocol/im_error_codes.h"

namespace zelko::ImCode {

// Client-side failures (RemoteImSdk): the request never got an answer.
inline constexpr int NotInitialised = 9001;    // initSdk was not called
inline constexpr int NotConnected = 9002;      // no live connection when the call was made
inline constexpr int Timeout = 9003;           // no reply within the request time-out
inline constexpr int ConnectionLost = 9004;    // the connection dropped before the reply
inline constexpr int BadReply = 9005;          // the reply's data did not have the expected shape
inline constexpr int LocalFileError = 9006;    // a local file named in the call cannot be read
inline constexpr int LoginInProgress = 9007;   // login called while another login is running

} // namespace zelko::ImCode
