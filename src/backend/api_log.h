#pragma once

#include "backend/api_request.h"

#include <QJsonValue>

namespace zelko::backend {

// The three log blocks of the request chain. Every value that is a secret is
// masked: the "Authorization" header, and the values under "token",
// "userSig", "password", "old_password", "password_confirm" and "verify_code"
// wherever they stand (query, form, or at any depth of a JSON body).
QString _logRequest(const ApiRequest &request, const QUrl &baseUrl);
QString _logResponse(const ApiResponse &response);
QString _logError(const ApiRequest &request, const ApiError &error);

// The text that replaces a secret value.
inline constexpr const char kLogMask[] = "******";

bool isSecretField(const QString &name);
// A copy of `value` with every secret field's value masked, at any depth.
QJsonValue maskSecrets(const QJsonValue &value);
// A body for a log line: masked JSON when it is JSON; otherwise only its size.
QString maskedBodyText(const QByteArray &body);
// A decoded JSON body for a log line, masked ("null" for none).
QString maskedJsonText(const QJsonValue &value);

// ---- the endpoint wrappers' own lines --------------------------------------

void logLine(const QString &line);
// The type and the (masked) content of a decoded body.
void logBody(const QJsonValue &body);
// "❌ <operation>异常:", then the error and the call trace. Wrappers that hand
// the error to their caller (`fails`) write the ASCII colon form.
void logWrapperError(const QString &operation, const QString &wrapper, const ApiError &error, bool fails);

} // namespace zelko::backend
