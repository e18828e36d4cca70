// The chat window's message model over the message list state: every change
// of the rows reaches the view as the narrowest model change (rows inserted
// at the newest or the oldest end, rows removed, rows changed), never as a
// reset; the located message's highlight touches only its row.

#include "im/message/message_list_notifier.h"
#include "ui/chat/message_list/message_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace zelko;

namespace {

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
    for (int i = newest; i >= oldest; --i)
        list.append(text(QStringLiteral("m%1").arg(i), 1000 + i * 10));
    return list;
}

// The model's message IDs, top (oldest) to bottom (newest).
QStringList shownIds(const MessageListModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row).data(MessageListModel::MessageIdRole).toString());
    return ids;
}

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

    QSignalSpy inserted, removed, changed, reset, replaced;
};

} // namespace

class ChatWindowModelTest : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheNewestAtTheBottom()
    {
        MessageListNotifier rows;
        State<std::optional<QString>> lit;
        MessageListModel model(rows, lit);
        QAbstractItemModelTester tester(&model);
        Changes changes(model);
        rows.initMessageList(page(5, 1));
        QCOMPARE(shownIds(model), (QStringList{"m1", "m2", "m3", "m4", "m5"}));
        QCOMPARE(changes.insertedRanges(), QStringList{"0-4"});
        QCOMPARE(changes.replaced.count(), 1);
        QCOMPARE(changes.reset.count(), 0);
    }

    // Each event of the list state, from a list of m1..m5, and the model
    // change it must give.
    void eachEventIsANarrowChange_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("changed");

        QTest::newRow("new message at the bottom")
            << "insert" << QStringList{"m1", "m2", "m3", "m4", "m5", "m6"} << QStringList{"5-5"} << QStringList{}
            << QStringList{};
        QTest::newRow("older page at the top")
            << "older" << QStringList{"o1", "o2", "m1", "m2", "m3", "m4", "m5"} << QStringList{"0-1"}
            << QStringList{} << QStringList{};
        QTest::newRow("revoked row changes alone")
            << "revoke" << QStringList{"m1", "m2", "m3", "m4", "m5"} << QStringList{} << QStringList{}
            << QStringList{"2-2"};
        QTest::newRow("deleted row removed alone")
            << "delete" << QStringList{"m1", "m2", "m4", "m5"} << QStringList{} << QStringList{"2-2"}
            << QStringList{};
        QTest::newRow("sent row takes its final ID in place")
            << "sent" << QStringList{"m1", "m2", "m3", "m4", "sent-5"} << QStringList{} << QStringList{}
            << QStringList{"4-4"};
        QTest::newRow("ticked row changes alone")
            << "tick" << QStringList{"m1", "m2", "m3", "m4", "m5"} << QStringList{} << QStringList{}
            << QStringList{"0-0"};
        QTest::newRow("same first page again changes nothing")
            << "refetch" << QStringList{"m1", "m2", "m3", "m4", "m5"} << QStringList{} << QStringList{}
            << QStringList{};
    }

    void eachEventIsANarrowChange()
    {
        QFETCH(QString, event);
        MessageListNotifier rows;
        State<std::optional<QString>> lit;
        MessageListModel model(rows, lit);
        QAbstractItemModelTester tester(&model);
        rows.initMessageList(page(5, 1));
        Changes changes(model);

        if (event == u"insert")
            rows.insertMessage(text(QStringLiteral("m6"), 2000));
        else if (event == u"older")
            rows.addMessageList(QList<ImMessage>{text(QStringLiteral("o2"), 900), text(QStringLiteral("o1"), 800)});
        else if (event == u"revoke")
            rows.revokeMessage(QStringLiteral("m3"));
        else if (event == u"delete")
            rows.deleteMessage(MessageData{text(QStringLiteral("m3"), 1030)});
        else if (event == u"sent")
            rows.replaceMessage(QStringLiteral("m5"), text(QStringLiteral("sent-5"), 1050));
        else if (event == u"tick")
            rows.setSelected(QStringLiteral("m1"), true);
        else if (event == u"refetch")
            rows.initMessageList(page(5, 1));

        QTEST(shownIds(model), "ids");
        QTEST(changes.insertedRanges(), "inserted");
        QTEST(changes.removedRanges(), "removed");
        QTEST(changes.changedRanges(), "changed");
        QCOMPARE(changes.reset.count(), 0);
        QCOMPARE(changes.replaced.count(), 0);
    }

    void anotherConversationReplacesTheRows()
    {
        MessageListNotifier rows;
        State<std::optional<QString>> lit;
        MessageListModel model(rows, lit);
        QAbstractItemModelTester tester(&model);
        rows.initMessageList(page(5, 1));
        Changes changes(model);
        rows.initMessageList(QList<ImMessage>{text(QStringLiteral("x2"), 50), text(QStringLiteral("x1"), 40)});
        QCOMPARE(shownIds(model), (QStringList{"x1", "x2"}));
        QCOMPARE(changes.removedRanges(), QStringList{"0-4"});
        QCOMPARE(changes.insertedRanges(), QStringList{"0-1"});
        QCOMPARE(changes.replaced.count(), 1);
        QCOMPARE(changes.reset.count(), 0);
    }

    void rowsReadAsPlainText()
    {
        MessageListNotifier rows;
        State<std::optional<QString>> lit;
        MessageListModel model(rows, lit);
        model.setSelfUserId(QStringLiteral("me"));
        rows.initMessageList(QList<ImMessage>{
            text(QStringLiteral("b"), 2000, QStringLiteral("<b>bold</b> &amp;"), QStringLiteral("me")),
            text(QStringLiteral("a"), 1000, QStringLiteral("<img src=x onerror=alert(1)>"))});
        const QModelIndex peer = model.index(0);
        const QModelIndex own = model.index(1);
        // The markup stays text, in both the shown and the accessible text.
        QVERIFY(peer.data(Qt::DisplayRole).toString().contains(QStringLiteral("<img src=x onerror=alert(1)>")));
        QCOMPARE(peer.data(Qt::AccessibleTextRole), peer.data(Qt::DisplayRole));
        QVERIFY(peer.data(Qt::DisplayRole).toString().startsWith(QStringLiteral("Nick peer: ")));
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
        Changes changes(model);
        lit.set(QStringLiteral("m2"));
        QVERIFY(model.index(1).data(MessageListModel::HighlightRole).toBool());
        QVERIFY(!model.index(2).data(MessageListModel::HighlightRole).toBool());
        lit.set(QString());
        lit.set(QStringLiteral("m4"));
        QCOMPARE(changes.changedRanges(), (QStringList{"1-1", "1-1", "3-3"}));
        QVERIFY(!model.index(1).data(MessageListModel::HighlightRole).toBool());
    }
};

QTEST_MAIN(ChatWindowModelTest)
#include "test_message_list_model.moc"
