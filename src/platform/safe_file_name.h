#pragma once

#include <QString>

namespace zelko {

// A file name chosen by a peer, made safe to create on any desktop system:
// no path separators or characters Windows refuses (each becomes "_"), no
// control or text-direction characters (which could show "gnp.exe" as
// "exe.png"), no leading dot (a hidden file, or ".."), no trailing dots or
// spaces (Windows drops them), no Windows device name (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, with any extension: "_" goes in front), at most
// kMaxFileNameBytes of UTF-8 (the extension kept). An empty result is "file".
QString safeFileName(const QString &peerName);

inline constexpr int kMaxFileNameBytes = 200;

// `name` with " (n)" before its extension ("report (2).pdf"); n = 0 gives
// `name` itself.
QString numberedFileName(const QString &name, int n);

} // namespace zelko
