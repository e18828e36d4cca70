#pragma once

#include <QString>

#include <functional>

namespace zelko {

// Shows a notice on the caller's screen (ToastUtil::notifier gives one).
using NoticeSink = std::function<void(const QString &text, bool success)>;

// Puts the text on the system clipboard, then notices "复制成功".
void copyTextToClipboard(const QString &text, const NoticeSink &notice);

} // namespace zelko
