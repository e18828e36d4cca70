#pragma once

// The composer, the emoji picker and the mention picker for
// zelko-screenshot, filled with sample state (no server involved).

#include <QWidget>

#include <memory>

namespace zelko {
class AppContext;
}

namespace composer_screens {

std::unique_ptr<QWidget> composer(zelko::AppContext &context);
std::unique_ptr<QWidget> recording(zelko::AppContext &context);
std::unique_ptr<QWidget> emojiPicker(zelko::AppContext &context);
std::unique_ptr<QWidget> groupAtDialog(zelko::AppContext &context);

} // namespace composer_screens
