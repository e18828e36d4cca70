/*
 * Maps bracketed emoji codes to names and picture paths, and rewrites message text with the names.
 * One static row array feeds a list built on first use, and two hashes are filled from that list:
 * one from code to name, the other from code to a pointer at its row. Path lookup and text
 * replacement both go through the pointer hash, so a code missing from the array is unknown to
 * both.
 */
#include "common/emoji_manager.h"

namespace zelko {

namespace {

// Code and name of each row, in table order.
constexpr const char16_t *kRows[][2] = {
    {u"[TUIEmoji_Smile]", u"[微笑]"},
    {u"[TUIEmoji_Expect]", u"[期待]"},
    {u"[TUIEmoji_Blink]", u"[眨眼]"},
    {u"[TUIEmoji_Guffaw]", u"[大笑]"},
    {u"[TUIEmoji_KindSmile]", u"[姨母笑]"},
    {u"[TUIEmoji_Haha]", u"[哈哈哈]"},
    {u"[TUIEmoji_Cheerful]", u"[愉快]"},
    {u"[TUIEmoji_Speechless]", u"[无语]"},
    {u"[TUIEmoji_Amazed]", u"[惊讶]"},
    {u"[TUIEmoji_Sorrow]", u"[悲伤]"},
    {u"[TUIEmoji_Complacent]", u"[得意]"},
    {u"[TUIEmoji_Silly]", u"[傻了]"},
    {u"[TUIEmoji_Lustful]", u"[色]"},
    {u"[TUIEmoji_Giggle]", u"[憨笑]"},
    {u"[TUIEmoji_Kiss]", u"[亲亲]"},
    {u"[TUIEmoji_Wail]", u"[大哭]"},
    {u"[TUIEmoji_TearsLaugh]", u"[哭笑]"},
    {u"[TUIEmoji_Trapped]", u"[困]"},
    {u"[TUIEmoji_Mask]", u"[口罩]"},
    {u"[TUIEmoji_Fear]", u"[恐惧]"},
    {u"[TUIEmoji_BareTeeth]", u"[龇牙]"},
    {u"[TUIEmoji_FlareUp]", u"[发怒]"},
    {u"[TUIEmoji_Yawn]", u"[打哈欠]"},
    {u"[TUIEmoji_Tact]", u"[机智]"},
    {u"[TUIEmoji_Stareyes]", u"[星星眼]"},
    {u"[TUIEmoji_ShutUp]", u"[闭嘴]"},
    {u"[TUIEmoji_Sigh]", u"[叹气]"},
    {u"[TUIEmoji_Hehe]", u"[呵呵]"},
    {u"[TUIEmoji_Silent]", u"[收声]"},
    {u"[TUIEmoji_Surprised]", u"[惊喜]"},
    {u"[TUIEmoji_Askance]", u"[白眼]"},
    {u"[TUIEmoji_Ok]", u"[OK]"},
    {u"[TUIEmoji_Shit]", u"[便便]"},
    {u"[TUIEmoji_Monster]", u"[怪兽]"},
    {u"[TUIEmoji_Daemon]", u"[恶魔]"},
    {u"[TUIEmoji_Rage]", u"[恶魔怒]"},
    {u"[TUIEmoji_Fool]", u"[衰]"},
    {u"[TUIEmoji_Pig]", u"[猪]"},
    {u"[TUIEmoji_Cow]", u"[牛]"},
    {u"[TUIEmoji_Ai]", u"[AI]"},
    {u"[TUIEmoji_Skull]", u"[骷髅]"},
    {u"[TUIEmoji_Bombs]", u"[炸弹]"},
    {u"[TUIEmoji_Coffee]", u"[咖啡]"},
    {u"[TUIEmoji_Cake]", u"[蛋糕]"},
    {u"[TUIEmoji_Beer]", u"[啤酒]"},
    {u"[TUIEmoji_Flower]", u"[花]"},
    {u"[TUIEmoji_Watermelon]", u"[瓜]"},
    {u"[TUIEmoji_Rich]", u"[壕]"},
    {u"[TUIEmoji_Heart]", u"[爱心]"},
    {u"[TUIEmoji_Moon]", u"[月亮]"},
    {u"[TUIEmoji_Sun]", u"[太阳]"},
    {u"[TUIEmoji_Star]", u"[星星]"},
    {u"[TUIEmoji_RedPacket]", u"[红包]"},
    {u"[TUIEmoji_Celebrate]", u"[庆祝]"},
    {u"[TUIEmoji_Bless]", u"[福]"},
    {u"[TUIEmoji_Fortune]", u"[发]"},
    {u"[TUIEmoji_Convinced]", u"[服]"},
    {u"[TUIEmoji_Prohibit]", u"[禁]"},
    {u"[TUIEmoji_666]", u"[666]"},
    {u"[TUIEmoji_857]", u"[857]"},
    {u"[TUIEmoji_Knife]", u"[刀]"},
    {u"[TUIEmoji_Like]", u"[赞]"},
};

// Numbers the pictures by row position: row 0 gets "assets/emoji/emoji_0.png", row 61 gets
// "assets/emoji/emoji_61.png". Inserting a row in the middle shifts the picture of each row after
// it.
QList<EmojiEntry> buildTable()
{
    QList<EmojiEntry> table;
    table.reserve(std::size(kRows));
    for (qsizetype i = 0; i < qsizetype(std::size(kRows)); ++i) {
        table.append({QString::fromUtf16(kRows[i][0]), QString::fromUtf16(kRows[i][1]),
                      QStringLiteral("assets/emoji/emoji_%1.png").arg(i)});
    }
    return table;
}

const QHash<QString, const EmojiEntry *> &entriesByCode()
{
    // The pointers aim into the static list of emojiTable(), which is const and, being finished
    // before this map, is destroyed after it.
    static const QHash<QString, const EmojiEntry *> byCode = [] {
        QHash<QString, const EmojiEntry *> map;
        for (const EmojiEntry &entry : EmojiManager::emojiTable())
            map.insert(entry.code, &entry);
        return map;
    }();
    return byCode;
}

} // namespace

const QList<EmojiEntry> &EmojiManager::emojiTable()
{
    static const QList<EmojiEntry> table = buildTable();
    return table;
}

const QHash<QString, QString> &EmojiManager::getEmojiMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> names;
        for (const EmojiEntry &entry : emojiTable())
            names.insert(entry.code, entry.name);
        return names;
    }();
    return map;
}

QString EmojiManager::assetPathForCode(const QString &code)
{
    // A code not in the hash yields a null pointer, which becomes the empty path.
    const EmojiEntry *entry = entriesByCode().value(code);
    return entry ? entry->assetPath : QString();
}

QString EmojiManager::resourcePath(const QString &assetPath)
{
    // Without the empty check, an empty path would turn into ":/", the resource root.
    return assetPath.isEmpty() ? QString() : QStringLiteral(":/") + assetPath;
}

QString EmojiManager::createLocalizedStringFromEmojiCodes(const QString &text)
{
    // Every code is "[" + letters/digits + "]", so occurrences never overlap
    // and a name never forms a new code: one left-to-right pass gives the
    // same result as replacing each code everywhere, in any order.
    static const QString codeStart = QStringLiteral("[TUIEmoji_");
    qsizetype from = text.indexOf(codeStart);
    if (from < 0)
        return text;
    const auto &byCode = entriesByCode();
    QString result;
    result.reserve(text.size());
    // `copied` is the end of the input already written out. In "Hi [TUIEmoji_Smile]!" the code
    // spans 3 to 18, so "Hi " and "[微笑]" are written, `copied` becomes 19 and the append after the
    // loop adds "!".
    qsizetype copied = 0;
    while (from >= 0) {
        const qsizetype close = text.indexOf(u']', from + codeStart.size());
        // With no closing bracket left, no later code can be complete; the rest goes out unchanged
        // after the loop.
        if (close < 0)
            break;
        // A "[TUIEmoji_" inside an unknown bracket restarts the search there.
        const qsizetype nextStart = text.indexOf(codeStart, from + 1);
        // In "[TUIEmoji_[TUIEmoji_Smile]" the next start is at 10 and the bracket at 25, so the
        // search moves to 10 and the first ten characters stay as plain text.
        if (nextStart >= 0 && nextStart < close) {
            from = nextStart;
            continue;
        }
        const EmojiEntry *entry = byCode.value(text.sliced(from, close + 1 - from));
        // An unknown code leaves `copied` alone, so its characters go out with the next piece
        // copied.
        if (entry) {
            result += QStringView(text).sliced(copied, from - copied);
            result += entry->name;
            copied = close + 1;
        }
        from = text.indexOf(codeStart, close + 1);
    }
    result += QStringView(text).sliced(copied);
    return result;
}

} // namespace zelko
