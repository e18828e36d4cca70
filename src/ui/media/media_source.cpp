#include "ui/media/media_source.h"

#include <QFileInfo>
#include <QUrl>

namespace zelko {

namespace {

// The message's own local path, only when this device's user sent it.
MediaSource ownFile(const ImMessage &message, const QString &selfUserId, const QString &path)
{
    const bool own = message.sender.isEmpty() || (!selfUserId.isEmpty() && message.sender == selfUserId);
    if (!own || path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isFile())
        return {};
    return {MediaSource::Kind::OwnLocalFile, info.absoluteFilePath()};
}

} // namespace

bool MediaSource::isWebUrl(const QString &url)
{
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

MediaSource MediaSource::pictureOf(const ImMessage &message, const QString &selfUserId)
{
    if (message.imageElem) {
        if (MediaSource local = ownFile(message, selfUserId, message.imageElem->path); !local.isNone())
            return local;
        // The origin picture first, then the large one, then the thumbnail.
        for (const int type : {ImImageType::Origin, ImImageType::Large, ImImageType::Thumb}) {
            if (const std::optional<ImImage> image = message.imageElem->image(type))
                if (MediaSource web = fromUrl(image->url); !web.isNone())
                    return web;
        }
        return {};
    }
    if (message.videoElem) {
        if (MediaSource local = ownFile(message, selfUserId, message.videoElem->snapshotPath); !local.isNone())
            return local;
        return fromUrl(message.videoElem->snapshotUrl);
    }
    return {};
}

MediaSource MediaSource::videoOf(const ImMessage &message, const QString &selfUserId)
{
    if (!message.videoElem)
        return {};
    if (MediaSource local = ownFile(message, selfUserId, message.videoElem->videoPath); !local.isNone())
        return local;
    return fromUrl(message.videoElem->videoUrl);
}

MediaSource MediaSource::soundOf(const ImMessage &message, const QString &selfUserId)
{
    if (!message.soundElem)
        return {};
    if (MediaSource local = ownFile(message, selfUserId, message.soundElem->path); !local.isNone())
        return local;
    return fromUrl(message.soundElem->url);
}

} // namespace zelko
