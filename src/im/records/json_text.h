#pragma once

// Writes JSON objects of string values as exact text, keys in the given order.
// QJsonDocument sorts keys and has no spaced compact form; the payloads that
// peers parse fix both, so they are written here.

#include <QList>
#include <QPair>
#include <QString>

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

} // namespace zelko::jsontext
