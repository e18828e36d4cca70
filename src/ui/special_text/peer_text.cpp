/*
 * Confines bidirectional controls in two ways, both resting on the same tests for controls and
 * right-to-left characters. A name loses its controls and is wrapped only if right-to-left
 * characters remain, while other text keeps its controls and is wrapped when it has either. That
 * wrapping copies the text in one pass and tracks the isolates still open, so that the outer one
 * ends last.
 */
#include "ui/special_text/peer_text.h"

#include <algorithm>

namespace zelko {

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopIsolate = 0x2069;

bool opensIsolate(QChar c)
{
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2068;
}

bool hasRightToLeft(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const QChar::Direction direction = c.direction();
        return direction == QChar::DirR || direction == QChar::DirAL;
    });
}

} // namespace

bool PeerText::isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString PeerText::safeName(const QString &name)
{
    QString safe = name;
    safe.removeIf(&PeerText::isBidiControl);
    if (!hasRightToLeft(safe))
        return safe;
    return QChar(kFirstStrongIsolate) + safe + QChar(kPopIsolate);
}

QString PeerText::isolated(const QString &text)
{
    if (!std::any_of(text.cbegin(), text.cend(), &PeerText::isBidiControl) && !hasRightToLeft(text))
        return text;
    QString confined;
    confined.reserve(text.size() + 2);
    confined += QChar(kFirstStrongIsolate);
    // Isolates started in the text and not yet ended. For U+2067 followed by "a" it ends at 1, so
    // two ends are appended: one for that isolate, one for the outer.
    int open = 0;
    for (const QChar c : text) {
        if (opensIsolate(c)) {
            ++open;
        } else if (c.unicode() == kPopIsolate) {
            // Without a matching start it would end the outer isolate.
            if (open == 0)
                continue;
            --open;
        }
        confined += c;
    }
    // Closing an isolate also terminates the embeddings and overrides in it.
    confined += QString(open + 1, QChar(kPopIsolate));
    return confined;
}

} // namespace zelko
