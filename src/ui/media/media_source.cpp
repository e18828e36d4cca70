/*
 * Decides where the picture, video or sound of a message is read from. pictureOf, videoOf and
 * soundOf try ownFile first, then pass the message's URL through fromUrl. Both helpers answer with
 * a default MediaSource, of kind None, when they have nothing to offer, and isNone moves the
 * search on.
 */
#include "ui/media/media_source.h"

#include <QFileInfo>
#include <QUrl>

namespace zelko {

MediaSource MediaSource::ownFile(const ImMessage &message, const SentFileStore *sent, SentFileStore::Slot slot)
{
    const QString path = sent ? sent->localPath(message.msgID, slot) : QString();
    // Covers a null store as well as a message with no recorded file.
    if (path.isEmpty())
        return {};
    return {MediaSource::Kind::OwnLocalFile, QFileInfo(path).absoluteFilePath()};
}

bool MediaSource::isWebUrl(const QString &url)
{
    // Strict mode rejects malformed text instead of repairing it; the host test below drops URLs
    // that parse but name no server.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"http" || scheme == u"https") && !parsed.host().isEmpty();
}

MediaSource MediaSource::fromUrl(const QString &url)
{
    if (!isWebUrl(url))
        return {};
    return {Kind::Network, url};
}

MediaSource MediaSource::pictureOf(const ImMessage &message, const SentFileStore *sent)
{
    if (message.imageElem) {
        if (MediaSource local = ownFile(message, sent); !local.isNone())
            return local;
        // The origin picture first, then the large one, then the thumbnail.
        for (const int type : {ImImageType::Origin, ImImageType::Large, ImImageType::Thumb}) {
            // An entry whose URL is refused is passed over, so a smaller size can still be used.
            if (const std::optional<ImImage> image = message.imageElem->image(type))
                if (MediaSource web = fromUrl(image->url); !web.isNone())
                    return web;
        }
        return {};
    }
    if (message.videoElem) {
        // The still has a slot of its own; the default slot, File, is the one videoOf reads.
        if (MediaSource local = ownFile(message, sent, SentFileStore::Slot::Snapshot); !local.isNone())
            return local;
        return fromUrl(message.videoElem->snapshotUrl);
    }
    return {};
}

MediaSource MediaSource::videoOf(const ImMessage &message, const SentFileStore *sent)
{
    if (!message.videoElem)
        return {};
    if (MediaSource local = ownFile(message, sent); !local.isNone())
        return local;
    return fromUrl(message.videoElem->videoUrl);
}

MediaSource MediaSource::soundOf(const ImMessage &message, const SentFileStore *sent)
{
    if (!message.soundElem)
        return {};
    if (MediaSource local = ownFile(message, sent); !local.isNone())
        return local;
    return fromUrl(message.soundElem->url);
}

} // namespace zelko
