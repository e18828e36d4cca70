#pragma once

#include <QString>

namespace zelko {

// The index letter under which names are grouped (contacts, member lists).
class PinYinUtil
{
public:
    // "A".."Z": the pinyin initial of a leading CJK ideograph (U+4E00..U+9FA5)
    // or the upper-cased leading Latin letter; "#" for anything else and for
    // an empty text.
    static QString getFirstLetter(const QString &text);
};

} // namespace zelko
