#include "ui/login/login_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace zelko::login {

QPixmap svgPixmap(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(QStringLiteral(":/login/icons/%1.svg").arg(name));
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon svgIcon(const QString &name, const QSize &size)
{
    return QIcon(svgPixmap(name, size, qApp ? qApp->devicePixelRatio() : 1.0));
}

} // namespace zelko::login
