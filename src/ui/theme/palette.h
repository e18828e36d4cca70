#pragma once

#include <QColor>

namespace zelko::theme {

// The named colours of particular parts of the screens; the base colours
// (page, text, brand blue, outlines, success and failure) are in theme.h.
// Screens draw from these names, never from raw values.

// Lists and pickers.
inline QColor sectionBand() { return QColor(0xF5, 0xF5, 0xF5); }   // header bands, hover of plain row buttons
inline QColor rowHover() { return QColor(0xEE, 0xEE, 0xEE); }      // a row under the pointer, or tinted
inline QColor dividerGrey() { return QColor(0xEE, 0xEE, 0xEE); }   // thin lines between a dialog's parts
inline QColor paneDivider() { return QColor(0xE6, 0xE6, 0xE6); }   // the line between two panes
inline QColor captionGrey() { return QColor(0x66, 0x66, 0x66); }   // captions of bands, close marks
inline QColor strongText() { return QColor(0x33, 0x33, 0x33); }    // text of a secondary button
inline QColor actionBlue() { return QColor(0x19, 0x76, 0xD2); }    // text actions and the confirm button of pickers
inline QColor confirmGreen() { return QColor(0x07, 0xC1, 0x60); }  // the member picker's checks and done action
inline QColor checkGreen() { return QColor(0x4C, 0xAF, 0x50); }    // the checks of the user picker
inline QColor lockedCheck() { return QColor(0xBD, 0xBD, 0xBD); }   // a check that cannot change
inline QColor checkOutline() { return QColor(0x9E, 0x9E, 0x9E); }  // an empty check box

// The composer and its pickers.
inline QColor replyQuoteText() { return QColor(0x64, 0x74, 0x8B); }   // the quoted message above the input
inline QColor closeMarkFill() { return QColor(0xB0, 0xB0, 0xB0); }    // the round fill of a small close mark
inline QColor closeMarkHover() { return QColor(0x90, 0x90, 0x90); }
inline QColor loadErrorText() { return QColor(0xE5, 0x39, 0x35); }    // a picker whose content failed to load
inline QColor stickerTabFill() { return QColor(0xFA, 0x51, 0x51); }   // the sticker set tabs

// Pictures and videos.
inline QColor pictureLoading() { return QColor(0xEE, 0xEE, 0xEE); }  // a picture's box while it loads
inline QColor pictureFailed() { return QColor(0xE0, 0xE0, 0xE0); }   // a picture's box when it cannot load
inline QColor brokenMark() { return QColor(0x9E, 0x9E, 0x9E); }      // the broken-picture mark and its text
inline QColor spinnerGrey() { return QColor(0x99, 0x99, 0x99); }     // the loading spinner's arc
inline QColor playMarkShade() { return QColor(0, 0, 0, 51); }        // behind a video preview's play mark
inline QColor viewerBackdrop() { return QColor(0, 0, 0, 200); }      // the photo viewer's panel
inline QColor viewerCloseFill() { return QColor(0, 0, 0, 140); }     // the photo viewer's close button
inline QColor viewerBrokenMark() { return QColor(0xBD, 0xBD, 0xBD); } // the broken mark on the dark panel
inline QColor videoControlFill() { return QColor(0, 0, 0, 97); }     // the video player's buttons (black at 38 %)

// The conversation column.
inline QColor headingText() { return QColor(0x0F, 0x17, 0x2A); }      // a sub-page's title
inline QColor warningBand() { return QColor(0xFE, 0xF3, 0xC7); }      // the connection notice's band
inline QColor warningText() { return QColor(0x92, 0x40, 0x0E); }

} // namespace zelko::theme
