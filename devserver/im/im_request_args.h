#pragma once

// Readers of request arguments shared by the conversation, message and group
// operations. Each answers nullopt when the argument is missing or mistyped,
// so the operation can answer InvalidArguments before changing anything.

#include "im_limits.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelko::devserver {


inline std::optional<QString> textArg(const QJsonObject &args, QLatin1StringView key)
{
    const QJsonValue v = args.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// A text that must not be empty (IDs, names).
inline std::optional<QString> idArg(const QJsonObject &args, QLatin1StringView key)
{
    auto text = textArg(args, key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

inline std::optional<qint64> intArg(const QJsonObject &args, QLatin1StringView key)
{
    const QJsonValue v = args.value(key);
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
        return std::nullopt;
    return v.toInteger();
}

// An optional flag: absent means false, anything but a boolean is refused.
inline std::optional<bool> flagArg(const QJsonObject &args, QLatin1StringView key)
{
    const QJsonValue v = args.value(key);
    if (v.isUndefined() || v.isNull())
        return false;
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

// A list of non-empty texts, repeats dropped (first kept), at most `cap` after that.
inline std::optional<QStringList> idListArg(const QJsonObject &args, QLatin1StringView key,
                                            qsizetype cap = kMaxIdsPerRequest)
{
    const QJsonValue v = args.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList ids;
    QSet<QString> seen;
    for (const QJsonValue &entry : v.toArray()) {
        if (!entry.isString() || entry.toString().isEmpty())
            return std::nullopt;
        if (!seen.contains(entry.toString())) {
            seen.insert(entry.toString());
            ids.append(entry.toString());
        }
        if (ids.size() > cap)
            return std::nullopt;
    }
    return ids;
}

} // namespace zelko::devserver
