/*
 * Shows search hits in a floating card and turns clicks on them into actions. Five providers of
 * the session service feed refresh, which lets entriesFor flatten the hits into one list of
 * variant entries. The model, the delegate and activate each look at which alternative a row holds
 * to choose its text, its drawing and its effect. A click on a "查看全部" link just writes a higher
 * limit to a provider, and the longer list comes back through refresh.
 */
#include "ui/conversations/search_card.h"

#include "context/app_context.h"
#include "im/conversation/tim_session_service.h"
#include "im/user/tim_user_service.h"
#include "ui/components/head_view.h"
#include "ui/media/avatar_cache.h"
#include "ui/components/rounded_backdrop.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zelko {

namespace {

// Also marks the collapsed state: entriesFor adds a link only while a section's limit equals this
// number, so the count providers have to hold exactly 3 for the link to appear.
constexpr int kShownLimit = 3;
// Stands for "show all". Since it differs from kShownLimit, an expanded section loses its link.
constexpr int kAllLimit = 10000;

// Joins the runs' text and drops their colours, for measuring and for the accessible text.
QString plainOf(const QList<RickContent> &runs)
{
    QString text;
    for (const RickContent &run : runs)
        text += run.text;
    return text;
}

// Draws coloured runs on one line from `x`, elided at `right`.
void drawRuns(QPainter &painter, const QList<RickContent> &runs, int x, int right, const QRect &band)
{
    // Measured with the painter's current font, so callers set the font first. Of `band` only the
    // top and height are used, which is why callers may pass a width of 0.
    const QFontMetrics metrics(painter.font());
    for (const RickContent &run : runs) {
        if (x >= right)
            break;
        // Each run gets only the space that is left: with x at 260 and right at 300, a run 70 wide
        // is elided to at most 40.
        const QString shown = metrics.elidedText(run.text, Qt::ElideRight, right - x);
        painter.setPen(QColor::fromRgba(run.color));
        painter.drawText(QRect(x, band.top(), right - x, band.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        // Advances by the text as drawn, so the next run starts where this one ended.
        x += metrics.horizontalAdvance(shown);
    }
}

// Draws each kind of row by hand. The heights in sizeHint and the fixed offsets in paint belong
// together, so change them as a pair.
class SearchHitDelegate : public QStyledItemDelegate
{
public:
    SearchHitDelegate(AvatarCache &avatars, QObject *parent) : QStyledItemDelegate(parent), m_avatars(avatars) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        switch (index.data(SearchResultModel::KindRole).toInt()) {
        case SearchResultModel::HeaderKind:
        case SearchResultModel::LinkKind:
            return QSize(option.rect.width(), 30);
        // The message layout ends with the count line at 62 to 78, which leaves 6 px below it. The
        // 60 px of friend and group rows are a 40 px avatar with 10 px above and below.
        case SearchResultModel::MessageKind:
            return QSize(option.rect.width(), 84);
        default:
            return QSize(option.rect.width(), 60);
        }
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cast is unchecked, so this delegate works only on a view that uses SearchResultModel
        // directly; a proxy model in between would break it.
        const auto *model = static_cast<const SearchResultModel *>(index.model());
        const SearchResultModel::Entry &entry = model->entryAt(index.row());
        const QRect r = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Headers and message hits get no hover colour because activate does nothing for them.
        const bool clickable = !std::holds_alternative<SearchResultModel::Header>(entry) &&
                               !std::holds_alternative<LocalMessage>(entry);
        if (clickable && (option.state & QStyle::State_MouseOver))
            painter->fillRect(r, theme::searchHitHover());
        QFont font = option.font;
        if (const auto *header = std::get_if<SearchResultModel::Header>(&entry)) {
            font.setPixelSize(12);
            painter->setFont(font);
            painter->setPen(theme::subtitleColor());
            painter->drawText(r.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, header->text);
            // QRect::bottom() is top + height - 1, so the line takes the last pixel row inside the
            // header.
            painter->fillRect(QRect(r.left() + 16, r.bottom(), r.width() - 32, 1), theme::searchBandLine());
        } else if (const auto *link = std::get_if<SearchResultModel::MoreLink>(&entry)) {
            font.setPixelSize(12);
            painter->setFont(font);
            painter->setPen(theme::searchLink());
            painter->drawText(r.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              QStringLiteral("查看全部(%1)").arg(link->total));
        } else if (const auto *hit = std::get_if<LocalFriend>(&entry)) {
            HeadView::paint(*painter, QRectF(r.left() + 16, r.top() + 10, 40, 40), hit->faceUrl.value_or(QString()), {},
                            m_avatars);
            font.setPixelSize(14);
            painter->setFont(font);
            // 16 px margin, 40 px avatar and 12 px gap make 68.
            const int x = r.left() + 68;
            // With a remark, it goes on the upper line and the name on the lower; without one, the
            // name is centred over the row's full height.
            if (!hit->remarkRuns.isEmpty()) {
                drawRuns(*painter, hit->remarkRuns, x, r.right() - 12, QRect(x, r.top() + 10, 0, 20));
                drawRuns(*painter, hit->nameRuns, x, r.right() - 12, QRect(x, r.top() + 30, 0, 20));
            } else {
                drawRuns(*painter, hit->nameRuns, x, r.right() - 12, QRect(x, r.top(), 0, r.height()));
            }
        } else if (const auto *group = std::get_if<LocalGroup>(&entry)) {
            HeadView::paint(*painter, QRectF(r.left() + 16, r.top() + 10, 40, 40), group->group.faceUrl,
                            group->group.groupID, m_avatars);
            font.setPixelSize(14);
            painter->setFont(font);
            drawRuns(*painter, group->nameRuns, r.left() + 68, r.right() - 12, QRect(r.left(), r.top(), 0, r.height()));
        } else if (const auto *message = std::get_if<LocalMessage>(&entry)) {
            HeadView::paint(*painter, QRectF(r.left() + 16, r.top() + 10, 36, 36), message->conversation.faceUrl,
                            message->conversation.groupID, m_avatars);
            // The avatar here is 36 px wide, so the text starts at 16 + 36 + 12 = 64.
            const int x = r.left() + 64, right = r.right() - 12;
            font.setPixelSize(13);
            painter->setFont(font);
            painter->setPen(theme::searchHitName());
            painter->drawText(QRect(x, r.top() + 8, right - x, 18), Qt::AlignVCenter | Qt::AlignLeft,
                              QFontMetrics(font).elidedText(message->conversation.showName, Qt::ElideRight, right - x));
            font.setPixelSize(11);
            painter->setFont(font);
            // Up to two lines of the summary, the last one elided.
            const QString summary = plainOf(message->summaryRuns);
            const QFontMetrics metrics(font);
            QString first = summary;
            // `cut` becomes the number of characters on the first line: it starts at the full
            // length and drops by one until the prefix fits. The break can fall inside a word. If
            // 27 of 40 characters fit, the other 13 go to the second line.
            int cut = summary.size();
            while (cut > 0 && metrics.horizontalAdvance(summary.left(cut)) > right - x)
                --cut;
            first = summary.left(cut);
            const QString second = metrics.elidedText(summary.mid(cut), Qt::ElideRight, right - x);
            QList<RickContent> firstRuns, secondRuns;
            int taken = 0;
            for (const RickContent &run : message->summaryRuns) {
                // Splits the coloured runs at the same place as the plain text. With runs "ab",
                // "cdef", "g" and cut 4: "ab" gives min(4, 2) = 2 and stays whole on the first
                // line; "cdef" has 4 - 2 = 2 left, so "cd" stays and "ef" moves down; for "g" 4 -
                // 6 is negative, is bounded to 0, and the whole run moves down.
                const int inFirst = qBound(0, cut - taken, int(run.text.size()));
                if (inFirst > 0)
                    firstRuns.append({run.text.left(inFirst), run.color});
                if (inFirst < run.text.size())
                    secondRuns.append({run.text.mid(inFirst), run.color});
                taken += int(run.text.size());
            }
            drawRuns(*painter, firstRuns, x, right, QRect(x, r.top() + 28, 0, 16));
            // Checks only whether any text is left for a second line; drawRuns does the eliding on
            // the coloured runs.
            if (!second.isEmpty())
                drawRuns(*painter, secondRuns, x, right, QRect(x, r.top() + 44, 0, 16));
            // The count line is drawn in three pieces so that the number alone has the link
            // colour, each piece starting at the measured end of the one before. With a count of 0
            // the strip stays blank, as the row height is fixed.
            if (message->matchCount > 0) {
                const QString count = QString::number(message->matchCount);
                const QRect band(x, r.top() + 62, right - x, 16);
                painter->setPen(theme::subtitleColor());
                painter->drawText(band, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("共找到"));
                const int afterWords = x + metrics.horizontalAdvance(QStringLiteral("共找到"));
                painter->setPen(theme::searchLink());
                painter->drawText(QRect(afterWords, band.top(), right - afterWords, 16), Qt::AlignVCenter | Qt::AlignLeft, count);
                painter->setPen(theme::subtitleColor());
                const int afterCount = afterWords + metrics.horizontalAdvance(count);
                painter->drawText(QRect(afterCount, band.top(), right - afterCount, 16), Qt::AlignVCenter | Qt::AlignLeft,
                                  QStringLiteral("条"));
            }
        }
        painter->restore();
    }

private:
    AvatarCache &m_avatars;
};

} // namespace

// Builds the sections in a fixed order: friends, groups, messages. A missing result counts as zero
// hits, and a section without rows to show gets no header. Five friends at limit 3 give a header,
// three friends and a link with total 5; at limit 10000 they give the header and all five, without
// a link. Exactly three friends need no link either.
QList<SearchResultModel::Entry> SearchResultModel::entriesFor(const std::optional<LocalMessageResult> &messages,
                                                              const std::optional<QList<LocalFriend>> &friends,
                                                              const std::optional<QList<LocalGroup>> &groups,
                                                              int friendLimit, int groupLimit)
{
    QList<Entry> entries;
    const int f = friends ? int(friends->size()) : 0;
    const int g = groups ? int(groups->size()) : 0;
    const int m = messages ? messages->totalCount : 0;
    if (qMin(f, friendLimit) > 0) {
        entries.append(Header{QStringLiteral("联系人")});
        for (int i = 0; i < qMin(f, friendLimit); ++i)
            entries.append(friends->at(i));
        if (f > kShownLimit && friendLimit == kShownLimit)
            entries.append(MoreLink{true, f});
    }
    if (qMin(g, groupLimit) > 0) {
        entries.append(Header{QStringLiteral("群聊")});
        for (int i = 0; i < qMin(g, groupLimit); ++i)
            entries.append(groups->at(i));
        if (g > kShownLimit && groupLimit == kShownLimit)
            entries.append(MoreLink{false, g});
    }
    // totalCount decides whether the section appears, while the rows come from `items`, at most
    // three of them. This section takes no limit argument and gets no link.
    if (m > 0) {
        entries.append(Header{QStringLiteral("聊天记录")});
        for (int i = 0; i < qMin<qsizetype>(kShownLimit, messages->items.size()); ++i)
            entries.append(messages->items.at(i));
    }
    return entries;
}

// References obtained from entryAt become invalid here, so callers that may trigger a refresh must
// copy the entry first.
void SearchResultModel::setEntries(QList<Entry> entries)
{
    beginResetModel(); // a new search result replaces the card's rows as a whole
    m_entries = std::move(entries);
    endResetModel();
}

// A flat list: Qt asks for the children of a row through a valid parent, and the answer must be 0.
int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries.at(index.row());
    // The variant's index doubles as the Kind value (Header 0, LocalFriend 1, LocalGroup 2,
    // LocalMessage 3, MoreLink 4), so the alternatives of Entry and the enumerators of Kind must
    // keep the same order.
    if (role == KindRole)
        return int(entry.index());
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (const auto *header = std::get_if<Header>(&entry))
        return header->text;
    if (const auto *link = std::get_if<MoreLink>(&entry))
        return QStringLiteral("查看全部(%1)").arg(link->total);
    if (const auto *hit = std::get_if<LocalFriend>(&entry)) {
        // A friend with remark "Boss" and name "Lee" reads "Boss，Lee"; without a remark the name
        // stands alone.
        const QString remark = plainOf(hit->remarkRuns);
        return remark.isEmpty() ? plainOf(hit->nameRuns) : remark + QStringLiteral("，") + plainOf(hit->nameRuns);
    }
    if (const auto *group = std::get_if<LocalGroup>(&entry))
        return plainOf(group->nameRuns);
    const auto &message = std::get<LocalMessage>(entry);
    QString text = message.conversation.showName + QStringLiteral("，") + plainOf(message.summaryRuns);
    if (message.matchCount > 0)
        text += QStringLiteral("，共找到%1条").arg(message.matchCount);
    return text;
}

SearchResult::SearchResult(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_model(new SearchResultModel(this))
{
    // Leaves the area around the list see-through, so the shadow drawn in paintEvent lies over
    // whatever is behind the card.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("搜索结果"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 12, 12); // room for the shadow
    m_list = new QListView(this);
    m_list->setModel(m_model);
    AvatarCache &avatars = AvatarCache::of(context.headManager());
    m_list->setItemDelegate(new SearchHitDelegate(avatars, m_list));
    // Avatars can arrive after a row was painted; the whole viewport is redrawn, since the signal
    // isn't matched to a row. qOverload<> picks the update() without arguments.
    connect(&avatars, &AvatarCache::avatarReady, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(&avatars, &AvatarCache::groupHeadsReady, m_list->viewport(), qOverload<>(&QWidget::update));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAccessibleName(tr("搜索结果"));
    // The corner radius of 12 is also the starting radius of the shadow in paintEvent.
    RoundedBackdrop::install(*m_list, theme::cardSurface(), 12);
    column->addWidget(m_list);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { activate(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { activate(index.row()); });

    TimSessionService &sessions = context.timSessionService();
    // The providers have different value types, so they are cast to their common base to fit one
    // list. A change in any of them can alter the rows, hence the one shared slot.
    for (StateSignals *state : {static_cast<StateSignals *>(&sessions.searchLocalMessageProvider()),
                                static_cast<StateSignals *>(&sessions.searchLocalFriendProvider()),
                                static_cast<StateSignals *>(&sessions.searchGroupFriendProvider()),
                                static_cast<StateSignals *>(&sessions.showLocalFriendCountProvider()),
                                static_cast<StateSignals *>(&sessions.showLocalGroupCountProvider())})
        connect(state, &StateSignals::changed, this, &SearchResult::refresh);
    // Fills the card from values set before it was created, for which no signal will come.
    refresh();
}

// Reads the current values of all five providers, whichever one changed, and replaces the complete
// row list.
void SearchResult::refresh()
{
    TimSessionService &sessions = m_context.timSessionService();
    m_model->setEntries(SearchResultModel::entriesFor(
        sessions.searchLocalMessageProvider().value(), sessions.searchLocalFriendProvider().value(),
        sessions.searchGroupFriendProvider().value(), sessions.showLocalFriendCountProvider().value(),
        sessions.showLocalGroupCountProvider().value()));
}

// Rows outside the model, such as -1 from an invalid index, are ignored. Headers and message hits
// match none of the branches, so nothing happens for them.
void SearchResult::activate(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    TimSessionService &sessions = m_context.timSessionService();
    // A copy on purpose: setting a provider or clearing the search can run refresh, which replaces
    // the model's entries while `link` or `group` is still in use.
    const SearchResultModel::Entry entry = m_model->entryAt(row);
    // Raises the limit of the clicked section alone; the other section keeps its own.
    if (const auto *link = std::get_if<SearchResultModel::MoreLink>(&entry)) {
        (link->friends ? sessions.showLocalFriendCountProvider() : sessions.showLocalGroupCountProvider()).set(kAllLimit);
    } else if (const auto *hit = std::get_if<LocalFriend>(&entry)) {
        QPointer<SearchResult> self(this);
        const QString userId = hit->userId;
        // The lambda takes everything as parameters because those are copied into the coroutine's
        // frame, whereas captures would die with the temporary lambda at the first suspension.
        // `users` remains a reference, so the service must outlive the request.
        [](QPointer<SearchResult> self, TimUserService &users, QString userId) -> QCoro::Task<void> {
            const std::optional<ImUserInfo> user = co_await users.getUserInfo(userId);
            // The card may have been deleted during the wait, which the QPointer shows as null. A
            // lookup without a result emits nothing.
            if (self && user)
                emit self->profileRequested(*user);
        }(self, m_context.timUserService(), userId);
    } else if (const auto *group = std::get_if<LocalGroup>(&entry)) {
        // Members go straight to the chat; for a role of None the group is only announced through
        // joinGroupRequested and the search stays as it is.
        if (group->group.role != ImMemberRole::None) {
            const ImGroupInfo info = group->group;
            // The search box and the search text both empty, so the card
            // closes rather than staying on screen with nothing in it.
            sessions.clearInputSearch();
            sessions.search(QString());
            sessions.startChatSession(std::nullopt, info);
            // Comes last, so a receiver already finds the search cleared and the chat session
            // requested.
            emit chatOpened();
        } else {
            emit joinGroupRequested(group->group);
        }
    }
}

void SearchResult::paintEvent(QPaintEvent *)
{
    // The card's soft shadow around the list.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF card = QRectF(m_list->geometry());
    // Eight growing rounded rectangles are laid over each other, so the steps pile up near the
    // card and thin out outwards. The last one reaches 4 px to the sides, 2 px up and 8 px down
    // with radius 16, which stays inside the layout margins of 8, 4, 12 and 12.
    for (int i = 1; i <= 8; ++i) {
        painter.setBrush(theme::cardShadowStep());
        painter.drawRoundedRect(card.adjusted(-i / 2.0, -i / 4.0, i / 2.0, i), 12 + i / 2.0, 12 + i / 2.0);
    }
}

} // namespace zelko
