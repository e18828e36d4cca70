/*
 * Runs a modal dialog that picks recent conversations, or friends out of friend groups. The two
 * views keep their choices apart: picked conversations live in m_chosen and m_chosenOrder, ticked
 * friends in the friend group service, and a single chosen friend is the row number
 * m_chosenFriend. A click changes that state and the refresh methods rebuild the rows from it;
 * changes published by the services lead to the same methods. confirm takes the outcome from
 * whichever view is showing, and ask returns it once the dialog has closed.
 */
#include "ui/picker/select_user_dialog.h"

#include "account/storage_service.h"
#include "context/app_context.h"
#include "im/conversation/tim_session_service.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/member_name.h"
#include "ui/components/flat_button.h"
#include "ui/media/avatar_cache.h"
#include "ui/picker/picker_rows.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zelko {

namespace {

// Equals the 12 pixel margin plus the 26 pixel step over the box in PickerRowDelegate::paint;
// change them together.
constexpr int kCheckZone = 38; // the check box column at the left of a row

QWidget *headerBand(const QString &text, QWidget *link = nullptr)
{
    auto *band = new QWidget;
    band->setAutoFillBackground(true);
    band->setPalette(QPalette(theme::sectionBand()));
    band->setFixedHeight(36);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(12, 0, 12, 0);
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    theme::setTextLook(*label, theme::captionGrey(), 13);
    row->addWidget(label, 1);
    if (link)
        row->addWidget(link);
    return band;
}

// The fixed line is taken off first and the rest is shared 4 to 5: of 560 pixels, about 248 go
// left and 311 right.
QWidget *divided(QWidget *left, QWidget *right)
{
    auto *pane = new QWidget;
    auto *row = new QHBoxLayout(pane);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(left, 4);
    auto *line = new QWidget;
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    line->setPalette(QPalette(theme::paneDivider()));
    row->addWidget(line);
    row->addWidget(right, 5);
    return pane;
}

QWidget *column(QWidget *header, QWidget *body)
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(body, 1);
    return pane;
}

} // namespace

// m_friendView reads m_options and not the parameter, which has been moved from by then, so
// m_options must be declared ahead of m_friendView. The body makes the models before the lists
// that show them and connects the signals before the first refreshes.
SelectUserDialog::SelectUserDialog(AppContext &context, Options options, QWidget *parent)
    : RoundedDialog(12, parent), m_context(context), m_options(std::move(options)),
      m_friendView(m_options.friendsOnly)
{
    for (const QString &id : m_options.presentMembers)
        m_present.insert(id);
    setFixedSize(600, 500);
    setAccessibleName(m_options.title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    m_title = new QLabel(m_options.title, this);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(15);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);

    m_conversationRows = new PickerRowsModel(this);
    m_chosenRows = new PickerRowsModel(this);
    m_groupRows = new PickerRowsModel(this);
    m_friendRows = new PickerRowsModel(this);

    // The conversation view.
    m_createChat = new FlatButton(FlatButton::quiet(theme::actionBlue(), theme::actionBlue(), 13),
                                  QStringLiteral("创建聊天"));
    m_createChat->setAccessibleName(QStringLiteral("创建聊天"));
    m_conversations = makeList(m_conversationRows, QStringLiteral("最近聊天"));
    m_chosenList = makeList(m_chosenRows, QStringLiteral("发送给"));
    auto *conversationView = divided(column(headerBand(QStringLiteral("最近聊天"), m_createChat), m_conversations),
                                     column(headerBand(QStringLiteral("发送给")), m_chosenList));

    // The friend view.
    m_groups = makeList(m_groupRows, QStringLiteral("好友分组"));
    m_friends = makeList(m_friendRows, QStringLiteral("好友"));
    m_placeholder = new QLabel;
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setTextFormat(Qt::PlainText);
    theme::setTextLook(*m_placeholder, theme::subtitleColor(), 13);
    m_friendSide = new QStackedWidget;
    m_friendSide->addWidget(m_placeholder);
    m_friendSide->addWidget(m_friends);
    auto *friendView = divided(column(headerBand(QStringLiteral("好友分组")), m_groups), m_friendSide);

    m_views = new QStackedWidget(this);
    // Added in this order because showFriendView selects by index: 0 for conversations, 1 for
    // friends.
    m_views->addWidget(conversationView);
    m_views->addWidget(friendView);
    layout->addWidget(m_views, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    FlatButton::Look secondLook;
    secondLook.background = secondLook.hoverBackground = secondLook.pressedBackground =
        secondLook.disabledBackground = theme::cardSurface();
    secondLook.border = secondLook.hoverBorder = theme::outlineGrey();
    secondLook.text = secondLook.disabledText = theme::strongText();
    secondLook.radius = 6;
    // Made without text; showFriendView at the end of the constructor gives it its label.
    m_second = new FlatButton(secondLook, {}, this);
    m_second->setFixedSize(160, 46);
    FlatButton::Look confirmLook;
    confirmLook.background = confirmLook.hoverBackground = confirmLook.pressedBackground =
        confirmLook.disabledBackground = confirmLook.border = confirmLook.hoverBorder = theme::actionBlue();
    confirmLook.text = confirmLook.disabledText = theme::onAccent();
    confirmLook.radius = 6;
    m_confirm = new FlatButton(confirmLook, QStringLiteral("确认选择"), this);
    m_confirm->setFixedSize(160, 46);
    m_confirm->setAccessibleName(QStringLiteral("确认选择"));
    buttons->addWidget(m_second);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    connect(m_createChat, &QPushButton::clicked, this, [this] { showFriendView(true); });
    connect(m_confirm, &QPushButton::clicked, this, &SelectUserDialog::confirm);
    connect(m_second, &QPushButton::clicked, this, &SelectUserDialog::goBack);
    connect(m_conversations, &QListView::clicked, this, [this](const QModelIndex &i) { toggleConversation(i.row()); });
    // clicked reports the row but not the place, so the pointer is read to tell whether the cross
    // was hit. In a viewport 300 wide a click at 260 or beyond removes the row, a band wider than
    // the cross drawn at about 271 to 287.
    connect(m_chosenList, &QListView::clicked, this, [this](const QModelIndex &i) {
        const QPoint at = m_chosenList->viewport()->mapFromGlobal(QCursor::pos());
        if (at.x() >= m_chosenList->viewport()->width() - 40)
            removeChosen(i.row());
    });
    // Mouse presses reach the viewport rather than the list itself. clicked comes on release, so
    // eventFilter has already stored m_groupPressX when the handler below reads it.
    m_groups->viewport()->installEventFilter(this);
    connect(m_groups, &QListView::clicked, this, [this](const QModelIndex &i) {
        if (!m_options.singleChoice && m_groupPressX >= 0 && m_groupPressX < kCheckZone)
            tickGroup(i.row());
        else
            chooseGroup(i.row());
    });
    connect(m_friends, &QListView::clicked, this, [this](const QModelIndex &i) { tapFriend(i.row()); });

    TimSessionService &sessions = context.timSessionService();
    TimFriendGroupService &friendGroups = context.timFriendGroupService();
    connect(&sessions.sessionListProvider(), &StateSignals::changed, this, &SelectUserDialog::refreshConversations);
    connect(&friendGroups.friendGroupListProvider(), &StateSignals::changed, this, &SelectUserDialog::refreshGroups);
    // A group's box depends on its friends' ticks, so a change of the selection rebuilds the
    // groups too.
    connect(&friendGroups.selectedFriendListProvider(), &StateSignals::changed, this, &SelectUserDialog::refreshGroups);
    connect(&friendGroups.friendListForSelectProvider(), &StateSignals::changed, this,
            &SelectUserDialog::refreshFriends);
    refreshConversations();
    refreshGroups();
    refreshFriends();
    showFriendView(m_friendView);
}

SelectUserDialog::~SelectUserDialog() = default;

// exec blocks until the dialog closes, and the outcome is read before the local dialog is
// destroyed. goBack closes it without writing m_outcome, while confirm sets it and then accepts.
std::optional<SelectUserDialog::Result> SelectUserDialog::ask(QWidget *parent, AppContext &context,
                                                               const Options &options)
{
    SelectUserDialog dialog(context, options, parent);
    dialog.exec();
    return dialog.outcome();
}

bool SelectUserDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the check box column ticks the group; elsewhere it shows its friends.
    if (watched == m_groups->viewport() && event->type() == QEvent::MouseButtonPress)
        m_groupPressX = static_cast<QMouseEvent *>(event)->position().toPoint().x();
    return RoundedDialog::eventFilter(watched, event);
}

QListView *SelectUserDialog::makeList(PickerRowsModel *model, const QString &accessibleName)
{
    auto *list = new QListView;
    list->setModel(model);
    AvatarCache &avatars = AvatarCache::of(m_context.headManager());
    list->setItemDelegate(new PickerRowDelegate(avatars, list));
    // Pictures may arrive after the rows are painted, so each arrival repaints the viewport. With
    // the viewport as receiver, the connection ends when the list is destroyed.
    connect(&avatars, &AvatarCache::avatarReady, list->viewport(), qOverload<>(&QWidget::update));
    connect(&avatars, &AvatarCache::groupHeadsReady, list->viewport(), qOverload<>(&QWidget::update));
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setAccessibleName(accessibleName);
    return list;
}

// A group's stored remark wins over its conversation name; a missing or empty remark falls through
// to showName, as does a conversation without a group ID.
QString SelectUserDialog::nameOf(const ImConversation &conversation) const
{
    if (!conversation.groupID.isEmpty()) {
        const std::optional<QString> remark = m_context.storageService().getGroupRemark(conversation.groupID);
        if (remark && !remark->isEmpty())
            return *remark;
    }
    return conversation.showName;
}

// The second button cancels where there is no earlier view to return to: in the conversation view,
// and in the friend view when friendsOnly is set. goBack tests the same condition, so the two must
// change together.
void SelectUserDialog::showFriendView(bool shown)
{
    m_friendView = shown;
    m_views->setCurrentIndex(shown ? 1 : 0);
    const bool cancels = m_options.friendsOnly || !shown;
    m_second->setText(cancels ? QStringLiteral("取消") : QStringLiteral("返回"));
    m_second->setAccessibleName(m_second->text());
}

// m_offered and the rows are built in step, so the row number of a click indexes m_offered
// directly. Checks are looked up by conversation ID, which keeps them on the right row when the
// session list is reordered.
void SelectUserDialog::refreshConversations()
{
    m_offered.clear();
    for (const ZelkoConversation &row : m_context.timSessionService().sessionListProvider().value()) {
        // A folder row or the collapsed-chats entry receives nothing sent to it.
        if (row.isFolder() || ConversationId::isCollapsedChats(row.conversation.conversationID))
            continue;
        m_offered.append(row.conversation);
    }
    QList<PickerRow> rows;
    rows.reserve(m_offered.size());
    for (const ImConversation &conversation : m_offered) {
        PickerRow row;
        row.check = m_chosenOrder.contains(conversation.conversationID) ? PickerRow::Check::On : PickerRow::Check::Off;
        row.faceUrl = conversation.faceUrl;
        row.groupID = conversation.groupID;
        row.title = nameOf(conversation);
        rows.append(row);
    }
    m_conversationRows->setRows(rows);
}

// Rows follow the iteration order of m_chosen, the order in which removeChosen reads its keys. The
// conversation list is rebuilt as well because its check boxes mirror m_chosenOrder.
void SelectUserDialog::refreshChosen()
{
    QList<PickerRow> rows;
    for (const ImConversation &conversation : m_chosen) {
        PickerRow row;
        row.faceUrl = conversation.faceUrl;
        row.groupID = conversation.groupID;
        row.title = nameOf(conversation);
        row.removable = true;
        rows.append(row);
    }
    m_chosenRows->setRows(rows);
    refreshConversations();
}

void SelectUserDialog::refreshGroups()
{
    const QList<FriendGroup> &groups = m_context.timFriendGroupService().friendGroupListProvider().value();
    QList<PickerRow> rows;
    for (int i = 0; i < groups.size(); ++i) {
        PickerRow row;
        row.withAvatar = false;
        if (!m_options.singleChoice)
            row.check = groupCheck(groups.at(i).name);
        row.checkColour = theme::checkGreen();
        row.title = groups.at(i).name + QStringLiteral(" (") + QString::number(groups.at(i).friendCount) + u')';
        row.tinted = i == m_chosenGroup;
        rows.append(row);
    }
    m_groupRows->setRows(rows);
}

// Shows the list the service last published, or one of two hints: no group chosen yet, or a group
// without friends. Each entry gives one row, letter headers included, so m_chosenFriend and the
// row passed to tapFriend are also positions in the entries.
void SelectUserDialog::refreshFriends()
{
    const QList<FriendListEntry> &entries = m_context.timFriendGroupService().friendListForSelectProvider().value();
    if (m_chosenGroup < 0) {
        m_placeholder->setText(QStringLiteral("选择分组后，查看好友成员"));
        m_friendSide->setCurrentWidget(m_placeholder);
        return;
    }
    if (entries.isEmpty()) {
        m_placeholder->setText(QStringLiteral("该分组暂无好友成员"));
        m_friendSide->setCurrentWidget(m_placeholder);
        return;
    }
    m_friendSide->setCurrentWidget(m_friends);
    QList<PickerRow> rows;
    for (int i = 0; i < entries.size(); ++i) {
        PickerRow row;
        if (const auto *letter = std::get_if<QString>(&entries.at(i))) {
            row.header = true;
            row.title = *letter;
            rows.append(row);
            continue;
        }
        const FriendInfo &info = std::get<FriendInfo>(entries.at(i));
        const bool present = m_present.contains(info.friendInfo.userID);
        // Being present comes first: such a friend shows as fixed whatever isSelected says, and
        // tapFriend ignores it.
        if (present)
            row.check = PickerRow::Check::Present;
        else if (m_options.singleChoice)
            row.check = i == m_chosenFriend ? PickerRow::Check::On : PickerRow::Check::Off;
        else
            row.check = info.isSelected ? PickerRow::Check::On : PickerRow::Check::Off;
        row.checkColour = theme::checkGreen();
        row.faceUrl = info.friendInfo.userProfile.faceUrl;
        row.avatarSize = 40;
        row.title = getName(info.friendInfo);
        row.subtitle = info.friendInfo.userProfile.selfSignature;
        rows.append(row);
    }
    m_friendRows->setRows(rows);
}

// m_chosenOrder maps a conversation ID to a number and m_chosen maps that number to the
// conversation, so both have to change together. Single choice empties both before adding the new
// pick.
void SelectUserDialog::toggleConversation(int row)
{
    if (row < 0 || row >= m_offered.size())
        return;
    const ImConversation conversation = m_offered.at(row);
    const QString id = conversation.conversationID;
    if (m_options.singleChoice) {
        if (m_chosenOrder.contains(id))
            return; // a chosen conversation stays chosen
        m_chosen.clear();
        m_chosenOrder.clear();
    } else if (m_chosenOrder.contains(id)) {
        m_chosen.remove(m_chosenOrder.take(id));
        refreshChosen();
        return;
    }
    // The number is read here and raised on the next line, so both maps share it. With m_nextOrder
    // at 5, A gets 5 and B 6; A removed and picked again gets 7.
    m_chosenOrder.insert(id, m_nextOrder);
    m_chosen.insert(m_nextOrder++, conversation);
    refreshChosen();
}

void SelectUserDialog::removeChosen(int row)
{
    const QList<qint64> keys = m_chosen.keys();
    if (row < 0 || row >= keys.size())
        return;
    m_chosenOrder.remove(m_chosen.take(keys.at(row)).conversationID);
    refreshChosen();
}

// m_chosenFriend is a position in the previous group's list, so it is dropped before the new
// group's friends are requested. The closing refreshFriends replaces the first hint even when the
// request publishes no change.
void SelectUserDialog::chooseGroup(int row)
{
    const QList<FriendGroup> &groups = m_context.timFriendGroupService().friendGroupListProvider().value();
    if (row < 0 || row >= groups.size())
        return;
    m_chosenGroup = row;
    m_chosenFriend = -1;
    refreshGroups();
    m_context.timFriendGroupService().getFriendGroupInfoList(groups.at(row).name, true);
    refreshFriends();
}

PickerRow::Check SelectUserDialog::groupCheck(const QString &groupName) const
{
    // Friends already present are fixed: the box speaks for the others.
    int open = 0;
    int ticked = 0;
    for (const FriendInfo &info : m_context.timFriendGroupService().friendsOf(groupName)) {
        if (m_present.contains(info.friendInfo.userID))
            continue;
        ++open;
        ticked += info.isSelected ? 1 : 0;
    }
    // Tested before the comparison below, so a group with 0 of 0 ticked, being empty or wholly
    // present, is Off and not On. With 5 friends of whom 2 are present, 1 or 2 ticks give Partial
    // and 3 give On.
    if (ticked == 0)
        return PickerRow::Check::Off;
    return ticked == open ? PickerRow::Check::On : PickerRow::Check::Partial;
}

// The name is copied so that it does not depend on the service's list while the ticks change. The
// friends are refreshed too, as the ticked group may be the one shown.
void SelectUserDialog::tickGroup(int row)
{
    TimFriendGroupService &service = m_context.timFriendGroupService();
    const QList<FriendGroup> &groups = service.friendGroupListProvider().value();
    if (row < 0 || row >= groups.size())
        return;
    // A fully ticked group is unticked; a partly or not ticked one is ticked whole.
    const QString name = groups.at(row).name;
    service.selectedFriendGroup(name, groupCheck(name) != PickerRow::Check::On, m_present);
    refreshGroups();
    refreshShownFriends();
}

// The rows are not touched here: the new list comes back through the changed signal of
// friendListForSelectProvider, which runs refreshFriends.
void SelectUserDialog::refreshShownFriends()
{
    // The service keeps the ticks in its stored friends; the shown list is
    // published anew from them.
    TimFriendGroupService &service = m_context.timFriendGroupService();
    const QList<FriendGroup> &groups = service.friendGroupListProvider().value();
    if (m_chosenGroup >= 0 && m_chosenGroup < groups.size())
        service.getFriendGroupInfoList(groups.at(m_chosenGroup).name, true);
}

// In single choice the pick stays in the dialog as a row number; otherwise the service holds it.
// info points into the service's published list, so it must not be read after selectFriend, which
// may lead to a new list.
void SelectUserDialog::tapFriend(int row)
{
    TimFriendGroupService &service = m_context.timFriendGroupService();
    const QList<FriendListEntry> &entries = service.friendListForSelectProvider().value();
    const QList<FriendGroup> &groups = service.friendGroupListProvider().value();
    if (row < 0 || row >= entries.size() || m_chosenGroup < 0 || m_chosenGroup >= groups.size())
        return;
    const auto *info = std::get_if<FriendInfo>(&entries.at(row));
    if (!info || m_present.contains(info->friendInfo.userID))
        return;
    if (m_options.singleChoice) {
        m_chosenFriend = row;
        refreshFriends();
        return;
    }
    service.selectFriend(groups.at(m_chosenGroup).name, info->friendInfo.userID, !info->isSelected);
    refreshGroups();
    refreshShownFriends();
}

// Picks made in the view that is not showing are left out of the result. In single choice without
// a valid friend the dialog stays open; with several allowed, the service's selected list is taken
// as it is, even when empty.
void SelectUserDialog::confirm()
{
    if (!m_friendView) {
        m_outcome = Result(chosenConversations());
        accept();
        return;
    }
    TimFriendGroupService &service = m_context.timFriendGroupService();
    if (m_options.singleChoice) {
        const QList<FriendListEntry> &entries = service.friendListForSelectProvider().value();
        if (m_chosenFriend < 0 || m_chosenFriend >= entries.size())
            return;
        const auto *info = std::get_if<FriendInfo>(&entries.at(m_chosenFriend));
        if (!info)
            return;
        m_outcome = Result(QList<FriendInfo>{*info});
        accept();
        return;
    }
    m_outcome = Result(service.selectedFriendListProvider().value());
    accept();
}

// The service's reset runs on both paths, before the dialog closes or the view changes. Going back
// to the conversations drops the single friend choice but keeps m_chosenGroup, so that group is
// still tinted when the friend view opens again, and keeps the picked conversations.
void SelectUserDialog::goBack()
{
    m_context.timFriendGroupService().resetSelectedFriendCount();
    if (m_options.friendsOnly || !m_friendView) {
        reject();
        return;
    }
    m_chosenFriend = -1;
    showFriendView(false);
}

} // namespace zelko
