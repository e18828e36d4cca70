// The conversation list screen against a live stand-in: the model passing on
// each change of the rows as the same Qt model change, opening a conversation and its badge, a received message moving
// its row, folders by drag and drop and by their menu, the row menu, the
// folder panel, the search card and the connection state.

#include "chat_screen_helpers.h"
#include "signed_in_world.h"
#include "drawn_text_recorder.h"
#include "im/conversation/session_rows.h"
#include "im/group/tim_group_service.h"
#include "ui/chat/chat_screen.h"
#include "ui/conversations/conversation_list_model.h"
#include "ui/conversations/conversation_list_view.h"
#include "ui/conversations/folder_panel.h"
#include "ui/conversations/conversation_column.h"
#include "ui/conversations/search_card.h"
#include "ui/conversations/conversation_row_actions.h"
#include "ui/components/right_slide_panel.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/dialog_action_bar.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/special_text/peer_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace zelko;
using namespace chatui;
using world::SignedInWorld;
using world::waitUntil;

namespace {

// The name is the id in capitals, so a test can tell which of the two a role returned. The
// timestamp is what rows are sorted by. The text carries markup to show that summaries are passed
// on literally.
ZelkoConversation row(const QString &id, qint64 timestamp, int unread = 0)
{
    ZelkoConversation r;
    r.conversation.conversationID = id;
    r.conversation.showName = id.toUpper();
    r.conversation.unreadCount = unread;
    ImMessage last;
    last.timestamp = timestamp;
    last.elemType = ImElemType::Text;
    last.textElem = ImTextElem{QStringLiteral("<b>not bold</b>")};
    r.conversation.lastMessage = last;
    return r;
}

// Reads the order through the model's role, as a view would, and not from the rows behind it.
QStringList idsOf(const ConversationListModel &model)
{
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i)
        ids << model.index(i).data(ConversationListModel::ConversationIdRole).toString();
    return ids;
}

// The conversation list's rows as the conversation service keeps them, and a
// model over them: pinned "p"; then "a", folder "f" (member "m"), "b" (peer
// "ub"), "c".
struct ListWorld
{
    ListWorld()
    {
        ZelkoConversation b = row(QStringLiteral("b"), 20);
        b.conversation.userID = QStringLiteral("ub");
        ZelkoConversation p = row(QStringLiteral("p"), 50);
        p.conversation.isPinned = true;
        // The unpinned rows are handed over oldest first, yet the tests expect them newest first:
        // "a" 30, "f" 25, "b" 20, "c" 10. The folder has no time of its own here and sorts by its
        // member's 25. Pinned "p" stays above them all.
        rows.assign({p}, {row(QStringLiteral("c"), 10), b, ZelkoConversation::folder(QStringLiteral("f"), {member(25)}),
                          row(QStringLiteral("a"), 30)});
        // Published before the model is attached, so the model starts out with these five rows and
        // the spies of a test see only later changes.
        list.publish();
        model.setSource(list);
    }
    static ImConversation member(qint64 timestamp) { return row(QStringLiteral("m"), timestamp).conversation; }

    // The order of these members matters: `rows` is built on `list`, and `model` reads from it, so
    // `list` comes first and is destroyed last.
    SessionListNotifier list;
    SessionRows rows{list};
    ConversationListModel model{[](const ImConversation &c) { return c.showName; }};
};

// "first-last" of each signal of a spy whose arguments are (parent, first, last, ...).
QStringList rangesOf(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << QStringLiteral("%1-%2").arg(args.at(1).toInt()).arg(args.at(2).toInt());
    return out;
}

// A separator would appear as an empty text, so comparing whole lists also checks that there are
// no extra actions.
QStringList entryTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << action->text();
    return texts;
}

// Drags the row `from` of a list view onto the row `to` with the mouse
// (press, moves past the drag distance, release); true when the view
// reported a drop. While the row is dragged, its card follows the pointer.
bool dragOnto(ConversationListView &view, int from, int to)
{
    QSignalSpy dropped(&view, &ConversationListView::rowDropped);
    QWidget *viewport = view.viewport();
    const QPoint start = view.visualRect(view.model()->index(from, 0)).center();
    const QPoint end = view.visualRect(view.model()->index(to, 0)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // The first move must exceed the platform's drag distance or the press stays a click. With a
    // distance of 10 it goes 12 pixels, towards the target; for a row dropped on itself it goes
    // down.
    const QPoint step(0, (end.y() >= start.y() ? 1 : -1) * (QApplication::startDragDistance() + 2));
    QTest::mouseMove(viewport, start + step);
    // Looked up between the first move and the last, since the card exists only during the drag.
    // It has to be visible here and gone right after the release; otherwise the drag counts as
    // failed, even if a drop was reported.
    auto *card = view.window()->findChild<QLabel *>(QStringLiteral("dragCard"));
    const bool cardShown = card && card->isVisible();
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    if (!cardShown || view.window()->findChild<QLabel *>(QStringLiteral("dragCard")))
        return false;
    // Exactly one drop, and on the intended row. The ids are compared, because they identify the
    // conversation where a row number only gives a place.
    return dropped.size() == 1 &&
           dropped.at(0).at(1).value<QModelIndex>().data(ConversationListModel::ConversationIdRole) ==
               view.model()->index(to, 0).data(ConversationListModel::ConversationIdRole);
}

} // namespace

// The tests run in declaration order and build on each other. The folder created by
// `folderDragAndDrop` is renamed and deleted by `folderMenu`, `rowMenuActions` deletes Carol's
// row, and the live search looks for texts sent in `initTestCase`. Moving a test, or running one
// alone, can take away what it starts from.
class ConversationListTest : public QObject
{
    Q_OBJECT

    SignedInWorld m_clients;
    QString m_me, m_bob, m_carol;
    // `m_a` is the user whose list is on screen; `m_b` and `m_c` are Bob and Carol, who send to
    // that user.
    std::unique_ptr<AppContext> m_a, m_b, m_c;
    std::unique_ptr<ChatSessionView> m_view;
    // Each one watches a model that belongs to the view, so they have to go before the view does.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;

    ConversationListModel &model() { return *m_view->sessionList()->model(); }
    ConversationListView &list() { return *m_view->sessionList()->listView(); }
    TimSessionService &sessions() { return m_a->timSessionService(); }
    // Gives -1 for a conversation that has no row of its own, which the tests use to see that one
    // was deleted, renamed or put into a folder.
    int modelRow(const QString &id) { return model().rowOf(id); }
    QString c2c(const QString &user) { return ConversationId::c2c(user); }

    void clickRow(const QString &id)
    {
        // Looked up at the moment of the click, because received messages reorder the rows.
        const int at = modelRow(id);
        QVERIFY(at >= 0);
        // A row outside the visible part has its rectangle outside the viewport, where a click
        // would not reach it.
        list().scrollTo(model().index(at));
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualRect(model().index(at)).center());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_clients.start());
        const QStringList ids = m_clients.newUsers({QStringLiteral("me"), QStringLiteral("bob"), QStringLiteral("carol")});
        QCOMPARE(ids.size(), 3);
        m_me = ids[0];
        m_bob = ids[1];
        m_carol = ids[2];
        m_a = m_clients.signIn(m_me);
        m_b = m_clients.signIn(m_bob);
        m_c = m_clients.signIn(m_carol);
        QVERIFY(m_a && m_b && m_c);
        // Carol writes first and Bob a second later, so Bob's row must be 0 and Carol's 1. Both
        // are awaited before the view is built, and it therefore opens on a list that is already
        // filled.
        QVERIFY(SignedInWorld::send(*m_c, m_me, QStringLiteral("hello from carol")));
        QTest::qWait(1100); // a second later: the order key is in seconds
        QVERIFY(SignedInWorld::send(*m_b, m_me, QStringLiteral("hello from bob")));
        QVERIFY(waitUntil([&] { return rowIndexOf(*m_a, c2c(m_bob)) == 0 && rowIndexOf(*m_a, c2c(m_carol)) == 1; }));
        m_view = std::make_unique<ChatSessionView>(*m_a);
        // Every change the live list and the folder panel go through must be
        // consistent Qt model signals.
        m_testers.emplace_back(std::make_unique<QAbstractItemModelTester>(&model()));
        m_testers.emplace_back(std::make_unique<QAbstractItemModelTester>(m_view->folderView()->model()));
        m_view->resize(1000, 700);
        m_view->show();
        // Clicks and drags below use the geometry of the rows, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanupTestCase()
    {
        // Taken down from the outside in: the testers watch the view's models, and the view uses
        // the services of `m_a`.
        m_testers.clear();
        m_view.reset();
        m_c.reset();
        m_b.reset();
        m_a.reset();
    }

    // Each change of the rows, the way the conversation service makes it,
    // reaches the view as the same Qt model change, with the roles it touches.
    void eachChangeIsTheSameModelChange_data()
    {
        using M = ConversationListModel;
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("moved"); // "first>destination", as Qt names them
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QList<int>>("roles"); // of every dataChanged, in order
        QTest::addColumn<int>("resets");

        const QString f = ConversationId::folder(QStringLiteral("f"));
        // "c" starts as row 4. Its new time of 40 beats the 30 of "a", so it goes to row 1, below
        // the pinned row. The changed range is still 4-4, which means the new content is announced
        // before the move.
        QTest::newRow("a message moves its row up")
            << "message c" << QStringList{"p", "c", "a", f, "b"} << QStringList{"4>1"} << QStringList{}
            << QStringList{} << QStringList{"4-4"}
            << QList<int>{M::SummaryRole, M::TimeRole, Qt::AccessibleTextRole, M::UnreadRole, M::RowRole} << 0;
        // The time stays 30, so the row keeps its place and only the unread count and the roles
        // built from it are reported.
        QTest::newRow("a count changes in place")
            << "count a" << QStringList{"p", "a", f, "b", "c"} << QStringList{} << QStringList{} << QStringList{}
            << QStringList{"1-1"} << QList<int>{M::UnreadRole, Qt::AccessibleTextRole, M::RowRole} << 0;
        // "d" has time 5, the oldest of all, and still lands directly below the pinned row:
        // `putOnTop` does not look at times.
        QTest::newRow("a new conversation on top")
            << "new d" << QStringList{"p", "d", "a", f, "b", "c"} << QStringList{} << QStringList{"1-1"}
            << QStringList{} << QStringList{} << QList<int>{} << 0;
        // Starts with "d" already at row 1. Qt counts the destination before the row is taken out,
        // so moving to the end of six rows reads "1>6" although "d" ends up as row 5.
        QTest::newRow("rows put on top sort into place")
            << "sort" << QStringList{"p", "a", f, "b", "c", "d"} << QStringList{"1>6"} << QStringList{}
            << QStringList{} << QStringList{} << QList<int>{} << 0;
        // The status is for user "ub", so the row is found by the peer's user id and not by its
        // conversation id.
        QTest::newRow("a peer comes online")
            << "online b" << QStringList{"p", "a", f, "b", "c"} << QStringList{} << QStringList{} << QStringList{}
            << QStringList{"3-3"} << QList<int>{M::OnlineRole, Qt::AccessibleTextRole, M::RowRole} << 0;
        QTest::newRow("the same statuses again change nothing")
            << "no statuses" << QStringList{"p", "a", f, "b", "c"} << QStringList{} << QStringList{}
            << QStringList{} << QStringList{} << QList<int>{} << 0;
        // Pinned rows are sorted by time among themselves: "c" with 10 goes below "p" with 50. As
        // in the first case, the change is announced at row 4 and the move follows.
        QTest::newRow("a pinned row moves among the pinned")
            << "pin c" << QStringList{"p", "c", "a", f, "b"} << QStringList{"4>1"} << QStringList{} << QStringList{}
            << QStringList{"4-4"} << QList<int>{M::PinnedRole, M::RowRole} << 0;
        // "b" leaves row 3, which does not shift the folder at row 2. With "b" as its newest
        // message at 60, the folder changes its summary there and then passes "a" with 30, giving
        // "2>1".
        QTest::newRow("a conversation joins a folder with a message")
            << "b joins f" << QStringList{"p", f, "a", "c"} << QStringList{"2>1"} << QStringList{}
            << QStringList{"3-3"} << QStringList{"2-2"}
            << QList<int>{M::SummaryRole, M::TimeRole, Qt::AccessibleTextRole, M::LatestMemberNameRole, M::RowRole}
            << 0;
        // The id itself changes, yet the row is reported as changed and not as removed and
        // inserted, so a view can keep its state for that row.
        QTest::newRow("a renamed folder changes in place")
            << "rename f" << QStringList{"p", "a", ConversationId::folder(QStringLiteral("g")), "b", "c"}
            << QStringList{} << QStringList{} << QStringList{} << QStringList{"2-2"}
            << QList<int>{M::ConversationIdRole, M::FolderRole, Qt::DisplayRole, M::NameRole, M::GroupIdRole,
                          Qt::AccessibleTextRole, M::LatestMemberNameRole, M::RowRole}
            << 0;
        QTest::newRow("a deleted conversation is removed")
            << "delete a" << QStringList{"p", f, "b", "c"} << QStringList{} << QStringList{} << QStringList{"1-1"}
            << QStringList{} << QList<int>{} << 0;
        // The member "m" has the folder's time of 25, so it appears where the folder was, between
        // "a" with 30 and "b" with 20. Removal and insertion both name row 2.
        QTest::newRow("a deleted folder gives its member back")
            << "delete f" << QStringList{"p", "a", "m", "b", "c"} << QStringList{} << QStringList{"2-2"}
            << QStringList{"2-2"} << QStringList{} << QList<int>{} << 0;
        // One reset, and no removals for the five rows.
        QTest::newRow("signing out empties the list at once")
            << "sign out" << QStringList{} << QStringList{} << QStringList{} << QStringList{} << QStringList{}
            << QList<int>{} << 1;
    }

    void eachChangeIsTheSameModelChange()
    {
        QFETCH(QString, change);
        ListWorld world;
        QAbstractItemModelTester tester(&world.model);
        SessionRows &rows = world.rows;
        // Puts the unsorted row in place before the spies exist, so that only the sorting itself
        // is recorded.
        if (change == u"sort") {
            rows.putOnTop(row(QStringLiteral("d"), 5));
            world.list.publish();
        }
        QSignalSpy moved(&world.model, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(&world.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&world.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&world.model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&world.model, &QAbstractItemModel::modelReset);
        // Watches the list's own signal, the one for readers that take the value as a whole, next
        // to the row-by-row signals of the model.
        QSignalSpy published(&world.list, &StateSignals::changed);

        if (change == u"message c") {
            rows.place(row(QStringLiteral("c"), 40, 1));
        } else if (change == u"count a") {
            rows.place(row(QStringLiteral("a"), 30, 5));
        } else if (change == u"new d") {
            rows.putOnTop(row(QStringLiteral("d"), 5));
        } else if (change == u"sort") {
            rows.sortBoth();
        } else if (change == u"online b") {
            rows.updateOnlineStatuses({{QStringLiteral("ub"), ImUserStatus{QStringLiteral("ub"), 1, {}}}});
        } else if (change == u"no statuses") {
            rows.updateOnlineStatuses({});
        } else if (change == u"pin c") {
            ZelkoConversation c = row(QStringLiteral("c"), 10);
            c.conversation.isPinned = true;
            rows.place(c);
        } else if (change == u"b joins f") {
            ImConversation b = row(QStringLiteral("b"), 60).conversation;
            // Taken out of the list before it is added to the folder, so "b" is never both a row
            // of its own and a member.
            rows.removeEverywhere(b.conversationID);
            rows.editFolders(QStringLiteral("f"), [&](ZelkoConversation &folder) { putFolderMember(folder, b); });
        } else if (change == u"rename f") {
            rows.editOther(rows.folderIndex(QStringLiteral("f")), [](ZelkoConversation &folder) {
                folder.conversation.conversationID = ConversationId::folder(QStringLiteral("g"));
                folder.conversation.showName = QStringLiteral("g");
                folder.folderName = QStringLiteral("g");
            });
        } else if (change == u"delete a") {
            rows.removeEverywhere(QStringLiteral("a"));
        } else if (change == u"delete f") {
            // The folder is returned as it is removed, which keeps its member at hand to be placed
            // as an ordinary row.
            const ZelkoConversation folder = rows.takeOther(rows.folderIndex(QStringLiteral("f")));
            rows.place(ZelkoConversation{folder.members->first()});
        } else if (change == u"sign out") {
            rows.clear();
        }
        // Each case publishes once after its edits, so a change made of several edits still gives
        // whole-value readers a single signal. A case that alters nothing gives none, even though
        // it publishes as well.
        world.list.publish();

        QTEST(idsOf(world.model), "ids");
        // The arguments of `rowsMoved` are source parent, first, last, destination parent and
        // destination row, so 1 and 4 make up "first>destination".
        QStringList moves;
        for (const QList<QVariant> &args : moved)
            moves << QStringLiteral("%1>%2").arg(args.at(1).toInt()).arg(args.at(4).toInt());
        QTEST(moves, "moved");
        QTEST(rangesOf(inserted), "inserted");
        QTEST(rangesOf(removed), "removed");
        QStringList changes;
        QList<int> roles;
        for (const QList<QVariant> &args : changed) {
            // The recorded indexes are copies from the time of the signal. Their rows are
            // therefore those before any later move, which is what the expected ranges mean.
            changes << QStringLiteral("%1-%2").arg(args.at(0).toModelIndex().row()).arg(args.at(1).toModelIndex().row());
            roles += args.at(2).value<QList<int>>();
        }
        QTEST(changes, "changed");
        QTEST(roles, "roles");
        QTEST(int(reset.size()), "resets");
        // Whole-value readers hear of it once, and only when something changed.
        const bool any = !moved.isEmpty() || !inserted.isEmpty() || !removed.isEmpty() || !changed.isEmpty()
            || !reset.isEmpty();
        QCOMPARE(published.size(), any ? 1 : 0);
    }

    // Names and summaries are plain text; both roles a reader asks answer.
    void rowsAnswerDisplayAndAccessibleText()
    {
        ConversationListModel model([](const ImConversation &c) { return c.showName; });
        // Time 0 stands for no time to show, and the count of 250 must be spoken in full.
        ZelkoConversation r = row(QStringLiteral("x"), 0, 250);
        r.conversation.groupAtInfoList = {ImGroupAtInfo{1, ImAtType::AtMe}, ImGroupAtInfo{2, ImAtType::AtAll}};
        SessionListNotifier rows;
        rows.buildSessionList({r});
        model.setSource(rows);
        const QModelIndex index = model.index(0);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), QStringLiteral("X"));
        QCOMPARE(index.data(ConversationListModel::SummaryRole).toString(), QStringLiteral("<b>not bold</b>"));
        QCOMPARE(index.data(ConversationListModel::MentionRole).toInt(), 2); // the last entry wins
        QCOMPARE(index.data(ConversationListModel::TimeRole).toString(), QString()); // timestamp 0
        const QString spoken = index.data(Qt::AccessibleTextRole).toString();
        QVERIFY(spoken.contains(QStringLiteral("250")));
        // Only the mention that wins is spoken; the earlier one addressed to the user alone must
        // not be read out as well.
        QVERIFY(spoken.contains(QStringLiteral("[@所有人]")));
        QVERIFY(!spoken.contains(QStringLiteral("[有人@我]")));
    }

    // A click closes the chat settings panel (from its sub-page too), opens
    // the conversation and clears its badge; a second click closes it.
    void openClearsBadge()
    {
        QTRY_VERIFY(model().index(modelRow(c2c(m_bob))).data(ConversationListModel::UnreadRole).toInt() > 0);
        TimGroupService &groups = m_a->timGroupService();
        // Sets by hand the state of an open settings panel with a sub-page, so that the click has
        // all three values to clear.
        groups.showSettingProvider().set(true);
        groups.showMoreSettingProvider().set(true);
        groups.settingTypeProvider().set(QStringLiteral("member"));
        clickRow(c2c(m_bob));
        // Checked without waiting: the panel's state is cleared while the click is being handled.
        // The open conversation and the badge are polled instead.
        QVERIFY(!groups.showSettingProvider().value());
        QVERIFY(!groups.showMoreSettingProvider().value());
        QVERIFY(!groups.settingTypeProvider().value().has_value());
        QTRY_COMPARE(sessions().currentConversationProvider().value().value_or(ImConversation{}).conversationID,
                     c2c(m_bob));
        QTRY_COMPARE_WITH_TIMEOUT(
            model().index(modelRow(c2c(m_bob))).data(ConversationListModel::UnreadRole).toInt(), 0, 15000);
        QCOMPARE(list().backgroundOf(c2c(m_bob), false).isValid(), true);
        // Polled because the background may still be on its way to its final colour;
        // `targetBackgroundOf` is the call that gives the end colour at once.
        QTRY_COMPARE(list().backgroundOf(c2c(m_bob), false), ConversationListView::kOpenColour);
        clickRow(c2c(m_bob));
        QTRY_VERIFY(!sessions().currentConversationProvider().value().has_value());
    }

    // A message in another conversation moves its row to the top with a
    // badge, as a move of that row (no reset).
    void receivedMessageMovesRowUp()
    {
        QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);
        QSignalSpy moved(&model(), &QAbstractItemModel::rowsMoved);
        QTest::qWait(1100); // the order key is in seconds: a tie has no defined order
        QVERIFY(SignedInWorld::send(*m_b, m_me, QStringLiteral("bob again")));
        QTRY_COMPARE_WITH_TIMEOUT(model().index(modelRow(c2c(m_bob))).data(ConversationListModel::SummaryRole).toString(),
                                  QStringLiteral("bob again"), 15000);
        QCOMPARE(modelRow(c2c(m_bob)), 0);
        QTest::qWait(1100);
        // Remembered before Carol writes. Had her row already been on top, reaching row 0 would
        // not show that anything moved.
        const bool carolBelow = modelRow(c2c(m_carol)) > 0;
        // Drops the moves caused by Bob's message, so that what is counted below comes from
        // Carol's. The reset spy is not cleared, as no reset may occur in the whole test.
        moved.clear();
        QVERIFY(SignedInWorld::send(*m_c, m_me, QStringLiteral("carol again")));
        QTRY_COMPARE_WITH_TIMEOUT(modelRow(c2c(m_carol)), 0, 15000);
        QTRY_VERIFY(model().index(0).data(ConversationListModel::UnreadRole).toInt() > 0);
        QCOMPARE(model().index(0).data(ConversationListModel::SummaryRole).toString(), QStringLiteral("carol again"));
        QVERIFY(carolBelow);
        // At least one, because a single message can reach the list as more than one update.
        QVERIFY(moved.size() >= 1);
        QCOMPARE(reset.size(), 0);
    }

    // Arrow keys move the keyboard row; Enter opens it.
    void arrowKeysMoveTheRow()
    {
        list().setFocus();
        QTRY_VERIFY(list().hasFocus());
        // Gives the keys a known start, whatever row earlier clicks left as the current one.
        list().setCurrentIndex(model().index(0));
        QTest::keyClick(&list(), Qt::Key_Down);
        QCOMPARE(list().currentIndex().row(), 1);
        // The end colour is asked for, so the check does not depend on how far a fade has got.
        QCOMPARE(list().targetBackgroundOf(model().index(1).data(ConversationListModel::ConversationIdRole).toString(), false),
                 ConversationListView::kHotColour);
        QTest::keyClick(&list(), Qt::Key_Up);
        QCOMPARE(list().currentIndex().row(), 0);
        QTest::keyClick(&list(), Qt::Key_Return);
        QTRY_COMPARE(sessions().currentConversationProvider().value().value_or(ImConversation{}).conversationID,
                     model().index(0).data(ConversationListModel::ConversationIdRole).toString());
        // Closes the conversation again, so the tests that follow do not start with this one open.
        sessions().currentConversationProvider().set(std::nullopt);
    }

    // A row dragged with the mouse onto a folder row joins the folder; onto
    // another conversation nothing happens, onto itself it is no drop, and a
    // drag can be cancelled with Escape. The folder opens in the panel, whose
    // row menu has no pin entry and moves the row out of the folder.
    void folderDragAndDrop()
    {
        const QString folder = QStringLiteral("工作");
        // Creating the folder returns a code, with 0 for success. Its row is then waited for
        // separately.
        QCOMPARE(QCoro::waitFor(sessions().createConversationGroup(folder)), 0);
        const QString folderId = ConversationId::folder(folder);
        QTRY_VERIFY(modelRow(folderId) >= 0);

        QVERIFY(!dragOnto(list(), modelRow(c2c(m_bob)), modelRow(c2c(m_bob)))); // onto itself: refused
        const QStringList before = idsOf(model());
        // The view does report this drop; the point is that whoever receives it leaves the list
        // alone.
        QVERIFY(dragOnto(list(), modelRow(c2c(m_bob)), modelRow(c2c(m_carol)))); // onto a conversation: nothing
        // There is no event to wait for when nothing should happen, so a change that does come
        // gets some time to show up.
        QTest::qWait(300);
        QCOMPARE(idsOf(model()), before);

        // Escape ends a drag without a drop; the released button then clicks nothing.
        {
            QSignalSpy dropped(&list(), &ConversationListView::rowDropped);
            const QPoint from = list().visualRect(model().index(modelRow(c2c(m_bob)))).center();
            const QPoint to = list().visualRect(model().index(modelRow(folderId))).center();
            list().setFocus();
            QTest::mousePress(list().viewport(), Qt::LeftButton, {}, from);
            // Goes straight to the folder in one move, which is far enough to start the drag. The
            // pointer is then over a valid target when Escape is pressed, so only the key can
            // prevent the drop.
            QTest::mouseMove(list().viewport(), to);
            QVERIFY(list().isDragged(c2c(m_bob)));
            QTest::keyClick(&list(), Qt::Key_Escape);
            QVERIFY(!list().isDragged(c2c(m_bob)));
            QTest::mouseRelease(list().viewport(), Qt::LeftButton, {}, to);
            QCOMPARE(dropped.size(), 0);
            // The button is released over the folder row. Had that counted as a click, the folder
            // panel would now be open.
            QVERIFY(!sessions().showHideSessionProvider().value());
        }

        QVERIFY(dragOnto(list(), modelRow(c2c(m_bob)), modelRow(folderId)));
        // A member of a folder has no row of its own, so Bob's conversation disappears from the
        // main list.
        QTRY_COMPARE_WITH_TIMEOUT(modelRow(c2c(m_bob)), -1, 15000);
        const ZelkoConversation &folderRow = model().rowAt(modelRow(folderId));
        QCOMPARE(folderRow.members.value_or(QList<ImConversation>{}).size(), 1);

        // The folder panel.
        clickRow(folderId);
        QTRY_VERIFY(sessions().showHideSessionProvider().value());
        QTRY_VERIFY(m_view->folderPanel()->isVisible());
        HideSessionView &panel = *m_view->folderView();
        QCOMPARE(panel.titleLabel()->text(), folder);
        QTRY_COMPARE(panel.model()->rowCount(), 1);
        // The caller owns the menu. The second argument names the folder the row is shown in; the
        // main list passes an empty one, and its menus differ accordingly.
        std::unique_ptr<SessionRowMenu> menu(panel.rowActions().buildMenu(panel.model()->rowAt(0), folder));
        const QStringList entries = entryTexts(*menu);
        QCOMPARE(entries.size(), 4); // no pin entry in the folder panel
        QCOMPARE(entries.mid(1), (QStringList{QStringLiteral("消息免打扰"), QStringLiteral("移出该分组"), QStringLiteral("删除")}));
        // Works in both places: the panel becomes empty, and the conversation gets its own row in
        // the main list back.
        menu->entry(QStringLiteral("移出该分组"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(panel.model()->rowCount(), 0, 15000);
        QTRY_VERIFY(modelRow(c2c(m_bob)) >= 0);
        QTest::mouseClick(panel.backButton(), Qt::LeftButton);
        // The state changes with the click, while the panel is given time to disappear from the
        // screen.
        QVERIFY(!sessions().showHideSessionProvider().value());
        QTRY_VERIFY(!m_view->folderPanel()->isVisible());
    }

    // The folder menu: its entries, rename through the input dialog, delete
    // after the confirmation.
    void folderMenu()
    {
        // Relies on the folder that `folderDragAndDrop` created and left empty.
        const QString folderId = ConversationId::folder(QStringLiteral("工作"));
        QTRY_VERIFY(modelRow(folderId) >= 0);
        SessionRowActions &actions = m_view->sessionList()->rowActions();
        std::unique_ptr<SessionRowMenu> menu(actions.buildMenu(model().rowAt(modelRow(folderId)), {}));
        QCOMPARE(entryTexts(*menu), (QStringList{QStringLiteral("全部已读"), QStringLiteral("全部静音"),
                                                 QStringLiteral("重命名"), QStringLiteral("删除")}));
        QVERIFY(menu->entry(QStringLiteral("全部已读"))->property(SessionRowMenu::kKeepsOpen).toBool());
        QVERIFY(!menu->entry(QStringLiteral("重命名"))->property(SessionRowMenu::kKeepsOpen).toBool());

        // The answer is set up before the entry is triggered, as the dialog opens from within that
        // action.
        answerNextDialog<InputDialog>([](InputDialog *dialog) {
            dialog->field()->setText(QStringLiteral("项目"));
            dialog->submit();
        });
        menu->entry(QStringLiteral("重命名"))->trigger();
        const QString renamedId = ConversationId::folder(QStringLiteral("项目"));
        QTRY_VERIFY_WITH_TIMEOUT(modelRow(renamedId) >= 0, 15000);
        // A folder's id is made from its name, so renaming gives a row with a new id and none with
        // the old one.
        QCOMPARE(modelRow(folderId), -1);

        // The first menu was built for the folder under its old name. A new one is built from the
        // renamed row, and the old one is deleted.
        menu.reset(actions.buildMenu(model().rowAt(modelRow(renamedId)), {}));
        answerNextDialog<ConfirmDialog>([](ConfirmDialog *dialog) { dialog->actionBar()->confirmButton()->click(); });
        menu->entry(QStringLiteral("删除"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(modelRow(renamedId), -1, 15000);
    }

    // The conversation menu: pin (and its label after), mute, mark read,
    // delete after the confirmation; the collapsed-chats entry has no menu.
    void rowMenuActions()
    {
        SessionRowActions &actions = m_view->sessionList()->rowActions();
        const QString carol = c2c(m_carol);
        std::unique_ptr<SessionRowMenu> menu(actions.buildMenu(model().rowAt(modelRow(carol)), {}));
        QCOMPARE(entryTexts(*menu).first(), QStringLiteral("置顶聊天"));
        QVERIFY(entryTexts(*menu).contains(QStringLiteral("收进折叠聊天")));
        menu->entry(QStringLiteral("置顶聊天"))->trigger();
        // No other row has been pinned in these tests, so the pinned conversation has to be row 0.
        QTRY_VERIFY_WITH_TIMEOUT(model().rowAt(0).conversation.isPinned, 15000);
        QCOMPARE(model().rowAt(0).conversation.conversationID, carol);
        // The labels are decided when a menu is built, so the changed pin entry shows only in a
        // new menu.
        menu.reset(actions.buildMenu(model().rowAt(modelRow(carol)), {}));
        QCOMPARE(entryTexts(*menu).first(), QStringLiteral("取消置顶"));
        QVERIFY(entryTexts(*menu).contains(QStringLiteral("消息免打扰")));

        menu->entry(QStringLiteral("消息免打扰"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(model().index(modelRow(carol)).data(ConversationListModel::MutedRole).toBool(), 15000);

        // Makes sure there is something unread; otherwise the count of 0 after marking as read
        // would prove nothing. The conversation is muted by now and still has to count.
        QVERIFY(SignedInWorld::send(*m_c, m_me, QStringLiteral("unread again")));
        QTRY_VERIFY_WITH_TIMEOUT(model().index(modelRow(carol)).data(ConversationListModel::UnreadRole).toInt() > 0,
                                 15000);
        menu.reset(actions.buildMenu(model().rowAt(modelRow(carol)), {}));
        menu->entry(QStringLiteral("标记已读"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(model().index(modelRow(carol)).data(ConversationListModel::UnreadRole).toInt(), 0,
                                  15000);

        answerNextDialog<ConfirmDialog>([](ConfirmDialog *dialog) { dialog->actionBar()->confirmButton()->click(); });
        menu->entry(QStringLiteral("删除"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(modelRow(carol), -1, 15000);

        // The id alone marks the entry for collapsed chats, and the null result means that no menu
        // is to be shown.
        ZelkoConversation collapsed;
        collapsed.conversation.conversationID = ConversationId::CollapsedChats;
        QVERIFY(actions.buildMenu(collapsed, {}) == nullptr);
    }

    // The card shows while the search text is not empty, with its sections
    // and their limits; "查看全部" shows every hit of its section.
    void searchCardSections()
    {
        SearchResult &card = *m_view->searchResult();
        QVERIFY(!card.isVisible());
        QTest::keyClicks(m_view->sessionList()->searchField(), QStringLiteral("zz"));
        QCOMPARE(sessions().searchSessionProvider().value(), QStringLiteral("zz"));
        QTRY_VERIFY(card.isVisible());
        // The card starts 54 pixels from the top and takes the rest of the height: 646 in a view
        // 700 high.
        QCOMPARE(card.geometry(), QRect(0, 54, 340, m_view->height() - 54));

        // The hits are put into the providers by hand, so their number and order are known and do
        // not depend on what the live search finds.
        QList<LocalFriend> friends;
        for (int i = 0; i < 5; ++i)
            friends.append(LocalFriend{QStringLiteral("u%1").arg(i), {}, {{QStringLiteral("friend %1").arg(i), RunColor::Plain}}, {}});
        LocalMessageResult messages;
        // The total is larger than the number of items delivered, as with a result that was cut
        // off.
        messages.totalCount = 7;
        for (int i = 0; i < 5; ++i) {
            LocalMessage hit;
            hit.conversation.showName = QStringLiteral("chat %1").arg(i);
            hit.matchCount = 2;
            messages.items.append(hit);
        }
        QList<LocalGroup> groups{LocalGroup{{}, {{QStringLiteral("group"), RunColor::Plain}}}};
        sessions().searchLocalFriendProvider().set(friends);
        sessions().searchLocalMessageProvider().set(messages);
        sessions().searchGroupFriendProvider().set(groups);

        const SearchResultModel &rows = *card.model();
        // Reads the model anew on each call, so the same helper shows the rows before and after a
        // section is expanded.
        auto texts = [&rows] {
            QStringList list;
            for (int i = 0; i < rows.rowCount(); ++i)
                list << rows.index(i).data(Qt::DisplayRole).toString();
            return list;
        };
        QStringList shown = texts();
        QCOMPARE(shown.mid(0, 5), (QStringList{QStringLiteral("联系人"), QStringLiteral("friend 0"), QStringLiteral("friend 1"),
                                               QStringLiteral("friend 2"), QStringLiteral("查看全部(5)")}));
        QCOMPARE(shown.mid(5, 2), (QStringList{QStringLiteral("群聊"), QStringLiteral("group")}));
        QCOMPARE(shown.at(7), QStringLiteral("聊天记录"));
        // Rows 0 to 4 are the contacts with header, three hits and the entry for all five; 5 and 6
        // are the groups; 7 is the message header with hits at 8 to 10. That makes 5 + 2 + 4 = 11.
        QCOMPARE(shown.size(), 11); // three message hits of seven
        QVERIFY(shown.at(8).contains(QStringLiteral("共找到2条")));
        // The search field and the card paint their rounded backgrounds themselves, with no style sheet.
        const QList<QWidget *> widgets = m_view->findChildren<QWidget *>();
        for (const QWidget *widget : widgets)
            QVERIFY2(widget->styleSheet().isEmpty(), widget->metaObject()->className());

        // Raises the contact limit far above the five hits. The header is followed by all of them,
        // so "friend 4" is now at row 5, and the entry that expanded the section is gone.
        card.activate(4); // 查看全部(5)
        QCOMPARE(sessions().showLocalFriendCountProvider().value(), 10000);
        shown = texts();
        QCOMPARE(shown.mid(0, 6).last(), QStringLiteral("friend 4"));
        QVERIFY(!shown.join(u'|').contains(QStringLiteral("查看全部")));

        // One Backspace for each of the two typed letters. The card has to close through typing
        // alone, and the hits are dropped along with the text.
        QTest::keyClick(m_view->sessionList()->searchField(), Qt::Key_Backspace);
        QTest::keyClick(m_view->sessionList()->searchField(), Qt::Key_Backspace);
        QTRY_VERIFY(!card.isVisible());
        QVERIFY(!sessions().searchLocalFriendProvider().value().has_value());
    }

    // The live search finds the received messages.
    void liveSearchFindsMessages()
    {
        // The texts sent in `initTestCase` begin with this word, so the search has something to
        // find.
        QTest::keyClicks(m_view->sessionList()->searchField(), QStringLiteral("hello"));
        QTRY_VERIFY_WITH_TIMEOUT(sessions().searchLocalMessageProvider().value().has_value(), 15000);
        QVERIFY(sessions().searchLocalMessageProvider().value()->totalCount > 0);
        SearchResult &card = *m_view->searchResult();
        QTRY_VERIFY(card.model()->rowCount() > 0);
        QStringList sections;
        for (int i = 0; i < card.model()->rowCount(); ++i)
            sections << card.model()->index(i).data(Qt::DisplayRole).toString();
        QVERIFY(sections.contains(QStringLiteral("聊天记录")));
        m_view->sessionList()->searchField()->clear();
        // The service is told as well, so the next test begins without search text or old hits.
        sessions().search(QString());
        QTRY_VERIFY(!card.isVisible());
    }

    // A group hit of a group the user is in clears the search (box, text and
    // hits: the card closes), opens the group's conversation and asks for the
    // chat module; one of a group the user is not in asks for the join
    // dialog and leaves the search as it is.
    void groupHitFromTheSearch_data()
    {
        QTest::addColumn<int>("role");
        QTest::newRow("member") << ImMemberRole::Member;
        QTest::newRow("stranger") << ImMemberRole::None;
    }
    void groupHitFromTheSearch()
    {
        QFETCH(int, role);
        SearchResult &card = *m_view->searchResult();
        QLineEdit &field = *m_view->sessionList()->searchField();
        field.clear();
        QTest::keyClicks(&field, QStringLiteral("team"));
        QTRY_VERIFY(card.isVisible());
        LocalGroup hit;
        // The role is part of the id, so each data row uses a group of its own and cannot mistake
        // the conversation opened by the other for its own.
        hit.group.groupID = QStringLiteral("team_%1").arg(role);
        hit.group.groupName = QStringLiteral("Team");
        hit.group.role = role;
        hit.nameRuns = {{QStringLiteral("Team"), RunColor::Plain}};
        // Stands for the reply of the search, so no such group has to exist on the server.
        sessions().searchGroupFriendProvider().set(QList<LocalGroup>{hit});
        QCOMPARE(card.model()->rowCount(), 2); // the header and the hit

        QSignalSpy opened(&card, &SearchResult::chatOpened);
        QSignalSpy join(&card, &SearchResult::joinGroupRequested);
        // Row 0 is the section header, so the hit is row 1. Exactly one of the two signals may
        // come, and it comes during this call.
        card.activate(1);
        const bool member = role != ImMemberRole::None;
        QCOMPARE(opened.count(), member ? 1 : 0);
        QCOMPARE(join.count(), member ? 0 : 1);
        if (member) {
            QCOMPARE(field.text(), QString());
            QCOMPARE(sessions().searchSessionProvider().value(), QString());
            QVERIFY(!sessions().searchGroupFriendProvider().value().has_value());
            QTRY_VERIFY(!card.isVisible());
            QVERIFY(sessions().currentConversationProvider().value());
            QCOMPARE(sessions().currentConversationProvider().value()->conversationID,
                     ConversationId::group(hit.group.groupID));
        } else {
            // The signal carries the group itself, so the receiver knows which one to ask about.
            QCOMPARE(join.first().first().value<ImGroupInfo>().groupID, hit.group.groupID);
            QCOMPARE(field.text(), QStringLiteral("team"));
            QVERIFY(card.isVisible());
            // A stranger's hit leaves the search open on purpose, so the test has to clear it for
            // those that follow.
            field.clear();
            sessions().search(QString());
        }
    }

    // While the IM session is not up the column says so, with the reason;
    // the banner reads as what it says.
    void connectionState()
    {
        QLabel &label = *m_view->sessionList()->connectionLabel();
        QVERIFY(!label.isVisible());
        // Set by hand while the real session stays up. The reason contains markup, which has to
        // appear as typed; that is why the label's format is checked as well as its text.
        m_a->imConnectionProvider().set(ImConnectionState{ImConnectionState::Status::failed, 6014, QStringLiteral("<i>网络不可用</i>")});
        QVERIFY(label.isVisible());
        QVERIFY(label.text().contains(QStringLiteral("<i>网络不可用</i>")));
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QCOMPARE(label.accessibleName(), label.text());
        m_a->imConnectionProvider().set(ImConnectionState{ImConnectionState::Status::connecting, 0, {}});
        QVERIFY(label.isVisible());
        QCOMPARE(label.accessibleName(), label.text());
        // The reason belongs to the failed state only and must not linger while connecting.
        QVERIFY(!label.text().contains(QStringLiteral("网络不可用")));
        // Hides the banner and also leaves the state as connected for the tests after this one.
        m_a->imConnectionProvider().set(ImConnectionState{ImConnectionState::Status::connected, 0, {}});
        QVERIFY(!label.isVisible());
    }

    // The "+" menu: three entries, "添加朋友" present and disabled.
    void moreMenu()
    {
        QMenu &menu = *m_view->sessionList()->moreMenu();
        QCOMPARE(entryTexts(menu), (QStringList{QStringLiteral("添加朋友"), QStringLiteral("发起群聊"), QStringLiteral("新建分组")}));
        QVERIFY(!menu.actions().at(0)->isEnabled());
        QCOMPARE(m_view->sessionList()->moreButton()->accessibleName(), QStringLiteral("更多功能"));

        answerNextDialog<InputDialog>([](InputDialog *dialog) {
            dialog->field()->setText(QStringLiteral("家人"));
            dialog->submit();
        });
        // The third entry creates a folder. The name given in the dialog has to come back as a row
        // of the live list.
        menu.actions().at(2)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(modelRow(ConversationId::folder(QStringLiteral("家人"))) >= 0, 15000);
    }

    // A peer's bidi controls never reach the painted row: the summary of a
    // text naming "季度报告\u202Efdp.exe" draws as it is written.
    void bidiSummaryDrawnSafe()
    {
        QVERIFY(SignedInWorld::send(*m_b, m_me, QStringLiteral("季度报告\u202Efdp.exe")));
        // Finds the row again on each use, as an arriving message can move it at any time.
        const auto row = [this] { return model().index(modelRow(c2c(m_bob))); };
        QTRY_VERIFY_WITH_TIMEOUT(row().data(ConversationListModel::SummaryRole).toString().contains(QStringLiteral("fdp")),
                                 15000);
        // Painting goes to a device that records the strings it is given, so the check covers what
        // is really drawn and not just what the model returns.
        DrawnTextRecorder device;
        QPainter painter(&device);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), list().visualRect(row()).size());
        list().itemDelegate()->paint(&painter, option, row());
        // Ends the painting before the recorded texts are read.
        painter.end();
        QString drawn;
        for (const DrawnText &text : device.texts()) {
            for (const QChar c : text.text)
                QVERIFY2(!PeerText::isBidiControl(c), qPrintable(text.text));
            // A line may be drawn in several pieces, so they are joined before the search. The
            // expected text is the message without U+202E, with "fdp.exe" in the order it was
            // written and not reversed into "exe.pdf".
            drawn += text.text;
        }
        QVERIFY2(drawn.contains(QStringLiteral("季度报告fdp.exe")), qPrintable(drawn));
    }
};

// Provides `main` with the application object the widgets need; the generated moc file has to
// follow, since the test class is defined in this source file.
QTEST_MAIN(ConversationListTest)
#include "test_conversation_list.moc"
