/*
 * Checks the device facts that PlatformInfo holds as static state, before init(), after it and
 * after apply() has replaced them. Qt Test runs the slots in the order of their declaration, and
 * the state carries over from one to the next, so the check for unset values has to stay first.
 */
#include "platform/platform_info.h"

#include <QSysInfo>
#include <QtTest>

using namespace zelko;

class PlatformInfoTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: nothing may read a value that init() has not written.
    void unsetBeforeInit()
    {
        QVERIFY(PlatformInfo::deviceModel().isEmpty());
        QVERIFY(PlatformInfo::appVersion().isEmpty());
        QVERIFY(PlatformInfo::channel().isEmpty());
        QVERIFY(PlatformInfo::deviceId().isEmpty());
    }

    void initFillsTheDeviceFacts()
    {
        QCoro::waitFor(PlatformInfo::init());
        // Expected values come from QSysInfo at run time, so the test holds on any machine,
        // whatever its name or ID.
        QCOMPARE(PlatformInfo::deviceModel(), QSysInfo::machineHostName());
        QCOMPARE(PlatformInfo::deviceId(), QString::fromLatin1(QSysInfo::machineUniqueId()));
        QCOMPARE(PlatformInfo::channel(), QStringLiteral("windows"));
        QCOMPARE(PlatformInfo::appVersion(), QStringLiteral("1.0.0"));
    }

    void failedQueryGivesFallbacksAndInitRestores()
    {
        PlatformInfo::apply(std::nullopt, QStringLiteral("device service unavailable"));
        QCOMPARE(PlatformInfo::deviceModel(), QStringLiteral("Fallback Device"));
        QCOMPARE(PlatformInfo::appVersion(), QStringLiteral("1.0.0"));
        QCOMPARE(PlatformInfo::channel(), QStringLiteral("ios"));
        QCOMPARE(PlatformInfo::deviceId(), QStringLiteral("fallback_device_id"));

        QCoro::waitFor(PlatformInfo::init());
        // The fallback channel was "ios", so reading "windows" here proves that a second init()
        // overwrites the stored values and does not stop at the first run.
        QCOMPARE(PlatformInfo::channel(), QStringLiteral("windows"));
        QCOMPARE(PlatformInfo::deviceModel(), QSysInfo::machineHostName());
    }

    // A system without a machine ID reports an empty ID, not a fallback.
    void recordWithoutMachineIdKeepsItEmpty()
    {
        PlatformInfo::apply(PlatformInfo::DeviceRecord{QStringLiteral("DESK-7"), QString()});
        QCOMPARE(PlatformInfo::deviceModel(), QStringLiteral("DESK-7"));
        QCOMPARE(PlatformInfo::deviceId(), QString());
        QCOMPARE(PlatformInfo::channel(), QStringLiteral("windows"));
    }
};

QTEST_GUILESS_MAIN(PlatformInfoTest)
#include "test_platform_info.moc"
