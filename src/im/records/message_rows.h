#pragma once

// Rows of the message lists (chat window and history dialog) and the tests
// the client makes on a message's state.

#include "im/records/im_types.h"

#include <optional>

namespace zelko {

// Whether a file message's file is on this device.
namespace FileState {
constexpr int LocalCopy = 0;     // the sender's own copy exists
constexpr int NotDownloaded = 1;
constexpr int Downloaded = 2;    // in the file cache
constexpr int Downloading = 3;
} // namespace FileState

// One row of a message list.
struct MessageData
{
    ImMessage message;
    bool isSelected = false; // ticked in multi-select
    bool showTime = false;   // a time separator is shown above the row
    std::optional<ImMessage> quotedMessage; // the reply target, filled lazily
    std::optional<int> fileState;           // file messages; none = not checked yet

    bool operator==(const MessageData &) const = default;
};

// A message counts as revoked when its display status or its status is 6.
bool isRevoked(const ImMessage &message);

} // namespace zelko
