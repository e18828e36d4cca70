#pragma once

#include <QColor>
#include <QIcon>

namespace zelko {

// The line icons of the composer's toolbar and recording bar, drawn for this
// project.
namespace ComposerIcons {

enum class Kind {
    Smiley,     // the emoji picker
    Folder,     // send a file
    History,    // chat history
    Card,       // share a contact card
    Microphone, // record a voice message
    Check,      // send the recording
    Cross,      // cancel, close
};

QIcon icon(Kind kind, int size, const QColor &colour);

} // namespace ComposerIcons

} // namespace zelko
