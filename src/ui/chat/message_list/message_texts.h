#pragma once

#include "im/records/im_types.h"

#include <QString>

namespace zelko {

// The one-line texts of the message list's centred rows: revoke notices and
// group tips. Pure functions of the records (names by the member rule).
namespace MessageTexts {

// "你撤回了一条消息", "对方撤回了一条消息", or in a group the revoker's name
// (nickname, else user ID; empty without a revoker record) + "撤回了一条消息".
QString revoked(const ImMessage &message, bool own, bool group);

// The text of a group tips element; `selfUserId` is named "你" as operator.
QString groupTips(const ImGroupTipsElem &tips, const QString &selfUserId);

} // namespace MessageTexts

} // namespace zelko
