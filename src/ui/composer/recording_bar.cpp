/*
 * Paints the state of a running recording from two stored values, the seconds and the level. Each
 * setter stores its value and asks for a repaint, and paintEvent() draws everything afresh from
 * left to right.
 */
#include "ui/composer/recording_bar.h"

#include "ui/composer/composer_icons.h"
#include "ui/theme/palette.h"

#include <QPainter>

#include <algorithm>

namespace zelko {

namespace {

constexpr int kBars = 6;
constexpr int kBarWidth = 3;
constexpr int kBarGap = 3;

} // namespace

RecordingBar::RecordingBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recordingBar"));
    setFixedHeight(45);
    setAccessibleName(durationText());
}

void RecordingBar::setDuration(int seconds)
{
    m_seconds = seconds;
    // The time is painted, not held in a label, so screen readers get it only through this name.
    setAccessibleName(durationText());
    update();
}

void RecordingBar::setLevel(double level)
{
    m_level = level;
    update();
}

QString RecordingBar::durationText() const
{
    // 75 seconds give 01:15. Two digits are the minimum, so 6000 seconds give 100:00.
    return QStringLiteral("录音中 %1:%2")
        .arg(m_seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(m_seconds % 60, 2, 10, QLatin1Char('0'));
}

int RecordingBar::barHeight(int i, double level)
{
    // At level 1 the bars are 4, 6, 8, 10, 12 and 14 high; at level 0 all are 4.
    return std::clamp(int(2 * i * level + 4), 4, 20);
}

void RecordingBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme::recordingBand());
    const int middle = height() / 2;
    // The left edge of the next item; each step below moves it on.
    int x = 16;
    painter.drawPixmap(x, middle - 10, ComposerIcons::icon(ComposerIcons::Kind::Microphone, 20, theme::sendGreen()).pixmap(20, 20));
    x += 28;
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(theme::strongText());
    const QString text = durationText();
    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    painter.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    x += textWidth + 12;
    QColor bar = theme::sendGreen();
    bar.setAlphaF(0.7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar);
    for (int i = 0; i < kBars; ++i) {
        const int h = barHeight(i, m_level);
        // Half the height goes above the middle line, so bars grow both ways.
        painter.drawRoundedRect(QRectF(x, middle - h / 2.0, kBarWidth, h), 2, 2);
        x += kBarWidth + kBarGap;
    }
}

} // namespace zelko
