/*
 * Joins the message editor and the voice recorder to the composer service, which holds the text,
 * caret, reply and recording state. User actions are passed to the service, and its change signals
 * run the refresh methods, which copy its state back into the widgets. m_inEdit marks changes that
 * started in the input, so that the document isn't rewritten while it is still handling them.
 * Dialogs, the clock and the privacy setting come in as functions in Sources. Both pages must be
 * built before the signals are connected and the first refresh runs.
 */
#include "ui/composer/send_msg_view.h"

#include "account/storage_service.h"
#include "context/app_context.h"
#include "im/message_summary.h"
#include "im/composer/tim_send_msg_body_service.h"
#include "im/conversation/conversation_target.h"
#include "im/group/tim_group_service.h"
#include "im/member_name.h"
#include "im/message/tim_message_service.h"
#include "ui/components/flat_button.h"
#include "ui/components/toast_util.h"
#include "ui/composer/composer_icons.h"
#include "ui/composer/composer_input.h"
#include "ui/composer/recording_bar.h"
#include "ui/emoji/emoji_picker.h"
#include "ui/media/avatar_cache.h"
#include "ui/picker/group_at_dialog.h"
#include "ui/picker/select_user_dialog.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zelko {

namespace {

// Used both to size the pop-up and to work out its place above the button.
constexpr QSize kEmojiPopupSize(400, 260);
constexpr int kTypingNoticeGapMs = 999;

bool isMentionMark(QChar c)
{
    // The second mark is the full-width form that Chinese input methods can produce.
    return c == u'@' || c == u'＠';
}

// A 40 x 40 toolbar button with an icon, a tooltip and an accessible name.
QPushButton *toolButton(ComposerIcons::Kind kind, const QString &name, const QString &objectName, QWidget *parent,
                        const QColor &colour = theme::toolIcon())
{
    FlatButton::Look look = FlatButton::quiet(colour, theme::toolIconDisabled(), 12);
    look.hoverBackground = theme::toolHover();
    look.pressedBackground = theme::toolPressed();
    auto *button = new FlatButton(look, {}, parent);
    // button() finds buttons by this name, and openEmojiPicker() relies on it for its anchor.
    button->setObjectName(objectName);
    button->setIcon(ComposerIcons::icon(kind, 22, colour));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The grey bar at the left of the reply preview.
class QuoteBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, 2, height()), theme::quoteBar());
    }
};

// The pop-up holding the emoji picker: translucent white, rounded.
class EmojiPopup : public QWidget
{
public:
    // As a Qt::Popup the window closes by itself on a click outside it.
    explicit EmojiPopup(QWidget *parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("emojiPopup"));
        // Without this the corners outside the rounded outline would be filled.
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(kEmojiPopupSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(theme::popupOutline());
        painter.setBrush(theme::popupFill());
        // The half-pixel inset puts the middle of the one-pixel outline on pixel centres, so its
        // straight edges stay sharp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

SendMsgView::Sources SendMsgView::sourcesOf(AppContext &context)
{
    Sources sources{context.timSendMsgBodyService(), context.timMessageService(),
                    context.currentConversationProvider()};
    // The functions below keep this pointer, so the context must outlive the view. The clock and
    // the file picker aren't set here; the constructor supplies them.
    AppContext *ctx = &context;
    sources.groupMembers = &context.timGroupService().groupAllMemberListProvider();
    sources.viewInputType = [ctx] { return ctx->storageService().getBool(StorageService::kViewInputType); };
    sources.pickMentions = [ctx](QWidget *parent, const QList<GroupMemberListEntry> &members) {
        return GroupAtDialog::ask(parent, members, AvatarCache::of(ctx->headManager()));
    };
    sources.pickContactCard = [ctx](QWidget *parent) -> std::optional<ImUserProfile> {
        SelectUserDialog::Options options;
        options.title = QStringLiteral("分享名片");
        options.friendsOnly = true;
        options.singleChoice = true;
        const std::optional<SelectUserDialog::Result> result = SelectUserDialog::ask(parent, *ctx, options);
        // Stays null when the dialog was cancelled or its result holds something other than a
        // friend list, and no card is shared then.
        const auto *friends = result ? std::get_if<QList<FriendInfo>>(&*result) : nullptr;
        if (!friends || friends->isEmpty())
            return std::nullopt;
        ImUserProfile profile = friends->first().friendInfo.userProfile;
        // The card needs a user ID, so one missing from the profile is taken from the friend entry
        // around it.
        if (profile.userID.isEmpty())
            profile.userID = friends->first().friendInfo.userID;
        return profile;
    };
    return sources;
}

SendMsgView::SendMsgView(Sources sources, QWidget *parent) : QWidget(parent), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("sendMsgView"));
    // Functions the caller did set are kept; only empty ones get these defaults.
    if (!m_sources.now)
        m_sources.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (!m_sources.pickFile) {
        m_sources.pickFile = [](QWidget *parent) -> std::optional<QString> {
            const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("选择文件"));
            return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        };
    }

    // The order matters: refreshMode() and isRecordingShown() count on the editor being page 0 and
    // the recorder page 1.
    m_modes = new QStackedWidget(this);
    m_modes->addWidget(buildEditor());
    m_modes->addWidget(buildRecorder());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_modes);

    TimSendMsgBodyService &composer = m_sources.composer;
    // With this view as the receiver, Qt drops the connections when it is destroyed, so the
    // service may live longer.
    connect(&composer.textFieldProvider(), &StateSignals::changed, this, &SendMsgView::refreshFromComposer);
    connect(&composer.replyMessageProvider(), &StateSignals::changed, this, &SendMsgView::refreshReply);
    connect(&composer.showEditText(), &StateSignals::changed, this, &SendMsgView::refreshMode);
    connect(&composer.recordDurationProvider(), &StateSignals::changed, this,
            [this] { m_recordingBar->setDuration(m_sources.composer.recordDurationProvider().value()); });
    connect(&composer.dbLevelProvider(), &StateSignals::changed, this,
            [this] { m_recordingBar->setLevel(m_sources.composer.dbLevelProvider().value()); });
    connect(&composer, &TimSendMsgBodyService::focusRequested, this, [this] { m_input->setFocus(); });
    connect(&composer, &TimSendMsgBodyService::recordingFailed, this,
            [this](const QString &reason) { ToastUtil::show(this, QStringLiteral("录音失败：") + reason, false); });
    connect(&composer, &TimSendMsgBodyService::fileRefused, this,
            [this](const QString &reason) { ToastUtil::show(this, reason, false); });
    // The signals tell only of later changes, so the state the service already has is fetched once
    // here.
    refreshFromComposer();
    refreshReply();
    refreshMode();
}

SendMsgView::~SendMsgView() = default;

QWidget *SendMsgView::buildEditor()
{
    auto *editor = new QWidget(this);
    m_input = new ComposerInput(editor);
    m_input->setObjectName(QStringLiteral("messageInput"));
    m_input->setAccessibleName(QStringLiteral("消息输入框"));
    connect(m_input, &ComposerInput::edited, this, &SendMsgView::onEdited);
    connect(m_input, &ComposerInput::caretMoved, this, [this](int cursor) {
        // Only the caret is new, so the service's own text goes back with it. The flag keeps the
        // resulting change signal from calling showText() while the input is still moving its
        // caret.
        m_inEdit = true;
        m_sources.composer.textEditingController().setValue(m_sources.composer.textFieldProvider().value().text,
                                                            cursor);
        m_inEdit = false;
    });
    connect(m_input, &ComposerInput::submitted, this, &SendMsgView::send);

    // The reply preview: "<sender>: <summary>" after a grey bar, and its close button.
    m_reply = new QWidget(editor);
    m_reply->setObjectName(QStringLiteral("replyPreview"));
    auto *replyRow = new QHBoxLayout(m_reply);
    replyRow->setContentsMargins(16, 2, 16, 2);
    replyRow->setSpacing(6);
    auto *bar = new QuoteBar(m_reply);
    bar->setFixedWidth(2);
    replyRow->addWidget(bar);
    m_replyText = new QLabel(m_reply);
    m_replyText->setObjectName(QStringLiteral("replyText"));
    // Names and messages are shown letter for letter, even if they contain markup.
    m_replyText->setTextFormat(Qt::PlainText);
    theme::setTextLook(*m_replyText, theme::replyQuoteText(), 12);
    // The label's preferred width is ignored, so a long message is cut off and can't force the
    // window wider.
    m_replyText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    replyRow->addWidget(m_replyText, 1);
    FlatButton::Look closeLook;
    closeLook.background = closeLook.disabledBackground = closeLook.border = theme::closeMarkFill();
    closeLook.hoverBackground = closeLook.pressedBackground = closeLook.hoverBorder = theme::closeMarkHover();
    closeLook.radius = 9;
    auto *closeReply = new FlatButton(closeLook, {}, m_reply);
    closeReply->setObjectName(QStringLiteral("closeReply"));
    closeReply->setIcon(ComposerIcons::icon(ComposerIcons::Kind::Cross, 12, theme::onAccent()));
    closeReply->setIconSize(QSize(12, 12));
    closeReply->setFixedSize(18, 18);
    closeReply->setToolTip(QStringLiteral("取消回复"));
    closeReply->setAccessibleName(QStringLiteral("取消回复"));
    // The preview isn't hidden here; that happens in refreshReply() once the service reports that
    // there is no reply message.
    connect(closeReply, &QPushButton::clicked, this, [this] { m_sources.composer.reply(std::nullopt); });
    replyRow->addWidget(closeReply);

    // The toolbar.
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(8, 0, 12, 0);
    toolbar->setSpacing(2);
    QPushButton *emoji = toolButton(ComposerIcons::Kind::Smiley, QStringLiteral("表情"), QStringLiteral("emoji"), editor);
    connect(emoji, &QPushButton::clicked, this, &SendMsgView::openEmojiPicker);
    QPushButton *file = toolButton(ComposerIcons::Kind::Folder, QStringLiteral("文件"), QStringLiteral("file"), editor);
    connect(file, &QPushButton::clicked, this, &SendMsgView::pickFile);
    // The chat history dialog is not part of the client yet.
    QPushButton *history =
        toolButton(ComposerIcons::Kind::History, QStringLiteral("聊天记录"), QStringLiteral("history"), editor);
    history->setEnabled(false);
    QPushButton *card = toolButton(ComposerIcons::Kind::Card, QStringLiteral("名片"), QStringLiteral("card"), editor);
    // Without a picker function the button would do nothing, so it is greyed out.
    card->setEnabled(bool(m_sources.pickContactCard));
    connect(card, &QPushButton::clicked, this, &SendMsgView::shareContactCard);
    QPushButton *microphone =
        toolButton(ComposerIcons::Kind::Microphone, QStringLiteral("语音"), QStringLiteral("microphone"), editor);
    // Only asks for a recording. The recorder page appears when showEditText() changes, not on the
    // click itself.
    connect(microphone, &QPushButton::clicked, this, [this] { m_sources.composer.startRecording(); });
    FlatButton::Look sendLook;
    sendLook.background = theme::sendFill();
    sendLook.hoverBackground = theme::sendHover();
    sendLook.pressedBackground = theme::sendPressed();
    sendLook.disabledBackground = theme::sendDisabledFill();
    sendLook.text = theme::sendGreen();
    sendLook.disabledText = theme::sendDisabledText();
    sendLook.pixelSize = 12;
    sendLook.radius = 4;
    // refreshFromComposer() switches this button on and off as the text changes.
    m_send = new FlatButton(sendLook, QStringLiteral("发送(S)"), editor);
    m_send->setObjectName(QStringLiteral("send"));
    m_send->setAccessibleName(QStringLiteral("发送"));
    m_send->setToolTip(QStringLiteral("发送 (Enter)；换行 (Shift+Enter)"));
    m_send->setFixedSize(72, 30);
    connect(m_send, &QPushButton::clicked, this, &SendMsgView::send);
    toolbar->addWidget(emoji);
    toolbar->addWidget(file);
    toolbar->addWidget(history);
    toolbar->addWidget(card);
    toolbar->addStretch(1);
    toolbar->addWidget(microphone);
    toolbar->addSpacing(8);
    toolbar->addWidget(m_send);

    auto *column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 8, 0, 10);
    column->setSpacing(4);
    auto *inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(16, 0, 16, 0);
    inputRow->addWidget(m_input);
    // The input takes all the spare height. The reply row uses none while it is hidden.
    column->addLayout(inputRow, 1);
    column->addWidget(m_reply);
    column->addLayout(toolbar);
    return editor;
}

QWidget *SendMsgView::buildRecorder()
{
    auto *page = new QWidget(this);
    m_recordingBar = new RecordingBar(page);
    // Neither button changes the page itself; as with the microphone, refreshMode() does that when
    // the service's state changes.
    auto *cancel = toolButton(ComposerIcons::Kind::Cross, QStringLiteral("取消录音"), QStringLiteral("cancelRecording"),
                              page, theme::cancelRed());
    connect(cancel, &QPushButton::clicked, this, [this] { m_sources.composer.cancelRecording(); });
    auto *send = toolButton(ComposerIcons::Kind::Check, QStringLiteral("发送语音"), QStringLiteral("sendRecording"),
                            page, theme::sendGreen());
    connect(send, &QPushButton::clicked, this, [this] { m_sources.composer.stopAndSend(); });
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addSpacing(24);
    buttons->addWidget(send);
    buttons->addStretch(1);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    column->addWidget(m_recordingBar);
    column->addLayout(buttons);
    column->addStretch(1);
    return page;
}

QPushButton *SendMsgView::button(const QString &objectName) const
{
    // Searches all levels below the view and gives null for an unknown name.
    return findChild<QPushButton *>(objectName);
}

EmojiPicker *SendMsgView::emojiPicker() const
{
    // Null until the emoji button is first used, because the pop-up is created then.
    return m_emojiPopup ? m_emojiPopup->findChild<EmojiPicker *>() : nullptr;
}

bool SendMsgView::isRecordingShown() const
{
    return m_modes->currentIndex() == 1;
}

void SendMsgView::refreshFromComposer()
{
    const ComposerText &field = m_sources.composer.textFieldProvider().value();
    // Text made only of spaces or line breaks can't be sent; send() applies the same test.
    m_send->setEnabled(!field.text.trimmed().isEmpty());
    // During the input's own edit the document is left alone; a change the
    // bookkeeping made (a mention removed whole) is shown right after it.
    if (!m_inEdit) {
        m_input->showText(field.text, field.cursor);
        return;
    }
    // The usual case while typing: the service kept the text as it was entered, so the input
    // already shows it.
    if (m_input->underlyingText() == field.text)
        return;
    // Waits until the input has finished its own change handling. The value is read again when the
    // timer fires, since it may have changed by then, and the call is dropped if the view is gone.
    QTimer::singleShot(0, this, [this] {
        const ComposerText &now = m_sources.composer.textFieldProvider().value();
        m_input->showText(now.text, now.cursor);
    });
}

void SendMsgView::refreshReply()
{
    const std::optional<ImMessage> &message = m_sources.composer.replyMessageProvider().value();
    m_reply->setVisible(message.has_value());
    // Without a message the label keeps its old text, which is hidden along with the row.
    if (message)
        m_replyText->setText(getName(*message) + QStringLiteral(": ") + messageToText(*message));
}

void SendMsgView::refreshMode()
{
    const bool editing = m_sources.composer.showEditText().value();
    m_modes->setCurrentIndex(editing ? 0 : 1);
    // The bar may still hold the figures of an earlier recording, so it gets the current ones at
    // once and doesn't wait for the next change signal.
    if (!editing) {
        m_recordingBar->setDuration(m_sources.composer.recordDurationProvider().value());
        m_recordingBar->setLevel(m_sources.composer.dbLevelProvider().value());
    }
}

void SendMsgView::onEdited(const QString &text, int cursor)
{
    // Must be read before setValue() replaces it; the test for a typed mark compares the old text
    // with the new.
    const QString before = m_sources.composer.textFieldProvider().value().text;
    // setValue() can lead straight back into refreshFromComposer(), which must know that the input
    // is in the middle of an edit.
    m_inEdit = true;
    m_sources.composer.textEditingController().setValue(text, cursor);
    m_inEdit = false;
    noticeTyping();
    // The mention picker opens in a group chat when the edit just typed an
    // "@" (or "＠") right before the caret.
    const std::optional<ImConversation> &open = m_sources.currentConversation.value();
    // From "hi " to "hi @" with the caret at 4, one character was added, the one before the caret
    // is the mark, and cutting it out gives the old text back. A paste ending in the mark passes
    // too. Deleting text up to an existing mark doesn't, since nothing was added. The range tests
    // come first because at() needs a valid index.
    const int added = int(text.size() - before.size());
    const bool typedMark = added > 0 && cursor > 0 && cursor <= text.size() && cursor - added >= 0
                           && isMentionMark(text.at(cursor - 1))
                           && before == text.left(cursor - added) + text.mid(cursor);
    // Both sources are optional, and an edit made while the picker is open must not open a second
    // one.
    if (typedMark && open && !groupIdOf(*open).isEmpty() && m_sources.groupMembers && m_sources.pickMentions
        && !m_pickerOpen) {
        // Opened after the edit is done (a modal loop inside the input's
        // change handling would run under its feet).
        QTimer::singleShot(0, this, &SendMsgView::openMentionPicker);
    }
}

void SendMsgView::noticeTyping()
{
    const std::optional<ImConversation> &open = m_sources.currentConversation.value();
    // Typing notices go only to a single peer: not to groups, and not without an open
    // conversation.
    if (!open || !open->groupID.isEmpty() || open->userID.isEmpty())
        return;
    // The privacy switch is on unless the user turned it off.
    const std::optional<bool> allowed = m_sources.viewInputType ? m_sources.viewInputType() : std::nullopt;
    // An unset switch and a missing viewInputType both count as allowed.
    if (!allowed.value_or(true))
        return;
    const qint64 now = m_sources.now();
    // Called for each edit and each picked emoji, so the notices are thinned out: one 999 ms after
    // the last is dropped, one after 1000 ms is sent.
    if (now - m_lastTypingNotice <= kTypingNoticeGapMs)
        return;
    m_lastTypingNotice = now;
    m_sources.messages.sendInputtingMessage(open->userID);
}

void SendMsgView::openMentionPicker()
{
    // Tested again because two edits can each queue this call before the first one runs.
    if (m_pickerOpen || !m_sources.groupMembers || !m_sources.pickMentions)
        return;
    m_pickerOpen = true;
    // The picker can run its own event loop, and the view may be destroyed during it. After the
    // call no member may be touched until this pointer has been checked.
    QPointer<SendMsgView> self(this);
    const std::optional<QList<MentionInfo>> picked = m_sources.pickMentions(this, m_sources.groupMembers->value());
    if (!self)
        return;
    // Cleared whether or not anyone was picked; otherwise the picker could not open again.
    m_pickerOpen = false;
    // When the dialog is cancelled or nobody is chosen, the typed mark stays as ordinary text.
    if (picked && !picked->isEmpty())
        m_sources.composer.onMembersSelected(*picked);
    // Typing can go on at once, after a choice as well as after a cancel.
    m_input->setFocus();
}

void SendMsgView::openEmojiPicker()
{
    // Built on first use and then kept, so later clicks only place and show it again.
    if (!m_emojiPopup) {
        auto *popup = new EmojiPopup(this);
        auto *picker = new EmojiPicker(
            [this](const QVariantMap &picked) {
                // The emoji goes to the service, not straight into the input, which then shows it
                // through refreshFromComposer().
                m_sources.composer.insertEmoji(picked.value(QStringLiteral("name")).toString());
                noticeTyping();
            },
            popup);
        auto *layout = new QVBoxLayout(popup);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->addWidget(picker);
        m_emojiPopup = popup;
    }
    // Above the emoji button when there is room, else below it.
    QPushButton *anchor = button(QStringLiteral("emoji"));
    const QPoint top = anchor->mapToGlobal(QPoint(0, 0));
    // With the button's top at 500 the pop-up starts at 500 - 260 - 4 = 236. With the top at 200
    // it would start at -64, above a screen whose usable area begins at 0, so it goes below the
    // button at 200 + 40 + 4 = 244.
    QPoint at(top.x(), top.y() - kEmojiPopupSize.height() - 4);
    const QScreen *screen = anchor->screen();
    if (screen && at.y() < screen->availableGeometry().top())
        at.setY(top.y() + anchor->height() + 4);
    m_emojiPopup->move(at);
    // Set before show(), so the pop-up doesn't flash at full strength before the fade begins.
    m_emojiPopup->setWindowOpacity(0.0);
    m_emojiPopup->show();
    auto *fade = new QPropertyAnimation(m_emojiPopup, "windowOpacity", m_emojiPopup);
    fade->setDuration(150);
    fade->setEasingCurve(QEasingCurve::InOutCubic);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Each opening creates a new animation, which deletes itself when it ends, so they don't pile
    // up on the pop-up.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SendMsgView::shareContactCard()
{
    if (!m_sources.pickContactCard)
        return;
    // As with the mention picker, the view may be gone when the dialog returns.
    QPointer<SendMsgView> self(this);
    const std::optional<ImUserProfile> profile = m_sources.pickContactCard(this);
    if (!self || !profile)
        return;
    // Read after the dialog has closed, so the card goes to the conversation open at that moment
    // and not to the one open at the click.
    const std::optional<ImConversation> &open = m_sources.currentConversation.value();
    if (!open)
        return;
    // The last two arguments are the lists of users and of groups; exactly one is filled,
    // depending on whether the conversation has a group ID.
    const QString groupID = groupIdOf(*open);
    if (!groupID.isEmpty())
        m_sources.messages.sendBusinessNameMessage(*profile, {}, {groupID});
    else
        m_sources.messages.sendBusinessNameMessage(*profile, {peerUserIdOf(*open)}, {});
}

void SendMsgView::pickFile()
{
    QPointer<SendMsgView> self(this);
    // The service decides when to run this function, so it holds a guarded pointer and reports no
    // file if the view no longer exists.
    m_sources.composer.pickAndIdentifyFile([self]() -> std::optional<QString> {
        if (!self)
            return std::nullopt;
        return self->m_sources.pickFile(self);
    });
}

void SendMsgView::send()
{
    // The disabled button can't stop Enter, which reaches this method through submitted(), so
    // empty text is refused here too.
    if (m_sources.composer.textFieldProvider().value().text.trimmed().isEmpty())
        return;
    // With no open conversation this is an empty one, whose three blank IDs make the next test
    // return.
    const ImConversation open = m_sources.currentConversation.value().value_or(ImConversation{});
    if (open.conversationID.isEmpty() && open.userID.isEmpty() && open.groupID.isEmpty())
        return;
    // Both IDs are passed and the service gets the text from its own state. The input isn't
    // cleared here; it follows whatever text the service reports next.
    m_sources.composer.sendTextMessage(groupIdOf(open), peerUserIdOf(open));
    // Says that the message was handed over; no result of the sending is looked at.
    emit sent();
}

} // namespace zelko
