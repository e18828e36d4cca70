#pragma once

// Writes JSON objects of string values as exact text, keys in the given order.
// QJsonDocument sorts keys and has no spaced compact form; the payloads that
// peers parse fix both, so they are written here.

#include "im/records/json_record.h"

#include <QList>
#include <QPair>
#include <QString>

#include <tuple>

namespace zelko::jsontext {

// A JSON string literal of `value` (with the quotes): '"', '\\' and control
// characters are escaped; everything else is kept as is (UTF-8 on output).
QString quote(const QString &value);

enum class Spacing {
    Compact, // {"a":"1","b":"2"}
    Spaced,  // {"a": "1", "b": "2"}
};

// An object of string fields, in order.
QString object(const QList<QPair<QString, QString>> &fields, Spacing spacing = Spacing::Compact);

// A record whose listed fields are all texts, in the order of its field list.
template <jsonrecord::JsonRecord T>
QString recordText(const T &record, Spacing spacing = Spacing::Compact)
{
    QList<QPair<QString, QString>> fields;
    std::apply([&](const auto &...each) { (fields.append({QString(each.key), record.*each.member}), ...); },
               T::jsonFields());
    return object(fields, spacing);
}

} // namespace zelko::jsontext
