#pragma once

#include "common/app_config.h"
#include "dev_server_process.h"

#include <QString>

#include <functional>

#include <memory>
#include <optional>

namespace zelko {
class AppContext;
class AuthNotifier;
}

// The client side of the sign-in tests: an app context pointed at a live
// stand-in, and the stand-in's loopback test hooks.
namespace sign_in_fixture {

zelko::AppConfig configFor(const DevServerProcess &server);
// A context on the preferences file `prefsPath` (a restart reuses the path).
std::unique_ptr<zelko::AppContext> makeContext(const DevServerProcess &server, const QString &prefsPath);

// The latest valid SMS code the stand-in issued for `phone`.
std::optional<QString> smsCode(const DevServerProcess &server, const QString &phone);
// The next `times` requests to `path` get the fault `mode` (close, http500, ...).
bool injectFault(const DevServerProcess &server, const QString &path, const QString &mode, int times = 1);
// How many requests of the IM operation `op` logged-in sessions have sent so far.
std::optional<int> imRequestCount(const DevServerProcess &server, const QString &op);
// The stand-in answers the IM operation `op` (for `groupID` only, unless
// empty) `ms` later from now on; 0 answers at once again.
bool delayImAnswers(const DevServerProcess &server, const QString &op, const QString &groupID, int ms);

// Waits (bounded) until the automatic sign-in has finished.
bool waitRestored(zelko::AuthNotifier &auth);
// Waits (bounded) until the login state says `signedIn`.
bool waitLoginState(zelko::AuthNotifier &auth, bool signedIn);
// Runs the event loop until `condition` holds (true) or the time is up (false).
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

} // namespace sign_in_fixture
