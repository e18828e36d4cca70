#pragma once

#include "im/records/contact_records.h"
#include "im/records/search_results.h"

#include <QAbstractListModel>
#include <QWidget>

#include <optional>
#include <variant>

class QListView;

namespace zelko {

class AppContext;

// The rows of the search card: section headers, friend, group and message
// hits, and the "查看全部(n)" links.
class SearchResultModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Header { QString text; };
    struct MoreLink { bool friends; int total; };
    using Entry = std::variant<Header, LocalFriend, LocalGroup, LocalMessage, MoreLink>;

    enum Role { KindRole = Qt::UserRole + 1 };
    enum Kind { HeaderKind, FriendKind, GroupKind, MessageKind, LinkKind };

    using QAbstractListModel::QAbstractListModel;

    // The sections for these hits and shown counts (see the card's comment).
    static QList<Entry> entriesFor(const std::optional<LocalMessageResult> &messages,
                                   const std::optional<QList<LocalFriend>> &friends,
                                   const std::optional<QList<LocalGroup>> &groups, int friendLimit, int groupLimit);
    void setEntries(QList<Entry> entries);
    const Entry &entryAt(int row) const { return m_entries.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Entry> m_entries;
};

// The floating search card (340 wide, under the search bar) shown while the
// search text is not empty: contacts ("联系人"), groups ("群聊") and message
// hits ("聊天记录"), each only when it has hits; contacts and groups show
// three until their "查看全部(n)" link raises the limit.
class SearchResult : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 340;

    explicit SearchResult(AppContext &context, QWidget *parent = nullptr);

    SearchResultModel *model() const { return m_model; }
    QListView *listView() const { return m_list; }

    // What a click on the row does (see the card's rules).
    void activate(int row);

signals:
    // A friend hit's user record: its profile card opens. A group hit the
    // user is not a member of: the join dialog opens. Both dialogs come with
    // the contacts screens; until they are there nothing receives these
    // signals, and such a click opens nothing.
    void profileRequested(const zelko::ImUserInfo &user);
    void joinGroupRequested(const zelko::ImGroupInfo &group);
    // A group was opened from the results (the search is cleared): the chat
    // module comes to the front.
    void chatOpened();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    AppContext &m_context;
    SearchResultModel *m_model;
    QListView *m_list;
};

} // namespace zelko
