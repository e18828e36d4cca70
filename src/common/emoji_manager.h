#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace zelko {

// One row of the emoji table: the code carried inside message text (and sent
// by peers), the name shown in one-line summaries and the picture asset.
struct EmojiEntry
{
    QString code;      // "[TUIEmoji_Smile]"
    QString name;      // "[微笑]"
    QString assetPath; // "assets/emoji/emoji_0.png"
};

// The emoji set of the IM service: 62 codes with their Chinese names and
// pictures. The pictures are compiled in as Qt resources under ":/" + assetPath.
class EmojiManager
{
public:
    // The 62 rows in table order (row i has the picture "assets/emoji/emoji_<i>.png").
    static const QList<EmojiEntry> &emojiTable();

    // code -> name.
    static const QHash<QString, QString> &getEmojiMap();

    // The asset path of a code of the table, or "" for any other text.
    static QString assetPathForCode(const QString &code);

    // The Qt resource path of an asset path (":/assets/emoji/emoji_0.png"); "" stays "".
    static QString resourcePath(const QString &assetPath);

    // The text with every code of the table replaced by its name
    // ("[TUIEmoji_Smile]" -> "[微笑]"); other bracketed texts stay as they are.
    static QString createLocalizedStringFromEmojiCodes(const QString &text);
};

} // namespace zelko
