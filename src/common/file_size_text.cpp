/*
 * Formats a byte count in K, M or G, choosing the unit before rounding: 0 gives "0.00K",
 * 1610612736 gives "1.50G".
 */
#include "common/file_size_text.h"

namespace zelko {

QString calculateFileSize(qint64 bytes)
{
    const double megabytes = double(bytes) / 1024 / 1024;
    if (megabytes < 1)
        return QString::number(double(bytes) / 1024, 'f', 2) + QLatin1Char('K');
    if (megabytes / 1024 >= 1)
        return QString::number(megabytes / 1024, 'f', 2) + QLatin1Char('G');
    return QString::number(megabytes, 'f', 2) + QLatin1Char('M');
}

} // namespace zelko
