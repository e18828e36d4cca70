#pragma once

namespace zelko {

// Signed in or signed out. The router redirects on every change of this value.
// The sign-in work adds the login record that a signed-in state carries.
struct LoginState
{
    bool isLoggedIn = false;

    friend bool operator==(const LoginState &, const LoginState &) = default;
};

} // namespace zelko
