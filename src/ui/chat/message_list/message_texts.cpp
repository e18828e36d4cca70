/*
 * Builds the Chinese sentences for revoke notices and group tips from message records, without
 * keeping state. For tips, the operator and member names are resolved first, then the tips type
 * selects the sentence; group info and member changes go through changeText and muteText. Unknown
 * types give an empty string, not an error.
 */
#include "ui/chat/message_list/message_texts.h"

#include "im/member_name.h"

#include <QStringList>

namespace zelko::MessageTexts {

namespace {

// Group tips types and group info change flags of the IM service.
enum TipsType { Join = 1, Invite, Quit, Kicked, SetAdmin, CancelAdmin, GroupInfo, MemberInfo, Topic, Pinned, Unpinned };
// These numbers are compared directly with the type fields of incoming records, so they must not
// be renumbered.
enum ChangeFlag { Name = 1, Introduction = 2, Notice = 3, Avatar = 4, Owner = 5, MuteAll = 8, InviteOption = 12 };

QString quoted(const QString &value)
{
    return u'"' + value + u'"';
}

QString muteText(qint64 seconds)
{
    switch (seconds) {
    case 300:
        return QStringLiteral(" 被禁言 5分钟");
    case 1800:
        return QStringLiteral(" 被禁言 30分钟");
    case 3600:
        return QStringLiteral(" 被禁言 1小时");
    case 7200:
        return QStringLiteral(" 被禁言 2小时");
    case 0:
        return QStringLiteral(" 被解除禁言");
    default:
        // Other durations are shown in whole days by integer division: 259200 seconds read as 3天.
        return QStringLiteral(" 被禁言 ") + QString::number(seconds / 86400) + QStringLiteral("天");
    }
}

// Which field holds the new value depends on the type: boolValue for MuteAll, intValue for
// InviteOption, and value for the quoted texts. An unknown type or option yields an empty string,
// so it adds nothing to the caller's sentence.
QString changeText(const ImGroupChangeInfo &change, const QString &op)
{
    switch (change.type) {
    case Name:
        return op + QStringLiteral(" 修改群名为 ") + quoted(change.value);
    case Introduction:
        return op + QStringLiteral(" 修改群简介为 ") + quoted(change.value);
    case Notice:
        return op + QStringLiteral(" 修改了群公告 ") + quoted(change.value);
    case Owner:
        return op + QStringLiteral(" 将群主转让给了 ") + quoted(change.value);
    case MuteAll:
        return op + (change.boolValue ? QStringLiteral(" 开启了全员禁言") : QStringLiteral(" 关闭了全员禁言"));
    case InviteOption:
        switch (change.intValue) {
        case 0:
            return op + QStringLiteral(" 禁止成员邀请好友进群");
        case 1:
            return op + QStringLiteral(" 开启成员邀请好友进群, 需管理审核。");
        case 2:
            return op + QStringLiteral(" 开启成员邀请好友进群");
        default:
            return {};
        }
    case Avatar:
        return op + QStringLiteral(" 更新了群头像");
    default:
        return {};
    }
}

} // namespace

QString revoked(const ImMessage &message, bool own, bool group)
{
    // Tested before the group flag, so the user's own message reads the same in both kinds of
    // chat.
    if (own)
        return QStringLiteral("你撤回了一条消息");
    if (!group)
        return QStringLiteral("对方撤回了一条消息");
    QString name;
    if (message.revoker)
        name = !message.revoker->nickName.isEmpty() ? message.revoker->nickName : message.revoker->userID;
    return name + QStringLiteral("撤回了一条消息");
}

QString groupTips(const ImGroupTipsElem &tips, const QString &selfUserId)
{
    // The empty check keeps an operator without an ID from being taken for the user when no user
    // ID is known. Only the operator becomes 你; the user's own entry in the member list goes
    // through getName like the others.
    const QString op = !selfUserId.isEmpty() && tips.opMember.userID == selfUserId ? QStringLiteral("你")
                                                                                   : getName(tips.opMember);
    QStringList names;
    for (const ImGroupMemberBrief &member : tips.memberList)
        names.append(getName(member));
    // Two members A and B give "A、B"; an empty member list leaves a gap in the sentence.
    const QString list = names.join(QStringLiteral("、"));
    switch (tips.type) {
    case Join:
        return list + QStringLiteral(" 进入群聊");
    case Invite:
        return op + QStringLiteral(" 邀请了 ") + list + QStringLiteral(" 进入群聊");
    case Quit:
        return op + QStringLiteral(" 退出了群聊");
    case Kicked:
        return op + QStringLiteral(" 将 ") + list + QStringLiteral(" 踢出了群聊");
    case SetAdmin:
        return op + QStringLiteral(" 将 ") + list + QStringLiteral(" 设置为管理员");
    case CancelAdmin:
        return op + QStringLiteral(" 取消了 ") + list + QStringLiteral(" 的管理员身份");
    case GroupInfo: {
        QString text;
        // Changes are appended in list order with no separator, each repeating the operator's
        // name.
        for (const ImGroupChangeInfo &change : tips.groupChangeInfoList)
            text += changeText(change, op);
        return text;
    }
    case MemberInfo:
        if (tips.memberChangeInfoList.isEmpty())
            return {};
        // Only the first change decides the mute text, though the list names all members; the
        // check above guards first() against an empty list.
        return list + muteText(tips.memberChangeInfoList.first().muteTime);
    case Topic:
        return QStringLiteral("话题消息");
    case Pinned:
        return op + QStringLiteral(" 置顶了一条消息");
    case Unpinned:
        return op + QStringLiteral(" 取消置顶消息");
    default:
        return {};
    }
}

} // namespace zelko::MessageTexts
