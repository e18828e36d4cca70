#pragma once

#include "im/records/im_types.h"

#include <QString>

namespace zelko {

// The peer user ID of a one-to-one conversation ("" for a group): the
// record's field, else taken from its "c2c_" ID.
QString peerUserIdOf(const ImConversation &conversation);
// The group ID of a group conversation ("" otherwise): the record's field,
// else taken from its "group_" ID.
QString groupIdOf(const ImConversation &conversation);

} // namespace zelko
