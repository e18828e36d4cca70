#pragma once

#include "ui/theme/palette.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace zelko {

// The line icons of the conversation list, its menus and the user picker,
// drawn for this project.
namespace ListIcons {

enum class Kind {
    PinTop,            // pin a conversation
    PinBottom,         // unpin it
    Quote,             // mark read / unread
    NotificationsOff,  // mute
    NotificationsOn,   // allow notifications
    Expand,            // move in or out of the collapsed chats or a folder
    Delete,
    ReadAll,           // folder: all read
    Rename,
    AddFriend,
    CreateGroup,
    CreateFolder,
    Search,
    Plus,
    Back,
    Close,
};

void paint(QPainter &painter, Kind kind, const QRectF &box, const QColor &colour);
QIcon icon(Kind kind, int size, const QColor &colour = theme::inkText());

// The avatar of a folder row: a rounded blue square with a folder mark.
void paintFolderAvatar(QPainter &painter, const QRectF &rect);
void paintNotificationsOff(QPainter &painter, const QRectF &box, const QColor &colour);

} // namespace ListIcons

} // namespace zelko
