// The chat window's message model over the message list state: every change
// the rows publish reaches the view as the same model change, mirrored (rows
// inserted at the newest or the oldest end, rows removed, rows changed with
// the roles the change touches); only another conversation's rows are a
// reset. The located message's highlight touches only its row.

#include "im/message/message_list_notifier.h"
#include "ui/chat/message_list/message_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace zelko;

namespace {

// An empty body becomes "text " plus the ID, so "m3" reads "text m3", and the nickname is derived
// from the sender, as in "Nick peer". Equal arguments therefore give equal messages.
ImMessage text(const QString &id, qint64 timestamp, const QString &body = {}, const QString &sender = QStringLiteral("peer"))
{
    ImMessage message;
    message.msgID = id;
    message.timestamp = timestamp;
    message.sender = sender;
    message.nickName = QStringLiteral("Nick ") + sender;
    message.elemType = ImElemType::Text;
    message.textElem = ImTextElem{body.isEmpty() ? QStringLiteral("text ") + id : body};
    return message;
}

// Messages m<first>..m<last>, newest first (as a page arrives).
QList<ImMessage> page(int newest, int oldest)
{
    QList<ImMessage> list;
    // page(5, 1) runs from m5 at 1050 down to m1 at 1010. With `newest` below `oldest` the list is
    // empty.
    for (int i = newest; i >= oldest; --i)
        list.append(text(QStringLiteral("m%1").arg(i), 1000 + i * 10));
    return list;
}

// The model's message IDs, top (oldest) to bottom (newest).
QStringList shownIds(const MessageListModel &model)
{
    // Reads through index() and data(), the way a view does, rather than from the stored messages.
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row).data(MessageListModel::MessageIdRole).toString());
    return ids;
}

// Spies on the signals a view depends on. They count from construction on, so where a test creates
// this object decides whether the first page is part of what it checks.
struct Changes
{
    explicit Changes(MessageListModel &model)
        : inserted(&model, &QAbstractItemModel::rowsInserted), removed(&model, &QAbstractItemModel::rowsRemoved),
          changed(&model, &QAbstractItemModel::dataChanged), reset(&model, &QAbstractItemModel::modelReset),
          replaced(&model, &MessageListModel::listReplaced)
    {
    }
    // "first-last" of each signal of the spy.
    static QStringList ranges(const QSignalSpy &spy, int firstArg, bool indexes)
    {
        // The row signals carry the parent first and then two row numbers, hence a `firstArg` of
        // 1. dataChanged carries two model indexes instead; for it `indexes` is true and
        // `firstArg` is not used.
        QStringList out;
        for (const QList<QVariant> &args : spy) {
            if (indexes)
                out.append(QStringLiteral("%1-%2").arg(args.at(0).toModelIndex().row()).arg(args.at(1).toModelIndex().row()));
            else
                out.append(QStringLiteral("%1-%2").arg(args.at(firstArg).toInt()).arg(args.at(firstArg + 1).toInt()));
        }
        return out;
    }
    QStringList insertedRanges() const { return ranges(inserted, 1, false); }
    QStringList removedRanges() const { return ranges(removed, 1, false); }
    QStringList changedRanges() const { return ranges(changed, 0, true); }
    // The roles of every dataChanged, in order.
    QList<int> changedRoles() const
    {
        // The lists are joined without removing duplicates: two changed ranges that each name
        // SelectedRole give it twice, so the result also shows how many signals carried it.
        QList<int> roles;
        for (const QList<QVariant> &args : changed)
            roles += args.at(2).value<QList<int>>();
        return roles;
    }

    QSignalSpy inserted, removed, changed, reset, replaced;
};

} // namespace

// The list state holds messages newest first and the model shows them oldest first, so entry i of
// n is row n - 1 - i. With m1..m5 loaded, m5 is entry 0 and row 4. The row numbers expected below
// all follow from this.
class ChatWindowModelTest : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheNewestAtTheBottom()
    {
        MessageListNotifier rows;
        State<std::optional<QString>> lit;
        MessageListModel model(rows, lit);
        // Checks the model's consistency on each signal and reports a breach as a test failure,
        // for example a row count that does not fit an announced insertion.
        QAbstractItemModelTester tester(&model);
        // Created before the first page here, because the signals of that load are what this test
        // checks.
        Changes changes(model);
        rows.initMessageList(page(5, 1));
        QCOMPARE(shownIds(model), (QStringList{"m1", "m2", "m3", "m4", "m5"}));
        // Filling an empty model is expected as one insertion plus listReplaced, not as a model
        // reset.
        QCOMPARE(changes.insertedRanges(), QStringList{"0-4"});
        QCOMPARE(changes.replaced.count(), 1);
        QCOMPARE(changes.reset.count(), 0);
    }

    // Each event of the list state, from a list of m1..m5 (m1 the oldest, at
    // the top; m2 quotes m4 and m3 is ticked where a row says so), and the
    // model change it must give, with the roles the change touches.
    void eachEventIsTheSameModelChange_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QList<int>>("roles");

        using R = MessageListModel;
        const QStringList all{"m1", "m2", "m3", "m4", "m5"};
        // The roles expected when a row's message itself is replaced. They are compared as a list,
        // so their order counts too.
        const QList<int> message{Qt::DisplayRole, Qt::AccessibleTextRole, R::MessageIdRole, R::SenderRole,
                                 R::SummaryRole, R::TimeRole, R::OwnRole};
        QTest::newRow("new message at the bottom")
            << "insert" << QStringList{"m1", "m2", "m3", "m4", "m5", "m6"} << QStringList{"5-5"} << QStringList{}
            << QStringList{} << QList<int>{};
        // o2 and o1 arrive newest first behind m1, the last entry. Mirrored, they become rows 1
        // and 0, and the five rows already there move down by two.
        QTest::newRow("older page at the top")
            << "older" << QStringList{"o1", "o2", "m1", "m2", "m3", "m4", "m5"} << QStringList{"0-1"}
            << QStringList{} << QStringList{} << QList<int>{};
        QTest::newRow("revoked row changes alone")
            << "revoke" << all << QStringList{} << QStringList{} << QStringList{"2-2"} << message;
        // Two signals are expected: the revoked m4 in row 3 with all message roles, then m2 in row
        // 1 with only the role of its quote.
        QTest::newRow("revoke reaches the quote of it")
            << "revoke quoted" << all << QStringList{} << QStringList{} << QStringList{"3-3", "1-1"}
            << message + QList<int>{R::QuoteRole};
        QTest::newRow("deleted row removed alone")
            << "delete" << QStringList{"m1", "m2", "m4", "m5"} << QStringList{} << QStringList{"2-2"}
            << QStringList{} << QList<int>{};
        // m2, m4 and m5 are ticked, which is rows 1, 3 and 4. Row 1 goes first, so the other two
        // have moved up to 2 and 3 by the time their run is removed. Each range counts rows as
        // they stand at that moment.
        QTest::newRow("ticked rows deleted run by run")
            << "delete ticked" << QStringList{"m1", "m3"} << QStringList{} << QStringList{"1-1", "2-3"}
            << QStringList{} << QList<int>{};
        // m1 leaves as row 0, which moves m5 from row 4 to row 3 before it is removed. The ID
        // "gone" matches no row and must cause no signal.
        QTest::newRow("listed messages deleted")
            << "delete listed" << QStringList{"m2", "m3", "m4"} << QStringList{} << QStringList{"0-0", "3-3"}
            << QStringList{} << QList<int>{};
        QTest::newRow("cleared history removes every row")
            << "clear" << QStringList{} << QStringList{} << QStringList{"0-4"} << QStringList{} << QList<int>{};
        // The ID changes but the row does not: the expected signal is a change of row 4, with no
        // removal or insertion.
        QTest::newRow("sent row takes its final ID in place")
            << "sent" << QStringList{"m1", "m2", "m3", "m4", "sent-5"} << QStringList{} << QStringList{}
            << QStringList{"4-4"} << message;
        QTest::newRow("ticked row changes alone")
            << "tick" << all << QStringList{} << QStringList{} << QStringList{"0-0"}
            << QList<int>{R::SelectedRole};
        // The same ticks as in the deletion, on rows 1, 3 and 4, but the newest run is reported
        // first. Nothing moves, so the ranges are plain row numbers.
        QTest::newRow("unticking all touches the ticked rows")
            << "untick all" << all << QStringList{} << QStringList{} << QStringList{"3-4", "1-1"}
            << QList<int>{R::SelectedRole, R::SelectedRole};
        QTest::newRow("quote found")
            << "quote" << all << QStringList{} << QStringList{} << QStringList{"1-1"} << QList<int>{R::QuoteRole};
        QTest::newRow("file state checked")
            << "file state" << all << QStringList{} << QStringList{} << QStringList{"2-2"}
            << QList<int>{R::FileStateRole};
        // The page holds messages equal to those loaded, so neither a row signal nor listReplaced
        // may come.
        QTest::newRow("same first page again changes nothing")
            << "refetch" << all << QStringList{} << QStringList{} << QStringList{} << QList<int>{};
        QTest::newRow("a tick already there changes nothing")
            << "tick again" << all << QStringList{} << QStringList{} << QStringList{} << QList<int>{};
    }

    void eachEventIsTheSameModelChange()
    {
        // The name picks a branch below. A name without one changes nothing, so a new data row
        // needs its own branch as well.
        QFETCH(QString, event);
        MessageListNotifier rows;
        State<std::optional<QString>> lit;
        MessageListModel model(rows, lit);
        QAbstractItemModelTester tester(&model);
        rows.initMessageList(page(5, 1));
        if (event == u"revoke quoted")
            rows.setQuotedMessage(QStringLiteral("m2"), text(QStringLiteral("m4"), 1040));
        // These events need ticks that exist beforehand. Setting them here, ahead of the spies,
        // keeps their own dataChanged signals out of the results.
        if (event == u"delete ticked" || event == u"untick all" || event == u"tick again") {
            for (const QString &id : QStringList{"m2", "m4", "m5"})
                rows.setSelected(id, true);
        }
        // From here on signals count; the load and the preparations above do not.
        Changes changes(model);

        if (event == u"insert")
            rows.insertMessage(text(QStringLiteral("m6"), 2000));
        else if (event == u"older")
            rows.addMessageList(QList<ImMessage>{text(QStringLiteral("o2"), 900), text(QStringLiteral("o1"), 800)});
        else if (event == u"revoke")
            rows.revokeMessage(QStringLiteral("m3"));
        else if (event == u"revoke quoted")
            rows.revokeMessage(QStringLiteral("m4"));
        else if (event == u"delete")
            rows.deleteMessage(MessageData{text(QStringLiteral("m3"), 1030)});
        else if (event == u"delete ticked")
            rows.deleteMessage(std::nullopt);
        else if (event == u"delete listed")
            rows.deleteMessages({QStringLiteral("m5"), QStringLiteral("m1"), QStringLiteral("gone")});
        else if (event == u"clear")
            rows.clearMessage();
        else if (event == u"sent")
            rows.replaceMessage(QStringLiteral("m5"), text(QStringLiteral("sent-5"), 1050));
        else if (event == u"tick")
            rows.setSelected(QStringLiteral("m1"), true);
        else if (event == u"untick all")
            rows.resetSelected();
        else if (event == u"quote")
            rows.setQuotedMessage(QStringLiteral("m2"), text(QStringLiteral("m4"), 1040));
        else if (event == u"file state")
            rows.setFileState(QStringLiteral("m3"), FileState::Downloaded);
        else if (event == u"refetch")
            rows.initMessageList(page(5, 1));
        else if (event == u"tick again")
            rows.setSelected(QStringLiteral("m4"), true);

        // Each QTEST compares with the named column of the current data row.
        QTEST(shownIds(model), "ids");
        QTEST(changes.insertedRanges(), "inserted");
        QTEST(changes.removedRanges(), "removed");
        QTEST(changes.changedRanges(), "changed");
        QTEST(changes.changedRoles(), "roles");
        QCOMPARE(changes.reset.count(), 0);
        // No event of this table may count as a new list, the repeated first page included.
        QCOMPARE(changes.replaced.count(), 0);
        // What the rows hold is what the model shows.
        QCOMPARE(model.rowCount(), rows.value().size());
        // Compares whole rows, not just IDs, against the mirrored entry: with five rows, row 0
        // must equal entry 4. This catches a model that sends the right signals but keeps stale
        // content.
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.messageAt(row), rows.value().at(rows.value().size() - 1 - row));
    }

    void anotherConversationResetsTheRows()
    {
        MessageListNotifier rows;
        State<std::optional<QString>> lit;
        MessageListModel model(rows, lit);
        QAbstractItemModelTester tester(&model);
        rows.initMessageList(page(5, 1));
        // Created after the first load, whose own insertion and listReplaced would otherwise be
        // counted.
        Changes changes(model);
        // These two messages share no ID with the loaded page. The change must come as a single
        // reset, not as five removals followed by two insertions.
        rows.initMessageList(QList<ImMessage>{text(QStringLiteral("x2"), 50), text(QStringLiteral("x1"), 40)});
        QCOMPARE(shownIds(model), (QStringList{"x1", "x2"}));
        QCOMPARE(changes.reset.count(), 1);
        QCOMPARE(changes.replaced.count(), 1);
        QVERIFY(changes.removedRanges().isEmpty());
        QVERIFY(changes.insertedRanges().isEmpty());
    }

    void rowsReadAsPlainText()
    {
        MessageListNotifier rows;
        State<std::optional<QString>> lit;
        MessageListModel model(rows, lit);
        // The model needs the user's own ID to tell own rows from the peer's; "me" is the sender
        // of one of the two messages below.
        model.setSelfUserId(QStringLiteral("me"));
        rows.initMessageList(QList<ImMessage>{
            text(QStringLiteral("b"), 2000, QStringLiteral("<b>bold</b> &amp;"), QStringLiteral("me")),
            text(QStringLiteral("a"), 1000, QStringLiteral("<img src=x onerror=alert(1)>"))});
        // "a" is the older message and comes last in the list, so it is row 0; "b" from "me" is
        // row 1.
        const QModelIndex peer = model.index(0);
        const QModelIndex own = model.index(1);
        // The markup stays text, in both the shown and the accessible text.
        QVERIFY(peer.data(Qt::DisplayRole).toString().contains(QStringLiteral("<img src=x onerror=alert(1)>")));
        QCOMPARE(peer.data(Qt::AccessibleTextRole), peer.data(Qt::DisplayRole));
        QVERIFY(peer.data(Qt::DisplayRole).toString().startsWith(QStringLiteral("Nick peer: ")));
        // The summary is the body alone, while the display text puts the nickname in front of it.
        QCOMPARE(own.data(MessageListModel::SummaryRole).toString(), QStringLiteral("<b>bold</b> &amp;"));
        QVERIFY(own.data(MessageListModel::OwnRole).toBool());
        QVERIFY(!peer.data(MessageListModel::OwnRole).toBool());
        QVERIFY(peer.data(MessageListModel::ShowTimeRole).toBool());
    }

    void flashTouchesOnlyTheLocatedRow()
    {
        MessageListNotifier rows;
        State<std::optional<QString>> lit;
        MessageListModel model(rows, lit);
        rows.initMessageList(page(5, 1));
        // Created after the load, so that only changes caused by the highlight are counted.
        Changes changes(model);
        lit.set(QStringLiteral("m2"));
        QVERIFY(model.index(1).data(MessageListModel::HighlightRole).toBool());
        QVERIFY(!model.index(2).data(MessageListModel::HighlightRole).toBool());
        lit.set(QString());
        lit.set(QStringLiteral("m4"));
        // Lighting m2 changes row 1, putting the light out changes row 1 again, and lighting m4
        // changes row 3. Neighbouring rows must not be repainted.
        QCOMPARE(changes.changedRanges(), (QStringList{"1-1", "1-1", "3-3"}));
        QVERIFY(!model.index(1).data(MessageListModel::HighlightRole).toBool());
    }
};

// Generates main() for this test class. The moc include that follows is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ChatWindowModelTest)
#include "test_message_list_model.moc"
