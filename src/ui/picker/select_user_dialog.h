#pragma once

#include "im/records/contact_records.h"
#include "ui/picker/picker_rows.h"
#include "ui/dialogs/rounded_dialog.h"

#include <QMap>
#include <QSet>

#include <optional>
#include <variant>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace zelko {

class AppContext;

// The one picker of recipients and people: the conversation view (recent
// conversations on the left, the chosen ones on the right) and the friend
// view (friend groups on the left, the chosen group's friends on the right).
// It closes with the chosen conversations (conversation view) or friends
// (friend view); Escape, "取消" and closing give nothing. Folder rows and
// the collapsed-chats entry are no recipients and are not offered.
class SelectUserDialog : public RoundedDialog
{
    Q_OBJECT
public:
    struct Options
    {
        QString title;
        bool friendsOnly = false;   // start in the friend view; the second button cancels
        bool singleChoice = false;  // at most one conversation or friend
        QStringList presentMembers; // shown checked and grey, never chosen
    };
    using Result = std::variant<QList<ImConversation>, QList<FriendInfo>>;

    SelectUserDialog(AppContext &context, Options options, QWidget *parent = nullptr);
    ~SelectUserDialog() override;

    // Shows the dialog modally over `parent`: its result, or none.
    static std::optional<Result> ask(QWidget *parent, AppContext &context, const Options &options);

    std::optional<Result> outcome() const { return m_outcome; }
    bool friendViewShown() const { return m_friendView; }
    QList<ImConversation> chosenConversations() const { return m_chosen.values(); }

    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *secondButton() const { return m_second; }
    QPushButton *createChatLink() const { return m_createChat; }
    QListView *conversationList() const { return m_conversations; }
    QListView *chosenList() const { return m_chosenList; }
    QListView *groupList() const { return m_groups; }
    QListView *friendList() const { return m_friends; }
    QLabel *friendPlaceholder() const { return m_placeholder; }

    // The row actions (also what a click does).
    void toggleConversation(int row);
    void removeChosen(int row);
    void chooseGroup(int row);
    void tickGroup(int row);
    void tapFriend(int row);
    void confirm();
    void goBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFriendView(bool shown);
    void refreshConversations();
    void refreshChosen();
    void refreshGroups();
    void refreshFriends();
    void refreshShownFriends();
    // The box of a friend group: ticked when all its friends are, partly when some are.
    PickerRow::Check groupCheck(const QString &groupName) const;
    QString nameOf(const ImConversation &conversation) const;
    QListView *makeList(PickerRowsModel *model, const QString &accessibleName);

    AppContext &m_context;
    Options m_options;
    QSet<QString> m_present;
    bool m_friendView;
    QList<ImConversation> m_offered;            // conversation rows on the left
    QMap<qint64, ImConversation> m_chosen;      // by order of choosing
    QHash<QString, qint64> m_chosenOrder;       // conversation ID -> key in m_chosen
    qint64 m_nextOrder = 0;
    int m_chosenGroup = -1;
    int m_groupPressX = -1; // where the last press on the group list was
    int m_chosenFriend = -1;
    std::optional<Result> m_outcome;

    QLabel *m_title;
    QStackedWidget *m_views;
    PickerRowsModel *m_conversationRows;
    PickerRowsModel *m_chosenRows;
    PickerRowsModel *m_groupRows;
    PickerRowsModel *m_friendRows;
    QListView *m_conversations;
    QListView *m_chosenList;
    QListView *m_groups;
    QListView *m_friends;
    QLabel *m_placeholder;
    QStackedWidget *m_friendSide;
    QPushButton *m_createChat;
    QPushButton *m_confirm;
    QPushButton *m_second;
};

} // namespace zelko
