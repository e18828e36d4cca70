/*
 * Builds the chat, photo and video windows for screenshots and fills them with made-up data. Most
 * chat screens go through chatWindow(), which creates the window, then puts a conversation and
 * sample messages into the providers of the given AppContext. messageKinds() and previews() call
 * it first and then replace parts of that data, so their order matters. Group info, notice and the
 * settings flag live in one static GroupState that the windows reach by pointer. Both it and the
 * context keep their values from one screen to the next.
 */
#include "chat_screens.h"

#include "context/app_context.h"
#include "im/message/sent_file_store.h"
#include "im/message/tim_message_service.h"
#include "im/tim_service.h"
#include "media/media.h"
#include "media/video_player.h"
#include "ui/chat/chat_window.h"
#include "ui/media/show_photo_dialog.h"
#include "ui/media/video_player_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

namespace chat_screens {

namespace {

// The age is in seconds before now, so a larger value means an older message. Callers that need
// another kind pass an empty body and hand the result to ofType().
ImMessage text(const QString &id, const QString &sender, const QString &nick, const QString &body, qint64 ago)
{
    ImMessage message;
    message.msgID = id;
    message.sender = sender;
    message.nickName = nick;
    message.timestamp = QDateTime::currentSecsSinceEpoch() - ago;
    message.elemType = ImElemType::Text;
    message.textElem = ImTextElem{body};
    return message;
}

// Sample messages, newest first.
QList<ImMessage> sampleMessages()
{
    return {
        text(u"m7"_s, u"demo_10001"_s, u"演示用户"_s, u"好的，我下午把材料发到群里。"_s, 30),
        text(u"m6"_s, u"demo_chenwei"_s, u"陈伟"_s, u"<b>不是粗体</b>：对方的文字一律按纯文本显示"_s, 90),
        text(u"m5"_s, u"demo_wangfang"_s, u"王芳"_s, u"会议室改到 3 楼 301，大家注意一下 [微笑]"_s, 400),
        text(u"m4"_s, u"demo_chenwei"_s, u"陈伟"_s, u"收到"_s, 3600),
        text(u"m3"_s, u"demo_linxiao"_s, u"林晓"_s, u"今天下午三点开会，记得带上材料"_s, 3700),
        text(u"m2"_s, u"demo_wangfang"_s, u"王芳"_s, u"早上好！"_s, 90000),
        text(u"m1"_s, u"demo_linxiao"_s, u"林晓"_s, u"本周的周报请在周五前提交。"_s, 180000),
    };
}

// The group service's part of the pane, held for the screenshot's life.
struct GroupState
{
    State<std::optional<ImGroupInfo>> groupInfo;
    State<std::optional<QString>> groupNotice;
    State<bool> showSetting{false};
};

// A function-local static, because chatWindow() hands out pointers to its members and these must
// stay valid for as long as a window lives.
GroupState &groupState()
{
    static GroupState state;
    return state;
}

// Creates the window before the data is set, so the content reaches it through the providers. The
// group flag picks which id the conversation carries: a groupID for a group, a userID for a direct
// chat.
std::unique_ptr<QWidget> chatWindow(AppContext &context, bool group)
{
    TimMessageService &messages = context.timMessageService();
    // Start from the context's own sources and replace just the four the samples must control: the
    // own user id and the three group states.
    KorvelPcApp::Sources sources = KorvelPcApp::sourcesOf(context);
    // The same id is the sender of m7 and of the "me" messages below, which makes them this user's
    // own.
    sources.selfUserId = [] { return u"demo_10001"_s; };
    sources.groupInfo = &groupState().groupInfo;
    sources.groupNotice = &groupState().groupNotice;
    sources.showSetting = &groupState().showSetting;
    auto window = std::make_unique<KorvelPcApp>(sources);

    ImConversation conversation;
    if (group) {
        conversation.conversationID = u"group_@TGS#demo_team"_s;
        conversation.groupID = u"@TGS#demo_team"_s;
        conversation.showName = u"产品讨论组"_s;
        ImGroupInfo info;
        info.groupID = conversation.groupID;
        info.memberCount = 4;
        groupState().groupInfo.set(info);
        // The notice is stored percent-encoded, "<p>" as "%3Cp%3E". The encoded text is pure
        // ASCII, so fromLatin1 loses nothing.
        groupState().groupNotice.set(QString::fromLatin1(QUrl::toPercentEncoding(u"<p>本周五下午团建</p>"_s)));
        // Index 4 of the newest-first list is m3, so the pinned message is also one of those in
        // the list.
        messages.pinedMessageListProvider().set({sampleMessages().at(4)});
    } else {
        conversation.conversationID = u"c2c_demo_chenwei"_s;
        conversation.userID = u"demo_chenwei"_s;
        conversation.showName = u"陈伟"_s;
        ImUserStatus online;
        online.userID = conversation.userID;
        online.statusType = ImUserStatusType::Online;
        context.userStatusProvider().set({{conversation.userID, online}});
        context.inputtingProvider().set(true);
    }
    context.currentConversationProvider().set(conversation);
    messages.messageListProvider().initMessageList(sampleMessages());
    return window;
}

// Writes a plain coloured picture to the temp folder and returns its path; the suffix of the name
// picks the file format. A second call with the same name overwrites the first file, so different
// pictures need different names.
QString samplePicture(const QString &name, const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = QDir::temp().filePath(u"zelko-screenshot-"_s + name);
    image.save(path);
    return path;
}

// Hovers the player's video once it has its final size.
void hoverLater(VideoPlayerDialog *dialog)
{
    // The dialog is the timer's context object, so the call is dropped if the dialog is destroyed
    // within the 50 ms.
    QTimer::singleShot(50, dialog, [dialog] {
        // 80 pixels below the centre of the video, in the dialog's own coordinates; the event also
        // needs the global position.
        const QPoint pos = dialog->videoRect().center() + QPoint(0, 80);
        QMouseEvent move(QEvent::MouseMove, pos, dialog->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
        QCoreApplication::sendEvent(dialog, &move);
    });
}

// Works on a copy and removes the text element, so the message does not carry two kinds of
// content. The caller must then set the element that matches the type.
ImMessage ofType(ImMessage message, int type)
{
    message.elemType = type;
    message.textElem.reset();
    return message;
}

ImGroupMemberBrief brief(const QString &id, const QString &card)
{
    ImGroupMemberBrief member;
    member.userID = id;
    member.nameCard = card;
    return member;
}

// One message of every kind the list draws, newest first.
QList<ImMessage> everyKind()
{
    const QString me = u"demo_10001"_s;
    // One body mixes a full link, a link without a scheme and three bracketed emoji names.
    ImMessage linkEmoji = text(u"k1"_s, me, u"演示用户"_s,
                               u"资料在 https://example.com/docs 和 www.example.cn [TUIEmoji_Like][TUIEmoji_Smile] 看一下 [TUIEmoji_Secret]"_s, 20);
    ImMessage reply = text(u"k2"_s, u"demo_chenwei"_s, u"陈伟"_s, u"这条是回复，下面是引用"_s, 40);
    // Refers by id to k16 further down this list; messageKinds() supplies that same message as the
    // quoted one.
    reply.cloudCustomData = u"{\"replyToId\":\"k16\"}"_s;
    ImMessage voiceMine = ofType(text(u"k3"_s, me, {}, {}, 60), ImElemType::Sound);
    voiceMine.soundElem = ImSoundElem{{}, u"https://example.com/a.m4a"_s, 10};
    ImMessage voice = ofType(text(u"k4"_s, u"demo_chenwei"_s, u"陈伟"_s, {}, 70), ImElemType::Sound);
    // A huge value that still fits a signed 32-bit int, whose limit is 2147483647.
    voice.soundElem = ImSoundElem{{}, u"https://example.com/b.m4a"_s, 2000000000};
    ImMessage file = ofType(text(u"k5"_s, u"demo_wangfang"_s, u"王芳"_s, {}, 80), ImElemType::File);
    // The file name contains markup, which shows whether names are drawn as plain text. 1536000 is
    // 1500 × 1024.
    file.fileElem = ImFileElem{{}, u"<b>季度报告</b>.pdf"_s, u"https://example.com/report.pdf"_s, 1536000};
    ImMessage image = ofType(text(u"k6"_s, me, {}, {}, 90), ImElemType::Image);
    image.imageElem = ImImageElem{samplePicture(u"own-wide.png"_s, {800, 400}, QColor(0x4A, 0x90, 0xE2)),
                                  {ImImage{ImImageType::Thumb, u"https://example.com/t.png"_s, 800, 400}}};
    ImMessage video = ofType(text(u"k7"_s, u"demo_chenwei"_s, u"陈伟"_s, {}, 100), ImElemType::Video);
    // With the C++ escapes resolved the text is \\server\share\v.png, a network share path and not
    // a web address.
    video.videoElem = ImVideoElem{{}, u"https://example.com/v.mp4"_s, 12, {}, u"\\\\server\\share\\v.png"_s, 400, 600};
    ImMessage card = ofType(text(u"k8"_s, u"demo_wangfang"_s, u"王芳"_s, {}, 110), ImElemType::Custom);
    // faceUrl holds the text "null", not a JSON null, and the nickname contains markup.
    card.customElem = ImCustomElem{u"{\"businessID\": \"namecard\", \"faceUrl\": \"null\", \"nickName\": \"<i>林晓</i>\", \"userID\": \"demo_linxiao\"}"_s, u"[名片]"_s};
    ImMessage call = ofType(text(u"k9"_s, me, {}, {}, 120), ImElemType::Custom);
    // The inner data is JSON inside a JSON string, hence the double escaping. Parsing the outer
    // object yields the text {"data":{"cmd":"videoCall"}}, which has to be parsed again.
    call.customElem = ImCustomElem{u"{\"businessID\":1,\"data\":\"{\\\"data\\\":{\\\"cmd\\\":\\\"videoCall\\\"}}\"}"_s, {}};
    ImMessage callVoice = ofType(text(u"k10"_s, u"demo_chenwei"_s, u"陈伟"_s, {}, 125), ImElemType::Custom);
    // The same businessID as k9, but the inner object is empty, so there is no cmd to tell the
    // kind of call.
    callVoice.customElem = ImCustomElem{u"{\"businessID\":1,\"data\":\"{}\"}"_s, {}};
    ImMessage other = ofType(text(u"k11"_s, u"demo_chenwei"_s, u"陈伟"_s, {}, 130), ImElemType::Custom);
    // Here businessID is a text, where the two call messages have a number.
    other.customElem = ImCustomElem{u"{\"businessID\":\"poll\"}"_s, u"投票"_s};
    ImMessage raw = ofType(text(u"k12"_s, u"demo_chenwei"_s, u"陈伟"_s, {}, 140), ImElemType::Custom);
    // Not valid JSON, and the second field is empty too, so neither offers a readable description.
    raw.customElem = ImCustomElem{u"{not json <b>x</b>"_s, {}};
    ImMessage merged = ofType(text(u"k13"_s, u"demo_linxiao"_s, u"林晓"_s, {}, 150), ImElemType::Merger);
    merged.mergerElem = ImMergerElem{u"林晓和陈伟的聊天记录"_s, {u"林晓: 开会"_s, u"陈伟: 收到"_s, u"林晓: [图片]"_s, u"extra"_s}};
    // Has no sender, so the loop at the end gives it no member card.
    ImMessage tips = ofType(text(u"k14"_s, {}, {}, {}, 160), ImElemType::GroupTips);
    ImGroupTipsElem t;
    t.type = 7;
    t.opMember = brief(u"demo_linxiao"_s, u"林晓"_s);
    t.groupChangeInfoList = {ImGroupChangeInfo{1, u"产品讨论组"_s, false, 0}, ImGroupChangeInfo{8, {}, true, 0}};
    tips.groupTipsElem = t;
    // Keeps its text element, so the body "gone" is still in the message next to the revoked
    // status.
    ImMessage revoked = text(u"k15"_s, u"demo_chenwei"_s, u"陈伟"_s, u"gone"_s, 170);
    revoked.status = 6;
    revoked.revoker = brief(u"demo_chenwei"_s, {});
    // brief() fills only the id and the card, so the nickname is added here. The revoker must have
    // been assigned before it is accessed through the arrow.
    revoked.revoker->nickName = u"陈伟"_s;
    ImMessage quoted = text(u"k16"_s, u"demo_linxiao"_s, u"林晓"_s, u"今天下午三点开会 [TUIEmoji_Smile]"_s, 180);
    ImMessage fileMine = ofType(text(u"k17"_s, me, {}, {}, 190), ImElemType::File);
    fileMine.fileElem = ImFileElem{samplePicture(u"sent.png"_s, {10, 10}, Qt::gray), u"sent.png"_s, {}, 2048};
    // Same order as the ids, k1 to k17, with ages rising from 20 to 190 seconds. messageKinds()
    // picks k16 by its position, so inserting or moving an entry shifts that index.
    QList<ImMessage> list{linkEmoji, reply, voiceMine, voice, file, image, video, card, call, callVoice, other, raw,
                          merged, tips, revoked, quoted, fileMine};
    for (ImMessage &m : list) {
        m.groupID = u"@TGS#demo_team"_s;
        // Only other people get a member card: the sender's nickname plus a suffix, so the card
        // differs from the nickname.
        if (!m.sender.isEmpty() && m.sender != me)
            m.groupMemberInfo = brief(m.sender, m.nickName + u"（群名片）"_s);
    }
    return list;
}

} // namespace

// A group chat holding every kind of message, one in multi-select.
std::unique_ptr<QWidget> messageKinds(AppContext &context, bool multiSelect)
{
    // Must come first: chatWindow() sets a notice, a pinned message and the short sample list, and
    // the lines below replace all three.
    std::unique_ptr<QWidget> window = chatWindow(context, true);
    TimMessageService &messages = context.timMessageService();
    groupState().groupNotice.set(std::nullopt);
    messages.pinedMessageListProvider().set({});
    messages.messageListProvider().initMessageList(everyKind());
    // Index 15 is k16, the message that k2 names in its replyToId; id and index have to change
    // together.
    messages.messageListProvider().setQuotedMessage(u"k2"_s, everyKind().at(15));
    if (multiSelect) {
        messages.enableSelectMessageProvider().set(true);
        messages.messageListProvider().setSelected(u"k3"_s, true);
    }
    return window;
}

// Fixes the flag so that this screen takes just the context, like the other screen functions.
std::unique_ptr<QWidget> messageKinds(AppContext &context)
{
    return messageKinds(context, false);
}

std::unique_ptr<QWidget> messageKindsSelecting(AppContext &context)
{
    return messageKinds(context, true);
}

std::unique_ptr<QWidget> groupChat(AppContext &context)
{
    return chatWindow(context, true);
}

std::unique_ptr<QWidget> directChat(AppContext &context)
{
    return chatWindow(context, false);
}

// Sets no conversation, messages or group state, so the window shows whatever the context already
// holds.
std::unique_ptr<QWidget> emptyChat(AppContext &context)
{
    return std::make_unique<KorvelPcApp>(KorvelPcApp::sourcesOf(context));
}

// The painted picture and video previews of a direct chat: this device's own
// sends from their recorded local files, a peer's message naming a local file
// (never read: broken), a web picture still loading and one that is no web
// address (broken).
std::unique_ptr<QWidget> previews(AppContext &context)
{
    std::unique_ptr<QWidget> window = chatWindow(context, false);
    // chatWindow() turns the typing state on for a direct chat; this screen is taken without it.
    context.inputtingProvider().set(false);
    TimMessageService &messages = context.timMessageService();
    const QString me = u"demo_10001"_s;
    const QString wide = samplePicture(u"wide.png"_s, {1000, 500}, QColor(0x4A, 0x90, 0xE2));
    const QString tall = samplePicture(u"tall.png"_s, {500, 1000}, QColor(0x7E, 0xD3, 0x21));
    ImMessage ownPicture = ofType(text(u"p1"_s, me, {}, {}, 500), ImElemType::Image);
    ownPicture.imageElem = ImImageElem{wide, {ImImage{ImImageType::Thumb, u"https://example.com/wide.png"_s, 1000, 500}}};
    // Links the message id to the local file. p3 below names the same file but has no such record,
    // and that is the difference between the two.
    messages.sentFiles().record(ownPicture.msgID, {wide});
    ImMessage ownVideo = ofType(text(u"p2"_s, me, {}, {}, 400), ImElemType::Video);
    ownVideo.videoElem = ImVideoElem{tall, {}, 12, tall, {}, 500, 1000};
    // A video is recorded with two paths where a picture has one; here both are the tall picture,
    // as no real video file is involved.
    messages.sentFiles().record(ownVideo.msgID, {tall, tall});
    ImMessage peersPath = ofType(text(u"p3"_s, u"demo_chenwei"_s, u"陈伟"_s, {}, 300), ImElemType::Image);
    // The declared size is square while the local file is 2:1, so the two can be told apart by
    // their shape.
    peersPath.imageElem = ImImageElem{wide, {ImImage{ImImageType::Thumb, u"https://example.com/p.png"_s, 400, 400}}};
    ImMessage loading = ofType(text(u"p4"_s, u"demo_chenwei"_s, u"陈伟"_s, {}, 200), ImElemType::Image);
    // The host is in a private address range. The loading state shows only as long as nothing
    // there answers before the picture is taken.
    loading.imageElem = ImImageElem{{}, {ImImage{ImImageType::Thumb, u"http://10.255.255.1/slow.png"_s, 200, 150}}};
    ImMessage notWeb = ofType(text(u"p5"_s, u"demo_chenwei"_s, u"陈伟"_s, {}, 100), ImElemType::Image);
    notWeb.imageElem = ImImageElem{{}, {ImImage{ImImageType::Thumb, u"file:///etc/passwd"_s, 200, 150}}};
    // Newest first, like the other lists: from p5 at 100 seconds to p1 at 500.
    messages.messageListProvider().initMessageList(QList<ImMessage>{notWeb, loading, peersPath, ownVideo, ownPicture});
    return window;
}

// Opens the viewer on a file URL instead of a web address, the same one that message p5 of
// previews() carries.
std::unique_ptr<QWidget> photoViewer(AppContext &context)
{
    return std::make_unique<ShowPhotoDialog>(&context.cacheManager(), u"file:///etc/passwd"_s);
}

std::unique_ptr<QWidget> videoPlayer(AppContext &context)
{
    Q_UNUSED(context);
    // No file: the white area with the controls the pointer brings.
    media::Module &module = media::module();
    std::unique_ptr<media::VideoPlayer> player = media::VideoPlayer::create(module, {});
    // Without a usable media module there is no player. The label with the reason takes the
    // dialog's place, so the caller still gets a widget.
    if (!player)
        return std::make_unique<QLabel>(module.unavailableReason());
    auto dialog = std::make_unique<VideoPlayerDialog>(std::move(player), nullptr);
    // Only schedules the hover. It happens once the caller runs the event loop for at least 50 ms,
    // so a picture taken earlier does not have it.
    hoverLater(dialog.get());
    return dialog;
}

} // namespace chat_screens
