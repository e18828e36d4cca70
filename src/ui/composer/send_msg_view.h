#pragma once

#include "common/state.h"
#include "im/composer/mention_info.h"
#include "im/group/group_member_list_notifier.h"
#include "im/records/im_types.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace zelko {

class AppContext;
class ComposerInput;
class EmojiPicker;
class RecordingBar;
class TimMessageService;
class TimSendMsgBodyService;

// The composer at the bottom of the chat window: the emoji-aware input with
// its mentions, the reply preview, the toolbar (emoji, file, chat history,
// contact card, microphone) and "发送(S)"; while a voice message is recorded,
// the recording bar with its cancel and send buttons. The text, the caret and
// the mentions live in the composer service, so a switch of conversations
// keeps what was typed.
class SendMsgView : public QWidget
{
    Q_OBJECT
public:
    using MentionPicker =
        std::function<std::optional<QList<MentionInfo>>(QWidget *parent, const QList<GroupMemberListEntry> &members)>;

    struct Sources
    {
        TimSendMsgBodyService &composer;
        TimMessageService &messages;
        State<std::optional<ImConversation>> &currentConversation;
        GroupMemberListNotifier *groupMembers = nullptr;        // `groupAllMemberListProvider`
        std::function<std::optional<bool>()> viewInputType;     // the stored typing-notice switch
        MentionPicker pickMentions;                             // the mention picker (GroupAtDialog)
        std::function<std::optional<ImUserProfile>(QWidget *parent)> pickContactCard; // "分享名片"
        std::function<std::optional<QString>(QWidget *parent)> pickFile;             // empty: the file dialog
        std::function<qint64()> now;                            // ms since the epoch; empty: the clock
    };

    // The sources of the client's state container.
    static Sources sourcesOf(AppContext &context);

    explicit SendMsgView(Sources sources, QWidget *parent = nullptr);
    ~SendMsgView() override;

    ComposerInput *input() const { return m_input; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *button(const QString &objectName) const;
    QWidget *emojiPopup() const { return m_emojiPopup; }
    EmojiPicker *emojiPicker() const;
    QWidget *replyPreview() const { return m_reply; }
    QLabel *replyText() const { return m_replyText; }
    RecordingBar *recordingBar() const { return m_recordingBar; }
    bool isRecordingShown() const;

    // Sends the composer's text to the open conversation (nothing when blank).
    void send();

signals:
    // A text message left the composer.
    void sent();

private:
    QWidget *buildEditor();
    QWidget *buildRecorder();
    void onEdited(const QString &text, int cursor);
    void noticeTyping();
    void openMentionPicker();
    void openEmojiPicker();
    void shareContactCard();
    void pickFile();
    void refreshFromComposer();
    void refreshReply();
    void refreshMode();

    Sources m_sources;
    qint64 m_lastTypingNotice = 0;
    bool m_pickerOpen = false;
    bool m_inEdit = false; // the input's own edit is being recorded
    QStackedWidget *m_modes;
    ComposerInput *m_input;
    QWidget *m_reply;
    QLabel *m_replyText;
    QPushButton *m_send;
    RecordingBar *m_recordingBar;
    QPointer<QWidget> m_emojiPopup;
};

} // namespace zelko
