#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace zelko::login {

// The login screen's pictures, drawn from the SVGs under ":/login/icons/"
// at the device pixel ratio of the screen.
QPixmap svgPixmap(const QString &name, const QSize &size, qreal devicePixelRatio = 1.0);
QIcon svgIcon(const QString &name, const QSize &size);

} // namespace zelko::login
