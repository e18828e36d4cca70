#pragma once

// The IM service's records as plain value structs, with the values the service
// fixes on the wire. Only the fields the client reads or writes are kept.
//
// Each record converts to and from JSON: `toJson()` writes every field under
// the key named like the member; `fromJson()` is tolerant (a missing or
// mistyped field takes its default, nothing throws). This JSON is the frame
// format of the IM WebSocket protocol and the stored form of a friend
// application.
//
// Each record lists its JSON fields once, in `jsonFields()`, and that one list
// gives both directions (im/records/json_record.h).

#include "im/records/im_message_types.h"
#include "im/records/im_user_group_types.h"
#include "im/records/im_values.h"
#include "im/records/json_record.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <tuple>

namespace zelko {

// ---------------------------------------------------------------------------
// Result of every SDK call: code 0 is success, anything else a failure.

struct ImResult
{
    int code = 0;
    QString desc;
    QJsonValue data; // Undefined when the call gives no data

    bool ok() const { return code == 0; }
    static ImResult success(QJsonValue data = {}, QString desc = QStringLiteral("OK"));
    static ImResult failure(int code, QString desc);

    static constexpr auto jsonFields()
    {
        using R = ImResult;
        return std::tuple{
            jsonField("code", &R::code).orElse(-1),
            jsonField("desc", &R::desc),
            jsonField("data", &R::data),
        };
    }
    QJsonObject toJson() const { return jsonrecord::write(*this); }
    static ImResult fromJson(const QJsonObject &json) { return jsonrecord::read<ImResult>(json); }
    bool operator==(const ImResult &) const = default;
};

// ---------------------------------------------------------------------------
// Lists in JSON arrays (entries that are not objects are skipped).

template <typename T>
QJsonArray imToJsonArray(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return array;
}

template <typename T>
QList<T> imListFromJson(const QJsonValue &value)
{
    QList<T> items;
    const QJsonArray array = value.toArray();
    items.reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (entry.isObject())
            items.append(T::fromJson(entry.toObject()));
    }
    return items;
}

} // namespace zelko
