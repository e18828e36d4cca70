/*
 * Shows the conversation rows and turns mouse and keyboard input into signals: hover, click, menu
 * request and drop. It does not open anything itself; the open, hovered and menu rows are set from
 * outside through setRowStates(), which fades the affected backgrounds from old to new. State is
 * kept by conversation ID rather than row number, so it follows a row that moves. A row drag is
 * done by hand: a press notes the row, a move past the drag distance lifts a floating card, and
 * release or Escape ends it. While m_draggedId is set, moves and key presses belong to the drag.
 */
#include "ui/conversations/conversation_list_view.h"

#include "common/logging.h"
#include "ui/conversations/conversation_list_model.h"
#include "ui/conversations/conversation_row_delegate.h"
#include "ui/media/avatar_cache.h"
#include "ui/theme/palette.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <utility>

namespace zelko {

namespace {

// Blends each channel in a straight line: t = 0 gives a, t = 1 gives b, and 0.5 the midpoint.
// Alpha is not carried over; the result is opaque.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

} // namespace

ConversationListView::ConversationListView(ConversationListModel &model, AvatarCache &avatars, QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new ConversationRowDelegate(avatars, *this))
{
    setModel(&model);
    setItemDelegate(m_delegate);
    // Qt measures one row and uses its size for the rest, so the delegate must give rows the same
    // height.
    setUniformItemSizes(true);
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are highlighted by targetBackgroundOf() instead of Qt's selection.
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

// The current row counts only while the view has focus, so its highlight goes away when the focus
// leaves.
QString ConversationListView::keyboardId() const
{
    if (!hasFocus() || !currentIndex().isValid())
        return {};
    return currentIndex().data(ConversationListModel::ConversationIdRole).toString();
}

// The resting colour, by precedence: open, then hover, menu or keyboard, then pinned, then plain.
// A pinned row that is open and hovered gets kOpenColour.
QColor ConversationListView::targetBackgroundOf(const QString &id, bool pinned) const
{
    if (!id.isEmpty() && id == m_openId)
        return kOpenColour;
    if (!id.isEmpty() && (id == m_hoverId || id == m_menuId || id == keyboardId()))
        return kHotColour;
    return pinned ? kPinnedColour : kPlainColour;
}

QColor ConversationListView::backgroundOf(const QString &id, bool pinned) const
{
    // During a fade the colour lies between its two ends; otherwise the resting colour applies.
    const auto fade = m_fades.constFind(id);
    if (fade == m_fades.constEnd())
        return targetBackgroundOf(id, pinned);
    return mix(fade->from, fade->to, fade->animation->currentValue().toReal());
}

void ConversationListView::updateRow(const QString &id)
{
    // The row is looked up anew each time, since it may have moved or gone since the ID was noted;
    // a missing one is skipped.
    const int row = m_model.rowOf(id);
    if (row >= 0)
        viewport()->update(visualRect(m_model.index(row)));
}

// Records the colours the given rows show now, runs change, then fades each row whose resting
// colour came out different. change must do its work before it returns, because the new colours
// are read right after it.
template <typename Change>
void ConversationListView::fadeAround(const QStringList &ids, Change change)
{
    QHash<QString, QColor> before;
    for (const QString &id : ids) {
        if (id.isEmpty() || before.contains(id))
            continue;
        const int row = m_model.rowOf(id);
        const bool pinned = row >= 0 && m_model.rowAt(row).conversation.isPinned;
        // Takes the colour on screen, which may be halfway through a fade, so a restarted fade
        // goes on from there without a jump.
        before.insert(id, backgroundOf(id, pinned));
    }
    change();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString &id = it.key();
        const int row = m_model.rowOf(id);
        const bool pinned = row >= 0 && m_model.rowAt(row).conversation.isPinned;
        const QColor to = targetBackgroundOf(id, pinned);
        // A running fade is re-aimed even if the row happens to show the new target colour at this
        // moment, as it would otherwise carry on to its old target.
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
            connect(fade.animation, &QVariantAnimation::valueChanged, this, [this, id] { updateRow(id); });
            connect(fade.animation, &QVariantAnimation::finished, this, [this, id] {
                // The entry is taken out first, so the final repaint uses the resting colour.
                // deleteLater() is needed because the animation is still emitting this signal.
                if (QVariantAnimation *done = m_fades.take(id).animation)
                    done->deleteLater();
                updateRow(id);
            });
        }
        // Stopping midway does not emit finished, so the entry survives the restart.
        fade.animation->stop();
        fade.animation->start();
    }
}

void ConversationListView::setRowStates(const QString &openId, const QString &hoverId, const QString &menuId)
{
    if (openId == m_openId && hoverId == m_hoverId && menuId == m_menuId)
        return;
    // Old and new IDs are both passed: when the hover goes from A to B, A has to fade back while B
    // lights up. The list holds copies, so assigning the members does not disturb it.
    fadeAround({m_openId, m_hoverId, m_menuId, openId, hoverId, menuId}, [&] {
        m_openId = openId;
        m_hoverId = hoverId;
        m_menuId = menuId;
    });
}

void ConversationListView::mousePressEvent(QMouseEvent *event)
{
    // A new press clears the mark of a cancelled drag, so its own release counts as a click again.
    m_dragCancelled = false;
    if (event->button() == Qt::LeftButton && m_dragRows) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A press on empty space stores an empty ID, which mouseMoveEvent() takes as nothing to
        // drag.
        m_pressedId = index.isValid() ? index.data(ConversationListModel::ConversationIdRole).toString() : QString();
        m_pressedAt = event->position().toPoint();
    }
    QListView::mousePressEvent(event);
}

void ConversationListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (!m_draggedId.isEmpty()) {
        moveRowDrag(at);
        return;
    }
    // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and 5
    // down makes 11 and starts the drag. Shorter moves still count as a click.
    if (!m_pressedId.isEmpty() && (event->buttons() & Qt::LeftButton) &&
        (at - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        beginRowDrag(m_pressedId, at);
        return;
    }
    const QModelIndex index = indexAt(at);
    const QString id = index.isValid() ? index.data(ConversationListModel::ConversationIdRole).toString() : QString();
    // Reported once per row entered, not for each pixel moved. An empty ID means the pointer is
    // over no row.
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
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!m_draggedId.isEmpty() && event->button() == Qt::LeftButton) {
        // Copied because endRowDrag() clears the member. The drag is ended before rowDropped goes
        // out, so its receivers find no card and no drag in progress.
        const QString dragged = m_draggedId;
        endRowDrag();
        if (acceptsDrop(dragged, index))
            emit rowDropped(dragged, index);
        return;
    }
    m_pressedId.clear();
    if (std::exchange(m_dragCancelled, false))
        return; // the release of a cancelled drag is no click
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        emit rowClicked(index);
}

void ConversationListView::keyPressEvent(QKeyEvent *event)
{
    if (!m_draggedId.isEmpty()) {
        if (event->key() == Qt::Key_Escape) {
            endRowDrag();
            m_dragCancelled = true;
        }
        // Keys other than Escape are swallowed during a drag, so the current row cannot change or
        // be opened meanwhile.
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        emit rowClicked(currentIndex());
        return;
    }
    if (event->key() == Qt::Key_Menu && currentIndex().isValid()) {
        // A key press has no pointer position, so the menu is placed at the centre of the row.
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
    // keyboardId() follows the current index, so both rows change colour; they are repainted at
    // once, without a fade.
    updateRow(before);
    updateRow(after);
}

void ConversationListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Gives the keyboard a row to start from when the view gets focus for the first time.
    if (!currentIndex().isValid() && m_model.rowCount() > 0)
        setCurrentIndex(m_model.index(0));
    if (currentIndex().isValid())
        viewport()->update(visualRect(currentIndex()));
}

void ConversationListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    // keyboardId() turns empty with the loss of focus, so the row needs repainting without its
    // highlight.
    if (currentIndex().isValid())
        viewport()->update(visualRect(currentIndex()));
}

void ConversationListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        emit rowMenuRequested(index, event->globalPos());
}

void ConversationListView::beginRowDrag(const QString &conversationID, const QPoint &at)
{
    // The pressed row may have left the list before the pointer moved far enough; then no drag
    // starts.
    const int row = m_model.rowOf(conversationID);
    if (row < 0)
        return;
    const QModelIndex index = m_model.index(row);
    // The pointer carries a copy of the row on a 240 x 70 card (white at 90 %,
    // corner radius 20, soft shadow below).
    const qreal dpr = devicePixelRatioF();
    const QSize card(240, ConversationRowDelegate::kRowHeight);
    const int shadow = 12;
    // The 12 pixel border makes room for the shadow: 264 x 94 for a 70 pixel row, and twice that
    // in device pixels at a ratio of 2.
    QPixmap picture(QSize(card.width() + 2 * shadow, card.height() + 2 * shadow) * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the picture is handed to the label.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // Six translucent shapes, from i = 12 down to 2, overlap and so darken towards the card.
        // The largest runs from y = 16 to 88 while the card spans 12 to 82, which leaves the
        // shadow showing below it.
        for (int i = shadow; i > 0; i -= 2) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::rowShadowStep());
            painter.drawRoundedRect(QRectF(shadow - i / 2.0, shadow + 10 - i / 2.0, card.width() + i, card.height() + i) .adjusted(0, 0, 0, -10), 20 + i / 2.0, 20 + i / 2.0);
        }
        QPainterPath clip;
        clip.addRoundedRect(QRectF(shadow, shadow, card.width(), card.height()), 20, 20);
        // The clip and the opacity are set after the shadow is drawn, so they apply to the row
        // alone.
        painter.setClipPath(clip);
        painter.setOpacity(0.9);
        m_delegate->paintRow(painter, QRect(QPoint(shadow, shadow), card), index, theme::cardSurface());
    }
    // The card floats over the whole window, passing the mouse through.
    m_dragCard = new QLabel(window());
    m_dragCard->setObjectName(QStringLiteral("dragCard"));
    m_dragCard->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragCard->setPixmap(picture);
    m_dragCard->resize(picture.size() / dpr);
    // The pointer holds the card 40 pixels in from its left edge and at half its height.
    m_dragHotSpot = QPoint(shadow + 40, shadow + card.height() / 2);
    // Set before moveRowDrag(), which needs the ID to choose the cursor. The card is placed before
    // it is shown, so it does not appear in the window's corner first.
    m_draggedId = conversationID;
    moveRowDrag(at);
    m_dragCard->show();
    m_dragCard->raise();
    updateRow(m_draggedId);
}

void ConversationListView::moveRowDrag(const QPoint &at)
{
    if (!m_dragCard)
        return;
    // The position comes in viewport coordinates, but the card is a child of the window, so it is
    // mapped first.
    m_dragCard->move(viewport()->mapTo(window(), at) - m_dragHotSpot);
    // The pointer tells whether a release here would drop.
    viewport()->setCursor(acceptsDrop(m_draggedId, indexAt(at)) ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
}

void ConversationListView::endRowDrag()
{
    const QString dragged = m_draggedId;
    m_draggedId.clear();
    // With the pressed ID cleared as well, moving on with the button still down after Escape does
    // not start the drag again.
    m_pressedId.clear();
    delete m_dragCard;
    m_dragCard = nullptr;
    viewport()->unsetCursor();
    updateRow(dragged);
}

// Rules out empty space and the dragged row itself. Whether the target is a folder is decided by
// the receiver, MiddleSessionList::dropOnto().
bool ConversationListView::acceptsDrop(const QString &draggedId, const QModelIndex &target) const
{
    return !draggedId.isEmpty() && target.isValid() &&
           target.data(ConversationListModel::ConversationIdRole).toString() != draggedId;
}

} // namespace zelko
