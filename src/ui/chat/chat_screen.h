#pragma once

#include <QPointer>
#include <QWidget>

namespace zelko {

class AppContext;
class HideSessionView;
class MiddleSessionList;
class RightSlidePanel;
class SearchResult;

// The chat module's screen: the 240-wide conversation list column (with the
// folder panel sliding in over it), a 1-px divider, and the chat window
// filling the rest on the chat pane's grey. While the search text is not empty the search
// card floats over the left side, 340 wide, from 54 below the top.
class ChatSessionView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kListWidth = 240;

    // `chatWindow` is the chat window shown on the right (taken over); none
    // leaves an empty chat pane there.
    explicit ChatSessionView(AppContext &context, QWidget *chatWindow = nullptr, QWidget *parent = nullptr);

    MiddleSessionList *sessionList() const { return m_list; }
    HideSessionView *folderView() const { return m_folderView; }
    RightSlidePanel *folderPanel() const { return m_folderPanel; }
    SearchResult *searchResult() const { return m_search; }
    QWidget *chatPane() const { return m_chatPane; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSearch();

    AppContext &m_context;
    MiddleSessionList *m_list;
    HideSessionView *m_folderView;
    RightSlidePanel *m_folderPanel;
    SearchResult *m_search;
    QWidget *m_chatPane;
};

} // namespace zelko
