#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace zelko {

// The process-wide device facts that the backend client sends with every
// request ("Device", "Channel" headers; login "device_name"/"device_id").
// Unset (empty) until init() has run once; every run writes the same values.
class PlatformInfo
{
public:
    // What the platform's device-information service reports.
    struct DeviceRecord
    {
        QString computerName;
        QString deviceId; // empty when the system keeps none
    };

    // Queries the device and fills the four values; on a failed query logs the
    // error and fills the fallbacks. Never throws.
    static QCoro::Task<void> init();

    static QString deviceModel();
    static QString appVersion();
    static QString channel();
    static QString deviceId();

    // Fills the values from a query answer: a record, or nothing plus the
    // reason the query failed. init() calls it with the platform's answer.
    static void apply(const std::optional<DeviceRecord> &record, const QString &error = {});

    // The platform's answer: on Windows the computer name and the machine ID of
    // the usage-data client, elsewhere the host name and the machine ID.
    static std::optional<DeviceRecord> queryDevice(QString *error);
};

} // namespace zelko
