#pragma once

// One declaration of a record's JSON fields serves both its reader and its
// writer. A record lists its fields once:
//
//     static constexpr auto jsonFields()
//     {
//         using R = ImUserStatus;
//         return std::tuple{jsonField("userID", &R::userID), jsonField("statusType", &R::statusType)};
//     }
//
// and jsonrecord::read<R>() / jsonrecord::write() walk that list. Reading is
// tolerant: a missing or mistyped field keeps the record's default (or the
// value given by the entry's orElse()); nothing throws.
//
// Member kinds: QString, int, qint64 (full 64 bits), double, bool, enums (as
// their integer), QStringList (string entries), QMap<QString, QString> (string
// values), QJsonValue (kept raw, not written while undefined), records with
// their own jsonFields() (a key that does not hold an object reads as {}),
// lists of records (entries that are not objects are skipped) and optional
// records (present only when the key holds an object, not written when absent).

#include "im/records/json_fields.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>

namespace zelko::jsonrecord {

template <typename Record, typename Member, typename Fallback = std::nullptr_t>
struct Field
{
    QLatin1StringView key;
    Member Record::*member;
    Fallback fallback = {};

    // The value a missing or mistyped field reads as, where that is not the
    // member's default.
    template <typename Value>
    constexpr Field<Record, Member, Value> orElse(Value value) const
    {
        return {key, member, value};
    }
};

template <typename T>
concept JsonRecord = requires { T::jsonFields(); };

template <JsonRecord T>
T read(const QJsonObject &json);
template <JsonRecord T>
QJsonObject write(const T &record);

namespace detail {

template <typename T>
constexpr bool isList = false;
template <typename T>
constexpr bool isList<QList<T>> = true;

template <typename T>
constexpr bool isRecordList = false;
template <JsonRecord T>
constexpr bool isRecordList<QList<T>> = true;

template <typename T>
constexpr bool isOptional = false;
template <typename T>
constexpr bool isOptional<std::optional<T>> = true;

template <typename M>
void readValue(const QJsonValue &v, M &out)
{
    if constexpr (JsonRecord<M>) {
        out = read<M>(v.toObject());
    } else if constexpr (isOptional<M>) {
        static_assert(JsonRecord<typename M::value_type>, "optional fields hold records");
        if (v.isObject())
            out = read<typename M::value_type>(v.toObject());
    } else if constexpr (isRecordList<M>) {
        if (!v.isArray())
            return;
        M items;
        const QJsonArray array = v.toArray();
        items.reserve(array.size());
        for (const QJsonValue &entry : array) {
            if (entry.isObject())
                items.append(read<typename M::value_type>(entry.toObject()));
        }
        out = std::move(items);
    } else if constexpr (std::is_enum_v<M>) {
        auto number = static_cast<std::underlying_type_t<M>>(out);
        jsonfields::readValue(v, number);
        out = static_cast<M>(number);
    } else if constexpr (std::is_same_v<M, QJsonValue>) {
        out = v;
    } else {
        jsonfields::readValue(v, out);
    }
}

template <typename M>
QJsonValue toValue(const M &value)
{
    if constexpr (JsonRecord<M>) {
        return write(value);
    } else if constexpr (std::is_same_v<M, QStringList>) {
        return QJsonArray::fromStringList(value);
    } else if constexpr (std::is_same_v<M, QMap<QString, QString>>) {
        return jsonfields::writeStringMap(value);
    } else if constexpr (isList<M>) {
        QJsonArray array;
        for (const auto &entry : value)
            array.append(toValue(entry));
        return array;
    } else if constexpr (std::is_enum_v<M>) {
        return QJsonValue(qint64(value));
    } else {
        return QJsonValue(value);
    }
}

template <typename R, typename M, typename F>
void readField(const QJsonObject &json, const Field<R, M, F> &field, R &record)
{
    M &member = record.*field.member;
    if constexpr (!std::is_same_v<F, std::nullptr_t>)
        member = M(field.fallback);
    readValue(json.value(field.key), member);
}

template <typename R, typename M, typename F>
void writeField(QJsonObject &json, const Field<R, M, F> &field, const R &record)
{
    const M &member = record.*field.member;
    if constexpr (isOptional<M>) {
        if (member)
            json.insert(field.key, toValue(*member));
    } else if constexpr (std::is_same_v<M, QJsonValue>) {
        if (!member.isUndefined())
            json.insert(field.key, member);
    } else {
        json.insert(field.key, toValue(member));
    }
}

} // namespace detail

template <JsonRecord T>
T read(const QJsonObject &json)
{
    static constexpr auto fields = T::jsonFields();
    T record;
    std::apply([&](const auto &...each) { (detail::readField(json, each, record), ...); }, fields);
    return record;
}

template <JsonRecord T>
QJsonObject write(const T &record)
{
    static constexpr auto fields = T::jsonFields();
    QJsonObject json;
    std::apply([&](const auto &...each) { (detail::writeField(json, each, record), ...); }, fields);
    return json;
}

} // namespace zelko::jsonrecord

namespace zelko {

// The entry of a record's field list: the JSON key and the member.
template <std::size_t N, typename Record, typename Member>
constexpr jsonrecord::Field<Record, Member> jsonField(const char (&key)[N], Member Record::*member)
{
    return {QLatin1StringView(key, qsizetype(N - 1)), member};
}

} // namespace zelko
