#pragma once

#include <QLoggingCategory>

// The module's own log category (it shares no symbol with the program).
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
