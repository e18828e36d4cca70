#pragma once

#include <QString>

namespace zelko {

// The IM session as the screens show it (`imConnectionProvider`).
struct ImConnectionState
{
    enum class Status {
        idle,       // nobody is signed in to the IM service
        connecting, // a login or a reconnection is under way
        connected,  // logged in
        failed,     // the last attempt failed: `code` and `reason` say why
    };

    Status status = Status::idle;
    int code = 0;   // the failure's code (ImCode) while failed
    QString reason; // readable text of the failure while failed

    friend bool operator==(const ImConnectionState &, const ImConnectionState &) = default;
};

} // namespace zelko
