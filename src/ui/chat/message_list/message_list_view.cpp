#include "ui/chat/message_list/message_list_view.h"

#include "im/message/tim_message_service.h"
#include "ui/chat/message_list/message_list_model.h"
#include "ui/chat/message_list/message_row_delegate.h"
#include "ui/theme/theme.h"

#include <QPropertyAnimation>
#include <QScrollBar>

namespace zelko {

namespace {

constexpr int kBottomSlack = 2;  // pixels from the end that still count as "at the bottom"
constexpr int kJumpMs = 500;

} // namespace

MessageListView::MessageListView(MessageListModel &model, TimMessageService &messages, RowServices services,
                                 MessageRowActions::Actions actions, QWidget *parent)
    : QListView(parent), m_model(model), m_messages(&messages)
{
    setAccessibleName(QStringLiteral("消息列表"));
    // Set before the model: with rows present, changing the scroll mode lays
    // out every row at once.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setModel(&m_model);
    m_delegate = new MessageRowDelegate(m_model, {services.avatars, services.cacheManager}, this);
    setItemDelegate(m_delegate);
    connect(m_delegate, &MessageRowDelegate::picturesChanged, viewport(), qOverload<>(&QWidget::update));
    m_actions = new MessageRowActions(*this, m_model, *m_delegate,
                                      {messages, services.users, services.fileManager, services.cacheManager},
                                      std::move(actions), this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    verticalScrollBar()->setSingleStep(24);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, theme::chatPaneBackground());
    palette.setColor(QPalette::Window, theme::chatPaneBackground());
    setPalette(palette);
    setAutoFillBackground(true);

    m_jump = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_jump->setDuration(kJumpMs);
    m_jump->setEasingCurve(QEasingCurve::OutCubic);

    connect(&m_model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int) { rowsAboutToArrive(first); });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsArrived(first, last); });
    connect(&m_model, &MessageListModel::listReplaced, this, [this] {
        m_jump->stop();
        m_anchor = Anchor::Bottom;
        scheduleDelayedItemsLayout();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_anchoring)
            return;
        const int maximum = verticalScrollBar()->maximum();
        m_wasAtBottom = value >= maximum - kBottomSlack;
        if (!m_wasAtBottom && m_anchor == Anchor::Bottom)
            m_anchor = Anchor::None; // the user scrolled away from the newest end
        // The service measures from the newest end: the oldest end is the far one.
        if (m_messages)
            m_messages->onScrolled(maximum - value, maximum);
    });
    connect(&messages, &TimMessageService::scrollToRowRequested, this, &MessageListView::jumpToListIndex);
}

void MessageListView::setFacts(const MessageRowGeometry::Facts &facts)
{
    if (facts == m_delegate->facts())
        return;
    m_delegate->setFacts(facts);
    // Heights depend on the facts (check boxes, group names): lay out again.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void MessageListView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (!m_actions->mousePress(event))
        QListView::mousePressEvent(event);
}

void MessageListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_actions->mouseMove(event))
        QListView::mouseMoveEvent(event);
}

void MessageListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_actions->mouseRelease(event))
        QListView::mouseReleaseEvent(event);
}

void MessageListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_actions->mouseDoubleClick(event))
        QListView::mouseDoubleClickEvent(event);
}

void MessageListView::keyPressEvent(QKeyEvent *event)
{
    if (!m_actions->keyPress(event))
        QListView::keyPressEvent(event);
}

bool MessageListView::isAtBottom() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - kBottomSlack;
}

void MessageListView::scrollToNewest()
{
    m_anchor = Anchor::Bottom;
    applyAnchor();
}

void MessageListView::rowsAboutToArrive(int first)
{
    Q_UNUSED(first);
    const QScrollBar *bar = verticalScrollBar();
    m_wasAtBottom = isAtBottom();
    m_distanceFromBottom = bar->maximum() - bar->value();
}

void MessageListView::rowsArrived(int first, int last)
{
    const int count = m_model.rowCount();
    if (m_anchor == Anchor::Bottom && count == last - first + 1)
        return; // the first rows: the list opens at the newest end
    if (last == count - 1) {
        // New messages at the bottom: followed only from the bottom; otherwise
        // the rows above are unchanged and the viewport stays.
        m_anchor = m_wasAtBottom ? Anchor::Bottom : Anchor::None;
    } else if (first == 0) {
        // An older page at the top: keep the distance to the newest end.
        m_anchor = m_wasAtBottom ? Anchor::Bottom : Anchor::DistanceFromBottom;
    }
}

void MessageListView::updateGeometries()
{
    QListView::updateGeometries();
    alignShortList();
    applyAnchor();
}

void MessageListView::alignShortList()
{
    // The newest message is at the bottom even when the rows do not fill the
    // view: the space left over goes above the oldest row.
    int gap = 0;
    const int rows = m_model.rowCount();
    if (rows > 0 && verticalScrollBar()->maximum() == 0) {
        const int content =
            visualRect(m_model.index(rows - 1)).bottom() - visualRect(m_model.index(0)).top() + 1;
        gap = std::max(0, viewport()->height() + m_topGap - content);
    }
    if (gap == m_topGap)
        return;
    m_topGap = gap;
    setViewportMargins(0, gap, 0, 0);
}

void MessageListView::resizeEvent(QResizeEvent *event)
{
    const bool atBottom = isAtBottom();
    // Rows are laid out at the width the list has with its scroll bar shown,
    // shown or not: their heights follow the list's width but never the bar,
    // which would otherwise appear and go as the heights change.
    const int rowWidth = std::max(0, contentsRect().width() - verticalScrollBar()->sizeHint().width());
    if (rowWidth != m_delegate->rowWidth()) {
        m_delegate->setRowWidth(rowWidth);
        scheduleDelayedItemsLayout();
    }
    QListView::resizeEvent(event);
    if (atBottom && m_anchor == Anchor::None)
        m_anchor = Anchor::Bottom;
}

void MessageListView::applyAnchor()
{
    if (m_anchor == Anchor::None)
        return;
    QScrollBar *bar = verticalScrollBar();
    m_anchoring = true;
    if (m_anchor == Anchor::Bottom)
        bar->setValue(bar->maximum());
    else
        bar->setValue(bar->maximum() - m_distanceFromBottom);
    m_anchoring = false;
    m_wasAtBottom = isAtBottom();
    // Bottom keeps holding while the layout settles (rows laid out in
    // batches); it is let go at the first scroll of the user's.
    if (m_anchor == Anchor::DistanceFromBottom)
        m_anchor = Anchor::None;
}

void MessageListView::jumpToListIndex(int listIndex)
{
    const int row = m_model.rowOfListIndex(listIndex);
    if (row < 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    const int from = bar->value();
    m_anchor = Anchor::None;
    // In a list whose newest end is the bottom, the start of the viewport is
    // its bottom edge.
    scrollTo(m_model.index(row), QAbstractItemView::PositionAtBottom);
    const int to = bar->value();
    if (to == from)
        return;
    bar->setValue(from);
    m_jump->stop();
    m_jump->setStartValue(from);
    m_jump->setEndValue(to);
    m_jump->start();
}

} // namespace zelko
