/*
 * Builds the conversation column: a search box and "+" menu on top, a connection banner under
 * them, then the list. The constructor ties service state to the widgets in both directions:
 * typing goes into the session service's text state and its search, and a change of that state
 * comes back into the box. The list view draws from a model over the service's session list and
 * hands drops back to this class. Menu entries and drops run as coroutines on the services;
 * startGroup() and createFolder() also open a dialog first and hold a QPointer, because the column
 * may be destroyed while they wait.
 */
#include "ui/conversations/conversation_column.h"

#include "account/storage_service.h"
#include "common/logging.h"
#include "context/app_context.h"
#include "im/conversation/tim_session_service.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/tim_service.h"
#include "ui/conversations/conversation_list_model.h"
#include "ui/conversations/conversation_list_view.h"
#include "ui/components/list_icons.h"
#include "ui/conversations/conversation_row_actions.h"
#include "ui/components/toast_util.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/media/avatar_cache.h"
#include "ui/picker/select_user_dialog.h"
#include "ui/components/rounded_backdrop.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelko {

namespace {

// A row's name: a group's local remark, else its show name.
std::function<QString(const ImConversation &)> rowNamer(AppContext &context)
{
    // The namer keeps a pointer to the storage service, which therefore has to outlive it. The
    // remark is looked up on each call, so a changed remark shows the next time the row is read;
    // an empty remark counts as none.
    StorageService *storage = &context.storageService();
    return [storage](const ImConversation &conversation) {
        if (!conversation.groupID.isEmpty()) {
            const std::optional<QString> remark = storage->getGroupRemark(conversation.groupID);
            if (remark && !remark->isEmpty())
                return *remark;
        }
        return conversation.showName;
    };
}

} // namespace

MiddleSessionList::MiddleSessionList(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_actions(std::make_unique<SessionRowActions>(context, this))
{
    TimSessionService &sessions = context.timSessionService();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ConversationListView::kPlainColour);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    // The margins of 11 above and below leave 54 - 22 = 32 pixels, the fixed height of both the
    // search box and the button. Change these numbers together.
    bar->setFixedHeight(kTopBarHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 11, 6, 11);
    barRow->setSpacing(4);
    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(QStringLiteral("搜索联系人、群聊..."));
    m_search->setAccessibleName(QStringLiteral("搜索联系人、群聊"));
    m_search->addAction(ListIcons::icon(ListIcons::Kind::Search, 14, theme::searchIcon()),
                        QLineEdit::LeadingPosition);
    m_search->setFixedHeight(32);
    m_search->setFrame(false);
    m_search->setTextMargins(2, 0, 8, 0);
    QFont searchFont = m_search->font();
    searchFont.setPixelSize(13);
    m_search->setFont(searchFont);
    RoundedBackdrop::install(*m_search, theme::cardSurface(), 16);
    barRow->addWidget(m_search, 1);

    m_more = new QToolButton(bar);
    m_more->setIcon(ListIcons::icon(ListIcons::Kind::Plus, 16, theme::columnIcon()));
    m_more->setToolTip(QStringLiteral("更多功能"));
    m_more->setAccessibleName(QStringLiteral("更多功能"));
    m_more->setAutoRaise(true);
    m_more->setFixedSize(32, 32);
    m_moreMenu = new QMenu(m_more);
    m_moreMenu->setAccessibleName(QStringLiteral("更多功能"));
    QFont menuFont = m_moreMenu->font();
    menuFont.setPixelSize(12);
    m_moreMenu->setFont(menuFont);
    QAction *addFriend = m_moreMenu->addAction(ListIcons::icon(ListIcons::Kind::AddFriend, 14), QStringLiteral("添加朋友"));
    addFriend->setData(QStringLiteral("add_friend"));
    addFriend->setEnabled(false); // the add-friend dialog is not part of this client yet
    QAction *createGroupEntry =
        m_moreMenu->addAction(ListIcons::icon(ListIcons::Kind::CreateGroup, 14), QStringLiteral("发起群聊"));
    createGroupEntry->setData(QStringLiteral("create_group"));
    QAction *createFolderEntry =
        m_moreMenu->addAction(ListIcons::icon(ListIcons::Kind::CreateFolder, 14), QStringLiteral("新建分组"));
    createFolderEntry->setData(QStringLiteral("create_session_group"));
    QPointer<MiddleSessionList> self(this);
    connect(createGroupEntry, &QAction::triggered, this, [this] {
        // The zero timer starts the dialog from the event loop, after the menu's triggered signal
        // has returned. The returned task is dropped here: a QCoro task starts at once and runs on
        // without its handle.
        QTimer::singleShot(0, this, [this] { startGroup(); });
    });
    connect(createFolderEntry, &QAction::triggered, this, [this] {
        QTimer::singleShot(0, this, [this] { createFolder(); });
    });
    connect(m_more, &QToolButton::clicked, this, [this] {
        // The button is 32 pixels high, so y = 34 opens the menu 2 pixels below it.
        m_moreMenu->popup(m_more->mapToGlobal(QPoint(0, 34)));
    });
    barRow->addWidget(m_more);
    column->addWidget(bar);

    m_connection = new QLabel(this);
    // The banner can contain a failure reason handed in from outside this class; as plain text,
    // any markup in it is shown literally.
    m_connection->setTextFormat(Qt::PlainText);
    m_connection->setWordWrap(true);
    m_connection->setContentsMargins(12, 6, 12, 6);
    m_connection->setAutoFillBackground(true);
    m_connection->setPalette(QPalette(theme::warningBand()));
    theme::setTextLook(*m_connection, theme::warningText(), 12);
    column->addWidget(m_connection);

    m_model = new ConversationListModel(rowNamer(context), this);
    m_model->setDrafts(&context.conversationDrafts());
    // The user ID is asked for when a summary is read, so a login after this constructor is still
    // picked up. The context has to outlive the model.
    m_model->setSelfUserId([&context] { return context.timService().loggedInUser(); });
    m_list = new ConversationListView(*m_model, AvatarCache::of(context.headManager()), this);
    m_list->setDragAndDrop(true);
    column->addWidget(m_list, 1);

    // The search box: its text is the service's controller (which the
    // service clears); every edit runs the search.
    State<QString> &controller = sessions.getTextEditingController();
    m_search->setText(controller.value());
    // textEdited fires for the user's edits but not for setText(), so writing the service's text
    // back into the box below does not start another search.
    connect(m_search, &QLineEdit::textEdited, this, [&sessions, &controller](const QString &text) {
        controller.set(text);
        sessions.search(text);
    });
    connect(&controller, &StateSignals::changed, this, [this, &controller] {
        // While the user types, the box already holds the new text. Without this comparison
        // setText() would run on each keystroke and throw the caret to the end.
        if (m_search->text() != controller.value())
            m_search->setText(controller.value());
    });

    // Rows and their looks.
    m_model->setSource(sessions.sessionListProvider());
    m_actions->bindList(*m_list, *m_model, [] { return QString(); });
    connect(m_list, &ConversationListView::rowDropped, this, [this](const QString &dragged, const QModelIndex &target) {
        // The target's ID is read out at once, since a model index is good only until the rows
        // change and dropOnto() suspends.
        dropOnto(dragged, target.data(ConversationListModel::ConversationIdRole).toString());
    });

    // The signal reports later changes only, so the state at construction is shown by the direct
    // call that follows.
    connect(&context.imConnectionProvider(), &StateSignals::changed, this, &MiddleSessionList::showConnection);
    showConnection();
}

// Defined here because the header only forward-declares SessionRowActions, and the unique_ptr
// needs the complete type to delete it.
MiddleSessionList::~MiddleSessionList() = default;

void MiddleSessionList::showBanner(const QString &text)
{
    // Read as what it says.
    m_connection->setText(text);
    m_connection->setAccessibleName(text);
    m_connection->show();
}

void MiddleSessionList::showConnection()
{
    const ImConnectionState &state = m_context.imConnectionProvider().value();
    switch (state.status) {
    case ImConnectionState::Status::connecting:
        showBanner(tr("正在连接…"));
        break;
    case ImConnectionState::Status::failed:
        // A failure without a reason gets the short text, so the banner does not end in a bare
        // colon.
        showBanner(state.reason.isEmpty() ? tr("连接已断开") : tr("连接已断开：%1").arg(state.reason));
        break;
    case ImConnectionState::Status::idle:
    case ImConnectionState::Status::connected:
        m_connection->hide();
        break;
    }
}

// The IDs are taken by value so that the coroutine owns its copies. No member is used after the
// co_await, hence no QPointer as in startGroup().
QCoro::Task<void> MiddleSessionList::dropOnto(QString draggedId, QString targetId)
{
    // The view lets a row be dropped on another conversation too; the folder test is made here,
    // and such a drop ends with a log line.
    if (!ConversationId::isFolder(targetId)) {
        qCInfo(lcUi) << "这不是一个会话分组";
        co_return;
    }
    co_await m_context.timSessionService().addConversationsToGroup(ConversationId::folderName(targetId), draggedId);
}

QCoro::Task<void> MiddleSessionList::startGroup()
{
    QPointer<MiddleSessionList> self(this);
    // The count of selected friends is shared state in the friend group service, so it is reset
    // before the picker opens.
    m_context.timFriendGroupService().resetSelectedFriendCount();
    SelectUserDialog::Options options;
    options.title = QStringLiteral("创建群聊");
    options.friendsOnly = true;
    const std::optional<SelectUserDialog::Result> chosen = SelectUserDialog::ask(this, m_context, options);
    // Three ways to stop without a toast: the column went away while the dialog was open, the
    // dialog gave no result, or the result holds something other than a friend list. The test of
    // self comes first, ahead of any use of members.
    if (!self || !chosen || !std::holds_alternative<QList<FriendInfo>>(*chosen))
        co_return;
    const QList<FriendInfo> friends = std::get<QList<FriendInfo>>(*chosen);
    bool created = false;
    // Without a creator from setGroupCreator(), created stays false and the user gets the failure
    // toast.
    if (m_createGroup) {
        created = co_await m_createGroup(friends);
    } else {
        qCWarning(lcUi) << "group creation is not connected";
    }
    // The creation may have suspended for a while, and the toast needs a live parent widget.
    if (!self)
        co_return;
    ToastUtil::show(this, created ? QStringLiteral("创建成功") : QStringLiteral("创建失败"), created);
}

QCoro::Task<void> MiddleSessionList::createFolder()
{
    QPointer<MiddleSessionList> self(this);
    const std::optional<QString> name =
        InputDialog::ask(this, InputDialog::Options{QStringLiteral("输入新分组名"), {}, {}, 10, true});
    // A dismissed dialog and an empty name both end here, before the service is called.
    if (!self || !name || name->isEmpty())
        co_return;
    const int code = co_await m_context.timSessionService().createConversationGroup(*name);
    // Code 0 is success. For another code this method shows no toast.
    if (self && code == 0)
        ToastUtil::show(this, QStringLiteral("创建成功"), true);
}

} // namespace zelko
