#pragma once

#include "ui/emoji/emoji_picker_config.h"

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QToolButton;

namespace zelko {

// The cells of a sticker grid: one per sticker, then one blank row.
class StickerGridModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int CodeRole = Qt::UserRole + 1;
    static constexpr int PathRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;
    void setSticker(const std::optional<EmojiPickerModel> &model);
    int columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<EmojiPickerModelItem> m_stickers;
    int m_columns = 7;
};

// The grid of the active tab: `rowNum` columns 10 apart, each cell the
// sticker's picture (its accessible name the emoji's Chinese name).
class EmojiPickerContent : public QListView
{
    Q_OBJECT
public:
    explicit EmojiPickerContent(QWidget *parent = nullptr);
    void setSticker(const std::optional<EmojiPickerModel> &model);
    StickerGridModel &grid() { return m_model; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutCells();
    StickerGridModel m_model;
};

// The tab bar: one 40 × 40 tab per sticker list.
class EmojiPickerTab : public QWidget
{
    Q_OBJECT
public:
    explicit EmojiPickerTab(QWidget *parent = nullptr);
    void setTabs(const QList<EmojiPickerModel> &models);
    QList<QToolButton *> tabs() const { return m_tabs; }

signals:
    void tabClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QToolButton *> m_tabs;
};

// The emoji picker: the tab bar above the grid of the active tab. A pick
// reports {"type", "name" (the code), "stickerIndex", "eventType": "stickClick"}.
class EmojiPicker : public QWidget
{
    Q_OBJECT
public:
    using OnSelect = std::function<void(const QVariantMap &)>;
    explicit EmojiPicker(OnSelect onSelect, QWidget *parent = nullptr);

    int activeIndex() const { return m_active; }
    void setActiveIndex(int index);
    EmojiPickerContent *content() const { return m_content; }
    EmojiPickerTab *tabBar() const { return m_tabBar; }
    // True once the tab bar and grid are shown (60 ms after building).
    bool isReady() const;

    // What a pick of `item` in `model` reports.
    static QVariantMap selection(const EmojiPickerModel &model, const EmojiPickerModelItem &item);

private:
    void pick(const QModelIndex &index);

    OnSelect m_onSelect;
    int m_active = 0;
    QStackedWidget *m_pages;
    EmojiPickerTab *m_tabBar;
    EmojiPickerContent *m_content;
};

} // namespace zelko
