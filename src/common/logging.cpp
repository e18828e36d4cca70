/*
 * Defines the logging categories and the message pattern shared by their output.
 */
#include "common/logging.h"

Q_LOGGING_CATEGORY(lcApp, "zelko.app")
Q_LOGGING_CATEGORY(lcPlatform, "zelko.platform")
Q_LOGGING_CATEGORY(lcBackend, "zelko.backend")
Q_LOGGING_CATEGORY(lcAccount, "zelko.account")
Q_LOGGING_CATEGORY(lcIm, "zelko.im")
Q_LOGGING_CATEGORY(lcUi, "zelko.ui")
Q_LOGGING_CATEGORY(lcDevServer, "zelko.devserver")

namespace zelko {

void installLogFormat()
{
    // A warning in lcUi prints as "[zelko.ui] warning: text"; debug and info messages get no
    // label.
    qSetMessagePattern(QStringLiteral("[%{category}] %{if-warning}warning: %{endif}"
                                      "%{if-critical}error: %{endif}%{message}"));
}

} // namespace zelko
