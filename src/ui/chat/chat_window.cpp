/*
 * Shows the open conversation and keeps it in step with shared state. sourcesOf() gathers states
 * and callbacks from the client's context; the constructor builds the widgets, apart from the
 * composer, and connects the states to refresh(), which reads the current values again and pushes
 * them into the header, list and bars. Clicks on the header button and beside the settings panel
 * go the other way: they write state, and the change signal brings the result back to the screen.
 * The settings panel lies over the list and bottom area outside the layouts, placed by
 * refreshSettingsPanel().
 */
#include "ui/chat/chat_window.h"

#include "account/storage_service.h"
#include "context/app_context.h"
#include "im/group/tim_group_service.h"
#include "im/message/tim_message_service.h"
#include "im/tim_service.h"
#include "platform/system_opener.h"
#include "ui/chat/chat_header.h"
#include "ui/chat/group_notice_bar.h"
#include "ui/chat/message_list/message_list_model.h"
#include "ui/chat/message_list/message_list_view.h"
#include "ui/chat/pinned_message_view.h"
#include "ui/composer/send_msg_view.h"
#include "ui/components/flat_button.h"
#include "ui/media/avatar_cache.h"
#include "ui/media/media_actions.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zelko {

namespace {

constexpr int kBottomHeight = 180;
constexpr int kSettingsWidth = 260;

// A plain area painted in one colour with an optional top rule.
class Surface : public QWidget
{
public:
    Surface(const QColor &fill, bool topRule, QWidget *parent) : QWidget(parent), m_fill(fill), m_topRule(topRule) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_fill);
        // Painted after the fill, which would otherwise cover the rule.
        if (m_topRule)
            painter.fillRect(QRect(0, 0, width(), 1), theme::barDivider());
    }

private:
    QColor m_fill;
    bool m_topRule;
};

} // namespace

// The result holds references, raw pointers and lambdas into the context, so the context must
// outlive a pane built from it.
KorvelPcApp::Sources KorvelPcApp::sourcesOf(AppContext &context)
{
    Sources sources{context.timMessageService(), context.currentConversationProvider(),
                    context.inputtingProvider(), context.userStatusProvider()};
    AppContext *ctx = &context;
    // Own messages are those of the user signed in to the IM service (the
    // account's chat_id; the login record's while the IM login is pending).
    sources.selfUserId = [ctx] {
        // Asked again at each refresh(), so the answer moves from the login record to the IM user
        // at the first refresh after that login is done.
        const QString imUser = ctx->timService().loggedInUser();
        if (!imUser.isEmpty())
            return imUser;
        const LoginState &state = ctx->loginProvider().value();
        return state.data ? state.data->userInfo.chatId : QString();
    };
    sources.groupRemark = [ctx](const QString &groupID) { return ctx->storageService().getGroupRemark(groupID); };
    TimGroupService &groups = context.timGroupService();
    sources.groupInfo = &groups.groupInfoProvider();
    sources.groupNotice = &groups.groupNoticeCountProvider();
    sources.showSetting = &groups.showSettingProvider();
    sources.showMoreSetting = &groups.showMoreSettingProvider();
    sources.settingType = &groups.settingTypeProvider();
    sources.makeComposer = [ctx](QWidget *parent) { return new SendMsgView(SendMsgView::sourcesOf(*ctx), parent); };
    sources.rowServices = {&context.timUserService(), &context.fileManager(), &context.cacheManager(),
                           &AvatarCache::of(context.headManager())};
    // Voice clips and videos play through the sound and video module, which
    // is loaded at the first click, not at start.
    auto media = std::make_shared<MediaActions>(&context.cacheManager());
    // Both lambdas share one MediaActions, which is freed when the last copy of either is gone.
    sources.rowActions.playSound = [media](const MediaSource &clip) { media->playSound(clip); };
    sources.rowActions.openVideo = [media](const QString &videoFile) {
        // Looked up at the click, so the video gets the window that is active then.
        media->openVideo(videoFile, QApplication::activeWindow());
    };
    return sources;
}

KorvelPcApp::KorvelPcApp(Sources sources, QWidget *parent) : QWidget(parent), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("korvelPcApp"));
    if (!m_sources.openUrl)
        m_sources.openUrl = [](const QUrl &url) { return openInSystem(url); };

    m_pages = new QStackedWidget(this);
    auto *empty = new Surface(theme::chatPaneBackground(), false, m_pages);
    empty->setObjectName(QStringLiteral("emptyPane"));
    // refresh() picks the pages by index, so the empty pane has to be added first (0) and the chat
    // second (1).
    m_pages->addWidget(empty);

    auto *chat = new Surface(theme::chatPaneBackground(), false, m_pages);
    chat->setObjectName(QStringLiteral("chatPane"));
    m_header = new ChatHeader(chat);
    m_noticeBar = new GroupNoticeBar(chat);
    m_pinned = new PinedMessageView(m_sources.messages, chat);

    m_lower = new QWidget(chat);
    m_model = new MessageListModel(m_sources.messages.messageListProvider(),
                                   m_sources.messages.findLocationMessageProvider(), this);
    m_list = new MessageListView(*m_model, m_sources.messages, m_sources.rowServices, m_sources.rowActions, m_lower);
    auto *lowerLayout = new QVBoxLayout(m_lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    lowerLayout->addWidget(m_list, 1);
    lowerLayout->addWidget(buildBottomArea());

    // The layer that takes clicks beside the open settings panel.
    m_scrim = new QWidget(m_lower);
    m_scrim->setObjectName(QStringLiteral("settingsScrim"));
    m_scrim->setAttribute(Qt::WA_NoSystemBackground);
    m_scrim->installEventFilter(this);
    m_scrim->hide();
    // The lower area also changes height when the notice or pinned bar comes or goes, without a
    // resize of the whole pane, so its own Resize events are followed. The scrim has to exist by
    // now, since refreshSettingsPanel() uses it.
    m_lower->installEventFilter(this);

    auto *chatLayout = new QVBoxLayout(chat);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    chatLayout->setSpacing(0);
    chatLayout->addWidget(m_header);
    chatLayout->addWidget(m_noticeBar);
    chatLayout->addWidget(m_pinned);
    chatLayout->addWidget(m_lower, 1);
    m_pages->addWidget(chat);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // Flips the state and touches no widget; the connection to refreshSettingsPanel() further down
    // shows or hides the panel.
    connect(m_header, &ChatHeader::moreClicked, this, [this] {
        if (m_sources.showSetting)
            m_sources.showSetting->set(!m_sources.showSetting->value());
    });
    connect(m_noticeBar, &GroupNoticeBar::clicked, this, &KorvelPcApp::openNotice);

    // The pointer sources are optional, so a null one is passed over; refresh() makes the same
    // check before reading them.
    const auto watch = [this](StateSignals *state) {
        if (state)
            connect(state, &StateSignals::changed, this, &KorvelPcApp::refresh);
    };
    watch(&m_sources.currentConversation);
    watch(&m_sources.inputting);
    watch(&m_sources.userStatus);
    watch(&m_sources.messages.pinedMessageListProvider());
    watch(&m_sources.messages.enableSelectMessageProvider());
    watch(m_sources.groupInfo);
    watch(m_sources.groupNotice);
    if (m_sources.showSetting)
        connect(m_sources.showSetting, &StateSignals::changed, this, &KorvelPcApp::refreshSettingsPanel);
    // The signals report later changes, not the values already there, so the first display is made
    // by hand.
    refresh();
}

KorvelPcApp::~KorvelPcApp() = default;

QWidget *KorvelPcApp::buildBottomArea()
{
    m_bottom = new Surface(theme::cardSurface(), true, m_lower);
    m_bottom->setObjectName(QStringLiteral("bottomArea"));
    m_bottom->setFixedHeight(kBottomHeight);
    auto *layout = new QVBoxLayout(m_bottom);
    // One pixel stays free at the top, so that the composer does not cover the rule painted there.
    layout->setContentsMargins(0, 1, 0, 0);
    return m_bottom;
}

void KorvelPcApp::refresh()
{
    const std::optional<ImConversation> &open = m_sources.currentConversation.value();
    if (!open) {
        // The chat page keeps its last content, unseen behind the empty page; the next
        // conversation opened overwrites it below.
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);
    // Made once, when the first conversation opens, and kept for the ones that follow. m_bottom
    // already has its layout from buildBottomArea().
    if (!m_composer && m_sources.makeComposer) {
        m_composer = m_sources.makeComposer(m_bottom);
        m_bottom->layout()->addWidget(m_composer);
        // The row appears at once (the service inserts it): show it.
        connect(m_composer, &SendMsgView::sent, m_list, &MessageListView::scrollToNewest);
    }
    const QString self = m_sources.selfUserId ? m_sources.selfUserId() : QString();
    m_model->setSelfUserId(self);
    const bool group = !open->groupID.isEmpty();
    m_list->setFacts({self, group, m_sources.messages.enableSelectMessageProvider().value(),
                      &m_sources.messages.sentFiles()});

    // Filled from scratch each time, so a field with no source or no match stays empty. If the
    // record of group A is still loaded when group B opens, groupInfo stays unset and the title
    // has no member count until B's record arrives and causes another refresh.
    ChatHeader::Facts facts;
    facts.conversation = *open;
    if (group && m_sources.groupRemark)
        facts.groupRemark = m_sources.groupRemark(open->groupID);
    // The group record of another conversation is not this one's.
    if (m_sources.groupInfo && m_sources.groupInfo->value() && m_sources.groupInfo->value()->groupID == open->groupID)
        facts.groupInfo = m_sources.groupInfo->value();
    // A peer without an entry leaves peerStatus unset, which the header can tell apart from a
    // known status.
    const QMap<QString, ImUserStatus> &statuses = m_sources.userStatus.value();
    if (const auto it = statuses.constFind(open->userID); it != statuses.cend())
        facts.peerStatus = *it;
    facts.peerTyping = m_sources.inputting.value();
    m_header->setFacts(facts);

    // Shown for a group with a non-empty notice: a missing source, an unset value and an empty
    // text all hide the bar.
    const bool notice = group && m_sources.groupNotice && m_sources.groupNotice->value()
                        && !m_sources.groupNotice->value()->isEmpty();
    m_noticeBar->setVisible(notice);

    const QList<ImMessage> &pinned = m_sources.messages.pinedMessageListProvider().value();
    m_pinned->setVisible(group && !pinned.isEmpty());
    // A one-to-one chat is given an empty list, so the pins of a group shown before do not stay in
    // the bar.
    m_pinned->setPinned(group ? pinned : QList<ImMessage>{}, open->groupID);
}

void KorvelPcApp::openNotice()
{
    if (!m_sources.groupNotice || !m_sources.groupNotice->value())
        return;
    GroupNoticePage::openHtmlStringInExternalBrowser(*m_sources.groupNotice->value(), m_sources.openUrl,
                                                     m_sources.noticeDir);
}

// The earlier panel is hidden but not deleted, and stays a child of the lower area. Null takes the
// panel away, and refreshSettingsPanel() then hides the scrim as well. m_settingsPanel is a
// guarded pointer, so a panel deleted elsewhere counts as none.
void KorvelPcApp::setSettingsPanel(QWidget *panel)
{
    if (m_settingsPanel)
        m_settingsPanel->hide();
    m_settingsPanel = panel;
    if (panel)
        panel->setParent(m_lower);
    refreshSettingsPanel();
}

void KorvelPcApp::refreshSettingsPanel()
{
    const bool shown = m_sources.showSetting && m_sources.showSetting->value() && m_settingsPanel;
    m_scrim->setGeometry(m_lower->rect());
    m_scrim->setVisible(shown);
    if (!m_settingsPanel)
        return;
    // Set against the right edge by hand: a lower area 900 wide puts the panel at x = 640. A
    // hidden panel is placed too, so it is in position when it is shown.
    m_settingsPanel->setGeometry(m_lower->width() - kSettingsWidth, 0, kSettingsWidth, m_lower->height());
    m_settingsPanel->setVisible(shown);
    if (shown) {
        // The order matters: the scrim goes above the list and composer, then the panel above the
        // scrim. The other way round, the scrim would take the panel's clicks.
        m_scrim->raise();
        m_settingsPanel->raise();
    }
}

void KorvelPcApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshSettingsPanel();
}

bool KorvelPcApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lower && event->type() == QEvent::Resize)
        refreshSettingsPanel();
    if (watched == m_scrim && event->type() == QEvent::MouseButtonPress) {
        // Beside the panel: back from its sub-page first, else close it.
        if (m_sources.showMoreSetting && m_sources.showMoreSetting->value()) {
            // The type is cleared before the sub-page is closed, so listeners of showMoreSetting
            // already find it unset.
            if (m_sources.settingType)
                m_sources.settingType->set(std::nullopt);
            m_sources.showMoreSetting->set(false);
        } else if (m_sources.showSetting) {
            m_sources.showSetting->set(false);
        }
        // With a sub-page open, the first press leaves it and a second closes the panel. Both are
        // consumed here and go no further.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zelko
