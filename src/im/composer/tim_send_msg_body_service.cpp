/*
 * Turns composer edits, recordings and picked files into calls on the message service, addressed
 * to a group or a peer. Changes of the text field and the reply target are written to the draft of
 * the conversation in m_draftOwner; when another conversation opens, its draft is loaded into both
 * with m_loadingDraft raised. A recording runs from _startWith through the ticks of m_tick to
 * stopAndSend or cancelRecording, which both bring the text field back. A new session or a change
 * of user resets this state.
 */
#include "im/composer/tim_send_msg_body_service.h"

#include "common/logging.h"
#include "common/upload_limits.h"
#include "im/conversation/conversation_target.h"
#include "im/message/tim_message_service.h"
#include "im/tim_service.h"
#include "platform/media_utils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

#include <algorithm>

namespace zelko {

namespace {

constexpr double kLevelFloorDbfs = -40.0;

// The ASCII sign and its full-width form both count, since Chinese input can produce either. Each
// is one UTF-16 unit, which is what insertMentions replaces.
bool isMentionMark(QChar c)
{
    return c == u'@' || c == u'＠';
}

} // namespace

TimSendMsgBodyService::TimSendMsgBodyService(TimService &tim, TimMessageService &messages,
                                             State<std::optional<ImConversation>> &currentConversation,
                                             State<std::optional<ImMessage>> &replyMessage, Options options,
                                             QObject *parent)
    : QObject(parent), m_messages(messages), m_current(currentConversation), m_reply(replyMessage),
      m_options(std::move(options)), m_drafts(m_options.drafts ? *m_options.drafts : m_ownDrafts)
{
    // Needed for a conversation that is already open: setDraft ignores an empty ID, so its first
    // edits would not be kept.
    if (const std::optional<ImConversation> &open = m_current.value())
        m_draftOwner = open->conversationID;
    connect(&m_current, &StateSignals::changed, this, &TimSendMsgBodyService::_showDraftOfOpen);
    connect(&m_textField, &StateSignals::changed, this, &TimSendMsgBodyService::_keepDraft);
    connect(&m_reply, &StateSignals::changed, this, &TimSendMsgBodyService::_keepDraft);
    m_tick.setInterval(m_options.tickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        const int seconds = m_recordDuration.value() + 1;
        m_recordDuration.set(seconds);
        if (seconds >= m_options.maxRecordSeconds)
            stopAndSend();
    });
    // Nothing of the user who leaves stays on screen; each session starts afresh.
    connect(&tim, &TimService::loggedInUserChanged, this, &TimSendMsgBodyService::reset);
    connect(&tim, &TimService::sessionStarted, this, &TimSendMsgBodyService::reset);
}

TimSendMsgBodyService::~TimSendMsgBodyService() = default;

QString TimSendMsgBodyService::_tempPath(const QString &prefix, const QString &suffix) const
{
    const QString dir = m_options.tempDir.isEmpty() ? QDir::tempPath() : m_options.tempDir;
    return dir + u'/' + prefix + QString::number(QDateTime::currentMSecsSinceEpoch()) + suffix;
}

// --- text ------------------------------------------------------------------

void TimSendMsgBodyService::_keepDraft()
{
    if (!m_loadingDraft)
        m_drafts.setDraft(m_draftOwner, ComposerDraft{m_textField.value(), m_reply.value()});
}

void TimSendMsgBodyService::_showDraftOfOpen()
{
    const std::optional<ImConversation> &open = m_current.value();
    const QString id = open ? open->conversationID : QString();
    // A change to the record of the same conversation must not reload the draft over what is
    // shown.
    if (id == m_draftOwner)
        return;
    m_draftOwner = id;
    const ComposerDraft draft = m_drafts.draftOf(id).value_or(ComposerDraft{});
    // The two sets come one after the other. Without the flag, the first would make _keepDraft
    // store the new text with the previous conversation's reply under the new ID.
    m_loadingDraft = true;
    m_textField.set(draft.text);
    m_reply.set(draft.reply);
    m_loadingDraft = false;
}

void TimSendMsgBodyService::reply(const std::optional<ImMessage> &message)
{
    m_reply.set(message);
    emit focusRequested();
}

void TimSendMsgBodyService::sendTextMessage(const QString &groupID, const QString &userID)
{
    const QString text = m_controller.value().text.trimmed();
    if (text.isEmpty())
        return;
    QStringList atUserIds;
    for (const MentionInfo &mention : m_controller.mentionList())
        atUserIds.append(mention.userID);
    m_messages.sendTextMessage(text, atUserIds, groupID, userID);
    // The emptied field also removes the stored draft through _keepDraft, unless a reply target is
    // still set.
    m_controller.reset();
}

void TimSendMsgBodyService::insertEmoji(const QString &code)
{
    emit focusRequested();
    const ComposerText &field = m_controller.value();
    // A missing caret means the end of the text, and one past the end is brought back to it. With
    // caret 2, a code of 4 characters leaves the caret at 6, from which edited() finds the
    // insertion at 2.
    const int at = field.cursor < 0 ? int(field.text.size()) : std::min(field.cursor, int(field.text.size()));
    QString text = field.text;
    text.insert(at, code);
    // Through the bookkeeping: the mentions after the code move by its length.
    m_controller.setValue(text, at + int(code.size()));
}

void TimSendMsgBodyService::onMembersSelected(const QList<MentionInfo> &entries)
{
    if (entries.isEmpty())
        return;
    const ComposerText &field = m_controller.value();
    const int caret = field.cursor < 0 ? int(field.text.size()) : std::min(field.cursor, int(field.text.size()));
    if (caret == 0)
        return;
    // The "@" being completed: right before the caret, else the nearest one
    // before it, else the character before the caret.
    int anchor = caret - 1;
    // In "hi @" with the caret at 4, the mark is found at 3.
    for (int i = caret - 1; i >= 0; --i) {
        if (isMentionMark(field.text.at(i))) {
            anchor = i;
            break;
        }
    }
    m_controller.insertMentions(anchor, entries);
}

// --- voice -----------------------------------------------------------------

double TimSendMsgBodyService::levelOf(double dbfs)
{
    // -10 dBFS is 30 above the floor of -40, so 30 / 40 = 0.75; the clamp holds levels outside -40
    // to 0 at the ends.
    return std::clamp(dbfs - kLevelFloorDbfs, 0.0, -kLevelFloorDbfs) / -kLevelFloorDbfs;
}

bool TimSendMsgBodyService::startRecording()
{
    return _startWith([this](const QString &path) { return m_recorder->start(path); });
}

bool TimSendMsgBodyService::startRecordingFrom(QIODevice *pcm, media::PcmFormat format)
{
    return _startWith([this, pcm, format](const QString &path) { return m_recorder->startFrom(pcm, format, path); });
}

bool TimSendMsgBodyService::_startWith(const std::function<QString(const QString &)> &start)
{
    if (!m_recorder) {
        // The sound module is loaded here, on the first recording.
        m_recorder = media::module().createVoiceRecorder();
        media::VoiceRecorder::Handlers handlers;
        handlers.levelChanged = [this](double dbfs) { m_dbLevel.set(levelOf(dbfs)); };
        // The clip is not sent here: the composer goes back to the text field with the duration at
        // 0.
        handlers.failed = [this](const QString &reason) {
            qCWarning(lcIm).noquote() << QStringLiteral("录音启动失败: ") + reason;
            _stopTicking();
            m_recordDuration.set(0);
            m_showEditText.set(true);
            emit recordingFailed(reason);
        };
        m_recorder->setHandlers(std::move(handlers));
    }
    // A running recording goes on untouched, and the caller gets false without recordingFailed.
    if (m_recorder->isRecording())
        return false;
    const QString path = _tempPath(QStringLiteral("zelko_voice_"), QStringLiteral(".wav"));
    const QString error = start(path);
    if (!error.isEmpty()) {
        qCWarning(lcIm).noquote() << QStringLiteral("录音启动失败: ") + error;
        emit recordingFailed(error);
        return false;
    }
    // Reached only after a successful start, so a failed one leaves the text field on show and the
    // previous path in place.
    m_recordingPath = path;
    m_showEditText.set(false);
    m_recordDuration.set(0);
    m_dbLevel.set(0.0);
    m_tick.start();
    return true;
}

void TimSendMsgBodyService::_stopTicking()
{
    m_tick.stop();
    m_dbLevel.set(0.0);
}

void TimSendMsgBodyService::stopAndSend()
{
    _stopTicking();
    const std::optional<QString> path = m_recorder ? m_recorder->stop() : std::nullopt;
    // Counted in full ticks and read before it is cleared below: with the default tick, 3.7 s
    // counts as 3 and less than 1 s as 0, which is not sent.
    const int duration = m_recordDuration.value();
    // Reached twice (the 60-second tick and the user): the second finds
    // nothing recording and sends nothing.
    if (path && duration > 0) {
        const ImConversation open = m_current.value().value_or(ImConversation{});
        m_messages.sendVoiceMessage(*path, duration, groupIdOf(open), peerUserIdOf(open));
    }
    m_recordDuration.set(0);
    m_showEditText.set(true);
}

void TimSendMsgBodyService::cancelRecording()
{
    _stopTicking();
    // Stopping comes before the removal so that the file is finished when it is deleted.
    if (m_recorder)
        m_recorder->stop();
    if (!m_recordingPath.isEmpty() && QFileInfo::exists(m_recordingPath))
        QFile::remove(m_recordingPath);
    m_showEditText.set(true);
    m_recordDuration.set(0);
}

// --- files -----------------------------------------------------------------

QCoro::Task<void> TimSendMsgBodyService::pickAndIdentifyFile(FilePicker picker)
{
    const std::optional<QString> path = picker ? picker() : std::nullopt;
    if (!path)
        co_return;
    // An empty path counts as a failed pick and is logged; a cancelled pick is none and has ended
    // silently above.
    if (path->isEmpty()) {
        qCInfo(lcIm) << "获取文件失败";
        co_return;
    }
    co_await sendFileByKind(*path);
}

QCoro::Task<bool> TimSendMsgBodyService::sendFileByKind(QString path)
{
    // The target is fixed before the first co_await, so opening another conversation while the
    // thumbnail is made does not redirect the file.
    const ImConversation open = m_current.value().value_or(ImConversation{});
    const QString groupID = groupIdOf(open);
    const QString userID = peerUserIdOf(open);
    if (QFileInfo(path).size() > kMaxUploadBytes) {
        emit fileRefused(QStringLiteral("文件大小不能超过%1MB").arg(kMaxUploadMegabytes));
        co_return false;
    }
    // Judged by the file name alone; the contents are not read.
    const QString mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    // The service may be destroyed while the thumbnail is made, so self is checked after that wait
    // before m_messages is used again.
    QPointer<TimSendMsgBodyService> self(this);
    if (mime.startsWith(u"image/"))
        co_return co_await m_messages.sendPicMessage(path, groupID, userID);
    if (mime.startsWith(u"video/")) {
        const QString thumbnail = _tempPath(QStringLiteral("zelko_thumb_"), QStringLiteral(".jpg"));
        const bool made = co_await MediaUtils::getThumbnail(path, thumbnail);
        if (!self)
            co_return false;
        if (made)
            co_return co_await m_messages.sendVideoMessage(path, thumbnail, groupID, userID);
        // No frame could be decoded here: the video still reaches the peer,
        // as a file.
    }
    co_return co_await m_messages.sendFileMessage(path, QFileInfo(path).fileName(), groupID, userID);
}

void TimSendMsgBodyService::reset()
{
    // A clip still being recorded for the user who leaves is deleted, not sent.
    if (m_recorder && m_recorder->isRecording())
        cancelRecording();
    // Keeps _keepDraft from storing a half-cleared draft, with its draftChanged, just before the
    // drafts are cleared.
    m_loadingDraft = true;
    m_reply.set(std::nullopt);
    m_controller.reset();
    m_loadingDraft = false;
    m_drafts.clear();
    // The conversation may stay open across the reset, and its next edits must be kept under its
    // ID.
    m_draftOwner = m_current.value() ? m_current.value()->conversationID : QString();
    m_recordDuration.set(0);
    m_showEditText.set(true);
    m_dbLevel.set(0.0);
}

} // namespace zelko

// Its meta-object code stays in this object, so that only what uses it links it.
#include "moc_tim_send_msg_body_service.cpp"
