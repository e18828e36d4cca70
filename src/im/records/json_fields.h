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

namespace zelko::jsonfields {

// Each readValue takes `v` into `out` when it has the JSON type of `out`;
// otherwise `out` keeps the value it had (the fallback).

inline void readValue(const QJsonValue &v, QString &out)
{
    if (v.isString())
        out = v.toString();
}

inline void readValue(const QJsonValue &v, qint64 &out)
{
    // toInteger answers the fallback for fractions and values outside qint64.
    if (v.isDouble())
        out = v.toInteger(out);
}

inline void readValue(const QJsonValue &v, int &out)
{
    qint64 wide = out;
    readValue(v, wide);
    if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max())
        out = int(wide);
}

inline void readValue(const QJsonValue &v, double &out)
{
    if (v.isDouble())
        out = v.toDouble();
}

inline void readValue(const QJsonValue &v, bool &out)
{
    if (v.isBool())
        out = v.toBool();
}

// An array gives its string entries (others are skipped).
inline void readValue(const QJsonValue &v, QStringList &out)
{
    if (!v.isArray())
        return;
    QStringList list;
    const QJsonArray array = v.toArray();
    for (const QJsonValue &entry : array) {
        if (entry.isString())
            list.append(entry.toString());
    }
    out = std::move(list);
}

// An object gives its string values (others are skipped).
inline void readValue(const QJsonValue &v, QMap<QString, QString> &out)
{
    if (!v.isObject())
        return;
    QMap<QString, QString> map;
    const QJsonObject object = v.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            map.insert(it.key(), it.value().toString());
    }
    out = std::move(map);
}

template <typename T>
T readKey(const QJsonObject &o, QLatin1StringView key, T fallback)
{
    readValue(o.value(key), fallback);
    return fallback;
}

inline QString readString(const QJsonObject &o, QLatin1StringView key, const QString &fallback = {})
{
    return readKey(o, key, fallback);
}

inline qint64 readInt64(const QJsonObject &o, QLatin1StringView key, qint64 fallback = 0)
{
    return readKey(o, key, fallback);
}

inline int readInt(const QJsonObject &o, QLatin1StringView key, int fallback = 0)
{
    return readKey(o, key, fallback);
}

inline double readDouble(const QJsonObject &o, QLatin1StringView key, double fallback = 0)
{
    return readKey(o, key, fallback);
}

inline bool readBool(const QJsonObject &o, QLatin1StringView key, bool fallback = false)
{
    return readKey(o, key, fallback);
}

inline QStringList readStringList(const QJsonObject &o, QLatin1StringView key)
{
    return readKey(o, key, QStringList());
}

inline QMap<QString, QString> readStringMap(const QJsonObject &o, QLatin1StringView key)
{
    return readKey(o, key, QMap<QString, QString>());
}

inline QJsonObject writeStringMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace zelko::jsonfields
