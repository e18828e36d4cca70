/*
 * Gives a message one line of display text. A revoked message gets a fixed text first; otherwise
 * the element type decides: text goes through the emoji manager, custom elements through their
 * decoded payload, and the rest get a fixed label.
 */
#include "im/message_summary.h"

#include "common/emoji_manager.h"
#include "im/records/custom_payloads.h"
#include "im/records/message_rows.h"

namespace zelko {

namespace {

QString customSummary(const std::optional<ImCustomElem> &elem)
{
    // A missing element becomes an empty string, which customPayloadKind classes as Unknown, so
    // the summary is empty and nothing is dereferenced.
    const QString data = elem ? elem->data : QString();
    switch (customPayloadKind(data)) {
    case CustomPayloadKind::ContactCard:
        return ContactCard::kDescription;
    case CustomPayloadKind::CallRecord:
        // A call record whose inner data does not decode is a voice call.
        return CallRecord::fromData(data).value_or(CallRecord{}).summary();
    // Both kinds leave the summary empty, so a message that exists can still yield an empty text;
    // callers cannot read that as "no message".
    case CustomPayloadKind::Typing:
    case CustomPayloadKind::Unknown:
        break;
    }
    return {};
}

} // namespace

QString messageToText(const std::optional<ImMessage> &message)
{
    return message ? messageToText(*message) : QString();
}

QString messageToText(const ImMessage &message)
{
    // A revoked message is never quoted, summarised or copied by its content.
    if (isRevoked(message))
        return QStringLiteral("消息已撤回");
    switch (message.elemType) {
    case ImElemType::Text:
        // The element type alone does not guarantee the element, so a text message without one
        // gives an empty string.
        return message.textElem ? EmojiManager::createLocalizedStringFromEmojiCodes(message.textElem->text)
                                : QString();
    case ImElemType::Custom:
        return customSummary(message.customElem);
    case ImElemType::Image:
        return QStringLiteral("[图片]");
    case ImElemType::Sound:
        return QStringLiteral("[语音]");
    case ImElemType::Video:
        return QStringLiteral("[视频]");
    case ImElemType::File:
        return QStringLiteral("[文件]");
    case ImElemType::Location:
        return QStringLiteral("[位置消息]");
    case ImElemType::GroupTips:
        return QStringLiteral("[群系统消息]");
    case ImElemType::Merger:
        return QStringLiteral("[聊天记录]");
    default:
        return QStringLiteral("[系统消息]");
    }
}

} // namespace zelko
