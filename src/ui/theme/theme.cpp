#include "ui/theme/theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace zelko::theme {

QStringList fontFamilies()
{
    return {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Noto Sans SC"), QStringLiteral("sans-serif")};
}

void apply(QApplication &app)
{
    QFont font(fontFamilies().first(), 10);
    font.setFamilies(fontFamilies());
    app.setFont(font);

    // A light scheme generated from the seed: the seed itself for highlights,
    // light tints of it for hover and alternate rows, grey page, near-black text.
    const QColor seed = brandBlue();
    QPalette palette;
    palette.setColor(QPalette::Window, pageBackground());
    palette.setColor(QPalette::WindowText, textColor());
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, seed.lighter(190));
    palette.setColor(QPalette::Text, textColor());
    palette.setColor(QPalette::PlaceholderText, subtitleColor());
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::ButtonText, textColor());
    palette.setColor(QPalette::Highlight, seed);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, seed);
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, textColor());
    palette.setColor(QPalette::Disabled, QPalette::Text, subtitleColor());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, subtitleColor());
    app.setPalette(palette);

    // Scroll bars 6 px thick, 3 px corner radius, black thumb at 12% opacity.
    app.setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle { background: rgba(0, 0, 0, 31); border-radius: 3px; min-height: 24px; min-width: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
        "QLabel[role=\"subtitle\"] { font-size: 11px; color: #999999; }"));
}

} // namespace zelko::theme
