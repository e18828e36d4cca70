#pragma once

#include <QHash>
#include <QString>

namespace zelko {

// A picture or video of a message as the media module passes it around.
struct ImageElement
{
    int type = 0;
    QString imagePath;
    QString videoPath;

    bool operator==(const ImageElement &) const = default;

    QString toString() const
    {
        return QStringLiteral("ImageElement(type: %1, imagePath: %2, videoPath: %3)")
            .arg(QString::number(type), imagePath, videoPath);
    }
};

inline size_t qHash(const ImageElement &element, size_t seed = 0)
{
    return qHashMulti(seed, element.type, element.imagePath, element.videoPath);
}

} // namespace zelko
