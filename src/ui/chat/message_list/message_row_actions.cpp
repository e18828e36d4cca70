/*
 * Turns mouse and key events on the message list into actions. Each event is mapped to a row and
 * one of its parts using the delegate's geometry, so clicks follow what is painted. A left press
 * starts a text selection, a move extends it, and a release either ends the drag or stores a
 * delayed action that a double click cancels. Actions call the window's callbacks, or start
 * coroutines that download or look something up first. Those coroutines outlive the event, so they
 * take copies and check that this object still exists after each wait.
 */
#include "ui/chat/message_list/message_row_actions.h"

#include "common/logging.h"
#include "im/message_summary.h"
#include "im/message/tim_message_service.h"
#include "im/records/custom_payloads.h"
#include "im/user/tim_user_service.h"
#include "platform/file_cache.h"
#include "platform/system_opener.h"
#include "ui/chat/message_list/message_list_model.h"
#include "ui/chat/message_list/message_row_delegate.h"
#include "ui/chat/message_list/message_texts.h"
#include "ui/media/show_photo_dialog.h"
#include "ui/special_text/chat_special_text_span_builder.h"
#include "ui/special_text/special_text_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>

namespace zelko {

namespace {

constexpr int kMemberMenuEdge = 40;
constexpr int kSpinnerStepMs = 80;

} // namespace

std::optional<QUrl> MessageRowActions::linkTarget(const QString &url)
{
    QString text = url.trimmed();
    const QString lower = text.toLower();
    if (lower.startsWith(u"www.") || lower.startsWith(u"wap."))
        text = QStringLiteral("http://") + text;
    const QUrl parsed(text, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https") || parsed.host().isEmpty())
        return std::nullopt;
    return parsed;
}

MessageRowActions::MessageRowActions(QListView &view, MessageListModel &model, MessageRowDelegate &delegate,
                                     Services services, Actions actions, QObject *parent)
    : QObject(parent), m_view(view), m_model(model), m_delegate(delegate), m_services(services),
      m_lookups(services.messages, services.fileManager)
{
    setActions(std::move(actions));
    m_pendingClick.setSingleShot(true);
    // The stored action is cleared before it runs, so an action that leads to another click can
    // store a new one without it being wiped afterwards.
    connect(&m_pendingClick, &QTimer::timeout, this, [this] {
        if (auto action = std::exchange(m_clickAction, nullptr))
            action();
    });
    m_spinner.setInterval(kSpinnerStepMs);
    // Each tick turns the spinner by 30 degrees: 330 goes to 0, and a full turn takes 12 ticks of
    // 80 ms, 960 ms. The angle is static, so it carries on from where it was when the timer starts
    // again. One angle serves the file cards of the list, hence a single repaint of the viewport.
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        static int angle = 0;
        angle = (angle + 30) % 360;
        m_delegate.setSpinnerAngle(angle);
        repaint();
    });
    // The viewport owns the anchor as its parent. It ignores the mouse, so events over the row
    // under it still reach the viewport and this class.
    m_menuAnchor = new QWidget(view.viewport());
    m_menuAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_menuAnchor->hide();
    // The delegate calls this from the event loop after painting, which lets the lookups change
    // rows without doing so inside a paint.
    m_delegate.setRowShownHandler([this](const MessageData &row) { rowShown(row); });
}

// Fills in openUrl, openFile and openImage when they are empty, so the code here calls these three
// without a test. The other callbacks may stay empty and must be tested before each call.
void MessageRowActions::setActions(Actions actions)
{
    m_actions = std::move(actions);
    if (!m_actions.openUrl)
        m_actions.openUrl = [](const QUrl &url) { return openInSystem(url); };
    if (!m_actions.openFile) {
        // The default copies the pointer as it is now. With no fileManager it returns false and
        // opens nothing.
        FileCache *files = m_services.fileManager;
        m_actions.openFile = [files](const QString &url, const QString &fileName, bool folder) {
            return files && openFile(*files, url, fileName, folder);
        };
    }
    if (!m_actions.openImage) {
        // The callback can be copied out through actions() and kept, so it watches the view with a
        // QPointer and does nothing once the view is gone.
        QPointer<QListView> view(&m_view);
        FileCache *media = m_services.cacheManager;
        m_actions.openImage = [view, media](const QString &url) {
            if (!view)
                return;
            // open() returns at once, so the dialog can't live on the stack; WA_DeleteOnClose
            // frees it when the user closes it.
            auto *dialog = new ShowPhotoDialog(media, url, view->window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        };
    }
}

void MessageRowActions::repaint()
{
    m_view.viewport()->update();
}

// Gives null for a row out of range, including the -1 of a Hit that met no row, so callers can
// pass hit.row unchecked. The pointer refers to the model's own data: copy what is needed before
// anything that may change the model.
const MessageData *MessageRowActions::rowData(int row) const
{
    return row >= 0 && row < m_model.rowCount() ? &m_model.messageAt(row) : nullptr;
}

// Searches from the bottom up, where the newest index is, and returns the first match. An empty ID
// finds nothing, since rows without an ID would otherwise all match it.
const MessageData *MessageRowActions::rowById(const QString &msgID) const
{
    if (msgID.isEmpty())
        return nullptr;
    for (int row = m_model.rowCount() - 1; row >= 0; --row) {
        if (m_model.messageAt(row).message.msgID == msgID)
            return &m_model.messageAt(row);
    }
    return nullptr;
}

// Finds the row under the point, then its part, in row coordinates. The geometry is asked for with
// the width of the row's visual rectangle, the same measure textLayout gets for clicks, so the
// text box and the layout belong together.
MessageRowActions::Hit MessageRowActions::hitAt(const QPoint &viewportPos) const
{
    Hit hit;
    const QModelIndex index = m_view.indexAt(viewportPos);
    if (!index.isValid())
        return hit;
    const QRect rect = m_view.visualRect(index);
    hit.row = index.row();
    hit.local = viewportPos - rect.topLeft();
    hit.geometry = m_delegate.geometry(hit.row, rect.width());
    const MessageRowGeometry &g = hit.geometry;
    // The first match wins, so the order matters where rectangles overlap: the file action and the
    // text box are tested before the element, and the content comes last as the catch-all. A Line
    // row has no other parts to test.
    if (g.kind == MessageRowGeometry::Kind::Line)
        hit.part = g.line.contains(hit.local) ? Part::Line : Part::None;
    else if (g.checkBox.contains(hit.local))
        hit.part = Part::CheckBox;
    else if (g.avatar.contains(hit.local))
        hit.part = Part::Avatar;
    else if (g.fileAction.contains(hit.local))
        hit.part = Part::FileAction;
    else if (g.textBox.contains(hit.local))
        hit.part = Part::Text;
    else if (g.element_.contains(hit.local))
        hit.part = Part::Element;
    else if (g.content.contains(hit.local))
        hit.part = Part::Content;
    return hit;
}

// A left press in text sets anchor and cursor to the same position. That marks no characters yet
// but stores the row's msgID, which Ctrl+A relies on later. A press anywhere else, or in
// multi-select mode, stores an empty selection and so drops the old one.
bool MessageRowActions::mousePress(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const Hit hit = hitAt(pos);
    if (event->button() == Qt::RightButton) {
        openMenu(hit, pos);
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    m_dragged = false;
    m_ignoreRelease = false; // a new click, whether or not a double click ended with a release
    MessageRowDelegate::Selection selection;
    if (hit.part == Part::Text && !m_delegate.facts().multiSelect) {
        const MessageData *row = rowData(hit.row);
        const SpecialTextLayout *layout = m_delegate.textLayout(hit.row, m_view.visualRect(m_model.index(hit.row)).width());
        selection.msgID = row->message.msgID;
        selection.anchor = selection.cursor = layout->positionAt(hit.local - hit.geometry.textBox.topLeft());
        m_dragging = true;
    }
    // Read before setSelection replaces it: a repaint is only needed when a visible selection
    // disappears.
    const bool hadSelection = !m_delegate.selection().isEmpty();
    m_delegate.setSelection(selection);
    if (hadSelection)
        repaint();
    return true;
}

// The selection remembers an ID, not a row number, because rows can be added or removed during a
// drag. If the row is gone, the move is left unused.
bool MessageRowActions::mouseMove(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return false;
    MessageRowDelegate::Selection selection = m_delegate.selection();
    const MessageData *row = rowById(selection.msgID);
    if (!row)
        return false;
    int r = 0;
    // Turns the found data back into its row number by comparing addresses, since both come from
    // the same model and nothing changes it in between.
    for (r = m_model.rowCount() - 1; r >= 0 && &m_model.messageAt(r) != row; --r) {}
    const QRect rect = m_view.visualRect(m_model.index(r));
    const MessageRowGeometry g = m_delegate.geometry(r, rect.width());
    // From viewport to row to text-box coordinates. With a row at y 200, a text box at y 30 and
    // the pointer at y 250, the layout is asked about y 20.
    const QPoint local = event->position().toPoint() - rect.topLeft() - g.textBox.topLeft();
    selection.cursor = m_delegate.textLayout(r, rect.width())->positionAt(local);
    // Once set, this stays until the next press, so dragging back to the anchor still doesn't
    // count as a click.
    if (selection.cursor != selection.anchor)
        m_dragged = true;
    m_delegate.setSelection(selection);
    repaint();
    return true;
}

// A click is decided on release. For a double click Qt sends press, release, double click,
// release: the first release arms the timer, the double click stops it, and the last release is
// swallowed by m_ignoreRelease.
bool MessageRowActions::mouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    m_dragging = false;
    // The exchange stands first so that the flag is cleared even when the drag test alone would
    // end the function.
    if (std::exchange(m_ignoreRelease, false) || m_dragged)
        return true;
    const Hit hit = hitAt(event->position().toPoint());
    const MessageData *row = rowData(hit.row);
    if (!row || hit.part == Part::None || hit.part == Part::Line)
        return true;
    if (m_delegate.facts().multiSelect) {
        // Content toggles the check box; another person's avatar still opens the profile.
        if (hit.part == Part::Avatar && !hit.geometry.own)
            clickAvatar(row->message);
        else
            toggle(*row);
        return true;
    }
    // The click's action waits: a second click turns it into a double click.
    m_clickAction = clickAction(hit);
    // Parts without an action give an empty function and start no timer. Starting a running timer
    // begins the interval again.
    if (m_clickAction)
        m_pendingClick.start(QApplication::doubleClickInterval());
    return true;
}

bool MessageRowActions::mouseDoubleClick(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // Set before the mode is looked at, because the release that follows must be swallowed in
    // multi-select mode too; otherwise it would toggle the row a third time.
    m_ignoreRelease = true;
    const Hit hit = hitAt(event->position().toPoint());
    const MessageData *row = rowData(hit.row);
    if (m_delegate.facts().multiSelect) {
        // Two quick clicks on the content: a second toggle.
        if (row && hit.part != Part::None && hit.part != Part::Line && hit.part != Part::Avatar)
            toggle(*row);
        return true;
    }
    // The first release has already stored a single-click action. Both the timer and the action
    // are dropped, so a double click on a file's action row doesn't also start the download.
    m_pendingClick.stop();
    m_clickAction = nullptr;
    if (row && row->message.elemType == ImElemType::File && hit.part != Part::None && hit.part != Part::Line) {
        // A copy, with empty fields when the message has no file element, so the callback doesn't
        // work on strings inside the model.
        const ImFileElem file = row->message.fileElem.value_or(ImFileElem{});
        m_actions.openFile(file.url, file.fileName, false);
    }
    return true;
}

// Returns true only when something was selected or copied. With no bubble clicked before, or
// nothing to copy, the key is reported as unused.
bool MessageRowActions::keyPress(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        // The whole text of the bubble last clicked or selected in.
        MessageRowDelegate::Selection selection = m_delegate.selection();
        for (int r = m_model.rowCount() - 1; r >= 0 && !selection.msgID.isEmpty(); --r) {
            if (m_model.messageAt(r).message.msgID != selection.msgID)
                continue;
            const int width = std::max(1, m_view.viewport()->width());
            selection.anchor = 0;
            // The cursor goes to the end of what is laid out. For a text laid out only in part,
            // that is the position at which selectedText adds the rest.
            selection.cursor = m_delegate.textLayout(r, width)->length();
            m_delegate.setSelection(selection);
            repaint();
            return true;
        }
        return false;
    }
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedText();
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        return !text.isEmpty();
    }
    return false;
}

// Looks up the selected row by its ID and reads the text from its layout. A selection whose row
// has left the model gives an empty string.
QString MessageRowActions::selectedText() const
{
    const MessageRowDelegate::Selection &selection = m_delegate.selection();
    if (selection.isEmpty())
        return {};
    for (int r = m_model.rowCount() - 1; r >= 0; --r) {
        if (m_model.messageAt(r).message.msgID == selection.msgID) {
            const int width = std::max(1, m_view.viewport()->width());
            const SpecialTextLayout *layout = m_delegate.textLayout(r, width);
            // Anchor and cursor are not sorted: a drag towards the start leaves the cursor below
            // the anchor. That's why the test for the end of the text takes the larger of the two.
            QString text = layout->copyText(selection.anchor, selection.cursor);
            // A selection to the end of a text laid out in part goes on to
            // the end of the whole text.
            if (layout->isCut() && std::max(selection.anchor, selection.cursor) >= layout->length())
                text += wholeCopyText(m_model.messageAt(r).message).sliced(layout->length());
            return text;
        }
    }
    return {};
}

// Builds the spans of the whole message again, without the length limit the painted layout has,
// and joins the copy form of each.
QString MessageRowActions::wholeCopyText(const ImMessage &message)
{
    QString text;
    for (const SpecialTextSpan &span : ChatSpecialTextSpanBuilder::build(MessageRowGeometry::markedTextOf(message)))
        text += ChatSpecialTextSpanBuilder::copyTextOf(span);
    return text;
}

// A selection counts only if it lies in this very row and holds text; a plain click in the bubble
// leaves an empty one and falls through to the whole text. A revoked message gives the notice
// shown in its place, worded by sender: an empty sender counts as oneself.
QString MessageRowActions::copyTextOf(const MessageData &row) const
{
    if (!row.message.msgID.isEmpty() && m_delegate.selection().msgID == row.message.msgID) {
        const QString selected = selectedText();
        if (!selected.isEmpty())
            return selected;
    }
    if (isRevoked(row.message)) {
        const MessageRowGeometry::Facts &facts = m_delegate.facts();
        const bool own = row.message.sender.isEmpty() || row.message.sender == facts.selfUserId;
        return MessageTexts::revoked(row.message, own, facts.group);
    }
    return wholeCopyText(row.message);
}

// Picks the action now but runs it up to a double-click interval later, when the row may have
// moved or gone. The closures therefore hold copies, never row pointers. The file action holds
// only the ID, so that it reads the file state of the moment it runs.
std::function<void()> MessageRowActions::clickAction(const Hit &hit)
{
    const MessageData *row = rowData(hit.row);
    if (!row)
        return {};
    const ImMessage message = row->message;
    const QString msgID = message.msgID;
    if (hit.part == Part::Avatar)
        return hit.geometry.own ? std::function<void()>() : [this, message] { clickAvatar(message); };
    if (hit.part == Part::FileAction)
        return [this, msgID] { runFileAction(msgID); };
    if (hit.part == Part::Text) {
        const int width = m_view.visualRect(m_model.index(hit.row)).width();
        const std::optional<QString> link =
            m_delegate.textLayout(hit.row, width)->linkAt(hit.local - hit.geometry.textBox.topLeft());
        if (link)
            return [this, url = *link] { openLink(url); };
        return {};
    }
    if (hit.part != Part::Element)
        return {};
    switch (message.elemType) {
    case ImElemType::Sound:
        return [this, message] { clickSound(message); };
    case ImElemType::Custom:
        return [this, message] { clickCustom(message); };
    case ImElemType::Video:
        return [this, message] { clickVideo(message); };
    case ImElemType::Image:
        return [this, message] { clickImage(message); };
    case ImElemType::Merger:
        return [this, message] { clickMerged(message); };
    default:
        return {};
    }
}

// The row may be a reference into the model that setSelected changes, so the copy is taken first.
// The callback's row thus still has the old isSelected; the new value is the second argument.
void MessageRowActions::toggle(const MessageData &row)
{
    const bool selected = !row.isSelected;
    const MessageData copy = row;
    m_services.messages.messageListProvider().setSelected(copy.message.msgID, selected);
    if (m_actions.onToggle)
        m_actions.onToggle(copy, selected);
}

// Places the anchor over the clicked row and opens a new region on it. The row and the menu
// callbacks are captured by value, so the entries stay tied to the message clicked even if the
// list or the actions change meanwhile.
void MessageRowActions::openMenu(const Hit &hit, const QPoint &viewportPos)
{
    const MessageData *row = rowData(hit.row);
    // No menu in multi-select mode.
    if (!row || m_delegate.facts().multiSelect)
        return;
    const MessageData copy = *row;
    const QRect rect = m_view.visualRect(m_model.index(hit.row));
    m_menuAnchor->setGeometry(rect);
    PcContextMenuRegion::Options options;
    const RowMenu messageMenu = m_actions.messageMenu;
    options.menu = [messageMenu, copy](QVBoxLayout &entries, ContextMenuController &controller) {
        if (messageMenu)
            messageMenu(entries, controller, copy);
    };
    // Only a group row has the member menu. Elsewhere neither the alternative menu nor the
    // threshold is set, and the message menu serves the whole row.
    if (m_delegate.facts().group) {
        const RowMenu memberMenu = m_actions.memberMenu;
        options.alternativeMenu = [memberMenu, copy](QVBoxLayout &entries, ContextMenuController &controller) {
            if (memberMenu)
                memberMenu(entries, controller, copy);
        };
        options.threshold = kMemberMenuEdge;
    }
    // Only one region exists at a time: the one of the last right click goes before its successor
    // is made on the same anchor.
    delete m_region;
    m_region = new PcContextMenuRegion(m_menuAnchor, m_menuController, std::move(options));
    m_region->openAt(viewportPos - rect.topLeft());
}

void MessageRowActions::rowShown(const MessageData &row)
{
    m_lookups.rowShown(row, m_delegate.facts().sentFiles);
}

// The state decides: a file sent from here opens its folder, a downloaded one opens its folder
// through the file cache, and anything else goes to startDownload, which itself turns away a row
// already downloading. A row without a state matches neither comparison and so may be downloaded.
void MessageRowActions::runFileAction(const QString &msgID)
{
    const MessageData *row = rowById(msgID);
    if (!row)
        return;
    const ImFileElem file = row->message.fileElem.value_or(ImFileElem{});
    const std::optional<int> state = row->fileState;
    if (state == MessageRowLookups::OwnFile) {
        // The local copy of a file sent from here: its folder.
        const MediaSource own = MediaSource::ownFile(row->message, m_delegate.facts().sentFiles);
        if (!own.isNone())
            m_actions.openUrl(QUrl::fromLocalFile(QFileInfo(own.location).absolutePath()));
        return;
    }
    if (state == MessageRowLookups::Downloaded) {
        m_actions.openFile(file.url, file.fileName, true);
        return;
    }
    startDownload(msgID);
}

void MessageRowActions::startDownload(const QString &msgID)
{
    const MessageData *row = rowById(msgID);
    if (!row || (row->fileState && *row->fileState != MessageRowLookups::NotDownloaded))
        return;
    const QString url = row->message.fileElem ? row->message.fileElem->url : QString();
    const qint64 declared = row->message.fileElem ? row->message.fileElem->fileSize : 0;
    _download(msgID, url, FileCache::maxMediaBytes(declared));
}

// Parameters are taken by value because the coroutine goes on after the caller has returned. The
// row is addressed by ID throughout, since its number may change during the download.
QCoro::Task<void> MessageRowActions::_download(QString msgID, QString url, qint64 maxBytes)
{
    QPointer<MessageRowActions> self(this);
    MessageListNotifier &rows = m_services.messages.messageListProvider();
    QPointer<MessageListNotifier> guard(&rows);
    // Set before the first wait, so another click on the row meets the Downloading state and
    // starts no second download.
    rows.setFileState(msgID, MessageRowLookups::Downloading);
    // Counts running downloads to share one spinner timer. With two at once, the first starts it
    // (1), the second leaves it alone (2), the first to finish keeps it running (1) and the last
    // stops it (0).
    if (++m_downloads == 1)
        m_spinner.start();
    // Stays empty without a fileManager or after a failure. Even a returned path must still be a
    // file on disk, or the row goes back to NotDownloaded.
    std::optional<FileCache::CachedFile> file;
    if (m_services.fileManager)
        file = co_await m_services.fileManager->downloadFile(url, maxBytes);
    // The chat may have been closed during the wait. Nothing of this object or the notifier may be
    // touched before this test.
    if (!self || !guard)
        co_return;
    if (--m_downloads == 0)
        m_spinner.stop();
    // A failed download shows "点击下载" again.
    rows.setFileState(msgID, file && QFileInfo(file->path).isFile() ? MessageRowLookups::Downloaded
                                                                    : MessageRowLookups::NotDownloaded);
}

void MessageRowActions::clickSound(const ImMessage &message)
{
    if (!message.soundElem || !m_actions.playSound)
        return;
    // The recording this device sent while it is there, else the web address.
    const MediaSource clip = MediaSource::soundOf(message, m_delegate.facts().sentFiles);
    if (!clip.isNone())
        m_actions.playSound(clip);
}

// Only custom data that parses as a contact card with a user ID does something; other custom
// messages ignore the click.
void MessageRowActions::clickCustom(const ImMessage &message)
{
    const std::optional<ContactCard> card = ContactCard::fromData(message.customElem ? message.customElem->data : QString());
    if (card && !card->userID.isEmpty())
        _openProfile(card->userID);
}

void MessageRowActions::clickAvatar(const ImMessage &message)
{
    if (!message.sender.isEmpty())
        _openProfile(message.sender);
}

// The profile opens only after the lookup has returned a user. A failed lookup, or a list closed
// meanwhile, opens nothing.
QCoro::Task<void> MessageRowActions::_openProfile(QString userID)
{
    if (!m_services.users)
        co_return;
    QPointer<MessageRowActions> self(this);
    const std::optional<ImUserInfo> user = co_await m_services.users->getUserInfo(userID);
    if (self && user && m_actions.openProfile)
        m_actions.openProfile(*user);
}

void MessageRowActions::clickVideo(const ImMessage &message)
{
    _openVideo(message);
}

// Takes the message by value: the reference clickVideo gets belongs to the click's closure, which
// is destroyed as soon as the first wait hands control back to the timer. A video sent from this
// device is used from its local path without waiting.
QCoro::Task<void> MessageRowActions::_openVideo(ImMessage message)
{
    QPointer<MessageRowActions> self(this);
    const MediaSource source = MediaSource::videoOf(message, m_delegate.facts().sentFiles);
    QString path;
    if (source.kind == MediaSource::Kind::OwnLocalFile) {
        path = source.location;
    } else if (source.kind == MediaSource::Kind::Network && m_services.cacheManager) {
        const std::optional<FileCache::CachedFile> file = co_await m_services.cacheManager->getSingleFile(source.location);
        if (!self)
            co_return;
        if (file)
            path = file->path;
    }
    // A failed or missing video opens nothing.
    if (!path.isEmpty() && QFileInfo(path).isFile() && m_actions.openVideo)
        m_actions.openVideo(path);
}

void MessageRowActions::clickImage(const ImMessage &message)
{
    if (!message.imageElem)
        return;
    // The last thumbnail variant of the list.
    std::optional<ImImage> thumb;
    for (const ImImage &image : message.imageElem->imageList) {
        if (image.type == ImImageType::Thumb)
            thumb = image;
    }
    // Only a web picture opens: a path or a network share is never read.
    if (thumb && MediaSource::isWebUrl(thumb->url))
        m_actions.openImage(thumb->url);
}

void MessageRowActions::clickMerged(const ImMessage &message)
{
    _openMerged(message);
}

QCoro::Task<void> MessageRowActions::_openMerged(ImMessage message)
{
    QPointer<MessageRowActions> self(this);
    // A failed download gives no value, and the callback still runs, with an empty list, so the
    // window can show the merged message without its contents.
    const std::optional<QList<ImMessage>> messages = co_await m_services.messages.downloadMessageList(message);
    if (self && m_actions.openMerged)
        m_actions.openMerged(message, messages.value_or(QList<ImMessage>{}));
}

// Only what linkTarget accepts is opened. The refusal is logged without the link itself, which is
// part of a private message.
void MessageRowActions::openLink(const QString &url)
{
    if (const std::optional<QUrl> target = linkTarget(url))
        m_actions.openUrl(*target);
    else
        qCInfo(lcUi) << "a message link that is not a web address was not opened";
}

} // namespace zelko
