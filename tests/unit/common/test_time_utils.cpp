/*
 * Checks the labels for message times, the plain formats and the test for closeness in time. The
 * time and the current moment are both passed in, so no result depends on the clock. The expected
 * labels follow calendar days in local time: clock time for today, a word for the two days before,
 * a weekday name up to six days back, and then a date. The main function sets the time zone first,
 * and the local times built by the tests rely on that.
 */
#include "common/time_utils.h"

#include <QtTest>

using namespace zelko;

// Runs in a fixed zone with daylight saving (Europe/Berlin) so that the labels
// do not depend on the machine and the DST days are exercised.
class TimeUtilsTest : public QObject
{
    Q_OBJECT

    static QDateTime local(int y, int mo, int d, int h = 12, int mi = 0, int s = 0)
    {
        // Without a given zone QDateTime means local time, so the value follows the TZ set in
        // main. The hour defaults to noon, well away from the day borders.
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    }

private slots:
    void korvelStyle_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("label");

        // Wednesday 16 December 2026, 10:00.
        const QDateTime wed = local(2026, 12, 16, 10, 0);
        QTest::newRow("today, midnight") << wed << local(2026, 12, 16, 0, 0) << "00:00";
        QTest::newRow("today, just now") << wed << local(2026, 12, 16, 9, 59) << "09:59";
        // Calendar days count, not elapsed hours: this is only 10 hours and 1 minute ago, yet it
        // is yesterday.
        QTest::newRow("yesterday 23:59") << wed << local(2026, 12, 15, 23, 59) << "昨天 23:59";
        QTest::newRow("yesterday 00:00") << wed << local(2026, 12, 15, 0, 0) << "昨天 00:00";
        QTest::newRow("two days ago") << wed << local(2026, 12, 14, 8, 5) << "前天 08:05";
        // From three to six days back the weekday stands alone, without a clock time.
        QTest::newRow("3 days: Sunday") << wed << local(2026, 12, 13, 23, 0) << "星期日";
        QTest::newRow("4 days: Saturday") << wed << local(2026, 12, 12) << "星期六";
        QTest::newRow("5 days: Friday") << wed << local(2026, 12, 11) << "星期五";
        QTest::newRow("6 days: Thursday") << wed << local(2026, 12, 10, 0, 1) << "星期四";
        // Seven days back is a Wednesday again, like today, so a weekday name would be ambiguous
        // and the date takes over.
        QTest::newRow("7 days: date") << wed << local(2026, 12, 9, 23, 59) << "12月09日";
        QTest::newRow("8 days, this year") << wed << local(2026, 12, 8) << "12月08日";
        QTest::newRow("1 January this year") << wed << local(2026, 1, 1) << "01月01日";
        // The year is added only when it differs from the year of the current moment.
        QTest::newRow("1 January last year") << wed << local(2025, 1, 1) << "2025年01月01日";
        QTest::newRow("future, later today") << wed << local(2026, 12, 16, 23, 0) << "23:00";
        // There is no word for tomorrow: a later time today shows the clock time, and any later
        // day tested here shows its date.
        QTest::newRow("future, tomorrow") << wed << local(2026, 12, 17, 0, 0) << "12月17日";
        QTest::newRow("future, next year") << wed << local(2027, 1, 5) << "2027年01月05日";

        // Weekday names Monday..Wednesday, across a year border.
        const QDateTime sun = local(2027, 1, 3, 9, 0); // Sunday
        // The weekday rule comes before the year rule: 31 December is three days back and gets no
        // year although the year has changed.
        QTest::newRow("3 days back over the year border") << sun << local(2026, 12, 31, 18, 30) << "星期四";
        QTest::newRow("6 days back over the year border") << sun << local(2026, 12, 28) << "星期一";
        QTest::newRow("Tuesday") << sun << local(2026, 12, 29) << "星期二";
        QTest::newRow("Wednesday") << sun << local(2026, 12, 30) << "星期三";
        QTest::newRow("7 days back over the year border") << sun << local(2026, 12, 27) << "2026年12月27日";
        const QDateTime newYear = local(2027, 1, 1, 0, 10);
        // Only 20 minutes lie between the two, but both the day and the year differ; the rule for
        // yesterday wins.
        QTest::newRow("yesterday was last year") << newYear << local(2026, 12, 31, 23, 50) << "昨天 23:50";

        // The night of the spring DST switch (29 March 2026) has 23 hours:
        // still exactly one calendar day back.
        QTest::newRow("yesterday across DST start") << local(2026, 3, 30, 0, 30) << local(2026, 3, 29, 0, 45)
                                                    << "昨天 00:45";
    }
    void korvelStyle()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, label);
        QCOMPARE(TimeUtils::formatKorvelStyle(time, now), label);
    }

    void korvelStyleOfEpochAndInvalidIsEmpty()
    {
        const QDateTime now = local(2026, 12, 16);
        // Zero milliseconds counts as "no time" for the label and gives an empty text, just like
        // an invalid date.
        QCOMPARE(TimeUtils::formatKorvelStyle(QDateTime::fromMSecsSinceEpoch(0), now), QString());
        QCOMPARE(TimeUtils::formatKorvelStyle(QDateTime(), now), QString());
        // A UTC time is labelled by its local date: 23:30 UTC is already the next day here.
        QCOMPARE(TimeUtils::formatKorvelStyle(QDateTime(QDate(2026, 12, 15), QTime(23, 30), Qt::UTC), now),
                 QStringLiteral("00:30"));
    }

    void formats()
    {
        const QDateTime time = local(2026, 7, 4, 9, 5, 7);
        QCOMPARE(TimeUtils::formatTimestamp(time.toMSecsSinceEpoch()), QStringLiteral("2026-07-04 09:05"));
        QCOMPARE(TimeUtils::format(time, QStringLiteral("yyyy/MM/dd HH:mm:ss")), QStringLiteral("2026/07/04 09:05:07"));
        // In July the zone is two hours ahead of UTC, so the value passed in reads 07:05. The
        // function has to convert it back to local time before formatting.
        QCOMPARE(TimeUtils::format(time.toUTC(), QStringLiteral("HH:mm")), QStringLiteral("09:05"));
        // Unlike the label, this function formats zero as a real moment, which is 01:00 in a zone
        // one hour ahead of UTC.
        QCOMPARE(TimeUtils::formatTimestamp(0), QStringLiteral("1970-01-01 01:00"));
    }

    void withinDuration_data()
    {
        // Negative offsets lie in the past. The limit holds in both directions and includes its
        // end: 120000 ms passes, 120001 ms does not.
        QTest::addColumn<qint64>("offsetMs"); // time - now
        QTest::addColumn<bool>("withinTwoMinutes");
        QTest::newRow("now") << qint64(0) << true;
        QTest::newRow("exactly 2 min ago") << qint64(-120000) << true;
        QTest::newRow("2 min + 1 ms ago") << qint64(-120001) << false;
        QTest::newRow("exactly 2 min ahead") << qint64(120000) << true;
        QTest::newRow("2 min + 1 ms ahead") << qint64(120001) << false;
        QTest::newRow("a day ago") << qint64(-86400000) << false;
    }
    void withinDuration()
    {
        QFETCH(qint64, offsetMs);
        QFETCH(bool, withinTwoMinutes);
        const QDateTime now = local(2026, 12, 16, 10, 0);
        const QDateTime time = now.addMSecs(offsetMs);
        // Called without a length, so this also pins the default of two minutes.
        QCOMPARE(TimeUtils::isWithinMinutes(time, now), withinTwoMinutes);
        QCOMPARE(TimeUtils::isWithinDuration(time, std::chrono::minutes(2), now), withinTwoMinutes);
        // 25 hours cover the largest offset in the table, which is 24 hours.
        QVERIFY(TimeUtils::isWithinDuration(time, std::chrono::hours(25), now));
        // A length of zero accepts only the very same moment.
        QCOMPARE(TimeUtils::isWithinDuration(time, std::chrono::milliseconds(0), now), offsetMs == 0);
    }
};

int main(int argc, char **argv)
{
    // Must run before anything asks for local time, since zone data may be read once and kept. The
    // ready-made Qt Test main leaves no room for this step, hence a main of its own.
    qputenv("TZ", "Europe/Berlin");
    QCoreApplication app(argc, argv);
    TimeUtilsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_time_utils.moc"
