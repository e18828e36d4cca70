#include "ui/login/brand_panel.h"

#include "ui/components/logo_picture.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace zelko {

namespace {

constexpr int kLogoSide = 160;

// The logo at 160 × 160 logical pixels, drawn straight from the resource's
// bytes (the 320 × 320 picture on high-density screens).
class LogoView : public QWidget
{
public:
    explicit LogoView(qreal devicePixelRatio) : m_picture(logoPicture(devicePixelRatio))
    {
        setFixedSize(kLogoSide, kLogoSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_picture);
    }

private:
    QImage m_picture;
};

} // namespace

BrandPanel::BrandPanel(const QString &name, const QString &slogan, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("brandPanel"));
    // The gradient covers every pixel: nothing behind the panel is painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);

    auto *logo = new LogoView(devicePixelRatioF());
    logo->setObjectName(QStringLiteral("brandLogo"));
    column->addWidget(logo, 0, Qt::AlignHCenter);

    // Settings, shown as plain text (the format set before the text, so it
    // is never read as rich text).
    auto *title = new QLabel;
    title->setObjectName(QStringLiteral("brandName"));
    title->setTextFormat(Qt::PlainText);
    title->setText(name);
    theme::setTextLook(*title, theme::onAccent(), 20, true);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto *motto = new QLabel;
    motto->setObjectName(QStringLiteral("brandSlogan"));
    motto->setTextFormat(Qt::PlainText);
    motto->setText(slogan);
    motto->setWordWrap(true);
    theme::setTextLook(*motto, theme::mottoText(), 14);
    motto->setAlignment(Qt::AlignCenter);
    column->addWidget(motto);
    column->addStretch(1);
}

void BrandPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.0, theme::brandGradientStart());
    gradient.setColorAt(1.0, theme::brandGradientEnd());
    painter.fillRect(rect(), gradient);
}

} // namespace zelko
