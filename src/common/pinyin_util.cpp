/*
 * Finds a text's index letter from its first UTF-16 unit, using a generated table for ideographs.
 */
#include "common/pinyin_util.h"

// Generated at build time from Unihan (tools/pinyin/generate_pinyin_initials.py).
#include "pinyin_initials.inc"

namespace zelko {

// The minus one discounts the closing null. With the lengths equal, the range check in
// getFirstLetter keeps each index inside the table, the first ideograph reading index 0.
static_assert(sizeof(kPinyinInitials) - 1 == kPinyinLastIdeograph - kPinyinFirstIdeograph + 1,
              "one initial per ideograph");

QString PinYinUtil::getFirstLetter(const QString &text)
{
    static const QString none = QStringLiteral("#");
    if (text.isEmpty())
        return none;
    const char16_t first = text.front().unicode();
    if (first >= kPinyinFirstIdeograph && first <= kPinyinLastIdeograph) {
        const char initial = kPinyinInitials[first - kPinyinFirstIdeograph];
        if (initial != '#')
            return QString(QLatin1Char(initial));
        return none;
    }
    if ((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z'))
        return QString(QChar(first)).toUpper();
    return none;
}

} // namespace zelko
