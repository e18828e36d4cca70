/*
 * Fills a panel with one folder's conversations beneath a back button and the folder's name. The
 * constructor wires everything once: the session service and the status provider hold the state,
 * and a change in the hidden-session list or the statuses runs refreshRows, which passes fresh
 * rows to the notifier that the list model reads. The title follows the current-group provider
 * through its own connection. The back button only sets a provider to false, so whoever listens to
 * that provider takes the panel away.
 */
#include "ui/conversations/folder_panel.h"

#include "account/storage_service.h"
#include "context/app_context.h"
#include "im/conversation/session_rows.h"
#include "im/conversation/tim_session_service.h"
#include "im/tim_service.h"
#include "ui/conversations/conversation_list_model.h"
#include "ui/conversations/conversation_list_view.h"
#include "ui/components/list_icons.h"
#include "ui/conversations/conversation_row_actions.h"
#include "ui/media/avatar_cache.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelko {

HideSessionView::HideSessionView(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_actions(std::make_unique<SessionRowActions>(context, this))
{
    TimSessionService &sessions = context.timSessionService();
    setAutoFillBackground(true);
    setPalette(QPalette(theme::cardSurface()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(6, 0, 12, 0);
    m_back = new QToolButton(this);
    m_back->setIcon(ListIcons::icon(ListIcons::Kind::Back, 18, theme::backIcon()));
    m_back->setAutoRaise(true);
    m_back->setAccessibleName(tr("返回"));
    m_back->setToolTip(tr("返回"));
    header->addWidget(m_back);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    theme::setTextLook(*m_title, theme::headingText(), 14);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setAccessibleName(tr("分组名称"));
    header->addWidget(m_title, 1);
    column->addLayout(header);

    StorageService *storage = &context.storageService();
    m_rows = new SessionListNotifier(this);
    // Picks the name shown for a row. A group with showName "Team" and a stored remark "Ops" reads
    // "Ops"; with a missing or empty remark it stays "Team". Conversations without a groupID skip
    // the lookup. The storage service is held by raw pointer, so it must outlive the model.
    m_model = new ConversationListModel(
        [storage](const ImConversation &c) {
            if (!c.groupID.isEmpty()) {
                const std::optional<QString> remark = storage->getGroupRemark(c.groupID);
                if (remark && !remark->isEmpty())
                    return *remark;
            }
            return c.showName;
        },
        this);
    m_model->setSource(*m_rows);
    m_model->setDrafts(&context.conversationDrafts());
    m_model->setSelfUserId([&context] { return context.timService().loggedInUser(); });
    m_list = new ConversationListView(*m_model, AvatarCache::of(context.headManager()), this);
    m_list->setDragAndDrop(false);
    m_list->setAccessibleName(tr("分组会话列表"));
    column->addWidget(m_list, 1);

    connect(m_back, &QToolButton::clicked, this, [&sessions] { sessions.showHideSessionProvider().set(false); });
    connect(&sessions.currentGroupSessionProvider(), &StateSignals::changed, this,
            [this, &sessions] { m_title->setText(sessions.currentGroupSessionProvider().value()); });
    // The connection reports later changes only, so the present name has to be set once by hand;
    // the refreshRows call below does the same for the rows.
    m_title->setText(sessions.currentGroupSessionProvider().value());
    connect(&sessions.hideSessionListProvider(), &StateSignals::changed, this, &HideSessionView::refreshRows);
    connect(&context.userStatusProvider(), &StateSignals::changed, this, &HideSessionView::refreshRows);
    refreshRows();
    m_actions->bindList(*m_list, *m_model, [&sessions] { return sessions.currentGroupSessionProvider().value(); });
}

// Defined here, where SessionRowActions is a complete type: the header only forward-declares it,
// and the unique_ptr needs the full type to delete it.
HideSessionView::~HideSessionView() = default;

// Rebuilds the rows from scratch in the provider's order, pairing each conversation with the
// online status looked up by its userID.
void HideSessionView::refreshRows()
{
    const QMap<QString, ImUserStatus> &statuses = m_context.userStatusProvider().value();
    QList<ZelkoConversation> rows;
    for (const ImConversation &conversation : m_context.timSessionService().hideSessionListProvider().value()) {
        ZelkoConversation row;
        row.conversation = conversation;
        row.onlineStatus = onlineStatusOf(statuses, conversation.userID);
        rows.append(row);
    }
    m_rows->buildSessionList(rows);
}

} // namespace zelko
