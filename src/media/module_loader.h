#pragma once

#include "media/media.h"

#include <QStringList>

namespace zelko::media {

// The module from the first of `folders` that holds a loadable one; otherwise
// the stand-in that fails every call with the reason (logged once here).
Module &loadModule(const QStringList &folders);

} // namespace zelko::media
