#pragma once

#include <QProxyStyle>

namespace zelko {

// The application style: the platform's own style with the theme's thin
// scroll bars (6 px, no arrow buttons, a 12% black thumb with 3 px corners on
// a transparent track) and "•" as the password character. Drawing these in a
// style instead of an application style sheet keeps every widget on the fast
// native paths.
class ZelkoStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int kScrollBarExtent = 6;
    static constexpr int kScrollBarThumbMin = 24;
    static constexpr char16_t kPasswordCharacter = u'\u2022';

    // `base` is adopted; null means the platform's default style.
    explicit ZelkoStyle(QStyle *base = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     const QPoint &position, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};

} // namespace zelko
