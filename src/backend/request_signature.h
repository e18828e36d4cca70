#pragma once

#include <QMap>
#include <QString>

namespace zelko::backend {

// The two MD5 signatures that the backend checks. Shared by the client's
// signing step and the stand-in's verification, so both compute the same
// text. The pre-image contains the secret: never log it.

// "sign" header: over "App-Version", "Authorization", "Channel" and
// "TimeStamp" (a missing header is empty text), sorted by character code.
QString headerSignature(const QMap<QString, QString> &headers, const QString &secret);

// "sign" parameter: over every query and form field (null values already left
// out by the caller), sorted by character code. Empty text when `params` is empty.
QString paramSignature(const QMap<QString, QString> &params, const QString &secret);

// The four header names that the header signature covers, in signing order.
const QStringList &signedHeaderNames();

} // namespace zelko::backend
