/*
 * Fills the emoji picker's process-wide tab list with one tab made from the emoji table, and turns
 * tabs and stickers into variant maps. Loading first sorts the primary screen into mobile or
 * desktop by its logical diagonal, and that answer sets how many columns the tab's grid gets. The
 * list lives behind one accessor that returns it by reference, so a change made through it is seen
 * by later callers.
 */
#include "ui/emoji/emoji_picker_config.h"

#include "common/emoji_manager.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace zelko {

QVariantMap EmojiPickerModelItem::toMap() const
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("path"), path}};
}

QVariantMap EmojiPickerModel::toMap() const
{
    QVariantList items;
    for (const EmojiPickerModelItem &item : stickers)
        items.append(item.toMap());
    // The "iconSize" key is present even without a size; its value is then an invalid QVariant.
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("stickers"), items},
        {QStringLiteral("iconPath"), iconPath},
        {QStringLiteral("rowNum"), rowNum},
        {QStringLiteral("type"), type},
        {QStringLiteral("index"), index},
        {QStringLiteral("iconSize"), iconSize ? QVariant(*iconSize) : QVariant()},
    };
}

QString toString(StickerDeviceScreenType type)
{
    return type == StickerDeviceScreenType::mobile ? QStringLiteral("StickerDeviceScreenType.mobile")
                                                   : QStringLiteral("StickerDeviceScreenType.desktop");
}

StickerDeviceScreenType EmojiPickerUtils::deviceTypeOf(double logicalWidth, double logicalHeight)
{
    // 1920 × 1080 gives a diagonal of about 2203 pixels, or 22.9 inches: desktop. 390 × 844 gives
    // about 930 pixels, or 9.7 inches: mobile.
    const double inches = std::sqrt(logicalWidth * logicalWidth + logicalHeight * logicalHeight) / 96.0;
    // NaN compares false with 10, so without its own test it would count as mobile.
    return std::isnan(inches) || inches >= 10 ? StickerDeviceScreenType::desktop : StickerDeviceScreenType::mobile;
}

StickerDeviceScreenType EmojiPickerUtils::getDeviceType()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return StickerDeviceScreenType::desktop;
    // The logical size is the physical one divided by the pixel ratio.
    const QSizeF logical = screen->size();
    return deviceTypeOf(logical.width(), logical.height());
}

QList<EmojiPickerModel> &EmojiPickerConfig::customStickerLists()
{
    static QList<EmojiPickerModel> lists;
    return lists;
}

void EmojiPickerConfig::loadData()
{
    QList<EmojiPickerModel> &lists = customStickerLists();
    // Any entry already in the list stops the load, so calling this again adds no second tab.
    if (!lists.isEmpty())
        return;
    const StickerDeviceScreenType device = EmojiPickerUtils::getDeviceType();
    EmojiPickerModel all;
    all.name = QStringLiteral("All Stickers");
    for (const EmojiEntry &entry : EmojiManager::emojiTable())
        all.stickers.append({entry.code, entry.assetPath});
    // first() needs a non-empty list; an empty emoji table gives a tab without a picture path.
    all.iconPath = all.stickers.isEmpty() ? QString() : all.stickers.first().path;
    all.index = 0;
    all.rowNum = device == StickerDeviceScreenType::mobile ? 7 : 10;
    all.type = 0;
    lists.prepend(all);
}

} // namespace zelko
