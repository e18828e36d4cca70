#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zelko {

// One sticker of a picker tab: the emoji code and its picture asset.
struct EmojiPickerModelItem
{
    QString name; // "[TUIEmoji_Smile]"
    QString path; // "assets/emoji/emoji_0.png"

    QVariantMap toMap() const;
    bool operator==(const EmojiPickerModelItem &) const = default;
};

// One tab of the emoji picker and its grid.
struct EmojiPickerModel
{
    QString name;
    QList<EmojiPickerModelItem> stickers;
    QString iconPath; // the tab's picture
    int rowNum = 7;   // grid columns
    int type = 0;
    int index = 0;
    std::optional<double> iconSize; // the tab picture's width; none: its natural size

    QVariantMap toMap() const;
    bool operator==(const EmojiPickerModel &) const = default;
};

enum class StickerDeviceScreenType { mobile, desktop };
QString toString(StickerDeviceScreenType type);

class EmojiPickerUtils
{
public:
    // The device class of the primary screen: a logical diagonal of 10
    // inches or more (at 96 logical pixels per inch) is a desktop.
    static StickerDeviceScreenType getDeviceType();
    // The same for a logical size.
    static StickerDeviceScreenType deviceTypeOf(double logicalWidth, double logicalHeight);
};

class EmojiPickerConfig
{
public:
    // The picker's tabs (process-wide, filled once by `loadData`).
    static QList<EmojiPickerModel> &customStickerLists();
    // Adds the "All Stickers" tab of the emoji table when the list is empty.
    static void loadData();
};

} // namespace zelko
