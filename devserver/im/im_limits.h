#pragma once

// What one request of the IM protocol may ask of the service. One event loop
// serves every user of both halves, so no request may make it read an
// unbounded number of rows or hold an unbounded frame: every operation that
// takes a list of IDs reads it with readIdListArg() below.

#include "im_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QSet>
#include <QStringList>

#include <optional>

namespace zelko::devserver {

// Most entries an ID-list argument may hold (user, group, message,
// conversation IDs alike); a longer list is refused with 1003.
inline constexpr qsizetype kMaxIdsPerRequest = 1000;

// Rows read by one database query when a request names many IDs.
inline constexpr qsizetype kIdsPerQuery = 200;

// Largest frame a connection may send before it has logged in (a login frame
// is well under 1 KiB), and once it has (large enough for a file upload
// inside a request). A bigger frame closes the connection.
inline constexpr qint64 kMaxFrameBeforeLogin = 16 * 1024;
inline constexpr qint64 kMaxFrameLoggedIn = 64 * 1024 * 1024;

// An ID-list argument as an operation uses it: the IDs in the order given,
// each once; or, when the argument cannot be used, the reply to answer.
struct IdListArg
{
    QStringList ids;
    std::optional<ImReply> refusal;

    bool ok() const { return !refusal; }
};

// Reads the argument `name` of `args`: an array of texts with at most `cap`
// entries, counted as sent (before repeats are dropped, so a list of one ID
// repeated past the cap is refused too). Missing, not an array, an entry that
// is not a text, or too many entries: 1003.
inline IdListArg readIdListArg(const QJsonObject &args, QLatin1StringView name, qsizetype cap = kMaxIdsPerRequest)
{
    const QJsonValue value = args.value(name);
    if (!value.isArray())
        return {{}, ImReply::fail(ImCode::InvalidArguments, QString(name) + QStringLiteral(" must be a list of IDs"))};
    const QJsonArray array = value.toArray();
    if (array.size() > cap)
        return {{}, ImReply::fail(ImCode::InvalidArguments, QStringLiteral("%1 holds %2 IDs; at most %3 are allowed")
                                                                .arg(QString(name))
                                                                .arg(array.size())
                                                                .arg(cap))};
    IdListArg read;
    QSet<QString> seen;
    seen.reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (!entry.isString())
            return {{}, ImReply::fail(ImCode::InvalidArguments, QString(name) + QStringLiteral(" must be a list of IDs"))};
        const QString id = entry.toString();
        if (!seen.contains(id)) {
            seen.insert(id);
            read.ids.append(id);
        }
    }
    return read;
}

} // namespace zelko::devserver
