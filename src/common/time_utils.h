#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

namespace zelko {

// Date and time texts of the client and proximity tests. Every operation that
// depends on the current time takes it as a parameter (default: now), so that
// callers and tests can pin it.
class TimeUtils
{
public:
    // The local date-time of `milliseconds` since the Unix epoch as "yyyy-MM-dd HH:mm".
    static QString formatTimestamp(qint64 milliseconds);

    // The local date-time in a date pattern (yyyy, MM, dd, HH, mm, ss, ...).
    static QString format(const QDateTime &time, const QString &pattern);

    // The time label of conversation rows and message separators: "HH:mm" today,
    // "昨天 HH:mm", "前天 HH:mm", the weekday name within the last week, else
    // "MM月dd日" in the current year or "yyyy年MM月dd日". The epoch gives "".
    static QString formatKorvelStyle(const QDateTime &time,
                                     const QDateTime &now = QDateTime::currentDateTime());

    // True when |now - time| <= duration.
    static bool isWithinDuration(const QDateTime &time, std::chrono::milliseconds duration,
                                 const QDateTime &now = QDateTime::currentDateTime());
    // isWithinDuration with two minutes.
    static bool isWithinMinutes(const QDateTime &time,
                                const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace zelko
