/*
 * Builds sample widgets for the message composer, the emoji picker and the mention picker. The two
 * composer variants first write their state into the context's send service, then call a shared
 * helper that sets the current conversation and wraps the view in a page. The view gets its
 * sources from the same context, so the service carries the sample text, quote or recording to it.
 * The pickers get their data through their constructors.
 */
#include "composer_screens.h"

#include "context/app_context.h"
#include "im/composer/tim_send_msg_body_service.h"
#include "im/group/group_member_list_notifier.h"
#include "ui/composer/send_msg_view.h"
#include "ui/emoji/emoji_picker.h"
#include "ui/media/avatar_cache.h"
#include "ui/picker/group_at_dialog.h"

#include <QBuffer>
#include <QVBoxLayout>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

namespace composer_screens {

namespace {

// The composer on a sample group conversation, as the 180-high bottom area.
std::unique_ptr<QWidget> composerOn(AppContext &context)
{
    ImConversation conversation;
    conversation.conversationID = u"group_@TGS#demo_team"_s;
    conversation.groupID = u"@TGS#demo_team"_s;
    conversation.showName = u"产品讨论组"_s;
    context.currentConversationProvider().set(conversation);
    // The page owns the layout and the composer view as children, so the returned pointer hands
    // over all of them.
    auto page = std::make_unique<QWidget>();
    page->setStyleSheet(u"background:white;"_s);
    auto *layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SendMsgView(SendMsgView::sourcesOf(context), page.get()));
    return page;
}

} // namespace

std::unique_ptr<QWidget> composer(AppContext &context)
{
    TimSendMsgBodyService &service = context.timSendMsgBodyService();
    const QString text = u"下午的评审 [TUIEmoji_Smile] 请 @王芳 看一下，[TUIEmoji_Nope] 原样显示[TUIEmoji_Like]"_s;
    // The mention's position is looked up in the text, so it follows edits to the wording; here
    // the '@' is at index 25.
    service.textFieldProvider().set(
        ComposerText{text, int(text.size()), {{u"demo_wangfang"_s, u"王芳"_s, int(text.indexOf(u'@'))}}});
    ImMessage quoted;
    quoted.sender = u"demo_chenwei"_s;
    quoted.nickName = u"陈伟"_s;
    quoted.elemType = ImElemType::Text;
    quoted.textElem = ImTextElem{u"会议室改到 3 楼 301，大家注意一下 [TUIEmoji_Smile]"_s};
    service.reply(quoted);
    return composerOn(context);
}

std::unique_ptr<QWidget> recording(AppContext &context)
{
    TimSendMsgBodyService &service = context.timSendMsgBodyService();
    // The service gets a raw pointer to this buffer, and recording goes on after the function
    // returns, so a local buffer would leave it dangling.
    static QBuffer silence;
    silence.open(QIODevice::ReadWrite);
    const media::PcmFormat format; // 16 kHz mono, 16-bit
    service.startRecordingFrom(&silence, format);
    service.recordDurationProvider().set(17);
    service.dbLevelProvider().set(0.8);
    return composerOn(context);
}

std::unique_ptr<QWidget> emojiPicker(AppContext &)
{
    auto picker = std::make_unique<EmojiPicker>([](const QVariantMap &) {});
    picker->setStyleSheet(u"background:white;"_s);
    return picker;
}

std::unique_ptr<QWidget> groupAtDialog(AppContext &context)
{
    // Names and letters are parallel lists: entry i of one belongs to entry i of the other, so
    // both need the same length.
    const QStringList names{u"陈伟"_s, u"陈晨"_s, u"李娜"_s, u"林晓"_s, u"王芳"_s, u"张伟"_s};
    const QStringList letters{u"C"_s, u"C"_s, u"L"_s, u"L"_s, u"W"_s, u"Z"_s};
    QList<GroupMemberInfo> members;
    for (int i = 0; i < names.size(); ++i) {
        GroupMemberInfo info;
        info.member.userID = u"demo_%1"_s.arg(i);
        info.member.nickName = names.at(i);
        info.firstLetter = letters.at(i);
        members.append(info);
    }
    GroupMemberListNotifier list;
    list.setGroupMemberList(members);
    auto dialog = std::make_unique<GroupAtDialog>(list.value(), AvatarCache::of(context.headManager()));
    dialog->toggle(1);
    dialog->toggle(5);
    return dialog;
}

} // namespace composer_screens
