#pragma once

#include <QImage>

namespace zelko {

// The application logo: raw RGBA pixels rendered at build time, 160 × 160,
// or 320 × 320 for `devicePixelRatio` above 1. The image reads the resource's
// bytes in place (nothing decoded or copied); null when the resource is missing.
QImage logoPicture(qreal devicePixelRatio);

} // namespace zelko
