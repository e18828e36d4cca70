#pragma once

#include <QString>

namespace zelko {

// What a peer wrote, made safe to draw next to other text. Unicode's
// bidirectional controls (embeddings, overrides, isolates and the direction
// marks) let a text reorder itself and whatever is drawn after it on the same
// line: "季度报告\u202Efdp.exe" shows as "季度报告exe.pdf".
class PeerText
{
public:
    // A name or one-line label a peer chose (nickname, remark, group name,
    // file name, conversation title or summary): its bidi controls removed,
    // and, when it holds right-to-left letters, wrapped in a first-strong
    // isolate so that it keeps its own direction inside a longer line.
    static QString safeName(const QString &name);

    // A message text drawn inside a longer line: its bidi controls kept, but
    // confined to it. The text is wrapped in a first-strong isolate, its own
    // unmatched isolate ends are dropped and its open isolates closed, so
    // that every embedding or override it starts ends with it. A text with
    // no controls and no right-to-left letters is returned as it is.
    static QString isolated(const QString &text);

    // A bidirectional formatting character (U+061C, U+200E/F,
    // U+202A-U+202E, U+2066-U+2069).
    static bool isBidiControl(QChar c);
};

} // namespace zelko
