/*
 * Turns points in time into display texts and tests how near two of them lie. Times are converted
 * to local time before they are printed, and format() does the printing of digits for the other
 * text methods. The weekday label alone comes from a fixed table.
 */
#include "common/time_utils.h"

#include <QLocale>

namespace zelko {

namespace {

QString weekdayName(int dayOfWeek)
{
    static const QString names[] = {
        QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
        QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
        QStringLiteral("星期日"),
    };
    // Qt counts Monday as 1 and Sunday as 7, so 7 gives index 6. The number must come from a valid
    // date, for which it is never 0.
    return names[(dayOfWeek - 1) % 7];
}

} // namespace

QString TimeUtils::formatTimestamp(qint64 milliseconds)
{
    return format(QDateTime::fromMSecsSinceEpoch(milliseconds), QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString TimeUtils::format(const QDateTime &time, const QString &pattern)
{
    // The C locale keeps digits and names independent of the system settings.
    return QLocale::c().toString(time.toLocalTime(), pattern);
}

QString TimeUtils::formatKorvelStyle(const QDateTime &time, const QDateTime &now)
{
    if (!time.isValid() || time.toMSecsSinceEpoch() == 0)
        return {};
    const QDateTime local = time.toLocalTime();
    const QDate today = now.toLocalTime().date();
    // Whole calendar days between the two local dates: a day with a daylight
    // saving switch still counts as one day.
    const qint64 days = local.date().daysTo(today);
    const QString clock = format(local, QStringLiteral("HH:mm"));
    // The day distance is judged before the year, so on 2 January the label of 31 December is
    // still 前天. Six days is the last weekday label, since seven would repeat today's name. A later
    // date gives a negative count and takes a date form.
    switch (days) {
    case 0:
        return clock;
    case 1:
        return QStringLiteral("昨天 ") + clock;
    case 2:
        return QStringLiteral("前天 ") + clock;
    case 3:
    case 4:
    case 5:
    case 6:
        return weekdayName(local.date().dayOfWeek());
    default:
        break;
    }
    if (local.date().year() == today.year())
        return format(local, QStringLiteral("MM月dd日"));
    return format(local, QStringLiteral("yyyy年MM月dd日"));
}

bool TimeUtils::isWithinDuration(const QDateTime &time, std::chrono::milliseconds duration,
                                 const QDateTime &now)
{
    // The distance has no direction and the limit itself counts as inside: with two minutes,
    // 120000 ms passes and 120001 ms does not.
    const qint64 difference = std::abs(now.toMSecsSinceEpoch() - time.toMSecsSinceEpoch());
    return difference <= duration.count();
}

bool TimeUtils::isWithinMinutes(const QDateTime &time, const QDateTime &now)
{
    return isWithinDuration(time, std::chrono::minutes(2), now);
}

} // namespace zelko
