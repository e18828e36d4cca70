/*
 * Draws the conversation list and turns mouse, keyboard and drag input into signals, leaving the
 * owner to act on them. A hover goes out as hoveredRowChanged, and the row changes colour once
 * setRowStates is called with the new ids. That call runs through fadeAround, which notes the
 * colours on show, swaps the ids and starts one fade per row whose colour moves. backgroundOf then
 * answers with the blended colour while a fade runs and with the plain target otherwise. A drag
 * starts in startDrag, passes acceptsDrop on its way over the rows and ends as rowDropped.
 */
#include "ui/chat/conversation_list_view.h"

#include "common/logging.h"
#include "ui/chat/conversation_list_model.h"
#include "ui/chat/conversation_row_delegate.h"
#include "ui/media/avatar_cache.h"

#include <QDrag>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace zelko {

namespace {

// Blends channel by channel: t = 0 gives a, t = 1 gives b, and red 0.2 to 0.6 at t = 0.5 gives
// 0.4. The result is opaque, as no alpha is passed on.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// An empty string stands for "not one of our rows", for null data as well as for a foreign format;
// the drop handlers refuse on it.
QString draggedIdOf(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(ConversationListModel::kMimeType))
        return {};
    return QString::fromUtf8(mime->data(ConversationListModel::kMimeType));
}

} // namespace

ConversationListView::ConversationListView(ConversationListModel &model, AvatarCache &avatars, QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new ConversationRowDelegate(avatars, *this))
{
    setModel(&model);
    setItemDelegate(m_delegate);
    // Lets the view measure one row and use that size for the rest, so rows must not differ in
    // height.
    setUniformItemSizes(true);
    // Without tracking, move events come only while a button is held and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // No selection is kept, but the current index still moves with the arrow keys; the row tints
    // come from targetBackgroundOf instead.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, kPlainColour);
    setPalette(palette);
    setAccessibleName(tr("会话列表"));
    // A picture that arrives repaints the visible rows (rows out of view
    // paint it when they scroll in).
    connect(&avatars, &AvatarCache::avatarReady, viewport(), qOverload<>(&QWidget::update));
    connect(&avatars, &AvatarCache::groupHeadsReady, viewport(), qOverload<>(&QWidget::update));
}

void ConversationListView::setDragAndDrop(bool enabled)
{
    // The model and the view must agree: the model makes rows draggable, the view starts the drag
    // and takes the drop.
    m_model.setDraggable(enabled);
    setDragEnabled(enabled);
    setAcceptDrops(enabled);
    viewport()->setAcceptDrops(enabled);
    setDropIndicatorShown(false);
    setDragDropMode(enabled ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    // Copy, because a drop only reports two rows and must not make the view remove the dragged
    // one.
    setDefaultDropAction(Qt::CopyAction);
}

// The current row counts only while the list has the focus, so its tint goes when the focus leaves
// even though the current index stays.
QString ConversationListView::keyboardId() const
{
    if (!hasFocus() || !currentIndex().isValid())
        return {};
    return currentIndex().data(ConversationListModel::ConversationIdRole).toString();
}

QColor ConversationListView::targetBackgroundOf(const QString &id, bool pinned) const
{
    // The order sets the priority: an open row keeps its colour under the pointer, and a hot row
    // hides its pinned colour. The empty checks matter because an empty id also means "no such
    // row" in the members compared here.
    if (!id.isEmpty() && id == m_openId)
        return kOpenColour;
    if (!id.isEmpty() && (id == m_hoverId || id == m_menuId || id == keyboardId()))
        return kHotColour;
    return pinned ? kPinnedColour : kPlainColour;
}

QColor ConversationListView::backgroundOf(const QString &id, bool pinned) const
{
    const auto fade = m_fades.constFind(id);
    if (fade == m_fades.constEnd())
        return targetBackgroundOf(id, pinned);
    return mix(fade->from, fade->to, fade->animation->currentValue().toReal());
}

void ConversationListView::updateRow(const QString &id)
{
    // A row may have left the model while its fade still runs; a negative row is then passed over.
    const int row = m_model.rowOf(id);
    if (row >= 0)
        viewport()->update(visualRect(m_model.index(row)));
}

// Runs `change` between two colour readings and fades each named row from the first to the second.
// The ids must cover rows losing a state as well as rows gaining one, or a row would jump to its
// new colour.
template <typename Change>
void ConversationListView::fadeAround(const QStringList &ids, Change change)
{
    QHash<QString, QColor> before;
    for (const QString &id : ids) {
        // One row can be open, hovered and named in both old and new state; it needs one fade.
        if (id.isEmpty() || before.contains(id))
            continue;
        const int row = m_model.rowOf(id);
        const bool pinned = row >= 0 && m_model.rowAt(row).conversation.isPinned;
        // Reads the blended colour, not the target, so a fade cut short goes on from what is on
        // screen.
        before.insert(id, backgroundOf(id, pinned));
    }
    change();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString &id = it.key();
        // Looked up again, as `change` may have altered the rows.
        const int row = m_model.rowOf(id);
        const bool pinned = row >= 0 && m_model.rowAt(row).conversation.isPinned;
        const QColor to = targetBackgroundOf(id, pinned);
        // A row already fading is not skipped even if the colours match, since its old fade is
        // heading for another colour.
        if (to == it.value() && !m_fades.contains(id))
            continue;
        Fade &fade = m_fades[id];
        fade.from = it.value();
        fade.to = to;
        if (!fade.animation) {
            fade.animation = new QVariantAnimation(this);
            fade.animation->setDuration(kFadeMs);
            fade.animation->setStartValue(0.0);
            fade.animation->setEndValue(1.0);
            // The id is captured by value because `before` is gone when the signal fires.
            connect(fade.animation, &QVariantAnimation::valueChanged, this, [this, id] { updateRow(id); });
            connect(fade.animation, &QVariantAnimation::finished, this, [this, id] {
                // Taken out before the repaint, so that backgroundOf falls back to the target.
                // deleteLater is needed as the animation is still emitting this signal.
                if (QVariantAnimation *done = m_fades.take(id).animation)
                    done->deleteLater();
                updateRow(id);
            });
        }
        // stop() does not emit finished, so the entry survives; start() then runs again from 0,
        // which shows `from`.
        fade.animation->stop();
        fade.animation->start();
    }
}

void ConversationListView::setRowStates(const QString &openId, const QString &hoverId, const QString &menuId)
{
    if (openId == m_openId && hoverId == m_hoverId && menuId == m_menuId)
        return;
    fadeAround({m_openId, m_hoverId, m_menuId, openId, hoverId, menuId}, [&] {
        m_openId = openId;
        m_hoverId = hoverId;
        m_menuId = menuId;
    });
}

void ConversationListView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const QString id = index.isValid() ? index.data(ConversationListModel::ConversationIdRole).toString() : QString();
    // Reports a change of row, not each move; the gap below the last row counts as an empty id.
    if (id != m_lastHover) {
        m_lastHover = id;
        emit hoveredRowChanged(id);
    }
    QListView::mouseMoveEvent(event);
}

void ConversationListView::leaveEvent(QEvent *event)
{
    if (!m_lastHover.isEmpty()) {
        m_lastHover.clear();
        emit hoveredRowChanged({});
    }
    QListView::leaveEvent(event);
}

void ConversationListView::mouseReleaseEvent(QMouseEvent *event)
{
    // Looked up before the base handler runs, so the click belongs to the row that was under the
    // pointer at release.
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid() && m_draggedId.isEmpty())
        emit rowClicked(index);
}

void ConversationListView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        emit rowClicked(currentIndex());
        return;
    }
    if (event->key() == Qt::Key_Menu && currentIndex().isValid()) {
        // The key has no pointer position, so the menu is asked for at the middle of the row.
        emit rowMenuRequested(currentIndex(), viewport()->mapToGlobal(visualRect(currentIndex()).center()));
        return;
    }
    QListView::keyPressEvent(event);
}

void ConversationListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    const QString before = previous.isValid() ? previous.data(ConversationListModel::ConversationIdRole).toString() : QString();
    const QString after = current.isValid() ? current.data(ConversationListModel::ConversationIdRole).toString() : QString();
    // Moving with the keys repaints both rows at once, without a fade.
    updateRow(before);
    updateRow(after);
}

void ConversationListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Gives the keyboard a row to start from when the list is entered for the first time.
    if (!currentIndex().isValid() && m_model.rowCount() > 0)
        setCurrentIndex(m_model.index(0));
    if (currentIndex().isValid())
        viewport()->update(visualRect(currentIndex()));
}

void ConversationListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    if (currentIndex().isValid())
        viewport()->update(visualRect(currentIndex()));
}

void ConversationListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        emit rowMenuRequested(index, event->globalPos());
}

void ConversationListView::startDrag(Qt::DropActions)
{
    // Both branches give the row under the pointer, which need not be the current one.
    const QModelIndex index = currentIndex().isValid() && currentIndex() == indexAt(viewport()->mapFromGlobal(QCursor::pos()))
                                  ? currentIndex()
                                  : indexAt(viewport()->mapFromGlobal(QCursor::pos()));
    if (!index.isValid())
        return;
    QMimeData *mime = m_model.mimeData({index});
    if (!mime)
        return;
    // The pointer carries a copy of the row on a 240 x 70 card (white at 90 %,
    // corner radius 20, soft shadow below).
    const qreal dpr = devicePixelRatioF();
    const QSize card(240, ConversationRowDelegate::kRowHeight);
    const int shadow = 12;
    // Sized in device pixels, with 12 of margin on each side for the shadow: at a ratio of 2 the
    // 264 x 94 picture has 528 x 188 pixels.
    QPixmap picture(QSize(card.width() + 2 * shadow, card.height() + 2 * shadow) * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // Six faint layers add up to the soft edge. The widest, i = 12, reaches 6 beyond the card
        // at the sides and below, inside the margin of 12; its top starts 4 below the card's, so
        // the shadow falls downwards.
        for (int i = shadow; i > 0; i -= 2) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 4));
            painter.drawRoundedRect(QRectF(shadow - i / 2.0, shadow + 10 - i / 2.0, card.width() + i, card.height() + i) .adjusted(0, 0, 0, -10), 20 + i / 2.0, 20 + i / 2.0);
        }
        QPainterPath clip;
        clip.addRoundedRect(QRectF(shadow, shadow, card.width(), card.height()), 20, 20);
        painter.setClipPath(clip);
        painter.setOpacity(0.9);
        m_delegate->paintRow(painter, QRect(QPoint(shadow, shadow), card), index, Qt::white);
    }
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(mime);
    drag->setPixmap(picture);
    // The pointer holds the card 40 from its left edge, halfway down; the margin is added because
    // the hot spot counts from the picture's corner.
    drag->setHotSpot(QPoint(shadow + 40, shadow + card.height() / 2));
    m_draggedId = index.data(ConversationListModel::ConversationIdRole).toString();
    updateRow(m_draggedId);
    // Blocks until the drop or the cancel. m_draggedId stays set meanwhile, which keeps
    // mouseReleaseEvent from reading a release as a click.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    const QString dragged = m_draggedId;
    m_draggedId.clear();
    updateRow(dragged);
}

// Refuses foreign data, the space outside the rows and a row dropped on itself.
bool ConversationListView::acceptsDrop(const QString &draggedId, const QModelIndex &target) const
{
    return !draggedId.isEmpty() && target.isValid() &&
           target.data(ConversationListModel::ConversationIdRole).toString() != draggedId;
}

void ConversationListView::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering needs only a known id; which row is allowed is settled move by move in
    // dragMoveEvent.
    if (!draggedIdOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ConversationListView::dragMoveEvent(QDragMoveEvent *event)
{
    const QString dragged = draggedIdOf(event->mimeData());
    if (acceptsDrop(dragged, indexAt(event->position().toPoint())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ConversationListView::dropEvent(QDropEvent *event)
{
    const QString dragged = draggedIdOf(event->mimeData());
    const QModelIndex target = indexAt(event->position().toPoint());
    // Checked again, since the drop decides by the row under its own position. The base handler is
    // not called, so the model's drop handling does not run.
    if (!acceptsDrop(dragged, target)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit rowDropped(dragged, target);
}

} // namespace zelko
