#pragma once

// Tolerant readers and writers of JSON fields for the IM records: a missing or
// mistyped field gives the fallback, never an exception or a crash.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace zelko::jsonfields {

inline QString readString(const QJsonObject &o, QLatin1StringView key, const QString &fallback = {})
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : fallback;
}

inline qint64 readInt64(const QJsonObject &o, QLatin1StringView key, qint64 fallback = 0)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return fallback;
    // toInteger answers the fallback for fractions and values outside qint64.
    return v.toInteger(fallback);
}

inline int readInt(const QJsonObject &o, QLatin1StringView key, int fallback = 0)
{
    const qint64 wide = readInt64(o, key, fallback);
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return fallback;
    return int(wide);
}

inline double readDouble(const QJsonObject &o, QLatin1StringView key, double fallback = 0)
{
    const QJsonValue v = o.value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

inline bool readBool(const QJsonObject &o, QLatin1StringView key, bool fallback = false)
{
    const QJsonValue v = o.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

inline QStringList readStringList(const QJsonObject &o, QLatin1StringView key)
{
    QStringList list;
    const QJsonArray array = o.value(key).toArray();
    for (const QJsonValue &entry : array) {
        if (entry.isString())
            list.append(entry.toString());
    }
    return list;
}

inline QMap<QString, QString> readStringMap(const QJsonObject &o, QLatin1StringView key)
{
    QMap<QString, QString> map;
    const QJsonObject object = o.value(key).toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            map.insert(it.key(), it.value().toString());
    }
    return map;
}

inline QJsonObject writeStringMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// A nested record that is present only when the key holds an object.
template <typename T>
std::optional<T> readOptional(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isObject())
        return std::nullopt;
    return T::fromJson(v.toObject());
}

} // namespace zelko::jsonfields
