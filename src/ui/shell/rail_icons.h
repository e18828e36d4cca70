#pragma once

#include <QColor>
#include <QPixmap>

namespace zelko::shell {

// The navigation rail's module icons, drawn for this project on a 24-unit
// grid: a filled form for the selected module and an outlined one (round
// 1.8-unit strokes) for the others, painted at the size and pixel ratio asked for.
enum class RailIcon { Chat, Person, Assignment, Settings };

QPixmap railIconPixmap(RailIcon icon, bool filled, const QColor &color, const QSize &size,
                       qreal devicePixelRatio = 1.0);

} // namespace zelko::shell
