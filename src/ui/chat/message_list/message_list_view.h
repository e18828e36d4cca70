#pragma once

#include "ui/chat/message_list/message_row_actions.h"
#include "ui/chat/message_list/message_row_delegate.h"

#include <QListView>
#include <QPointer>

class QPropertyAnimation;

namespace zelko {

class AvatarCache;
class FileCache;
class MessageListModel;
class TimMessageService;
class TimUserService;

// What the message rows need besides the message service: avatars, preview
// pictures, downloads and profiles (absent ones leave their part out).
struct MessageListRowServices
{
    TimUserService *users = nullptr;
    FileCache *fileManager = nullptr;
    FileCache *cacheManager = nullptr;
    AvatarCache *avatars = nullptr;
};

// The chat window's message list: one painted view, the newest message at the
// bottom. It opens at the newest message; an older page that arrives at the
// top leaves what the user sees where it is; a new message at the bottom is
// followed only when the list was already at the bottom. Scrolling reports
// its distance from the newest end to the message service (which loads the
// next older page near the oldest end), and the service's jump requests
// scroll the located row into view. The rows are painted by
// MessageRowDelegate; clicks, drags and right clicks go to MessageRowActions.
class MessageListView : public QListView
{
    Q_OBJECT
public:
    using RowServices = MessageListRowServices;

    MessageListView(MessageListModel &model, TimMessageService &messages, RowServices services = {},
                    MessageRowActions::Actions actions = {}, QWidget *parent = nullptr);

    // The facts every row shares: who is signed in, group or not, multi-select.
    void setFacts(const MessageRowGeometry::Facts &facts);
    MessageRowDelegate &rowDelegate() const { return *m_delegate; }
    MessageRowActions &rowActions() const { return *m_actions; }

    // The newest message is in view (within a couple of pixels of the end).
    bool isAtBottom() const;
    void scrollToNewest();

protected:
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Anchor {
        None,
        Bottom,            // show the newest end
        DistanceFromBottom // keep the content below the viewport as it is
    };

    void rowsAboutToArrive(int first);
    void rowsArrived(int first, int last);
    void applyAnchor();
    void alignShortList();
    void jumpToListIndex(int listIndex);

    MessageListModel &m_model;
    QPointer<TimMessageService> m_messages;
    MessageRowDelegate *m_delegate;
    MessageRowActions *m_actions;
    Anchor m_anchor = Anchor::Bottom;
    int m_distanceFromBottom = 0;
    bool m_wasAtBottom = true;
    bool m_anchoring = false;
    int m_topGap = 0; // a list shorter than the view sits at its bottom
    QPropertyAnimation *m_jump = nullptr;
};

} // namespace zelko
