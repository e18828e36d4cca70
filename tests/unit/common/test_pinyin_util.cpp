/*
 * Checks the function that sorts a text under an index letter from A to Z, or under "#" when it
 * has none. The result depends on the first character alone: a Chinese one gives the first letter
 * of its reading, a Latin one its capital. The table test feeds chosen texts, and a second test
 * walks the ideographs from U+4E00 to U+9FA5.
 */
#include "common/pinyin_util.h"

#include <QtTest>

using namespace zelko;

class PinYinUtilTest : public QObject
{
    Q_OBJECT

private slots:
    void firstLetter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("letter");
        QTest::newRow("empty") << QString() << "#";
        QTest::newRow("Chinese name") << QStringLiteral("张三") << "Z";
        QTest::newRow("Latin lower") << "alice" << "A";
        QTest::newRow("Latin upper") << "Bob" << "B";
        QTest::newRow("digits") << "123" << "#";
        // Leading blanks are not skipped, so the space decides and not the name after it.
        QTest::newRow("leading space") << QStringLiteral(" 张三") << "#";
        QTest::newRow("punctuation") << "_x" << "#";
        QTest::newRow("first of the range") << QStringLiteral("一") << "Y";
        QTest::newRow("last of the range") << QStringLiteral("龥") << "Y";
        // U+9FA5 is the last character covered; the next code already gives "#".
        QTest::newRow("just past the range") << QString(QChar(0x9FA6)) << "#";
        QTest::newRow("extension A, outside the range") << QString(QChar(0x3400)) << "#";
        QTest::newRow("reading with u-umlaut") << QStringLiteral("吕布") << "L";
        QTest::newRow("reading with toned vowel first") << QStringLiteral("爱") << "A";
        QTest::newRow("syllabic nasal") << QStringLiteral("嗯") << "N";
        QTest::newRow("common surname") << QStringLiteral("王") << "W";
        QTest::newRow("common surname 2") << QStringLiteral("陈") << "C";
        QTest::newRow("mixed, Chinese first") << QStringLiteral("李Lee") << "L";
        QTest::newRow("mixed, Latin first") << QStringLiteral("Lee李") << "L";
        // Accents are not stripped: only the plain letters A to Z in either case count as Latin.
        QTest::newRow("accented Latin") << QStringLiteral("Émile") << "#";
        QTest::newRow("full-width Latin") << QStringLiteral("Ａlice") << "#";
        // The first UTF-16 unit is half of a surrogate pair and has no letter; the "x" behind it
        // is not consulted.
        QTest::newRow("emoji (surrogate pair)") << QStringLiteral("😀x") << "#";
        QTest::newRow("CJK punctuation") << QStringLiteral("【张】") << "#";
    }
    void firstLetter()
    {
        QFETCH(QString, text);
        QFETCH(QString, letter);
        QCOMPARE(PinYinUtil::getFirstLetter(text), letter);
    }

    // The generated table covers the whole range: every ideograph maps to a
    // letter or '#', and all but a handful have a reading.
    void wholeRangeMapsToIndexLetters()
    {
        int withoutReading = 0;
        // Goes through 20902 characters. The 16-bit counter cannot wrap round, as the upper bound
        // lies well below 0xFFFF.
        for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) {
            const QString letter = PinYinUtil::getFirstLetter(QString(QChar(c)));
            QCOMPARE(letter.size(), 1);
            const QChar l = letter.front();
            QVERIFY2((l >= u'A' && l <= u'Z') || l == u'#', qPrintable(QString::number(c, 16)));
            withoutReading += l == u'#';
        }
        // Up to 49 characters may lack a reading. The count is printed on failure, so a damaged
        // table shows at once how much of it is gone.
        QVERIFY2(withoutReading < 50, qPrintable(QString::number(withoutReading)));
    }
};

QTEST_GUILESS_MAIN(PinYinUtilTest)
#include "test_pinyin_util.moc"
