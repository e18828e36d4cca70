#pragma once

#include "common/state.h"
#include "im/composer/mention_info.h"
#include "im/composer/mention_text_editing_controller.h"
#include "im/conversation/conversation_drafts.h"
#include "im/records/im_types.h"
#include "media/media.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace zelko {

class TimMessageService;
class TimService;

// What the chat window's composer works on: the text with its mentions, the
// reply target, voice recording with its level and duration, and picked
// files sent by their kind. The text and the reply belong to the open
// conversation: each conversation keeps its own draft, and opening another
// one shows that one's. The composer screen draws these states and calls
// these operations; TimMessageService sends.
class TimSendMsgBodyService : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int tickMs = 1000;           // one recording second
        int maxRecordSeconds = 60;   // a recording stops and is sent at this length
        QString tempDir;             // recordings and thumbnails ("" = the system's)
        // Where each conversation's draft is kept (shared with the
        // conversation rows); none: the service keeps its own.
        ConversationDrafts *drafts = nullptr;
    };
    // Opens the system file picker: the picked file's local path, none when
    // cancelled.
    using FilePicker = std::function<std::optional<QString>()>;

    // `replyMessage` is `replyMessageProvider` (also read by the message
    // service). It starts afresh with every session of `tim` and when the
    // signed-in user changes.
    TimSendMsgBodyService(TimService &tim, TimMessageService &messages,
                          State<std::optional<ImConversation>> &currentConversation,
                          State<std::optional<ImMessage>> &replyMessage, Options options, QObject *parent = nullptr);
    ~TimSendMsgBodyService() override;

    // --- state holders
    State<std::optional<ImMessage>> &replyMessageProvider() { return m_reply; }
    State<double> &dbLevelProvider() { return m_dbLevel; }
    State<int> &recordDurationProvider() { return m_recordDuration; }
    State<bool> &showEditText() { return m_showEditText; }
    State<ComposerText> &textFieldProvider() { return m_textField; }
    // Edits of the text field go through its controller (mention bookkeeping).
    MentionTextEditingController &textEditingController() { return m_controller; }
    // The file of the current (or last) recording.
    const QString &recordingPath() const { return m_recordingPath; }

    // --- text
    void reply(const std::optional<ImMessage> &message);
    // Sends the trimmed composer text with its mentions (nothing when blank).
    void sendTextMessage(const QString &groupID, const QString &userID);
    void insertEmoji(const QString &code);
    // Replaces the "@" being typed by the picked members' mentions.
    void onMembersSelected(const QList<MentionInfo> &entries);

    // --- voice
    // Starts recording; false (with `recordingFailed`) when it cannot.
    bool startRecording();
    // Records from a PCM source instead of the microphone (same states).
    bool startRecordingFrom(QIODevice *pcm, media::PcmFormat format);
    // Stops and sends the clip to the open conversation (a clip of 0 s is not sent).
    void stopAndSend();
    // Stops and deletes the clip.
    void cancelRecording();
    // The shown level for an input level: -40 dBFS or lower 0.0, 0 dBFS or higher 1.0.
    static double levelOf(double dbfs);

    // --- files
    QCoro::Task<void> pickAndIdentifyFile(FilePicker picker);
    // Sends a local file to the open conversation by its kind (picture,
    // video with a thumbnail, any other file). False when nothing was sent;
    // a file over the upload limit is refused before anything is sent
    // (`fileRefused`).
    QCoro::Task<bool> sendFileByKind(QString path);

    // Forgets the signed-in user's composer (text, reply, recording, drafts).
    void reset();

signals:
    // The composer's text field should take the keyboard focus.
    void focusRequested();
    // A recording could not start or stopped on its own; `reason` is shown.
    void recordingFailed(const QString &reason);
    // A picked file was not sent; `reason` is shown.
    void fileRefused(const QString &reason);

private:
    bool _startWith(const std::function<QString(const QString &)> &start);
    void _stopTicking();
    QString _tempPath(const QString &prefix, const QString &suffix) const;
    // The text or the reply changed: the open conversation's draft follows.
    void _keepDraft();
    // Another conversation opened: its draft replaces what the composer shows.
    void _showDraftOfOpen();

    TimMessageService &m_messages;
    State<std::optional<ImConversation>> &m_current;
    State<std::optional<ImMessage>> &m_reply;
    Options m_options;

    std::unique_ptr<media::VoiceRecorder> m_recorder; // created on the first recording
    QTimer m_tick;
    QString m_recordingPath;

    State<double> m_dbLevel{0.0};
    State<int> m_recordDuration{0};
    State<bool> m_showEditText{true};
    State<ComposerText> m_textField;
    MentionTextEditingController m_controller{m_textField};

    ConversationDrafts m_ownDrafts;
    ConversationDrafts &m_drafts;
    QString m_draftOwner;   // the conversation whose draft the composer shows
    bool m_loadingDraft = false;
};

} // namespace zelko
