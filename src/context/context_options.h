#pragma once

#include <QString>

namespace zelko {

// The timings of the services the state container builds (tests shorten them).
struct ContextOptions
{
    // The IM connection: per request (a login also waits this long for the
    // connection), and the reconnect back-off with its ceiling.
    int imRequestTimeoutMs = 15000;
    int imReconnectInitialMs = 500;
    int imReconnectMaxMs = 8000;
    // A login that failed for lack of a connection is tried again after this
    // back-off (doubled up to the ceiling), or once connected.
    int loginRetryInitialMs = 1000;
    int loginRetryMaxMs = 30000;
    // How long one typing indicator of the open peer shows.
    int typingResetMs = 1000;
    // The conversation search box waits this long for more typing.
    int searchDelayMs = 1000;
    // A located message row flashes in these steps.
    int flashStepMs = 120;
    // One second of a voice recording; where recordings and thumbnails go
    // ("" = the system's temporary folder).
    int recordTickMs = 1000;
    QString composerTempDir;
};

} // namespace zelko
