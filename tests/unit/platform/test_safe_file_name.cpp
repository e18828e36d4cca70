// A peer's file name made safe for the download folder: what each rule
// removes or changes, the length cap, and the numbered names of copies.

#include "platform/safe_file_name.h"

#include <QtTest>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

class SafeFileNameTest : public QObject
{
    Q_OBJECT

private slots:
    void safeNames_data()
    {
        QTest::addColumn<QString>("peerName");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << u"report.pdf"_s << u"report.pdf"_s;
        QTest::newRow("Chinese and spaces kept") << u"会议 纪要 (终版).docx"_s << u"会议 纪要 (终版).docx"_s;
        // The leading dots go and each slash becomes an underscore. The second ".." stays, since
        // it no longer leads the name and has no separator beside it to make it a path step.
        QTest::newRow("Unix path") << u"../../.ssh/authorized_keys"_s << u"_.._.ssh_authorized_keys"_s;
        QTest::newRow("Windows path") << u"..\\..\\Startup\\run.bat"_s << u"_.._Startup_run.bat"_s;
        QTest::newRow("UNC path") << u"\\\\host\\share\\a.png"_s << u"__host_share_a.png"_s;
        QTest::newRow("drive and refused characters") << u"C:a*b?c\"d<e>f|g.txt"_s << u"C_a_b_c_d_e_f_g.txt"_s;
        // Separators are replaced, not removed, so one alone still leaves a name and "file" is not
        // needed. In the ".." row nothing is left, and "file" steps in.
        QTest::newRow("only a separator") << u"/"_s << u"_"_s;
        QTest::newRow("leading dot") << u".bashrc"_s << u"bashrc"_s;
        QTest::newRow("dot dot") << u".."_s << u"file"_s;
        // Dots and spaces are stripped from the end in any mix, not just one run of each.
        QTest::newRow("trailing dots and spaces") << u"notes.txt. . "_s << u"notes.txt"_s;
        QTest::newRow("leading spaces") << u"   a.txt"_s << u"a.txt"_s;
        QTest::newRow("empty") << QString() << u"file"_s;
        QTest::newRow("control characters") << u"a\u0001b\nc\td\u007F\u0085.txt"_s << u"abcd.txt"_s;
        // Shown on screen, the override would reverse the tail, so the name would seem to end in
        // "exe.pdf" while really being an .exe.
        QTest::newRow("right-to-left override") << u"invoice\u202Efdp.exe"_s << u"invoicefdp.exe"_s;
        QTest::newRow("every direction mark")
            << u"\u202Aa\u202Bb\u202Cc\u202Dd\u2066e\u2067f\u2068g\u2069h\u200Ei\u200Fj\u061Ck"_s << u"abcdefghijk"_s;
        QTest::newRow("device name") << u"CON"_s << u"_CON"_s;
        // Windows reserves these names whatever extension follows, so the part before the first
        // dot is what counts, here "nul".
        QTest::newRow("device name, any case and extension") << u"nul.tar.gz"_s << u"_nul.tar.gz"_s;
        QTest::newRow("device name with a space before the dot") << u"aux .txt"_s << u"_aux .txt"_s;
        QTest::newRow("serial and printer ports") << u"com1.log"_s << u"_com1.log"_s;
        QTest::newRow("LPT9") << u"LPT9.txt"_s << u"_LPT9.txt"_s;
        QTest::newRow("not a device: COM0") << u"COM0.txt"_s << u"COM0.txt"_s;
        QTest::newRow("not a device: longer word") << u"CONSOLE.txt"_s << u"CONSOLE.txt"_s;
        // The device check has to see the name after the invisible characters are gone; run
        // earlier, it would let "PRN.txt" through.
        QTest::newRow("device name made by removals") << u"\u202EPRN.txt"_s << u"_PRN.txt"_s;
        // 196 letters and the 4 bytes of ".pdf" make 200; the cut falls on the stem, so the file
        // type survives.
        QTest::newRow("over-long keeps its extension")
            << QString(300, u'a') + u".pdf"_s << QString(196, u'a') + u".pdf"_s;
        // Each of these characters takes 3 bytes in UTF-8. Of the 196 bytes left beside ".txt", 65
        // whole characters fill 195, so the result has 199 bytes.
        QTest::newRow("over-long multi-byte, never split")
            << QString(100, u'文') + u".txt"_s << QString(65, u'文') + u".txt"_s;
        QTest::newRow("over-long without extension") << QString(250, u'b') << QString(200, u'b');
    }
    void safeNames()
    {
        QFETCH(QString, peerName);
        QFETCH(QString, safe);
        const QString made = safeFileName(peerName);
        QCOMPARE(made, safe);
        // The cap counts UTF-8 bytes, so QString::size(), which counts UTF-16 units, would not do
        // here.
        QVERIFY(made.toUtf8().size() <= kMaxFileNameBytes);
        // Safe names stay as they are.
        QCOMPARE(safeFileName(made), made);
    }

    void numberedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("itself") << u"name.pdf"_s << 0 << u"name.pdf"_s;
        QTest::newRow("first copy") << u"name.pdf"_s << 1 << u"name (1).pdf"_s;
        QTest::newRow("last extension only") << u"a.tar.gz"_s << 2 << u"a.tar (2).gz"_s;
        QTest::newRow("no extension") << u"README"_s << 3 << u"README (3)"_s;
        // The text after the last dot, "0 release notes", is 15 characters long, so the number
        // goes at the very end and does not split "v1.0".
        QTest::newRow("a dot far from the end is no extension") << u"v1.0 release notes"_s << 1
                                                                 << u"v1.0 release notes (1)"_s;
    }
    void numberedNames()
    {
        QFETCH(QString, name);
        QFETCH(int, n);
        QFETCH(QString, numbered);
        QCOMPARE(numberedFileName(name, n), numbered);
    }
};

QTEST_GUILESS_MAIN(SafeFileNameTest)
#include "test_safe_file_name.moc"
