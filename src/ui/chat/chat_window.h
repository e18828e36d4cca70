#pragma once

#include "common/state.h"
#include "im/records/im_types.h"
#include "ui/chat/group_notice_page.h"
#include "ui/chat/message_list/message_list_view.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;

namespace zelko {

class AppContext;
class ChatHeader;
class GroupNoticeBar;
class MessageListModel;
class MessageListView;
class PinedMessageView;
class SendMsgView;
class TimMessageService;

// The right-hand pane of the chat module: the open conversation's header,
// its group-notice bar and pinned-message bar, the message list and the
// 180-high bottom area; empty while no conversation is open. Everything shown
// is read from shared state and follows its changes.
class KorvelPcApp : public QWidget
{
    Q_OBJECT
public:
    // The state the pane shows. The group record, the notice and the
    // settings-panel switch belong to the group service; while a source is
    // absent its part of the pane stays empty.
    struct Sources
    {
        TimMessageService &messages;
        State<std::optional<ImConversation>> &currentConversation;
        State<bool> &inputting;
        State<QMap<QString, ImUserStatus>> &userStatus;
        std::function<QString()> selfUserId;                                      // the account's chat_id
        std::function<std::optional<QString>(const QString &groupID)> groupRemark; // local group remark
        State<std::optional<ImGroupInfo>> *groupInfo = nullptr;   // `groupInfoProvider`
        State<std::optional<QString>> *groupNotice = nullptr;     // `groupNoticeCountProvider`
        State<bool> *showSetting = nullptr;                       // `showSettingProvider`
        State<bool> *showMoreSetting = nullptr;                   // `showMoreSettingProvider`
        State<std::optional<QString>> *settingType = nullptr;     // `settingTypeProvider`
        GroupNoticePage::Opener openUrl;                          // empty: the system's opener
        QString noticeDir;                                        // empty: the system's temporary directory
        // Makes the composer of the bottom area when the first conversation
        // opens (the composer service is made on first use); empty: none.
        std::function<SendMsgView *(QWidget *parent)> makeComposer;
        // Avatars, previews, downloads and profiles of the message rows.
        MessageListView::RowServices rowServices;
        // What clicks on message rows call outside the list (players,
        // viewers, dialogs, menus).
        MessageRowActions::Actions rowActions;
    };

    // The sources of the client's state container.
    static Sources sourcesOf(AppContext &context);

    explicit KorvelPcApp(Sources sources, QWidget *parent = nullptr);
    ~KorvelPcApp() override;

    // Places the settings panel (a RightSlidePanel holding ChatSettingView)
    // over the message list and the bottom area, 260 wide at the right edge,
    // shown while `showSettingProvider` is true; a click on the rest of that
    // area closes it.
    void setSettingsPanel(QWidget *panel);

    MessageListView *messageList() const { return m_list; }
    MessageListModel *messageModel() const { return m_model; }
    // The composer, once a conversation was opened.
    SendMsgView *composer() const { return m_composer; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshSettingsPanel();
    void openNotice();
    QWidget *buildBottomArea();

    Sources m_sources;
    QStackedWidget *m_pages;
    ChatHeader *m_header;
    GroupNoticeBar *m_noticeBar;
    PinedMessageView *m_pinned;
    MessageListModel *m_model;
    MessageListView *m_list;
    QWidget *m_lower;      // message list + bottom area: the settings panel's space
    QWidget *m_scrim;      // the transparent layer under the settings panel
    QPointer<QWidget> m_settingsPanel;
    QWidget *m_bottom = nullptr;
    SendMsgView *m_composer = nullptr;
};

} // namespace zelko
