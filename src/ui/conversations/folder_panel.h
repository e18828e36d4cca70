#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QToolButton;

namespace zelko {

class AppContext;
class ConversationListModel;
class ConversationListView;
class SessionListNotifier;
class SessionRowActions;

// The folder panel: a back button with the folder's name, then the
// conversations of `hideSessionListProvider` as rows (with the peers' online
// statuses, not draggable) whose menu is the folder variant.
class HideSessionView : public QWidget
{
    Q_OBJECT
public:
    explicit HideSessionView(AppContext &context, QWidget *parent = nullptr);
    ~HideSessionView() override;

    QToolButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }
    ConversationListView *listView() const { return m_list; }
    ConversationListModel *model() const { return m_model; }
    SessionRowActions &rowActions() const { return *m_actions; }

private:
    void refreshRows();

    AppContext &m_context;
    QToolButton *m_back;
    QLabel *m_title;
    SessionListNotifier *m_rows; // the folder's members as rows
    ConversationListModel *m_model;
    ConversationListView *m_list;
    std::unique_ptr<SessionRowActions> m_actions;
};

} // namespace zelko
