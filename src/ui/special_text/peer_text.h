#pragma once

#include <QString>

namespace zelko {

// Confines Unicode bidirectional controls (embeddings, overrides, isolates,
// direction marks) in a text that did not come from this client, so that
// they reorder neither the text's neighbours on the line nor, in a name,
// the name itself.
class PeerText
{
public:
    // `name` without bidirectional controls; wrapped in a first-strong
    // isolate when it holds right-to-left letters.
    static QString safeName(const QString &name);

    // `text` with its controls kept, wrapped in a first-strong isolate:
    // unmatched isolate ends are dropped and open isolates closed, so
    // nothing it starts reaches past its end. Returned as it is when it has
    // neither controls nor right-to-left letters.
    static QString isolated(const QString &text);

    // A bidirectional formatting character (U+061C, U+200E/F,
    // U+202A-U+202E, U+2066-U+2069).
    static bool isBidiControl(QChar c);
};

} // namespace zelko
