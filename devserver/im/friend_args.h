#pragma once

// Argument readers and event helpers shared by the friendship operation modules.

#include "friend_store.h"
#include "im_limits.h"
#include "im_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace zelko::devserver::friend_args {

// The longest name, remark or greeting accepted.
inline constexpr int kMaxTextLength = 1000;

// A text argument (absent or mistyped: none); longer than kMaxTextLength: none.
inline std::optional<QString> text(const QJsonObject &args, QLatin1StringView key)
{
    const QJsonValue value = args.value(key);
    if (!value.isString() || value.toString().size() > kMaxTextLength)
        return std::nullopt;
    return value.toString();
}

// A list of IDs or names (the service's ID-list rules, im_limits.h), none of
// them empty or longer than kMaxTextLength; else none.
inline std::optional<QStringList> idList(const QJsonObject &args, QLatin1StringView key)
{
    const IdListArg read = readIdListArg(args, key);
    if (!read.ok())
        return std::nullopt;
    for (const QString &id : read.ids) {
        if (id.isEmpty() || id.size() > kMaxTextLength)
            return std::nullopt;
    }
    return read.ids;
}

inline ImReply badArgs(const QString &why)
{
    return ImReply::fail(ImCode::InvalidArguments, why);
}

inline ImFriendOperationResult outcome(const QString &userId, int code = ImCode::Ok,
                                       const QString &info = QStringLiteral("OK"))
{
    ImFriendOperationResult result;
    result.userID = userId;
    result.resultCode = code;
    result.resultInfo = info;
    return result;
}

template <typename Record>
QJsonArray toArray(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}

inline void pushIds(ImService &service, const QString &userId, const QString &event, const QStringList &ids)
{
    service.pushToUser(userId, event, {{QStringLiteral("userIDList"), QJsonArray::fromStringList(ids)}});
}

// "friendsAdded" / "friendInfoChanged" to `ownerId`, with their record of `friendId`.
inline void pushFriend(ImService &service, const QString &event, const QString &ownerId, const QString &friendId)
{
    if (const auto info = FriendStore(service).friendInfo(ownerId, friendId))
        service.pushToUser(ownerId, event, {{QStringLiteral("friendList"), QJsonArray{info->toJson()}}});
}

// A per-user answer: success when at least one user succeeded, else the first failure.
inline ImReply perUserReply(const QList<ImFriendOperationResult> &results)
{
    for (const ImFriendOperationResult &result : results) {
        if (result.resultCode == ImCode::Ok)
            return ImReply::ok(toArray(results));
    }
    if (results.isEmpty())
        return badArgs(QStringLiteral("userIDList must name at least one user"));
    return ImReply::fail(results.first().resultCode, results.first().resultInfo);
}

} // namespace zelko::devserver::friend_args
