#pragma once

#include <QString>

namespace zelko {

// Text from other users, prepared for drawing beside our own. Unicode's
// bidirectional controls (embeddings, overrides, isolates, direction marks)
// can reorder the text itself and whatever follows it on the line: a right-to-
// left override before "gpj.exe" draws it as "exe.jpg".
class PeerText
{
public:
    // For names and one-line labels (nicknames, remarks, group and file
    // names, conversation titles and summaries): removes the controls and,
    // when right-to-left letters remain, wraps the name in a first-strong
    // isolate so its direction stays its own.
    static QString safeName(const QString &name);

    // For a message text inside a longer line: keeps the controls but wraps
    // the text in a first-strong isolate, drops isolate ends that have no
    // start in the text and closes the isolates it leaves open, so every
    // embedding or override ends where the text does. Text with neither
    // controls nor right-to-left letters comes back unchanged.
    static QString isolated(const QString &text);

    // A bidirectional formatting character (U+061C, U+200E/F,
    // U+202A-U+202E, U+2066-U+2069).
    static bool isBidiControl(QChar c);
};

} // namespace zelko
