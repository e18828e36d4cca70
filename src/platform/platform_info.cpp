/*
 * Gathers a few facts about the device and the application and serves them through static getters
 * that share one function-local record. init() runs queryDevice(), turns an exception into an
 * error text and passes the outcome to apply(), which alone fills the record. A getter called
 * before apply() has run returns an empty string.
 */
#include "platform/platform_info.h"

#include "common/logging.h"

#include <QSysInfo>

#include <exception>

#ifdef Q_OS_WIN
#include <QSettings>
#include <qt_windows.h>
#endif

namespace zelko {

namespace {

struct Values
{
    QString deviceModel;
    QString appVersion;
    QString channel;
    QString deviceId;
};

Values &values()
{
    // Constructed on the first call, so a caller does not depend on the initialisation order of
    // other static objects.
    static Values v;
    return v;
}

const QString kAppVersion = QStringLiteral("1.0.0");

} // namespace

QString PlatformInfo::deviceModel() { return values().deviceModel; }
QString PlatformInfo::appVersion() { return values().appVersion; }
QString PlatformInfo::channel() { return values().channel; }
QString PlatformInfo::deviceId() { return values().deviceId; }

std::optional<PlatformInfo::DeviceRecord> PlatformInfo::queryDevice(QString *error)
{
    DeviceRecord record;
#ifdef Q_OS_WIN
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) {
        if (error)
            *error = QStringLiteral("GetComputerName failed with code %1").arg(GetLastError());
        return std::nullopt;
    }
    // On success the call has changed size from the buffer capacity to the length without the
    // terminating null, so exactly that many characters are converted.
    record.computerName = QString::fromWCharArray(name, int(size));
    const QSettings sqm(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\SQMClient"),
                        QSettings::NativeFormat);
    // A missing value reads as an empty string and does not fail the query: the computer name
    // alone is enough for a record.
    record.deviceId = sqm.value(QStringLiteral("MachineId")).toString();
#else
    record.computerName = QSysInfo::machineHostName();
    if (record.computerName.isEmpty()) {
        if (error)
            *error = QStringLiteral("the system reports no host name");
        return std::nullopt;
    }
    record.deviceId = QString::fromLatin1(QSysInfo::machineUniqueId());
#endif
    return record;
}

void PlatformInfo::apply(const std::optional<DeviceRecord> &record, const QString &error)
{
    Values &v = values();
    if (!record) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("Failed to initialize PlatformInfo: ") + error;
        v = {QStringLiteral("Fallback Device"), kAppVersion, QStringLiteral("ios"),
             QStringLiteral("fallback_device_id")};
        return;
    }
    // All four values are replaced in one assignment, so nothing from an earlier call remains.
    v = {record->computerName, kAppVersion, QStringLiteral("windows"), record->deviceId};
    qCInfo(lcPlatform).noquote() << "PlatformInfo initialized:";
    qCInfo(lcPlatform).noquote() << "  Device Model: " + v.deviceModel;
    qCInfo(lcPlatform).noquote() << "  App Version: " + v.appVersion;
    qCInfo(lcPlatform).noquote() << "  Channel: " + v.channel;
    qCInfo(lcPlatform).noquote() << "  Device ID: " + v.deviceId;
}

QCoro::Task<void> PlatformInfo::init()
{
    QString error;
    std::optional<DeviceRecord> record;
    try {
        // If this throws, record is never assigned and stays empty, which sends apply() down its
        // fallback branch with the text set in the catch block.
        record = queryDevice(&error);
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    apply(record, error);
    // Nothing is awaited in this coroutine, and QCoro starts a task at the call, so the values are
    // filled by the time init() returns to its caller.
    co_return;
}

} // namespace zelko
