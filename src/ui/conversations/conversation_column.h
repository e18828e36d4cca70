#pragma once

#include "im/records/contact_records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace zelko {

class AppContext;
class ConversationListModel;
class ConversationListView;
class SessionRowActions;

// The conversation list column: the search box, the "+" menu, the IM
// connection state while the session is not up, and the rows of
// `sessionListProvider` (click to open, right click for the row menu, drag a
// row onto a folder to put it in).
class MiddleSessionList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTopBarHeight = 54;

    // Creates a group of the chosen friends (the group service's
    // createGroup): true on success.
    using GroupCreator = std::function<QCoro::Task<bool>(QList<FriendInfo>)>;

    explicit MiddleSessionList(AppContext &context, QWidget *parent = nullptr);
    ~MiddleSessionList() override;

    void setGroupCreator(GroupCreator creator) { m_createGroup = std::move(creator); }

    QLineEdit *searchField() const { return m_search; }
    QToolButton *moreButton() const { return m_more; }
    QMenu *moreMenu() const { return m_moreMenu; }
    QLabel *connectionLabel() const { return m_connection; }
    ConversationListView *listView() const { return m_list; }
    ConversationListModel *model() const { return m_model; }
    SessionRowActions &rowActions() const { return *m_actions; }

    // "发起群聊": the picker of friends, then the group creation.
    QCoro::Task<void> startGroup();
    // "新建分组": the folder name, then the folder's creation.
    QCoro::Task<void> createFolder();

private:
    void showConnection();
    void showBanner(const QString &text);
    QCoro::Task<void> dropOnto(QString draggedId, QString targetId);

    AppContext &m_context;
    QLineEdit *m_search;
    QToolButton *m_more;
    QMenu *m_moreMenu;
    QLabel *m_connection;
    ConversationListModel *m_model;
    ConversationListView *m_list;
    std::unique_ptr<SessionRowActions> m_actions;
    GroupCreator m_createGroup;
};

} // namespace zelko
