#pragma once

// The chat window and the media viewers for zelko-screenshot, filled with
// sample state (no server involved).

#include <QWidget>

#include <memory>

namespace zelko {
class AppContext;
}

namespace chat_screens {

std::unique_ptr<QWidget> groupChat(zelko::AppContext &context);
std::unique_ptr<QWidget> directChat(zelko::AppContext &context);
std::unique_ptr<QWidget> emptyChat(zelko::AppContext &context);
// Every kind of message row, scrolled to the newest; then in multi-select.
std::unique_ptr<QWidget> messageKinds(zelko::AppContext &context);
std::unique_ptr<QWidget> messageKindsSelecting(zelko::AppContext &context);
std::unique_ptr<QWidget> previews(zelko::AppContext &context);
std::unique_ptr<QWidget> photoViewer(zelko::AppContext &context);
std::unique_ptr<QWidget> videoPlayer(zelko::AppContext &context);

} // namespace chat_screens
