#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

class QVariantAnimation;

namespace zelko {

// The small on/off switch (40 x 20, knob 12). It shows its own value once it
// has been toggled, else the value its screen passes; a toggle animates over
// 200 ms and reports the new value through `toggledTo`.
class MySwitchView : public QAbstractButton
{
    Q_OBJECT
public:
    MySwitchView(bool value, QColor activeColor, QWidget *parent = nullptr);

    // The value its screen passes (shown until the switch is toggled once).
    void setValue(bool value);
    // What the switch shows.
    bool shownValue() const { return m_own.value_or(m_value); }
    QSize sizeHint() const override;

signals:
    void toggledTo(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_value;
    std::optional<bool> m_own;
    QColor m_activeColor;
    qreal m_knob; // 0 = off, 1 = on
    QVariantAnimation *m_animation;
};

} // namespace zelko
