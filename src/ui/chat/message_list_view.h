#pragma once

#include <QListView>
#include <QPointer>

class QPropertyAnimation;

namespace zelko {

class MessageListModel;
class TimMessageService;

// The chat window's message list: one painted view, the newest message at the
// bottom. It opens at the newest message; an older page that arrives at the
// top leaves what the user sees where it is; a new message at the bottom is
// followed only when the list was already at the bottom. Scrolling reports
// its distance from the newest end to the message service (which loads the
// next older page near the oldest end), and the service's jump requests
// scroll the located row into view.
class MessageListView : public QListView
{
    Q_OBJECT
public:
    MessageListView(MessageListModel &model, TimMessageService &messages, QWidget *parent = nullptr);

    // The newest message is in view (within a couple of pixels of the end).
    bool isAtBottom() const;
    void scrollToNewest();

protected:
    void updateGeometries() override;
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
    Anchor m_anchor = Anchor::Bottom;
    int m_distanceFromBottom = 0;
    bool m_wasAtBottom = true;
    bool m_anchoring = false;
    int m_topGap = 0; // a list shorter than the view sits at its bottom
    QPropertyAnimation *m_jump = nullptr;
};

} // namespace zelko
