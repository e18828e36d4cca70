// The composer text's mention bookkeeping: mentions move with the text in
// front of them, an edit that deletes into a mention removes that mention
// whole, and the controller's own changes move nothing.

#include "im/composer/mention_text_editing_controller.h"

#include <QTest>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

namespace {

// "hi @Ann @Bo x": Ann at 3 (5 long), Bo at 8 (4 long).
const QString kText = u"hi @Ann @Bo x"_s;

QList<MentionInfo> twoMentions()
{
    return {{u"u_ann"_s, u"Ann"_s, 3}, {u"u_bo"_s, u"Bo"_s, 8}};
}

// Keeps the order of the controller's list, so comparing with a plain list of starts also checks
// that mentions stay in text order.
QList<int> startsOf(const QList<MentionInfo> &mentions)
{
    QList<int> starts;
    for (const MentionInfo &mention : mentions)
        starts << mention.startIndex;
    return starts;
}

} // namespace

// The "before" column of insertMentions_data is a QList<MentionInfo>, a type Qt Test carries
// through the meta-type system by way of its element type.
Q_DECLARE_METATYPE(MentionInfo)

class TestMentionTextEditingController : public QObject
{
    Q_OBJECT

private slots:
    // The length covers the "@", the name and one trailing space, in QString's 16-bit units: 1 + 2
    // + 1 = 4 for this name. endIndex() is exclusive, so a mention starting at 4 ends at 8, where
    // the next character begins.
    void derivedFields()
    {
        const MentionInfo mention{u"u1"_s, u"李雷"_s, 4};
        QCOMPARE(mention.mentionText(), u"@李雷 "_s);
        QCOMPARE(mention.length(), 4);
        QCOMPARE(mention.endIndex(), 8);
        QCOMPARE(mention.toString(), u"MentionInfo(userID: u1, displayName: 李雷, startIndex: 4, length: 4)"_s);
    }

    // Each row gives the text and caret an input field would propose after one edit of kText, then
    // the text, mention starts and cursor the controller must settle on.
    void edits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<int>("cursor");
        // Deleting into a mention: the proposed edit is dropped and the mention goes whole.
        QTest::newRow("backspace after the trailing space") << u"hi @Ann@Bo x"_s << 7 << u"hi @Bo x"_s
                                                            << QList<int>{3} << 3;
        QTest::newRow("backspace inside") << u"hi @An @Bo x"_s << 6 << u"hi @Bo x"_s << QList<int>{3} << 3;
        QTest::newRow("delete at the @") << u"hi Ann @Bo x"_s << 3 << u"hi @Bo x"_s << QList<int>{3} << 3;
        // The selection covered "hi @Ann", seven characters from 0 to 6. The plain "hi " comes
        // back because the whole proposed edit is dropped; only the mention it reached goes, and
        // the cursor lands at 3, where that mention began.
        QTest::newRow("range over text and a mention") << u" @Bo x"_s << 0 << u"hi @Bo x"_s << QList<int>{3} << 3;
        // The "o" at 10 is gone, so "@Bo " leaves the text. Ann lies in front of the edit and
        // stays at 3, and the cursor goes to 8, the start of the removed mention.
        QTest::newRow("the second mention") << u"hi @Ann @B x"_s << 10 << u"hi @Ann x"_s << QList<int>{3} << 8;
        // Deleting plain text: later mentions move back.
        QTest::newRow("delete in front") << u"i @Ann @Bo x"_s << 0 << u"i @Ann @Bo x"_s << QList<int>{2, 7} << 0;
        QTest::newRow("delete after") << u"hi @Ann @Bo "_s << 12 << u"hi @Ann @Bo "_s << QList<int>{3, 8} << 12;
        // Typing: the mentions at or after the insertion point move.
        QTest::newRow("type in front") << u"Zhi @Ann @Bo x"_s << 1 << u"Zhi @Ann @Bo x"_s << QList<int>{4, 9} << 1;
        QTest::newRow("type right before the @") << u"hi Z@Ann @Bo x"_s << 4 << u"hi Z@Ann @Bo x"_s
                                                 << QList<int>{4, 9} << 4;
        // The insertion point is 5, behind Ann's start at 3, so Ann stays put while Bo moves from
        // 8 to 9. Typing inside a mention does not remove it, unlike deleting inside one.
        QTest::newRow("type inside") << u"hi @AZnn @Bo x"_s << 6 << u"hi @AZnn @Bo x"_s << QList<int>{3, 9} << 6;
        QTest::newRow("paste at the end") << kText + u"ab"_s << 15 << kText + u"ab"_s << QList<int>{3, 8} << 15;
        // Replacing "i" by "o" leaves the length at 13, so there is no shift to apply to either
        // mention.
        QTest::newRow("same length") << u"ho @Ann @Bo x"_s << 2 << u"ho @Ann @Bo x"_s << QList<int>{3, 8} << 2;
    }

    void edits()
    {
        QFETCH(QString, typed);
        QFETCH(int, caret);
        QFETCH(QString, text);
        QFETCH(QList<int>, starts);
        QFETCH(int, cursor);
        // Every row starts from the same text with both mentions and the cursor at 0; the field is
        // declared before the controller and so outlives it.
        State<ComposerText> field(ComposerText{kText, 0, twoMentions()});
        MentionTextEditingController controller(field);
        controller.setValue(typed, caret);
        QCOMPARE(controller.value().text, text);
        QCOMPARE(startsOf(controller.mentionList()), starts);
        QCOMPARE(controller.value().cursor, cursor);
    }

    void ownChangesSkipTheBookkeeping()
    {
        State<ComposerText> field(ComposerText{kText, 0, twoMentions()});
        MentionTextEditingController controller(field);
        // The extra "Z" really moves "@Ann " to 4, yet the starts must still read 3 and 8: a
        // caller of updateTextEditingValue has to supply matching mentions itself.
        controller.updateTextEditingValue(u"Z"_s + kText, 1);
        QCOMPARE(startsOf(controller.mentionList()), (QList<int>{3, 8}));
        controller.reset();
        QCOMPARE(controller.value(), ComposerText{});
    }

    // The anchor is the index of the typed "@", which the inserted run replaces. "@Ann @Bo " is
    // nine characters, so from anchor 3 the mentions start at 3 and 8 and the cursor ends at 3 + 9
    // = 12. In the second row Cy moves from 3 to 3 + 9 - 1 = 11.
    void insertMentions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<QList<MentionInfo>>("before");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<int>("cursor");
        // Two members picked after an "@" typed at position 3.
        QTest::newRow("at position 3") << u"abc@"_s << 3 << QList<MentionInfo>{} << u"abc@Ann @Bo "_s
                                       << QList<int>{3, 8} << 12;
        // A mention after the run moves by the run's length (less the "@").
        QTest::newRow("in front of a mention") << u"a@ @Cy "_s << 1 << QList<MentionInfo>{{u"u_cy"_s, u"Cy"_s, 3}}
                                               << u"a@Ann @Bo  @Cy "_s << QList<int>{1, 6, 11} << 10;
    }

    void insertMentions()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(QList<MentionInfo>, before);
        QFETCH(QString, expected);
        QFETCH(QList<int>, starts);
        QFETCH(int, cursor);
        // The cursor stands just behind the typed "@", as it does when the member list opens.
        State<ComposerText> field(ComposerText{text, anchor + 1, before});
        MentionTextEditingController controller(field);
        // Both start indexes are passed as 0; the controller has to work out the real ones from
        // the anchor.
        controller.insertMentions(anchor, {{u"u_ann"_s, u"Ann"_s, 0}, {u"u_bo"_s, u"Bo"_s, 0}});
        QCOMPARE(controller.value().text, expected);
        QCOMPARE(startsOf(controller.mentionList()), starts);
        QCOMPARE(controller.value().cursor, cursor);
        // Ties the indexes to the text itself: cutting each mention's range out must give exactly
        // its "@name " form, which a wrong shift would break even if the list looked plausible.
        for (const MentionInfo &mention : controller.mentionList())
            QCOMPARE(controller.value().text.mid(mention.startIndex, mention.length()), mention.mentionText());
    }
};

QTEST_MAIN(TestMentionTextEditingController)
#include "test_mention_text_editing_controller.moc"
