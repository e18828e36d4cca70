#pragma once

#include <QLoggingCategory>

// One category per area. The console lines that the client writes (request
// blocks, "📝 错误信息：" lines, ...) go through these, so a run can silence
// or select areas with QT_LOGGING_RULES (for example "zelko.backend.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // start-up, router, window
Q_DECLARE_LOGGING_CATEGORY(lcPlatform) // device facts, version, file caches
Q_DECLARE_LOGGING_CATEGORY(lcBackend)  // signed HTTP pipeline and endpoints
Q_DECLARE_LOGGING_CATEGORY(lcAccount)  // login state, auth, storage, profile
Q_DECLARE_LOGGING_CATEGORY(lcIm)       // IM SDK client and services
Q_DECLARE_LOGGING_CATEGORY(lcUi)       // screens and components
Q_DECLARE_LOGGING_CATEGORY(lcDevServer) // the stand-in server

namespace zelko {
// Prints one log line per call in a plain format ("[category] message"),
// without Qt's quoting of strings. Called once by each program's main().
void installLogFormat();
} // namespace zelko
