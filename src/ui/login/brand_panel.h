#pragma once

#include <QWidget>

namespace zelko {

// The left panel of the login screen: a diagonal gradient from light pink
// (top left) to light blue (bottom right) with the logo, the product's name
// and its slogan centred on it.
class BrandPanel : public QWidget
{
    Q_OBJECT
public:
    BrandPanel(const QString &name, const QString &slogan, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace zelko
