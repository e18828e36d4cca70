#pragma once

#include <QColor>
#include <QString>

class QApplication;
class QWidget;

namespace zelko::theme {

// The brand blue of selected items throughout the UI (seed 0xFF1890FF).
inline constexpr QRgb kSeed = 0xFF1890FF;
inline QColor brandBlue() { return QColor::fromRgba(kSeed); }
inline QColor pageBackground() { return QColor(0xF5, 0xF5, 0xF5); }
inline QColor textColor() { return QColor(0x1F, 0x1F, 0x1F); }
inline QColor subtitleColor() { return QColor(0x99, 0x99, 0x99); }
inline QColor hintGrey() { return QColor(0x8C, 0x8C, 0x8C); }   // field captions, quiet links
inline QColor outlineGrey() { return QColor(0xD9, 0xD9, 0xD9); } // resting outlines
inline QColor successGreen() { return QColor(0x52, 0xC4, 0x1A); }
inline QColor failureRed() { return QColor(0xF5, 0x22, 0x2D); }
inline QColor draftRed() { return QColor(0xF5, 0x22, 0x2D); } // the "[草稿]" marker of a conversation row
// The chat pane behind the message list, dark enough for the light bubbles
// and cards of other people to stand out.
inline QColor chatPaneBackground() { return QColor(0xE6, 0xE6, 0xE6); }
// Links in message bubbles, always underlined: blue in other people's light
// bubbles; white, the most contrast there is, in one's own blue bubbles.
inline QColor bubbleLink() { return QColor(0x25, 0x63, 0xEB); }
inline QColor ownBubbleLink() { return QColor(0xFF, 0xFF, 0xFF); }

// "Microsoft YaHei" first on Windows; elsewhere its usual stand-in
// WenQuanYi Micro Hei, then Noto CJK.
QStringList fontFamilies();

// Gives `widget` its text colour and a font of `pixelSize` pixels.
void setTextLook(QWidget &widget, const QColor &color, int pixelSize, bool bold = false);

// Applies the light theme (palette from the seed and the application style
// with its thin scroll bars) to the whole application. Widgets take their
// look from palettes, fonts and painting, not from style sheets: a style
// sheet puts every widget it reaches on Qt's slow style path, which the
// start-up time pays for.
void apply(QApplication &app);

// Makes `families` (in order of preference) the application font. Given one
// installed family, Qt looks for fallback fonts only when a text needs a
// character that family lacks; given several, it asks fontconfig for them
// up front, for every script and style, which costs about 3 ms on start.
void applyFont(QApplication &app, const QStringList &families = fontFamilies());

} // namespace zelko::theme
