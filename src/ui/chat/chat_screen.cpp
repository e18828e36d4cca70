/*
 * Lays out the chat screen as a fixed-width list column, a divider and the chat pane, and keeps
 * the search card floating over them. The folder panel and the search card follow state held by
 * the session service: each is set once in the constructor from the current value and afterwards
 * from the changed signal. The card is in no layout, so its geometry is worked out again on each
 * resize.
 */
#include "ui/chat/chat_screen.h"

#include "context/app_context.h"
#include "im/conversation/tim_session_service.h"
#include "ui/conversations/folder_panel.h"
#include "ui/conversations/conversation_column.h"
#include "ui/conversations/search_card.h"
#include "ui/components/right_slide_panel.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>

namespace zelko {

namespace {
const QColor kDivider = theme::paneDivider();
}

ChatSessionView::ChatSessionView(AppContext &context, QWidget *chatWindow, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    TimSessionService &sessions = context.timSessionService();
    setAccessibleName(tr("消息"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *column = new QWidget(this);
    column->setFixedWidth(kListWidth);
    auto *columnLayout = new QHBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new MiddleSessionList(context, column);
    columnLayout->addWidget(m_list);
    m_folderView = new HideSessionView(context);
    m_folderPanel = new RightSlidePanel(m_folderView, kListWidth, column);
    m_folderPanel->setOpen(sessions.showHideSessionProvider().value());
    connect(&sessions.showHideSessionProvider(), &StateSignals::changed, this,
            [this, &sessions] { m_folderPanel->setOpen(sessions.showHideSessionProvider().value()); });
    row->addWidget(column);

    auto *divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    divider->setPalette(QPalette(kDivider));
    row->addWidget(divider);

    // With no chat window given, a plain widget takes its place, so m_chatPane is not null for the
    // code below or for callers of chatPane().
    m_chatPane = chatWindow ? chatWindow : new QWidget;
    m_chatPane->setParent(this);
    m_chatPane->setAutoFillBackground(true);
    QPalette pane = m_chatPane->palette();
    pane.setColor(QPalette::Window, kDivider);
    m_chatPane->setPalette(pane);
    row->addWidget(m_chatPane, 1);

    m_search = new SearchResult(context, this);
    m_search->setVisible(!sessions.searchSessionProvider().value().isEmpty());
    connect(&sessions.searchSessionProvider(), &StateSignals::changed, this, [this, &sessions] {
        m_search->setVisible(!sessions.searchSessionProvider().value().isEmpty());
        // isVisible() is also false while a parent is hidden; placing and raising then wait until
        // the card can be seen.
        if (m_search->isVisible()) {
            placeSearch();
            m_search->raise();
        }
    });
    placeSearch();
}

void ChatSessionView::placeSearch()
{
    const int top = MiddleSessionList::kTopBarHeight;
    // A screen shorter than the top bar would give a negative height, which qMax turns into 0.
    // With a bar of 54, a height of 700 leaves the card 646.
    m_search->setGeometry(0, top, SearchResult::kWidth, qMax(0, height() - top));
    m_search->raise();
}

void ChatSessionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSearch();
}

} // namespace zelko
