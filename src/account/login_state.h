#pragma once

#include "backend/account_records.h"

#include <optional>

namespace zelko {

// Signed in or signed out, with the login record while signed in. Replaced as
// a whole on every change; the router redirects on every change.
struct LoginState
{
    bool isLoggedIn = false;
    std::optional<backend::LoginRsp> data;

    friend bool operator==(const LoginState &, const LoginState &) = default;
};

} // namespace zelko
