#pragma once

#include <QColor>
#include <QPushButton>

namespace zelko {

// A push button drawn flat from a `Look`: a rounded fill and outline that
// follow hover, press and the disabled state, then an optional icon and the
// text (or the text, then the icon), centred. Painted directly rather than through a style sheet, so a
// screen full of buttons polishes and paints on the fast path.
class FlatButton : public QPushButton
{
    Q_OBJECT
public:
    struct Look
    {
        QColor background = Qt::transparent;
        QColor hoverBackground = Qt::transparent;
        QColor pressedBackground = Qt::transparent;
        QColor disabledBackground = Qt::transparent;
        QColor border = Qt::transparent;
        QColor hoverBorder = Qt::transparent;
        QColor text;
        QColor disabledText;
        int pixelSize = 14;
        bool bold = false;
        int radius = 4;
        int padding = 0; // left and right of the content
        bool underlineOnHover = false;
        bool iconAfterText = false;
        bool alignLeft = false; // the content at the left padding instead of centred
    };

    // The filled brand-blue button of a form's main action.
    static Look primary();
    // White with a grey outline that turns blue on hover; greyed when disabled.
    static Look outlined();
    // Text only, underlined on hover.
    static Look link(const QColor &color, int pixelSize);
    // Text (and icon) only, greyer when disabled.
    static Look quiet(const QColor &color, const QColor &disabledColor, int pixelSize);

    explicit FlatButton(const Look &look, const QString &text = {}, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

} // namespace zelko
