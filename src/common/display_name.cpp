/*
 * Scans the candidates in the caller's order and stops at the first non-empty one.
 */
#include "common/display_name.h"

namespace zelko {

QString firstDisplayName(std::initializer_list<QString> candidates)
{
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return {};
}

} // namespace zelko
