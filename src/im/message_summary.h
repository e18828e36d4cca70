#pragma once

#include "im/records/im_types.h"

#include <QString>

#include <optional>

namespace zelko {

// The one-line summary of a message ("" for none): the text with emoji codes
// turned into their names, "[图片]", "[语音]", "[名片]", ...
QString messageToText(const std::optional<ImMessage> &message);
QString messageToText(const ImMessage &message);

} // namespace zelko
