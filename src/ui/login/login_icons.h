#pragma once

#include <QIcon>
#include <QPixmap>

namespace zelko::login {

// The login screen's line icons, drawn for this project on a 24-unit grid
// with round 1.8-unit strokes, and painted at the size and pixel ratio asked
// for (crisp at any screen scale, nothing to parse on start). Arrow is the
// filled brand-blue "➔" after the mode switch's text: few fonts have that
// character, and finding one that does costs a fallback font on start.
enum class Icon { Phone, Person, Lock, Eye, EyeOff, Network, Arrow };

QPixmap iconPixmap(Icon icon, const QSize &size, qreal devicePixelRatio = 1.0);
// The pixmap at the application's pixel ratio.
QIcon iconOf(Icon icon, const QSize &size);

} // namespace zelko::login
