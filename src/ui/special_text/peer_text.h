#pragma once

#include <QString>

namespace zelko {

// Keeps Unicode bidirectional controls (embeddings, overrides, isolates,
// direction marks) in received text from reordering anything outside it,
// and strips them from names.
class PeerText
{
public:
    // Removes the controls from `name`; a name with right-to-left letters
    // comes back inside a first-strong isolate.
    static QString safeName(const QString &name);

    // Wraps `text` in a first-strong isolate, keeping its controls but
    // dropping isolate ends without a start and closing isolates left open.
    // Text without controls or right-to-left letters is returned unchanged.
    static QString isolated(const QString &text);

    // True for U+061C, U+200E/F, U+202A-U+202E and U+2066-U+2069.
    static bool isBidiControl(QChar c);
};

} // namespace zelko
