#pragma once

#include "im/records/im_types.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace zelko {

class ElidedLabel;
class FlatButton;

// The 60-high top of the chat window: the conversation's title (the group's
// local remark, else its show name, with the member count once the group
// record is known), for a one-to-one chat the peer's online dot with "在线" /
// "离线" and, while the peer types, "正在输入...", and the "more" button that
// toggles the settings panel.
class ChatHeader : public QWidget
{
    Q_OBJECT
public:
    struct Facts
    {
        ImConversation conversation;
        std::optional<QString> groupRemark;
        std::optional<ImGroupInfo> groupInfo;
        std::optional<ImUserStatus> peerStatus; // none: not in the presence map
        bool peerTyping = false;
    };

    explicit ChatHeader(QWidget *parent = nullptr);

    void setFacts(const Facts &facts);

    // The title text as composed from the facts.
    static QString titleOf(const Facts &facts);
    // The title label: the full title is its accessible name.
    const ElidedLabel &title() const { return *m_title; }

signals:
    void moreClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ElidedLabel *m_title;
    QWidget *m_statusLine;
    QWidget *m_dot;
    QLabel *m_presence;
    QLabel *m_typing;
    FlatButton *m_more;
};

} // namespace zelko
