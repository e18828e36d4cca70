#pragma once

namespace zelko {

// The login screen's mode.
enum class AuthMode { sms, password, forget };

// The network test: `failure` when the backend did not answer.
enum class NetworkStatus { idle, testing, success, failure };

} // namespace zelko
