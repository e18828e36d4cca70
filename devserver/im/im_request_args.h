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

// An ID list read by readIdListArg() (at most `cap` entries as sent, repeats
// then dropped, first kept) whose entries must not be empty.
inline std::optional<QStringList> idListArg(const QJsonObject &args, QLatin1StringView key,
                                            qsizetype cap = kMaxIdsPerRequest)
{
    IdListArg read = readIdListArg(args, key, cap);
    if (!read.ok() || read.ids.contains(QString()))
        return std::nullopt;
    return std::move(read.ids);
}

} // namespace zelko::devserver
