#pragma once

// A message the client built itself and sends whole, in one request: the
// stand-in takes only its content (the kind and that kind's element, the
// mentions of a text) and its ID, checked as strictly as the create
// operations check theirs. Everything else the client put in it (sender
// profile, time, status, sequence) is ignored: the server sets those.

#include "im/records/im_types.h"
#include "im_service.h"

#include <QJsonValue>

#include <optional>
#include <variant>

namespace zelko::devserver {

class MessageStore;

struct BuiltMessage
{
    QString msgID; // the client's ID, or "" when the server makes one
    ImMessage content;
};

// The content of the built `message` sent by `sender`, or the refusal:
// 1003 for a message that is not an object, of a kind that is not built in
// the client (pictures, files, sound and video are uploaded by their create
// operations; forwards and merged forwards are made by theirs), an element of
// the wrong shape, elements of another kind, or an ID that is not a UUID;
// 1007 for a text or custom data past its cap (stored_field_caps.h); 1006 for
// a message whose `sender` names anyone but the signed-in user. An ID already
// used by a stored or created message is replaced by a new one.
std::variant<BuiltMessage, ImReply> readBuiltMessage(const MessageStore &messages, const QString &sender,
                                                     const QJsonValue &message);

} // namespace zelko::devserver
