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
inline QColor strongText() { return QColor(0x33, 0x33, 0x33); }    // text of a secondary button, a chosen value, a notice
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

// Shared by many screens.
inline QColor cardSurface() { return QColor(0xFF, 0xFF, 0xFF); }    // cards, fields and pop-up lists on a tinted pane
inline QColor onAccent() { return QColor(0xFF, 0xFF, 0xFF); }       // text and marks on a coloured or dark fill
inline QColor inkText() { return QColor(0, 0, 0, 222); }            // text and icons in black at 87 %
inline QColor barDivider() { return QColor(0xE5, 0xE5, 0xE5); }     // the line along a header, a tab row or the composer
inline QColor cellHover() { return QColor(0, 0, 0, 20); }           // an emoji cell or a plain area under the pointer
inline QColor softShadow() { return QColor(0, 0, 0, 20); }          // the inner edge of a sliding panel's shadow
inline QColor cardShadowStep() { return QColor(0, 0, 0, 5); }       // one ring of the search card's layered shadow
inline QColor rowShadowStep() { return QColor(0, 0, 0, 4); }        // one ring of a dragged row's layered shadow
inline QColor menuShadow() { return QColor(0, 0, 0, 40); }          // the drop shadow of a context menu
inline QColor menuOutline() { return QColor(0xE2, 0xE2, 0xE2); }    // the hairline round a context menu
inline QColor scrollThumb() { return QColor(0, 0, 0, 31); }         // the thin scroll bars' thumb
inline QColor menuHover() { return QColor(0xF2, 0xF2, 0xF2); }      // a menu button under the pointer
inline QColor offlineDot() { return QColor(0xBF, 0xBF, 0xBF); }     // the presence dot of someone offline
inline QColor folderAvatar() { return QColor(0x63, 0x66, 0xF1); }   // the square behind a folder's mark
inline QColor switchOffTrack() { return QColor(0xBD, 0xBD, 0xBD); } // a switch that is off
inline QColor groupAvatarGaps() { return QColor(0xED, 0xED, 0xED); } // between a group avatar's tiles
inline QColor emptyGroupAvatar() { return QColor(0xD9, 0xD9, 0xD9); } // a group avatar with no member pictures
inline QColor emptyAvatarTile() { return QColor(0xE0, 0xE0, 0xE0); } // a group avatar tile whose picture is missing

// Buttons.
inline QColor primaryHover() { return QColor(0x40, 0xA9, 0xFF); }    // the brand blue button under the pointer
inline QColor primaryPressed() { return QColor(0x09, 0x6D, 0xD9); }
inline QColor primaryDisabled() { return QColor(0xBF, 0xBF, 0xBF); }
inline QColor disabledFill() { return QColor(0xF5, 0xF5, 0xF5); }    // an outlined button that cannot be used
inline QColor disabledText() { return QColor(0xBF, 0xBF, 0xBF); }

// Drop-down choosers.
inline QColor dropdownAccent() { return QColor(0x19, 0x76, 0xD2); }  // the open outline, the chosen row and its check
inline QColor dropdownRowTint() { return QColor(0xE3, 0xF2, 0xFD); } // a row under the pointer (the chosen one at 40 %)
inline QColor fieldOutline() { return QColor(0xE0, 0xE0, 0xE0); }    // a closed chooser's outline and its list's border
inline QColor dropdownArrow() { return QColor(0x75, 0x75, 0x75); }

// The composer's toolbar, send button and recorder.
inline QColor toolIcon() { return QColor(0x55, 0x55, 0x55); }          // the toolbar's icons
inline QColor toolIconDisabled() { return QColor(0xBB, 0xBB, 0xBB); }
inline QColor toolHover() { return QColor(0, 0, 0, 15); }              // a toolbar button under the pointer
inline QColor toolPressed() { return QColor(0, 0, 0, 30); }
inline QColor sendGreen() { return QColor(0x07, 0xC1, 0x60); }         // the send text, the send-voice check, the microphone
inline QColor sendFill() { return QColor(0xE9, 0xE9, 0xE9); }
inline QColor sendHover() { return QColor(0xDD, 0xDD, 0xDD); }
inline QColor sendPressed() { return QColor(0xD2, 0xD2, 0xD2); }
inline QColor sendDisabledFill() { return QColor(0xF2, 0xF2, 0xF2); }
inline QColor sendDisabledText() { return QColor(0xB5, 0xB5, 0xB5); }
inline QColor cancelRed() { return QColor(0xE5, 0x39, 0x35); }         // the cancel-recording cross
inline QColor quoteBar() { return QColor(0x80, 0x80, 0x80, 51); }      // the bar left of the reply preview
inline QColor popupOutline() { return QColor(0, 0, 0, 25); }           // the emoji pop-up's edge
inline QColor popupFill() { return QColor(255, 255, 255, 242); }       // the emoji pop-up, white at 95 %
inline QColor recordingBand() { return QColor(0xEA, 0xEA, 0xEA); }

// The conversation list and its search.
inline QColor searchIcon() { return QColor(0x94, 0xA3, 0xB8); }        // the magnifier in the search field
inline QColor columnIcon() { return QColor(0x47, 0x55, 0x69); }        // the column's plus button
inline QColor backIcon() { return QColor(0x33, 0x41, 0x55); }          // a sub-page's back arrow
inline QColor searchHitHover() { return QColor(0xF1, 0xF5, 0xF9); }    // a search hit under the pointer
inline QColor searchHitName() { return QColor(0x0F, 0x17, 0x2A); }
inline QColor searchBandLine() { return QColor(0xEE, 0xEE, 0xEE); }    // the line under a search band's caption
inline QColor searchLink() { return QColor(0x21, 0x96, 0xF3); }        // matched words and the "more" links of search hits
inline QColor rowName() { return QColor(0x0F, 0x17, 0x2A); }           // a conversation row's name
inline QColor rowTime() { return QColor(0x94, 0xA3, 0xB8); }           // its time
inline QColor rowSummary() { return QColor(0x64, 0x74, 0x8B); }        // its last message
inline QColor rowMention() { return QColor(0xFF, 0x57, 0x22); }        // the "someone @ me" marker, deep orange
inline QColor rowOutline() { return QColor(0xF2, 0xF3, 0xF5); }        // the outline of a row's card
inline QColor unreadBadge() { return QColor(0xF5, 0x22, 0x2D); }
inline QColor onlineDot() { return QColor(0x4C, 0xAF, 0x50); }         // the presence dot of someone online
inline QColor dangerText() { return QColor(0xF5, 0x22, 0x2D); }        // a menu entry that deletes
inline QColor openRowTint() { return QColor(0xD0, 0xD2, 0xFE); }       // the row of the open conversation
inline QColor hotRowTint() { return QColor(0xE2, 0xE8, 0xF0); }        // a row under the pointer
inline QColor pinnedRowTint() { return QColor(0xE2, 0xE8, 0xF0); }     // a pinned row
inline QColor plainRowTint() { return QColor(0xF1, 0xF5, 0xF9); }      // any other row, and the column behind them

// The navigation rail.
inline QColor railBackground() { return QColor(0x2E, 0x2E, 0x2E); }
inline QColor railIdleIcon() { return QColor(0xBF, 0xBF, 0xBF); }
inline QColor railHover() { return QColor(255, 255, 255, 20); }        // a rail button under the pointer
inline QColor railPressed() { return QColor(255, 255, 255, 36); }

// Messages.
inline QColor ownBubble() { return QColor(0x3B, 0x82, 0xF6); }
inline QColor otherBubble() { return QColor(0xF1, 0xF5, 0xF9); }
inline QColor messageCard() { return QColor(0xF1, 0xF5, 0xF9); }       // file, contact card and call cards
inline QColor messageCaption() { return QColor(0x64, 0x74, 0x8B); }    // captions in cards, a row's send time
inline QColor messageCardGrey() { return QColor(0x99, 0x99, 0x99); }   // a file card's size and state
inline QColor messageCardRule() { return QColor(0xE2, 0xE8, 0xF0); }   // the line inside a card
inline QColor selectedRowTint() { return QColor(0x80, 0x80, 0x80, 51); } // a chosen or highlighted message row
inline QColor systemText() { return QColor(0x99, 0x99, 0x99); }        // time lines and system notices
inline QColor otherMessageText() { return QColor(0x0F, 0x17, 0x2A); }  // text in other people's bubbles
inline QColor ownSelection() { return QColor(255, 255, 255, 90); }     // selected text in one's own bubble
inline QColor otherSelection() { return QColor(0x3B, 0x82, 0xF6, 70); } // selected text in other people's bubbles
inline QColor mergedTitle() { return QColor(0x00, 0x00, 0x00); }    // the title of a forwarded chat record
inline QColor fileIconPage() { return QColor(0x60, 0xA5, 0xFA); }      // a file card's page
inline QColor fileIconFold() { return QColor(0xBF, 0xDB, 0xFE); }      // its folded corner
inline QColor selectBoxOutline() { return QColor(0xB0, 0xB8, 0xC4); }  // an empty multi-select box
inline QColor messagePictureBox() { return QColor(0xE5, 0xE7, 0xEB); } // a message's picture that cannot load
inline QColor messageBrokenMark() { return QColor(0x9C, 0xA3, 0xAF); }
inline QColor quoteLine() { return QColor(0xCB, 0xD5, 0xE1); }         // the bar beside a quoted message

// The chat window's bars.
inline QColor pinnedRow() { return QColor(0xF8, 0xFA, 0xFC); }       // the pinned message strip
inline QColor pinnedRule() { return QColor(0xE2, 0xE8, 0xF0); }
inline QColor pinnedText() { return QColor(0x0F, 0x17, 0x2A); }
inline QColor pinnedCaption() { return QColor(0x64, 0x74, 0x8B); }
inline QColor noticeBody() { return QColor(0x66, 0x66, 0x66); }
inline QColor noticeClose() { return QColor(0x99, 0x99, 0x99); }

// The login window.
inline QColor networkInk() { return QColor(0x59, 0x59, 0x59); }         // the network test's globe and text
inline QColor fieldIconInk() { return QColor(0x8C, 0x8C, 0x8C); }       // icons inside the login fields
inline QColor brandGradientStart() { return QColor(0xFF, 0xC8, 0xDD); } // the brand panel, light pink
inline QColor brandGradientEnd() { return QColor(0xA8, 0xD4, 0xFF); }   // to light blue
inline QColor mottoText() { return QColor(255, 255, 255, 204); }

} // namespace zelko::theme
