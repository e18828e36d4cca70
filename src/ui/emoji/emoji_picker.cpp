/*
 * Shows sticker sets as tabs above a scrolling grid and reports a click on a sticker to a
 * callback. The sets come from EmojiPickerConfig; a tab click passes its set's index to the
 * picker, which gives that set to the grid model, and the delegate paints the cells from the
 * model's paths. The active index is shared state: it selects the grid's content, and a pick uses
 * it to find the set again. The picker starts on a blank page and switches to the tabs and grid
 * after a short delay, or to an error page at once if there are no sets.
 */
#include "ui/emoji/emoji_picker.h"

#include "common/emoji_manager.h"
#include "common/logging.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelko {

namespace {

constexpr int kSpacing = 10;
constexpr int kTabSide = 40;
constexpr int kShowDelayMs = 60;

// A sticker set's tab: its icon centred on a rounded red square.
class StickerTab : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::stickerTabFill());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        const QPixmap pixmap =
            icon().pixmap(iconSize(), devicePixelRatio(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        style()->drawItemPixmap(&painter, rect(), Qt::AlignCenter, pixmap);
    }
};

QPixmap pictureOf(const QString &assetPath, int side, qreal ratio)
{
    // Shared by the grids and kept for the life of the program, as entries are not removed. The
    // key holds the size in device pixels, so a resized grid or another pixel ratio gets a freshly
    // scaled picture.
    static QHash<QString, QPixmap> cache;
    const QString key = assetPath + u'@' + QString::number(side * ratio);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QPixmap picture(EmojiManager::resourcePath(assetPath));
        if (!picture.isNull()) {
            picture = picture.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            picture.setDevicePixelRatio(ratio);
        }
        // A picture that failed to load is stored too, as a null pixmap, so it is not read again
        // on each repaint.
        it = cache.insert(key, picture);
    }
    return *it;
}

// Paints a cell's picture centred, with a light hover square.
class StickerDelegate : public QStyledItemDelegate
{
public:
    // The view becomes the delegate's parent and so its owner; setItemDelegate alone would not
    // take ownership.
    explicit StickerDelegate(QListView *view) : QStyledItemDelegate(view), m_view(view) {}

    // A cell fills its grid square.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return m_view->gridSize(); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString path = index.data(StickerGridModel::PathRole).toString();
        // The blank cells after the last sticker have no path and get neither picture nor hover
        // square.
        if (path.isEmpty())
            return;
        // Half the spacing on each side leaves 10 between neighbouring pictures: a 53-wide grid
        // square holds a 43-wide picture.
        const QRect cell = option.rect.adjusted(kSpacing / 2, kSpacing / 2, -kSpacing / 2, -kSpacing / 2);
        if (option.state & QStyle::State_MouseOver) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme::cellHover());
            // Reaches 3 beyond the picture but stays 2 inside the grid square, so it does not
            // touch the neighbouring cell.
            painter->drawRoundedRect(cell.adjusted(-3, -3, 3, 3), 4, 4);
            painter->restore();
        }
        const int side = qMin(cell.width(), cell.height());
        const QPixmap picture = pictureOf(path, side, painter->device()->devicePixelRatioF());
        if (!picture.isNull())
            painter->drawPixmap(QRect(QPoint(0, 0), QSize(side, side)).translated(
                                    cell.center() - QPoint(side / 2, side / 2)),
                                picture);
    }

private:
    QListView *m_view;
};

} // namespace

// --- grid model ----------------------------------------------------------

void StickerGridModel::setSticker(const std::optional<EmojiPickerModel> &model)
{
    beginResetModel();
    m_stickers = model ? model->stickers : QList<EmojiPickerModelItem>{};
    // At least 1, because layoutCells divides by it.
    m_columns = model ? qMax(1, model->rowNum) : 7;
    endResetModel();
}

int StickerGridModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children. The blank cells equal the column count:
    // 20 stickers in 7 columns give 27 rows, of which 20 to 26 are blank.
    return parent.isValid() ? 0 : int(m_stickers.size()) + m_columns;
}

QVariant StickerGridModel::data(const QModelIndex &index, int role) const
{
    // Blank cells pass as valid indexes, so the row has to be checked against the stickers before
    // it is used.
    if (!index.isValid() || index.row() >= m_stickers.size())
        return {};
    const EmojiPickerModelItem &item = m_stickers.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        // A code without an entry in the map is shown as it is.
        return EmojiManager::getEmojiMap().value(item.name, item.name);
    case CodeRole:
        return item.name;
    case PathRole:
        return item.path;
    default:
        return {};
    }
}

Qt::ItemFlags StickerGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_stickers.size())
        return Qt::NoItemFlags;
    // Enabled but not selectable: a sticker is clicked, not kept as a selection.
    return Qt::ItemIsEnabled;
}

// --- grid ----------------------------------------------------------------

EmojiPickerContent::EmojiPickerContent(QWidget *parent) : QListView(parent)
{
    setModel(&m_model);
    setItemDelegate(new StickerDelegate(this));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("表情"));
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    // Together with the viewport's unfilled background, this lets whatever lies behind the grid
    // show through.
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
}

void EmojiPickerContent::setSticker(const std::optional<EmojiPickerModel> &model)
{
    m_model.setSticker(model);
    // The new set may have another column count, so the cell size has to be worked out again.
    layoutCells();
}

void EmojiPickerContent::layoutCells()
{
    const int columns = m_model.columns();
    // The scroll bar's room is kept whether or not it shows, so that the
    // last column never slides under it.
    const int scrollBar = verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width();
    // The viewport's width already excludes a visible scroll bar. With a viewport of 400 and a
    // hidden bar 14 wide, 400 - 14 - 10 leaves 376, and 7 columns get cells of 53; the
    // whole-number division and the 10 keep the row from wrapping early.
    const int width = viewport()->width() - scrollBar - kSpacing;
    const int cell = qMax(16, width / columns);
    // Set before the layout runs, as the delegate's sizeHint returns the grid size.
    setGridSize(QSize(cell, cell));
    doItemsLayout();
}

void EmojiPickerContent::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    layoutCells();
}

// --- tab bar -------------------------------------------------------------

EmojiPickerTab::EmojiPickerTab(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kSpacing, 6, kSpacing, 6);
    layout->setSpacing(kSpacing);
    // The stretch stays the last item and pushes the tabs to the left; setTabs inserts in front of
    // it.
    layout->addStretch(1);
}

void EmojiPickerTab::setTabs(const QList<EmojiPickerModel> &models)
{
    // Deleting a tab also takes it out of the layout, so the new ones can be inserted from
    // position 0. This must not run from within a tab's own click, which would delete the button
    // while it is still sending its signal.
    qDeleteAll(m_tabs);
    m_tabs.clear();
    auto *row = static_cast<QHBoxLayout *>(layout());
    for (int i = 0; i < models.size(); ++i) {
        const EmojiPickerModel &model = models.at(i);
        auto *tab = new StickerTab(this);
        tab->setFixedSize(kTabSide, kTabSide);
        const int side = model.iconSize ? int(*model.iconSize) : 28;
        tab->setIcon(QIcon(EmojiManager::resourcePath(model.iconPath)));
        tab->setIconSize(QSize(side, side));
        tab->setAccessibleName(model.name);
        tab->setToolTip(model.name);
        tab->setCursor(Qt::PointingHandCursor);
        // Copied for the lambda, which outlives the model reference. It is the set's own index,
        // not i, and setActiveIndex uses it as a position in the list, so the two have to agree.
        const int index = model.index;
        connect(tab, &QToolButton::clicked, this, [this, index] { emit tabClicked(index); });
        row->insertWidget(i, tab);
        m_tabs.append(tab);
    }
}

void EmojiPickerTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The lowest pixel row is the divider between the tabs and the grid.
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme::barDivider());
}

// --- picker --------------------------------------------------------------

EmojiPicker::EmojiPicker(OnSelect onSelect, QWidget *parent) : QWidget(parent), m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("emojiPicker"));
    setAccessibleName(QStringLiteral("表情选择"));
    // Has to come before the lists are read.
    EmojiPickerConfig::loadData();
    const QList<EmojiPickerModel> &lists = EmojiPickerConfig::customStickerLists();

    // The order of adding fixes the page numbers that the code below and isReady rely on: 0 blank,
    // 1 error, 2 tabs and grid.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(new QWidget(m_pages)); // nothing drawn while waiting
    auto *error = new QLabel(QStringLiteral("⚠ 表情加载失败"), m_pages);
    error->setAlignment(Qt::AlignCenter);
    theme::setTextLook(*error, theme::loadErrorText(), 13);
    m_pages->addWidget(error);
    auto *picker = new QWidget(m_pages);
    m_tabBar = new EmojiPickerTab(picker);
    m_content = new EmojiPickerContent(picker);
    auto *column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_tabBar);
    column->addWidget(m_content, 1);
    m_pages->addWidget(picker);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    connect(m_tabBar, &EmojiPickerTab::tabClicked, this, &EmojiPicker::setActiveIndex);
    connect(m_content, &QListView::clicked, this, &EmojiPicker::pick);
    if (lists.isEmpty()) {
        m_pages->setCurrentIndex(1);
        // The timer is not started, so the error page stays and isReady remains false.
        return;
    }
    m_tabBar->setTabs(lists);
    m_content->setSticker(lists.value(m_active));
    // With this as the context object, the call is dropped if the picker is destroyed before the
    // delay ends.
    QTimer::singleShot(kShowDelayMs, this, [this] {
        m_pages->setCurrentIndex(2);
        // The cells are laid out again now that their page is the visible one.
        m_content->doItemsLayout();
    });
}

bool EmojiPicker::isReady() const
{
    return m_pages->currentIndex() == 2;
}

void EmojiPicker::setActiveIndex(int index)
{
    // Returning early avoids a model reset when the active tab is clicked again.
    if (index == m_active) {
        qCDebug(lcUi) << "activeIndex is same. do nothing";
        return;
    }
    m_active = index;
    const QList<EmojiPickerModel> &lists = EmojiPickerConfig::customStickerLists();
    // An index outside the lists empties the grid; it is still stored as the active one, and pick
    // then ignores clicks.
    m_content->setSticker(index >= 0 && index < lists.size() ? std::optional(lists.at(index)) : std::nullopt);
}

QVariantMap EmojiPicker::selection(const EmojiPickerModel &model, const EmojiPickerModelItem &item)
{
    QString name = item.name;
    // Brackets are dropped unless the code inside starts with "tuiemoji" in any case: "[abc]" is
    // reported as "abc", while "[TUIEmoji_abc]" keeps its brackets.
    if (name.startsWith(u'[') && name.endsWith(u']')) {
        const QString inner = name.mid(1, name.size() - 2);
        if (!inner.toLower().startsWith(QStringLiteral("tuiemoji")))
            name = inner;
    }
    return {
        {QStringLiteral("type"), model.type},
        {QStringLiteral("name"), name},
        {QStringLiteral("stickerIndex"), model.index},
        {QStringLiteral("eventType"), QStringLiteral("stickClick")},
    };
}

void EmojiPicker::pick(const QModelIndex &index)
{
    const QList<EmojiPickerModel> &lists = EmojiPickerConfig::customStickerLists();
    // Covers clicks on the blank cells, whose rows lie past the stickers, and an active index
    // without a set.
    if (m_active < 0 || m_active >= lists.size() || index.row() >= lists.at(m_active).stickers.size())
        return;
    const EmojiPickerModel &model = lists.at(m_active);
    // The callback may be empty, and calling an empty std::function would throw.
    if (m_onSelect)
        m_onSelect(selection(model, model.stickers.at(index.row())));
}

} // namespace zelko
