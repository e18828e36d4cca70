#pragma once

#include "im/records/conversation_rows.h"

#include <QMenu>
#include <QPointer>

#include <functional>

namespace zelko {

class AppContext;
class ConversationListModel;
class ConversationListView;

// A row menu whose entries marked `kKeepsOpen` run without closing it (the
// folder menu's "全部已读" and "全部静音").
class SessionRowMenu : public QMenu
{
    Q_OBJECT
public:
    static constexpr const char *kKeepsOpen = "keepsMenuOpen";

    using QMenu::QMenu;
    // The entry with that text, or null.
    QAction *entry(const QString &text) const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// What a click or a right click on a conversation row does, for the main
// list and the folder panel: opening a conversation or a folder, and the two
// row menus (the conversation menu and the folder menu) with their service
// calls. Dialogs asked from a menu open once the menu has closed, over `screen`.
class SessionRowActions
{
public:
    SessionRowActions(AppContext &context, QWidget *screen);

    // A click on a row: a folder row opens the folder panel; the open
    // conversation closes; any other conversation opens.
    void open(const ZelkoConversation &row);

    // The menu of a row (none for the collapsed-chats entry). `folderName` is
    // set for rows shown in the folder panel. The menu reports itself in
    // `selectMoreSessionProvider` while shown and deletes itself when closed.
    SessionRowMenu *buildMenu(const ZelkoConversation &row, const QString &folderName) const;
    // Builds the menu and pops it up at `globalPos`.
    void showMenu(const ZelkoConversation &row, const QString &folderName, const QPoint &globalPos) const;

    // Binds a list to the rows' shared states (open, under the pointer, menu
    // shown) and to these actions: a click opens, a right click shows the
    // menu of the row in the folder `folderName` gives ("" in the main list).
    void bindList(ConversationListView &list, ConversationListModel &model, std::function<QString()> folderName);

private:
    void addConversationEntries(SessionRowMenu &menu, const ImConversation &conversation, const QString &folderName) const;
    void addFolderEntries(SessionRowMenu &menu, const ZelkoConversation &row) const;
    // Runs `work` after the menu has closed (dialogs are modal).
    void later(std::function<void()> work) const;

    AppContext &m_context;
    QPointer<QWidget> m_screen;
};

} // namespace zelko
