// The user picker against a live stand-in: the conversation view (folders are
// not offered, multi and single choice, removal from the chosen column), the
// switch to the friend view and back, friend groups and friends with present
// members, the friend group's box, and the results of every mode.

#include "chat_screen_helpers.h"
#include "signed_in_world.h"
#include "ui/picker/picker_rows.h"
#include "ui/picker/select_user_dialog.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QtTest>

using namespace zelko;
using namespace chatui;
using world::SignedInWorld;
using world::waitUntil;

namespace {

// Reads the shown texts in row order, so a position in the result is also the row number in the
// list.
QStringList titles(const QListView &list)
{
    QStringList texts;
    for (int i = 0; i < list.model()->rowCount(); ++i)
        texts << list.model()->index(i, 0).data(Qt::DisplayRole).toString();
    return texts;
}

// Gives -1 when no row has exactly this title, upper and lower case included; callers check for
// that or wait until the row appears.
int rowTitled(const QListView &list, const QString &title)
{
    return int(titles(list).indexOf(title));
}

// The cast is unchecked: it holds only for lists whose model is a PickerRowsModel directly, with
// no proxy between, and `row` must be an existing row.
PickerRow::Check checkOf(const QListView &list, int row)
{
    return static_cast<const PickerRowsModel *>(list.model())->rowAt(row).check;
}

// Gives an empty list both for no result and for an empty choice, so tests that need the
// difference look at has_value() as well. A result that holds friends would make std::get throw.
QList<ImConversation> conversationsOf(const std::optional<SelectUserDialog::Result> &result)
{
    return result ? std::get<QList<ImConversation>>(*result) : QList<ImConversation>{};
}

} // namespace

// Three users are signed in for the whole run. The dialogs are all opened for "me" through m_a;
// bob and carol are there to be friends and to have written a message. The friend ticks live in
// m_a's friend group service and outlast a dialog, so the tests that compare ticks of a whole
// group reset them first.
class SelectUserDialogTest : public QObject
{
    Q_OBJECT

    SignedInWorld m_clients;
    QString m_me, m_bob, m_carol;
    std::unique_ptr<AppContext> m_a, m_b, m_c;

    SelectUserDialog::Options options(const QString &title, bool friendsOnly, bool single, QStringList present = {})
    {
        return SelectUserDialog::Options{title, friendsOnly, single, std::move(present)};
    }

private slots:
    // Builds the state that the tests rely on: two friends, a conversation with each, and one
    // folder. Accounts come before sign-in, sign-in before friendship and messages, and the waits
    // at the end make sure that everything has reached m_a.
    void initTestCase()
    {
        QVERIFY(m_clients.start());
        const QStringList ids = m_clients.newUsers({QStringLiteral("me"), QStringLiteral("bob"), QStringLiteral("carol")});
        // Checked before the ids are taken by index.
        QCOMPARE(ids.size(), 3);
        m_me = ids[0];
        m_bob = ids[1];
        m_carol = ids[2];
        m_a = m_clients.signIn(m_me);
        m_b = m_clients.signIn(m_bob);
        m_c = m_clients.signIn(m_carol);
        QVERIFY(m_a && m_b && m_c);
        QVERIFY(SignedInWorld::befriend(*m_b, *m_a, m_bob, m_me));
        QVERIFY(SignedInWorld::befriend(*m_c, *m_a, m_carol, m_me));
        // The incoming messages are what put a conversation with bob and one with carol into the
        // list of "me".
        QVERIFY(SignedInWorld::send(*m_b, m_me, QStringLiteral("from bob")));
        QVERIFY(SignedInWorld::send(*m_c, m_me, QStringLiteral("from carol")));
        QCOMPARE(QCoro::waitFor(m_a->timSessionService().createConversationGroup(QStringLiteral("收藏"))), 0);
        // The rows arrive asynchronously. Without this wait a dialog could be opened on a list
        // that still lacks one of them.
        QVERIFY(waitUntil([&] {
            return rowIndexOf(*m_a, ConversationId::c2c(m_bob)) >= 0 && rowIndexOf(*m_a, ConversationId::c2c(m_carol)) >= 0 &&
                   rowIndexOf(*m_a, ConversationId::folder(QStringLiteral("收藏"))) >= 0;
        }));
        QCoro::waitFor(m_a->timFriendGroupService().getFriendGroups());
        // Both friends must be in the default group, since later tests look for its row by a title
        // ending in " (2)".
        QVERIFY(waitUntil([&] {
            return m_a->timFriendGroupService().friendsOf(TimFriendGroupService::kDefaultFriendGroup).size() == 2;
        }));
    }

    // The clients go before m_clients, which as a member lives until the test object itself is
    // destroyed.
    void cleanupTestCase()
    {
        m_c.reset();
        m_b.reset();
        m_a.reset();
    }

    // Forward targets: every conversation but no folder row; rows are added
    // and removed in the order of choosing; the result is that order.
    void conversationChoice()
    {
        SelectUserDialog dialog(*m_a, options(QStringLiteral("转发消息"), false, false));
        QVERIFY(!dialog.friendViewShown());
        QCOMPARE(dialog.secondButton()->text(), QStringLiteral("取消"));
        const QStringList offered = titles(*dialog.conversationList());
        QVERIFY(!offered.contains(QStringLiteral("收藏")));
        // One less than the session list: the folder made in initTestCase() is the only row left
        // out.
        QCOMPARE(offered.size(), m_a->timSessionService().sessionListProvider().value().size() - 1);

        // The rows are titled with the user id in upper case, hence toUpper() in the lookups.
        const int bob = rowTitled(*dialog.conversationList(), m_bob.toUpper());
        const int carol = rowTitled(*dialog.conversationList(), m_carol.toUpper());
        QVERIFY(bob >= 0 && carol >= 0);
        // Carol is chosen before bob, so the check after it can tell the order of choosing from
        // any other order.
        dialog.toggleConversation(carol);
        dialog.toggleConversation(bob);
        QCOMPARE(titles(*dialog.chosenList()), (QStringList{m_carol.toUpper(), m_bob.toUpper()}));
        QCOMPARE(checkOf(*dialog.conversationList(), bob), PickerRow::Check::On);
        dialog.toggleConversation(carol); // off again
        dialog.toggleConversation(carol); // and on, now after bob
        QCOMPARE(titles(*dialog.chosenList()), (QStringList{m_bob.toUpper(), m_carol.toUpper()}));
        // The index counts in the chosen column, where bob is now first because carol was taken
        // off and added again. Removing him there must also clear his tick in the conversation
        // list.
        dialog.removeChosen(0);
        QCOMPARE(titles(*dialog.chosenList()), (QStringList{m_carol.toUpper()}));
        QCOMPARE(checkOf(*dialog.conversationList(), bob), PickerRow::Check::Off);

        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QList<ImConversation> chosen = conversationsOf(dialog.outcome());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().conversationID, ConversationId::c2c(m_carol));
    }

    // Nothing chosen still returns a list (empty); single choice replaces the
    // choice and keeps a chosen row chosen; Escape gives nothing.
    void emptyAndSingleChoice()
    {
        // Confirmed without ever being shown. The outcome has to exist and hold an empty list,
        // unlike after Escape, where there is none at all.
        SelectUserDialog empty(*m_a, options(QStringLiteral("选择联系人"), false, false));
        empty.confirm();
        QVERIFY(empty.outcome().has_value());
        QVERIFY(conversationsOf(empty.outcome()).isEmpty());

        SelectUserDialog single(*m_a, options(QStringLiteral("选择联系人"), false, true));
        single.toggleConversation(0);
        // In a multi choice a second toggle would take the row off again; here it stays chosen.
        single.toggleConversation(0);
        QCOMPARE(titles(*single.chosenList()).size(), 1);
        // Choosing row 1 drops row 0, so the column holds just the title of row 1.
        single.toggleConversation(1);
        QCOMPARE(titles(*single.chosenList()), QStringList{titles(*single.conversationList()).at(1)});

        SelectUserDialog escaped(*m_a, options(QStringLiteral("转发聊天记录"), false, false));
        escaped.show();
        QVERIFY(QTest::qWaitForWindowExposed(&escaped));
        QTest::keyClick(&escaped, Qt::Key_Escape);
        QTRY_VERIFY(!escaped.isVisible());
        QVERIFY(!escaped.outcome().has_value());
    }

    // "创建聊天" opens the friend view ("返回" leads back, the choice intact).
    void createChatAndBack()
    {
        SelectUserDialog dialog(*m_a, options(QStringLiteral("转发消息"), false, false));
        dialog.toggleConversation(0);
        QTest::mouseClick(dialog.createChatLink(), Qt::LeftButton);
        QVERIFY(dialog.friendViewShown());
        // The second button changes its role with the view: "返回" after coming from the
        // conversations, "取消" where there is no view to go back to.
        QCOMPARE(dialog.secondButton()->text(), QStringLiteral("返回"));
        QCOMPARE(dialog.friendPlaceholder()->text(), QStringLiteral("选择分组后，查看好友成员"));
        QTest::mouseClick(dialog.secondButton(), Qt::LeftButton);
        QVERIFY(!dialog.friendViewShown());
        QCOMPARE(dialog.chosenConversations().size(), 1);
        QCOMPARE(dialog.secondButton()->text(), QStringLiteral("取消"));
    }

    // New group / invite: friends by group, ticks kept by the friend
    // service, present members fixed; the result is the ticked friends.
    void friendsForGroup_data()
    {
        QTest::addColumn<bool>("bobPresent");
        QTest::newRow("create a group") << false;
        QTest::newRow("invite, bob already a member") << true;
    }

    // Ticks bob and carol in both modes. When bob is already a member, his tap must change nothing
    // and the result must hold carol alone.
    void friendsForGroup()
    {
        QFETCH(bool, bobPresent);
        // Clears ticks left by an earlier test or data row, which would otherwise show up in this
        // dialog.
        m_a->timFriendGroupService().resetSelectedFriendCount();
        SelectUserDialog dialog(*m_a, options(bobPresent ? QStringLiteral("邀请新成员") : QStringLiteral("创建群聊"), true,
                                              false, bobPresent ? QStringList{m_bob} : QStringList{}));
        QVERIFY(dialog.friendViewShown());
        QCOMPARE(dialog.secondButton()->text(), QStringLiteral("取消"));
        // The count in the title includes bob even when he is present, so it is 2 for both rows.
        const int group = rowTitled(*dialog.groupList(), TimFriendGroupService::kDefaultFriendGroup + QStringLiteral(" (2)"));
        QVERIFY(group >= 0);
        dialog.chooseGroup(group);
        // The friends of the group may be filled in later, so the rows are looked up only once
        // bob's has appeared.
        QTRY_VERIFY(rowTitled(*dialog.friendList(), m_bob.toUpper()) >= 0);
        const int bob = rowTitled(*dialog.friendList(), m_bob.toUpper());
        const int carol = rowTitled(*dialog.friendList(), m_carol.toUpper());
        dialog.tapFriend(bob);
        dialog.tapFriend(carol);
        QCOMPARE(checkOf(*dialog.friendList(), bob), bobPresent ? PickerRow::Check::Present : PickerRow::Check::On);
        QCOMPARE(checkOf(*dialog.friendList(), carol), PickerRow::Check::On);
        dialog.confirm();
        QVERIFY(dialog.outcome().has_value());
        // A named copy keeps the list alive while the loop below walks through it.
        const auto outcome = dialog.outcome();
        QStringList chosen;
        for (const FriendInfo &info : std::get<QList<FriendInfo>>(*outcome))
            chosen << info.friendInfo.userID;
        // Both lists are sorted because the order of the result is not part of what is tested
        // here.
        chosen.sort();
        QStringList expected{m_carol};
        if (!bobPresent)
            expected.prepend(m_bob);
        expected.sort();
        QCOMPARE(chosen, expected);
    }

    // The friend group's box (clicked with the mouse in its check column)
    // follows its friends: ticked when all are, partly when some are; a click
    // ticks a partly or not ticked group whole and unticks a ticked one.
    // Present members stay fixed and do not hold the box back.
    void groupBoxTicksWholeGroup_data()
    {
        QTest::addColumn<bool>("bobPresent");
        QTest::newRow("create a group") << false;
        QTest::newRow("invite, bob already a member") << true;
    }

    // Walks the box through its states with real clicks: off, whole, one friend unticked, whole
    // again, off. After the steps the ticks are also read from the friend group service, so box
    // and stored choice are compared with each other.
    void groupBoxTicksWholeGroup()
    {
        QFETCH(bool, bobPresent);
        m_a->timFriendGroupService().resetSelectedFriendCount();
        SelectUserDialog dialog(*m_a, options(QStringLiteral("创建群聊"), true, false,
                                              bobPresent ? QStringList{m_bob} : QStringList{}));
        dialog.resize(700, 500);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListView &groups = *dialog.groupList();
        const int group = rowTitled(groups, TimFriendGroupService::kDefaultFriendGroup + QStringLiteral(" (2)"));
        QVERIFY(group >= 0);
        // Measured once the window is shown at its fixed size, as the click positions are derived
        // from it.
        const QRect groupRow = groups.visualRect(groups.model()->index(group, 0));
        // 20 pixels from the left edge falls on the box; the click further down, 20 pixels from
        // the right edge, falls beside it and only opens the group.
        const auto clickBox = [&] {
            QTest::mouseClick(groups.viewport(), Qt::LeftButton, {}, QPoint(20, groupRow.center().y()));
        };
        // The text given to screen readers, which has to state the tick as well as the drawn box
        // does.
        const auto groupSpoken = [&] { return groups.model()->index(group, 0).data(Qt::AccessibleTextRole).toString(); };
        const auto selectedIds = [&] {
            QStringList ids;
            for (const FriendInfo &info : m_a->timFriendGroupService().selectedFriendListProvider().value())
                ids << info.friendInfo.userID;
            ids.sort();
            return ids;
        };
        // What a whole group means: everyone who can still be ticked, so a present bob is not
        // expected among the selected.
        QStringList everyone{m_carol};
        if (!bobPresent)
            everyone << m_bob;
        everyone.sort();

        // A click beside the box shows the friends without ticking them.
        QTest::mouseClick(groups.viewport(), Qt::LeftButton, {}, QPoint(groupRow.width() - 20, groupRow.center().y()));
        QTRY_VERIFY(rowTitled(*dialog.friendList(), m_carol.toUpper()) >= 0);
        QCOMPARE(checkOf(groups, group), PickerRow::Check::Off);
        QVERIFY(selectedIds().isEmpty());

        clickBox();
        QCOMPARE(checkOf(groups, group), PickerRow::Check::On);
        QVERIFY(groupSpoken().contains(QStringLiteral("已选")));
        QCOMPARE(selectedIds(), everyone);
        const int carol = rowTitled(*dialog.friendList(), m_carol.toUpper());
        QCOMPARE(checkOf(*dialog.friendList(), carol), PickerRow::Check::On);

        // One friend unticked: the box shows the group partly ticked (with
        // bob present, carol was the only one left: nothing is ticked).
        dialog.tapFriend(carol);
        // Without present members bob is still ticked, one of two, so the box is partial. With bob
        // present carol was the only one to tick, none of one is left, and the box is off.
        QCOMPARE(checkOf(groups, group), bobPresent ? PickerRow::Check::Off : PickerRow::Check::Partial);
        // "部分已选" contains "已选", so the partial state is recognised only by the full phrase.
        if (!bobPresent)
            QVERIFY(groupSpoken().contains(QStringLiteral("部分已选")));
        // One click fills the group from either state, partial or off, so both data rows meet
        // again here.
        clickBox();
        QCOMPARE(checkOf(groups, group), PickerRow::Check::On);
        QCOMPARE(selectedIds(), everyone);

        clickBox();
        QCOMPARE(checkOf(groups, group), PickerRow::Check::Off);
        QVERIFY(selectedIds().isEmpty());
        QCOMPARE(checkOf(*dialog.friendList(), carol), PickerRow::Check::Off);
        // Unticking the group must not turn a present member into one that is merely not ticked.
        if (bobPresent)
            QCOMPARE(checkOf(*dialog.friendList(), rowTitled(*dialog.friendList(), m_bob.toUpper())),
                     PickerRow::Check::Present);
    }

    // Sharing a card: one friend; confirming with none chosen does nothing;
    // "取消" closes without a result.
    void singleFriend()
    {
        SelectUserDialog dialog(*m_a, options(QStringLiteral("分享名片"), true, true));
        // Differs from the conversation choice, where confirming with nothing chosen returns an
        // empty list.
        dialog.confirm();
        QVERIFY(!dialog.outcome().has_value());
        dialog.chooseGroup(rowTitled(*dialog.groupList(), TimFriendGroupService::kDefaultFriendGroup + QStringLiteral(" (2)")));
        QTRY_VERIFY(rowTitled(*dialog.friendList(), m_carol.toUpper()) >= 0);
        // Carol's tap replaces bob, so his row is unticked and the result holds her alone.
        dialog.tapFriend(rowTitled(*dialog.friendList(), m_bob.toUpper()));
        dialog.tapFriend(rowTitled(*dialog.friendList(), m_carol.toUpper()));
        QCOMPARE(checkOf(*dialog.friendList(), rowTitled(*dialog.friendList(), m_bob.toUpper())), PickerRow::Check::Off);
        dialog.confirm();
        const QList<FriendInfo> chosen = std::get<QList<FriendInfo>>(dialog.outcome().value());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().friendInfo.userID, m_carol);

        SelectUserDialog cancelled(*m_a, options(QStringLiteral("分享名片"), true, true));
        // The dialog opens directly in the friend view, so its second button cancels instead of
        // leading back.
        QTest::mouseClick(cancelled.secondButton(), Qt::LeftButton);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QVERIFY(!cancelled.outcome().has_value());
    }
};

// Supplies main() for this test program; the .moc include below brings in the meta-object code for
// the class declared in this .cpp file.
QTEST_MAIN(SelectUserDialogTest)
#include "test_select_user_dialog.moc"
