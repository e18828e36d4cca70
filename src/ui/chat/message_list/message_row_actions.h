#pragma once

#include "im/message/message_row_lookups.h"
#include "im/records/contact_records.h"
#include "im/records/message_rows.h"
#include "ui/chat/message_list/message_row_geometry.h"
#include "ui/chat/context_menu_region.h"
#include "ui/media/media_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

class QKeyEvent;
class QListView;
class QMouseEvent;
class QVBoxLayout;

namespace zelko {

class FileCache;
class MessageListModel;
class MessageRowDelegate;
class TimMessageService;
class TimUserService;

// What a click, a double click, a drag or a right click on the painted
// message list does, by the element under the pointer. A single click's
// action waits for the double-click interval, so a double click never also
// runs it. The reply quote and the file state of a row shown are looked up
// through MessageRowLookups, never while painting.
class MessageRowActions : public QObject
{
    Q_OBJECT
public:
    using RowMenu = std::function<void(QVBoxLayout &entries, ContextMenuController &controller, const MessageData &row)>;

    // What the window gives the list. Empty actions do nothing, except the
    // ones with a default noted.
    struct Actions
    {
        std::function<void(const MediaSource &clip)> playSound;
        std::function<void(const QString &videoFile)> openVideo;
        std::function<void(const ImUserInfo &user)> openProfile;
        std::function<void(const ImMessage &merged, const QList<ImMessage> &messages)> openMerged;
        std::function<void(const QString &pictureUrl)> openImage;  // default: ShowPhotoDialog
        std::function<bool(const QUrl &url)> openUrl;               // default: the system's browser / file manager
        // A downloaded file (or its folder) by its URL and the name it was sent with.
        std::function<bool(const QString &url, const QString &fileName, bool openFolder)> openFile; // default: openFile (platform)
        std::function<void(const MessageData &row, bool selected)> onToggle;
        RowMenu messageMenu; // the right-click menu of a row
        RowMenu memberMenu;  // the member menu near the left edge of a group row
    };

    struct Services
    {
        TimMessageService &messages;
        TimUserService *users = nullptr;
        FileCache *fileManager = nullptr;  // downloaded files
        FileCache *cacheManager = nullptr; // media (videos)
    };

    // The link a click on a text link opens: http(s) as it is, "www." and
    // "wap." with "http://" in front; anything else (ftp, file, ...) none.
    static std::optional<QUrl> linkTarget(const QString &url);

    MessageRowActions(QListView &view, MessageListModel &model, MessageRowDelegate &delegate, Services services,
                      Actions actions, QObject *parent = nullptr);

    void setActions(Actions actions);
    const Actions &actions() const { return m_actions; }

    // Mouse and key events of the list's viewport; true when used.
    bool mousePress(QMouseEvent *event);
    bool mouseMove(QMouseEvent *event);
    bool mouseRelease(QMouseEvent *event);
    bool mouseDoubleClick(QMouseEvent *event);
    bool keyPress(QKeyEvent *event);

    // The text the menu's copy gives for a row: the selection inside its
    // bubble, else the whole text (codes and URLs, never the markers).
    QString copyTextOf(const MessageData &row) const;
    // The selected text of the list ("" when nothing is selected). Ctrl+A
    // selects the whole text of the bubble last clicked.
    QString selectedText() const;
    // The copy text of a text message, whole (codes and URLs, never markers).
    static QString wholeCopyText(const ImMessage &message);

    // Queues the reply lookup and file-state check of a row being shown.
    void rowShown(const MessageData &row);
    // Starts the download of a file row (no state yet, or not downloaded).
    void startDownload(const QString &msgID);
    // Runs the file card's action row.
    void runFileAction(const QString &msgID);

    bool hasPendingClick() const { return m_pendingClick.isActive(); }
    PcContextMenuRegion *menuRegion() const { return m_region; }

private:
    enum class Part { None, CheckBox, Avatar, Element, Text, FileAction, Content, Line };
    struct Hit
    {
        int row = -1;
        Part part = Part::None;
        MessageRowGeometry geometry;
        QPoint local; // row coordinates
    };

    Hit hitAt(const QPoint &viewportPos) const;
    const MessageData *rowData(int row) const;
    const MessageData *rowById(const QString &msgID) const;
    std::function<void()> clickAction(const Hit &hit);
    void toggle(const MessageData &row);
    void openMenu(const Hit &hit, const QPoint &viewportPos);
    void repaint();

    void clickSound(const ImMessage &message);
    void clickCustom(const ImMessage &message);
    void clickVideo(const ImMessage &message);
    void clickImage(const ImMessage &message);
    void clickMerged(const ImMessage &message);
    void clickAvatar(const ImMessage &message);
    void openLink(const QString &url);

    QCoro::Task<void> _download(QString msgID, QString url, qint64 maxBytes);
    QCoro::Task<void> _openProfile(QString userID);
    QCoro::Task<void> _openVideo(ImMessage message);
    QCoro::Task<void> _openMerged(ImMessage message);

    QListView &m_view;
    MessageListModel &m_model;
    MessageRowDelegate &m_delegate;
    Services m_services;
    Actions m_actions;

    QTimer m_pendingClick;
    std::function<void()> m_clickAction;
    bool m_ignoreRelease = false; // the release that ends a double click
    // Text selection by drag.
    bool m_dragging = false;
    bool m_dragged = false;
    MessageRowLookups m_lookups;
    // The menu: a transparent anchor over the clicked row.
    QWidget *m_menuAnchor = nullptr;
    ContextMenuController m_menuController;
    PcContextMenuRegion *m_region = nullptr;
    QTimer m_spinner;
    int m_downloads = 0;
};

} // namespace zelko
