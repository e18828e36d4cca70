#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace zelko {

// Where the backend client keeps the login token ("private_token"): read by
// the authorization step before every request and by every endpoint wrapper,
// written by a successful login. The account layer implements it with its
// encrypted storage; the token never sits in a plain file.
class TokenStore
{
public:
    virtual ~TokenStore() = default;

    // The stored token; empty text when none is stored.
    virtual QCoro::Task<QString> readToken() = 0;
    // Completes when the token is stored.
    virtual QCoro::Task<void> writeToken(const QString &token) = 0;
};

} // namespace zelko
