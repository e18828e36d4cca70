#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace zelko::backend {

// The first key, in the order the answer wrote them, of the object under
// `member` of the JSON object `body`. Qt's JSON reader keeps an object's keys
// sorted, so readers that fall back on "the first value" ask this instead.
// Nothing when the body is not a JSON object or `member` is not a non-empty
// object.
std::optional<QString> firstKeyAsSent(const QByteArray &body, QLatin1StringView member);

} // namespace zelko::backend
