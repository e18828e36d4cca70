#pragma once

#include <QtGlobal>

namespace zelko {

// Largest file that one picture, file, video or voice message may carry, for
// the client (which refuses a bigger file before sending anything) and the
// stand-in (which refuses it in the upload) alike.
inline constexpr int kMaxUploadMegabytes = 48;
inline constexpr qint64 kMaxUploadBytes = qint64(kMaxUploadMegabytes) * 1024 * 1024;

} // namespace zelko
