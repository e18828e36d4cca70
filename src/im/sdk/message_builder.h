#pragma once

// Messages built in the client, as they are shown before the service has
// them: a new message ID (a UUID), the sender, the element, the local time
// and the status Sending. ImSdk::sendNewMessage sends one in one request.

#include "im/records/im_types.h"

#include <QString>
#include <QStringList>

namespace zelko::MessageBuilder {

QString newMessageId();

// A text; mentioned user IDs (which may hold the at-all ID) make it a text with mentions.
ImMessage text(const QString &sender, const QString &text, const QStringList &atUserList = {});
// A custom message: opaque data and an optional description.
ImMessage custom(const QString &sender, const QString &data, const QString &description = {});

// The same message under a new ID: every send of one built message is a
// message of its own.
ImMessage renewed(ImMessage built);

} // namespace zelko::MessageBuilder
