/*
 * Turns clicks and menu picks on a conversation row into service calls. bindList ties a list to
 * three shared states (open, hovered, menu shown): the list's signals lead to writes of those
 * states, and a change of one of them pushes all three IDs back into the list. A click goes to
 * open; a menu request goes through showMenu to buildMenu, which fills a one-off menu from the row
 * as it is at that moment. The menu handlers work on copies taken then, and those that need a
 * dialog pass their work to later.
 */
#include "ui/conversations/conversation_row_actions.h"

#include "common/logging.h"
#include "context/app_context.h"
#include "im/conversation/tim_session_service.h"
#include "im/group/tim_group_service.h"
#include "im/message/tim_message_service.h"
#include "ui/conversations/conversation_list_model.h"
#include "ui/conversations/conversation_list_view.h"
#include "ui/components/list_icons.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/theme/palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace zelko {

namespace {

const QColor kEntryColour = theme::inkText();
const QColor kDeleteColour = theme::dangerText();

// The menu owns the returned action, so callers only connect to it and never delete it. The colour
// goes into the icon alone; the text keeps the menu's own colour.
QAction *addEntry(QMenu &menu, const QString &text, ListIcons::Kind icon, int iconSize,
                  const QColor &colour = kEntryColour)
{
    QAction *action = menu.addAction(ListIcons::icon(icon, iconSize, colour), text);
    return action;
}

} // namespace

// Compares the full visible text and returns the first match, so a toggling entry is found only
// under the label it was built with, e.g. "取消置顶" for a pinned row.
QAction *SessionRowMenu::entry(const QString &text) const
{
    for (QAction *action : actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// QMenu's own handler closes the menu when it activates an entry. For an enabled entry with the
// kKeepsOpen property the action is triggered here and the base handler is skipped, which leaves
// the menu up. Every other release, also one on no entry, takes the normal path.
void SessionRowMenu::mouseReleaseEvent(QMouseEvent *event)
{
    QAction *action = actionAt(event->position().toPoint());
    if (action && action->isEnabled() && action->property(kKeepsOpen).toBool()) {
        action->trigger();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}

// The keyboard counterpart of the mouse handler: Return and keypad Enter on the highlighted entry
// trigger it without reaching QMenu, which would close the menu.
void SessionRowMenu::keyPressEvent(QKeyEvent *event)
{
    QAction *action = activeAction();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && action && action->isEnabled() &&
        action->property(kKeepsOpen).toBool()) {
        action->trigger();
        return;
    }
    QMenu::keyPressEvent(event);
}

// The context is kept by reference and must outlive this object. The screen is held in a QPointer,
// which turns null once the widget is destroyed.
SessionRowActions::SessionRowActions(AppContext &context, QWidget *screen) : m_context(context), m_screen(screen) {}

void SessionRowActions::open(const ZelkoConversation &row)
{
    // The chat settings panel closes first (from its sub-page too).
    TimGroupService &groups = m_context.timGroupService();
    if (groups.showMoreSettingProvider().value()) {
        // The sub-page choice is reset before its panel is hidden, so listeners to the second
        // change already find no setting type.
        groups.settingTypeProvider().set(std::nullopt);
        groups.showMoreSettingProvider().set(false);
    }
    groups.showSettingProvider().set(false);

    TimSessionService &sessions = m_context.timSessionService();
    const ImConversation &conversation = row.conversation;
    // Folder rows return before the comparison below, so a second click on a folder selects it
    // again and does not close the chat window.
    if (row.isFolder()) {
        sessions._selectSession(conversation); // opens the folder panel
        return;
    }
    const std::optional<ImConversation> &open = sessions.currentConversationProvider().value();
    // Rows are matched by ID because the stored conversation is a separate record whose other
    // fields may differ. With A open, a click on B selects B, and a click on A empties the state.
    if (open && open->conversationID == conversation.conversationID) {
        // A second click on the open conversation closes the chat window.
        sessions.currentConversationProvider().set(std::nullopt);
        return;
    }
    sessions._selectSession(conversation);
}

// The handlers hold references to the model, the services and this object, and are dropped only
// when the list is destroyed. All of these must therefore live at least as long as the list.
void SessionRowActions::bindList(ConversationListView &list, ConversationListModel &model,
                                 std::function<QString()> folderName)
{
    TimSessionService &sessions = m_context.timSessionService();
    const auto refreshRowStates = [&list, &sessions] {
        const auto idOf = [](const std::optional<ImConversation> &c) { return c ? c->conversationID : QString(); };
        list.setRowStates(idOf(sessions.currentConversationProvider().value()),
                          idOf(sessions.moveConversationProvider().value()),
                          idOf(sessions.selectMoreSessionProvider().value()));
    };
    // The changed signal is declared in the StateSignals base, so the casts let one loop connect
    // all three. With the list as context object, the connections end with it.
    for (StateSignals *state : {static_cast<StateSignals *>(&sessions.currentConversationProvider()),
                                static_cast<StateSignals *>(&sessions.moveConversationProvider()),
                                static_cast<StateSignals *>(&sessions.selectMoreSessionProvider())})
        QObject::connect(state, &StateSignals::changed, &list, refreshRowStates);
    // The signals report later changes only; this call gives the list the states that were already
    // set before it was bound.
    refreshRowStates();

    // An ID without a row, such as the "" sent when the pointer leaves, must give a negative index
    // from the model; the hover state is then emptied. The list is repainted through
    // refreshRowStates once the state reports its change.
    QObject::connect(&list, &ConversationListView::hoveredRowChanged, &list, [&model, &sessions](const QString &id) {
        const int row = model.rowOf(id);
        sessions.moveConversationProvider().set(row >= 0 ? std::optional(model.rowAt(row).conversation)
                                                         : std::nullopt);
    });
    QObject::connect(&list, &ConversationListView::rowClicked, &list,
                     [this, &model](const QModelIndex &index) { open(model.rowAt(index.row())); });
    // folderName is called on each request and not at binding time, so a panel that moves to
    // another folder gets the right name. The function must not be empty, as calling an empty
    // std::function throws.
    QObject::connect(&list, &ConversationListView::rowMenuRequested, &list,
                     [this, &model, folderName = std::move(folderName)](const QModelIndex &index, const QPoint &at) {
                         showMenu(model.rowAt(index.row()), folderName(), at);
                     });
}

// A zero timer fires on a later pass of the event loop, after the current handler has returned.
// The screen is the timer's context: if it is gone now or goes before the timer fires, the work is
// dropped. The work must not refer to the menu, which may be deleted by then.
void SessionRowActions::later(std::function<void()> work) const
{
    if (m_screen)
        QTimer::singleShot(0, m_screen.data(), std::move(work));
}

// Callers must expect null. The menu is a child of the screen and is deleted on close, so one that
// is built but never shown stays until the screen goes.
SessionRowMenu *SessionRowActions::buildMenu(const ZelkoConversation &row, const QString &folderName) const
{
    if (ConversationId::isCollapsedChats(row.conversation.conversationID))
        return nullptr;
    auto *menu = new SessionRowMenu(m_screen);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QObject::tr("会话菜单"));
    QFont font = menu->font();
    font.setPixelSize(13);
    menu->setFont(font);
    if (row.isFolder())
        addFolderEntries(*menu, row);
    else
        addConversationEntries(*menu, row.conversation, folderName);

    State<std::optional<ImConversation>> &selectMore = m_context.timSessionService().selectMoreSessionProvider();
    const ImConversation conversation = row.conversation;
    // The handlers capture a copy of the conversation, since the row reference need not outlive
    // this call. Showing and hiding are paired, so the state empties however the menu is closed.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&selectMore, conversation] { selectMore.set(conversation); });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [&selectMore] { selectMore.set(std::nullopt); });
    return menu;
}

void SessionRowActions::showMenu(const ZelkoConversation &row, const QString &folderName, const QPoint &globalPos) const
{
    // popup returns at once, unlike exec; the menu then lives on its own until it closes.
    if (SessionRowMenu *menu = buildMenu(row, folderName))
        menu->popup(globalPos);
}

void SessionRowActions::addConversationEntries(SessionRowMenu &menu, const ImConversation &conversation,
                                               const QString &folderName) const
{
    AppContext &context = m_context;
    TimSessionService &sessions = context.timSessionService();
    const bool inFolder = !folderName.isEmpty();

    if (!inFolder) {
        // Label and action share this one value, so the entry does what it says even if the pin
        // changes while the menu is up. For a pinned row it reads "取消置顶" and calls pinConversation
        // with false.
        const bool pinned = conversation.isPinned;
        QAction *pin = addEntry(menu, pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶聊天"),
                                pinned ? ListIcons::Kind::PinBottom : ListIcons::Kind::PinTop, 18);
        QObject::connect(pin, &QAction::triggered, &menu, [&sessions, conversation, pinned] {
            // The hover state is emptied before the pin call, so the row no longer counts as
            // hovered when its pinned flag changes.
            sessions.moveConversationProvider().set(std::nullopt);
            sessions.pinConversation(conversation, !pinned);
        });
    }

    const bool unread = conversation.unreadCount >= 1;
    QAction *read = addEntry(menu, unread ? QStringLiteral("标记已读") : QStringLiteral("标记未读"),
                             ListIcons::Kind::Quote, 18);
    QObject::connect(read, &QAction::triggered, &menu, [&sessions, conversation, unread] {
        // The service keeps no "unread" mark of its own: marking unread only
        // closes the menu; marking read clears the unread count.
        if (unread)
            sessions.cleanSessionUnreadCount(conversation.conversationID);
    });

    const bool notifying = conversation.recvOpt == ImReceiveOpt::Receive;
    QAction *mute = addEntry(menu, notifying ? QStringLiteral("消息免打扰") : QStringLiteral("允许消息通知"),
                             notifying ? ListIcons::Kind::NotificationsOff : ListIcons::Kind::NotificationsOn, 14);
    QObject::connect(mute, &QAction::triggered, &menu, [&context, conversation, notifying] {
        const auto optionalOf = [](const QString &text) {
            return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        };
        // Empty IDs are passed as no value. For a conversation with only a user ID that still
        // notifies, the call gets no group, true to mute, and that user ID.
        context.timMessageService().setMessageNotNotify(optionalOf(conversation.groupID), notifying,
                                                        optionalOf(conversation.userID));
    });

    if (!inFolder) {
        addEntry(menu, QStringLiteral("收进折叠聊天"), ListIcons::Kind::Expand, 14); // closes the menu only
    } else {
        const QString text = ConversationId::isCollapsedChats(conversation.conversationID)
                                 ? QStringLiteral("移出折叠聊天")
                                 : QStringLiteral("移出该分组");
        QAction *out = addEntry(menu, text, ListIcons::Kind::Expand, 14);
        QObject::connect(out, &QAction::triggered, &menu, [&sessions, folderName, conversation] {
            sessions.removeHideConversation(folderName, conversation);
        });
    }

    QAction *remove = addEntry(menu, QStringLiteral("删除"), ListIcons::Kind::Delete, 16, kDeleteColour);
    QPointer<QWidget> screen = m_screen;
    QObject::connect(remove, &QAction::triggered, &menu, [this, &sessions, screen, conversation] {
        // The inner handler makes its own copies because the menu and its connections may be gone
        // when it runs. Only an explicit true deletes; false and an empty answer both leave the
        // conversation alone.
        later([&sessions, screen, conversation] {
            if (ConfirmDialog::ask(screen, QStringLiteral("确认删除该聊天会话")) == std::optional(true))
                sessions.deleteConversation(conversation);
        });
    });
}

// Both "all" entries keep the menu open and can be picked repeatedly; each time they pass the same
// copy of the row taken when the menu was built.
void SessionRowActions::addFolderEntries(SessionRowMenu &menu, const ZelkoConversation &row) const
{
    TimSessionService &sessions = m_context.timSessionService();
    QAction *readAll = addEntry(menu, QStringLiteral("全部已读"), ListIcons::Kind::ReadAll, 18);
    readAll->setProperty(SessionRowMenu::kKeepsOpen, true);
    QObject::connect(readAll, &QAction::triggered, &menu, [&sessions, row] { sessions.markAllUnread(row); });

    QAction *muteAll = addEntry(menu, QStringLiteral("全部静音"), ListIcons::Kind::NotificationsOff, 18);
    muteAll->setProperty(SessionRowMenu::kKeepsOpen, true);
    QObject::connect(muteAll, &QAction::triggered, &menu, [&sessions, row] { sessions.markAllNotNotify(row); });

    QPointer<QWidget> screen = m_screen;
    const QString currentName = row.conversation.showName;
    // The row's own folder name wins; without one, the name is derived from the conversation ID.
    const QString folderName = row.folderName.value_or(ConversationId::folderName(row.conversation.conversationID));
    QAction *rename = addEntry(menu, QStringLiteral("重命名"), ListIcons::Kind::Rename, 18);
    QObject::connect(rename, &QAction::triggered, &menu, [this, &sessions, screen, currentName] {
        later([&sessions, screen, currentName] {
            const std::optional<QString> name =
                InputDialog::ask(screen, InputDialog::Options{QStringLiteral("输入新的分组名"), {}, {}, 100, true});
            // A cancelled dialog gives no value and an empty entry gives an empty name; neither
            // reaches the service.
            if (name && !name->isEmpty())
                sessions.renameGroup(*name, currentName);
        });
    });

    QAction *remove = addEntry(menu, QStringLiteral("删除"), ListIcons::Kind::Delete, 16, kDeleteColour);
    QObject::connect(remove, &QAction::triggered, &menu, [this, &sessions, screen, folderName] {
        later([&sessions, screen, folderName] {
            if (ConfirmDialog::ask(screen, QStringLiteral("确认删除该分组")) == std::optional(true))
                sessions.removeHideGroup(folderName);
        });
    });
}

} // namespace zelko
