#pragma once

#include "im/message/sent_file_store.h"
#include "im/records/im_types.h"

#include <QString>

namespace zelko {

// Where a picture or a video of a message is read from. Only two kinds are
// ever read: a web address (http or https), fetched through the file cache,
// and the local file that this device recorded when it sent the message
// (SentFileStore). Anything else a message names (its path fields from the
// wire, a network share, a file: URL) is not a source at all: it is never
// read from disk.
struct MediaSource
{
    enum class Kind { None, Network, OwnLocalFile };

    Kind kind = Kind::None;
    QString location; // the URL, or the absolute local path

    bool isNone() const { return kind == Kind::None; }

    // A web address: http or https with a host; anything else gives None.
    static MediaSource fromUrl(const QString &url);
    // The picture of an image message (or the snapshot of a video message):
    // the local copy when this device sent it (`sent`, may be null) and the
    // file is there, else its largest network picture.
    static MediaSource pictureOf(const ImMessage &message, const SentFileStore *sent);
    // The video file of a video message, by the same rule.
    static MediaSource videoOf(const ImMessage &message, const SentFileStore *sent);
    // The clip of a voice message, by the same rule.
    static MediaSource soundOf(const ImMessage &message, const SentFileStore *sent);
    // The local file this device recorded for `message` in `slot`, or None.
    static MediaSource ownFile(const ImMessage &message, const SentFileStore *sent,
                               SentFileStore::Slot slot = SentFileStore::Slot::File);

    static bool isWebUrl(const QString &url);

    bool operator==(const MediaSource &) const = default;
};

} // namespace zelko
