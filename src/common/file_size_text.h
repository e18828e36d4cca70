#pragma once

#include <QString>

namespace zelko {

// The size of a file as the screens show it: "0.50K", "1.50K", "1.00M",
// "1.00G" (two decimals, 1024 steps).
QString calculateFileSize(qint64 bytes);

} // namespace zelko
