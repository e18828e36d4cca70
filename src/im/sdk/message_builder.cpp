/*
 * Fills the fields that each outgoing message needs in one helper, then adds the text or custom
 * element; nothing is sent or stored here.
 */
#include "im/sdk/message_builder.h"

#include <QDateTime>
#include <QUuid>

namespace zelko::MessageBuilder {

namespace {

ImMessage pending(const QString &sender, int elemType)
{
    ImMessage message;
    message.msgID = newMessageId();
    message.sender = sender;
    message.elemType = elemType;
    message.timestamp = QDateTime::currentSecsSinceEpoch();
    message.status = ImMessageStatus::Sending;
    return message;
}

} // namespace

QString newMessageId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

ImMessage text(const QString &sender, const QString &text, const QStringList &atUserList)
{
    ImMessage message = pending(sender, ImElemType::Text);
    message.textElem = ImTextElem{text};
    message.groupAtUserList = atUserList;
    return message;
}

ImMessage custom(const QString &sender, const QString &data, const QString &description)
{
    ImMessage message = pending(sender, ImElemType::Custom);
    message.customElem = ImCustomElem{data, description};
    return message;
}

ImMessage renewed(ImMessage built)
{
    // The parameter is already a copy, so the caller's message keeps its ID. The timestamp, like
    // everything but the ID, stays that of the first build.
    built.msgID = newMessageId();
    return built;
}

} // namespace zelko::MessageBuilder
