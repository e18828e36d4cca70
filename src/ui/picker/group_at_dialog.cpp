/*
 * Lets the user tick members of a group and returns them as mentions. The ticks are kept in
 * m_members: toggle flips a flag there, and refreshRows rebuilds the displayed rows from it and
 * picks between the list and the empty page. Both finishing buttons go through finish, which has
 * done collect the ticked members, stores the outcome and accepts the dialog. ask wraps all this
 * in one modal call.
 */
#include "ui/picker/group_at_dialog.h"

#include "im/member_name.h"
#include "ui/components/flat_button.h"
#include "ui/composer/composer_icons.h"
#include "ui/media/avatar_cache.h"
#include "ui/picker/picker_rows.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zelko {

namespace {

constexpr int kMaxWidth = 300;
constexpr int kMaxHeight = 600;
const QString kEverybodyName = QStringLiteral("所有人");

// Builds the icon from fractions of the side, so it scales: for 40 the top is at (20, 3.2), the
// right shoulder at (35.2, 8.8) and the tip at (20, 37.6).
QPixmap shield(int side, const QColor &colour)
{
    QPixmap pixmap(side, side);
    // A new pixmap's contents are undefined, so it is cleared before the shape is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(side * 0.5, side * 0.08);
    path.lineTo(side * 0.88, side * 0.22);
    path.quadTo(side * 0.86, side * 0.72, side * 0.5, side * 0.94);
    path.quadTo(side * 0.14, side * 0.72, side * 0.12, side * 0.22);
    path.closeSubpath();
    painter.fillPath(path, colour);
    return pixmap;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain child widget does not paint its palette's background unless told to; without this
    // the line would not show.
    line->setAutoFillBackground(true);
    line->setPalette(QPalette(theme::dividerGrey()));
    return line;
}

} // namespace

// The entries are taken by value, so ticking works on the dialog's own copy and leaves the
// caller's list alone.
GroupAtDialog::GroupAtDialog(QList<GroupMemberListEntry> members, AvatarCache &avatars, QWidget *parent)
    : RoundedDialog(12, parent), m_members(std::move(members))
{
    setObjectName(QStringLiteral("groupAtDialog"));
    setAccessibleName(QStringLiteral("选择群成员"));
    // Its rows start unticked whatever the caller's entries hold.
    for (GroupMemberListEntry &entry : m_members) {
        if (auto *member = std::get_if<GroupMemberInfo>(&entry))
            member->isSelected = false;
    }
    const QWidget *window = parent ? parent->window() : nullptr;
    const int width = window ? qMin(kMaxWidth, int(window->width() * 0.6)) : kMaxWidth;
    const int height = window ? qMin(kMaxHeight, window->height()) : kMaxHeight;
    // The lower bounds win over the window: a 300 × 280 window yields 180 × 280, raised to 220 ×
    // 320.
    setFixedSize(qMax(220, width), qMax(320, height));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 8, 8);
    auto *title = new QLabel(QStringLiteral("选择群成员"), this);
    QFont bold = title->font();
    bold.setPointSize(14);
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setIcon(ComposerIcons::icon(ComposerIcons::Kind::Cross, 16, theme::captionGrey()));
    m_close->setFixedSize(28, 28);
    m_close->setFlat(true);
    m_close->setToolTip(QStringLiteral("关闭"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    header->addWidget(m_close);
    layout->addLayout(header);
    layout->addWidget(divider(this));

    FlatButton::Look atAllLook;
    // The outline in the fill's colours: the fill reaches the dialog's edges.
    atAllLook.background = atAllLook.pressedBackground = atAllLook.disabledBackground = atAllLook.border = theme::cardSurface();
    atAllLook.hoverBackground = atAllLook.hoverBorder = theme::sectionBand();
    atAllLook.text = atAllLook.disabledText = theme::actionBlue();
    atAllLook.radius = 0;
    atAllLook.padding = 16;
    atAllLook.alignLeft = true;
    m_atAll = new FlatButton(atAllLook, QStringLiteral("@所有人"), this);
    m_atAll->setObjectName(QStringLiteral("atAll"));
    m_atAll->setAccessibleName(QStringLiteral("@所有人"));
    m_atAll->setToolTip(QStringLiteral("@所有人"));
    m_atAll->setFixedHeight(44);
    layout->addWidget(m_atAll);
    layout->addWidget(divider(this));

    m_rows = new PickerRowsModel(this);
    m_list = new QListView(this);
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new PickerRowDelegate(avatars, m_list));
    // Repaints the visible rows when the cache reports a picture; with the viewport as receiver
    // the connection ends with the list, even if the cache lives on.
    connect(&avatars, &AvatarCache::avatarReady, m_list->viewport(), qOverload<>(&QWidget::update));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    // The ticks live in m_members, not in the view's selection, so the view's own selecting is
    // off.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(QStringLiteral("群成员"));
    // The row number can index m_members directly, because refreshRows makes one row per entry,
    // headings included.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { toggle(index.row()); });

    auto *empty = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto *icon = new QLabel(empty);
    icon->setPixmap(shield(40, theme::confirmGreen()));
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    auto *emptyText = new QLabel(QStringLiteral("暂无成员"), empty);
    emptyText->setAlignment(Qt::AlignCenter);
    theme::setTextLook(*emptyText, theme::subtitleColor(), 13);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);

    // The order of adding fixes the page numbers: 0 is the list, 1 the empty page, as refreshRows
    // and showsEmptyState expect.
    m_body = new QStackedWidget(this);
    m_body->addWidget(m_list);
    m_body->addWidget(empty);
    layout->addWidget(m_body, 1);

    // The line above it, then the action (its pressed look is the hover one).
    layout->addWidget(divider(this));
    FlatButton::Look doneLook;
    doneLook.hoverBackground = doneLook.pressedBackground = doneLook.hoverBorder = theme::sectionBand();
    doneLook.text = doneLook.disabledText = theme::confirmGreen();
    doneLook.radius = 0;
    m_done = new FlatButton(doneLook, QStringLiteral("选好了"), this);
    m_done->setObjectName(QStringLiteral("done"));
    m_done->setAccessibleName(QStringLiteral("选好了"));
    m_done->setToolTip(QStringLiteral("选好了"));
    m_done->setFixedHeight(39);
    layout->addWidget(m_done);

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_atAll, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_done, &QPushButton::clicked, this, [this] { finish(false); });
    // Comes last, since it needs both the row model and the stacked pages.
    refreshRows();
}

GroupAtDialog::~GroupAtDialog() = default;

std::optional<QList<MentionInfo>> GroupAtDialog::ask(QWidget *parent, const QList<GroupMemberListEntry> &members,
                                                     AvatarCache &avatars)
{
    GroupAtDialog dialog(members, avatars, parent);
    // Blocks until the dialog closes. Closing by the cross skips finish, so cancelling can be told
    // from confirming with nothing ticked, which yields an empty list.
    dialog.exec();
    return dialog.outcome();
}

// Collects and clears in a single pass: each mention takes as its number the list's size before it
// is added, and each member loses its tick. Two ticked members get 0 and 1, and everybody, if
// asked for, comes last with 2.
QList<MentionInfo> GroupAtDialog::done(QList<GroupMemberListEntry> &members, bool everybody)
{
    QList<MentionInfo> mentions;
    for (GroupMemberListEntry &entry : members) {
        auto *member = std::get_if<GroupMemberInfo>(&entry);
        if (!member)
            continue;
        if (member->isSelected)
            mentions.append({member->member.userID, getName(member->member), int(mentions.size())});
        member->isSelected = false;
    }
    if (everybody)
        mentions.append({MentionInfo::kAtAllUserId, kEverybodyName, int(mentions.size())});
    return mentions;
}

bool GroupAtDialog::showsEmptyState() const
{
    return m_body->currentIndex() == 1;
}

void GroupAtDialog::toggle(int row)
{
    if (row < 0 || row >= m_members.size())
        return;
    // Letter headings are rows too, and a click on one changes nothing.
    auto *member = std::get_if<GroupMemberInfo>(&m_members[row]);
    if (!member)
        return;
    member->isSelected = !member->isSelected;
    refreshRows();
}

void GroupAtDialog::finish(bool everybody)
{
    // Stored before accept, which ends the exec in ask.
    m_outcome = done(m_members, everybody);
    refreshRows();
    accept();
}

void GroupAtDialog::refreshRows()
{
    QList<PickerRow> rows;
    rows.reserve(m_members.size());
    bool anyMember = false;
    // as_const keeps the loop from detaching, and so copying, a shared list.
    for (const GroupMemberListEntry &entry : std::as_const(m_members)) {
        PickerRow row;
        if (const auto *letter = std::get_if<QString>(&entry)) {
            row.header = true;
            row.title = *letter;
        } else {
            const GroupMemberInfo &member = std::get<GroupMemberInfo>(entry);
            anyMember = true;
            row.check = member.isSelected ? PickerRow::Check::On : PickerRow::Check::Off;
            row.checkColour = theme::confirmGreen();
            row.faceUrl = member.member.faceUrl;
            // The same getName as in done, so the mention carries the name shown in the row.
            row.title = getName(member.member);
        }
        rows.append(row);
    }
    m_rows->setRows(std::move(rows));
    // A list of headings alone counts as empty as well.
    m_body->setCurrentIndex(anyMember ? 0 : 1);
}

} // namespace zelko
