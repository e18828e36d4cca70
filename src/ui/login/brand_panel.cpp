#include "ui/login/brand_panel.h"

#include "ui/theme/theme.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QResource>
#include <QVBoxLayout>

namespace zelko {

namespace {

constexpr int kLogoSide = 160;

// The logo at 160 × 160 logical pixels: raw RGBA pixels rendered at build
// time, the 320 × 320 ones on high-density screens. Nothing to decode.
QPixmap logoPicture(qreal devicePixelRatio)
{
    const bool dense = devicePixelRatio > 1.0;
    const int side = dense ? 2 * kLogoSide : kLogoSide;
    const QByteArray pixels =
        QResource(dense ? QStringLiteral(":/assets/zelko@2x.rgba") : QStringLiteral(":/assets/zelko.rgba"))
            .uncompressedData();
    if (pixels.size() != qsizetype(side) * side * 4)
        return {};
    const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), side, side,
                       QImage::Format_RGBA8888_Premultiplied);
    QPixmap picture = QPixmap::fromImage(image); // a copy: `pixels` may go
    picture.setDevicePixelRatio(qreal(side) / kLogoSide);
    return picture;
}

} // namespace

BrandPanel::BrandPanel(const QString &name, const QString &slogan, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("brandPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);

    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("brandLogo"));
    logo->setPixmap(logoPicture(devicePixelRatioF()));
    logo->setFixedSize(kLogoSide, kLogoSide);
    column->addWidget(logo, 0, Qt::AlignHCenter);

    // Settings, shown as plain text.
    auto *title = new QLabel(name);
    title->setObjectName(QStringLiteral("brandName"));
    title->setTextFormat(Qt::PlainText);
    theme::setTextLook(*title, Qt::white, 20, true);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto *motto = new QLabel(slogan);
    motto->setObjectName(QStringLiteral("brandSlogan"));
    motto->setTextFormat(Qt::PlainText);
    motto->setWordWrap(true);
    theme::setTextLook(*motto, QColor(255, 255, 255, 204), 14);
    motto->setAlignment(Qt::AlignCenter);
    column->addWidget(motto);
    column->addStretch(1);
}

void BrandPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.0, QColor(0xFF, 0xC8, 0xDD)); // light pink
    gradient.setColorAt(1.0, QColor(0xA8, 0xD4, 0xFF)); // light blue
    painter.fillRect(rect(), gradient);
}

} // namespace zelko
