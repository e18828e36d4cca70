/*
 * Puts a real chat window on top of a client's message service and replaces its outward actions
 * with lambdas that append to lists. A test builds the window, publishes messages through show(),
 * and then finds a row by message ID, asks the row delegate for its geometry and turns a box of it
 * into a viewport point to click. What the click led to is read from the recorded lists or from
 * the row's data. The lambdas hold the window's address, so a Window must stay where it was built.
 */
#pragma once

// A chat window (offscreen) over one client's message service, with the row
// actions recorded instead of run, and builders of messages of every kind.

#include "signed_in_world.h"
#include "ui/chat/chat_window.h"
#include "ui/chat/message_list/message_list_model.h"
#include "ui/chat/message_list/message_list_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace rendering {

using namespace zelko;
using world::ChatClient;

inline ImMessage textMessage(const QString &id, const QString &sender, const QString &text, qint64 time = 1000)
{
    ImMessage m;
    m.msgID = id;
    m.sender = sender;
    m.nickName = sender;
    m.timestamp = time;
    m.elemType = ImElemType::Text;
    m.textElem = ImTextElem{text};
    return m;
}

// Changes the type and drops the text element, leaving no content at all: the caller fills in the
// element that belongs to the new type.
inline ImMessage withType(ImMessage m, int type)
{
    m.elemType = type;
    m.textElem.reset();
    return m;
}

// What the window's row actions were asked to do.
struct Recorded
{
    QList<MediaSource> sounds;
    QStringList videos;
    QStringList images;
    QList<QUrl> urls;
    QStringList profiles;
    QStringList merged;
    // Each pair is the file's URL and whether its folder was asked for instead of the file.
    QList<QPair<QString, bool>> files;
    QList<QPair<QString, bool>> toggles;
};

struct Window
{
    // `recordFileOpens` false: downloaded files open through the product's
    // own action (a copy in the download folder, then the desktop's handler).
    Window(ChatClient &client, const QString &self, FileCache *files = nullptr, const QString &groupID = {},
           bool recordFileOpens = true)
        : client(client)
    {
        KorvelPcApp::Sources sources{*client.messages, client.current, client.messages->inputtingProvider(),
                                     client.userStatus};
        sources.selfUserId = [self] { return self; };
        sources.rowServices.fileManager = files;
        sources.rowServices.cacheManager = files;
        // A reference, so the lambdas land in `sources` itself; they must all be set before the
        // app is built from it below.
        MessageRowActions::Actions &a = sources.rowActions;
        a.playSound = [this](const MediaSource &clip) { recorded.sounds.append(clip); };
        a.openVideo = [this](const QString &file) { recorded.videos.append(file); };
        a.openImage = [this](const QString &url) { recorded.images.append(url); };
        a.openUrl = [this](const QUrl &url) {
            recorded.urls.append(url);
            return true;
        };
        a.openProfile = [this](const ImUserInfo &user) { recorded.profiles.append(user.getUserId().value_or(QString())); };
        a.openMerged = [this](const ImMessage &m, const QList<ImMessage> &) { recorded.merged.append(m.msgID); };
        if (recordFileOpens) {
            a.openFile = [this](const QString &url, const QString &, bool folder) {
                recorded.files.append({url, folder});
                return true;
            };
        }
        a.onToggle = [this](const MessageData &row, bool selected) { recorded.toggles.append({row.message.msgID, selected}); };
        app = std::make_unique<KorvelPcApp>(sources);
        app->resize(720, 700);
        ImConversation open;
        // The group ID alone decides the kind of chat: "g1" opens "group_g1" with no user ID, and
        // an empty one opens "c2c_peer" with the user "peer".
        open.groupID = groupID;
        open.userID = groupID.isEmpty() ? QStringLiteral("peer") : QString();
        open.conversationID = groupID.isEmpty() ? QStringLiteral("c2c_peer") : QStringLiteral("group_") + groupID;
        client.current.set(open);
        app->show();
    }

    // The rows, newest first as the service holds them.
    void show(const QList<ImMessage> &newestFirst)
    {
        client.messages->messageListProvider().initMessageList(newestFirst);
        // Lets pending events run, so that geometry and positions are read after the view has
        // handled the new rows.
        QApplication::processEvents();
    }

    MessageListView &list() const { return *app->messageList(); }
    MessageListModel &model() const { return *app->messageModel(); }
    int rowOf(const QString &msgID) const
    {
        for (int row = 0; row < model().rowCount(); ++row) {
            if (model().messageAt(row).message.msgID == msgID)
                return row;
        }
        return -1;
    }
    // The message must be in the list: the -1 of rowOf() is passed on unchecked.
    const MessageData &data(const QString &msgID) const { return model().messageAt(rowOf(msgID)); }
    MessageRowGeometry geometry(const QString &msgID) const
    {
        const int row = rowOf(msgID);
        // Uses the width the list gives the row now, so the boxes match what is on screen; ask
        // again after a resize.
        return list().rowDelegate().geometry(row, list().visualRect(model().index(row)).width());
    }
    // A viewport point at `local` inside the row of `msgID` (scrolled into view).
    QPoint at(const QString &msgID, const QPoint &local) const
    {
        // The order matters: scrolling moves the rows, so the row's position is read only
        // afterwards. The point holds until the list scrolls again.
        const QModelIndex index = model().index(rowOf(msgID));
        list().scrollTo(index);
        QApplication::processEvents();
        return list().visualRect(index).topLeft() + local;
    }
    // `box` picks a rectangle of the geometry, such as &MessageRowGeometry::textBox. Its centre is
    // relative to the row, and at() adds the row's own position.
    QPoint centreOf(const QString &msgID, QRect MessageRowGeometry::*box) const
    {
        return at(msgID, (geometry(msgID).*box).center());
    }
    void click(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(list().viewport(), button, {}, pos);
    }
    // For drags, which need single steps: `button` is the one that caused the event and `buttons`
    // those held during it. A move with the left button down passes NoButton and LeftButton, the
    // release LeftButton and none.
    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons) const
    {
        QMouseEvent event(type, pos, list().viewport()->mapToGlobal(pos), button, buttons, {});
        QApplication::sendEvent(list().viewport(), &event);
    }

    ChatClient &client;
    Recorded recorded;
    // Declared last and so destroyed first, while the lists its actions write to still exist.
    std::unique_ptr<KorvelPcApp> app;
};

} // namespace rendering
