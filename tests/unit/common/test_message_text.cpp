// Emoji codes, link marking and the special-text reader of message text.
#include "common/emoji_manager.h"
#include "common/text_runs.h"
#include "common/url_marker.h"

#include <QImage>
#include <QSet>
#include <QtTest>

using namespace zelko;

using Kind = SpecialTextSpan::Kind;
// Lets a list of spans travel through a test column. It has to stand outside any namespace and
// before the slots that use it.
Q_DECLARE_METATYPE(QList<SpecialTextSpan>)

namespace {
// The marker that stands directly before and after a link. As a QString it also turns the "+"
// chains with plain literals below into string joins.
const QString M = QStringLiteral("!@TURL#*&$");
}

class MessageTextTest : public QObject
{
    Q_OBJECT

private slots:
    void emojiTableRows()
    {
        const QList<EmojiEntry> &table = EmojiManager::emojiTable();
        QCOMPARE(table.size(), 62);
        QSet<QString> codes, names;
        for (qsizetype i = 0; i < table.size(); ++i) {
            // The row index is the picture number, so a row inserted in the middle shifts the
            // pictures of the rows after it.
            QCOMPARE(table[i].assetPath, QStringLiteral("assets/emoji/emoji_%1.png").arg(i));
            QVERIFY(table[i].code.startsWith(QStringLiteral("[TUIEmoji_")) && table[i].code.endsWith(u']'));
            QVERIFY(table[i].name.startsWith(u'[') && table[i].name.endsWith(u']'));
            codes.insert(table[i].code);
            names.insert(table[i].name);
            QCOMPARE(EmojiManager::getEmojiMap().value(table[i].code), table[i].name);
            QCOMPARE(EmojiManager::assetPathForCode(table[i].code), table[i].assetPath);
        }
        // Sets drop duplicates, so 62 entries left from 62 rows prove that no code and no name
        // occurs twice.
        QCOMPARE(codes.size(), 62);
        QCOMPARE(names.size(), 62);
        // Spot checks at the start, inside and at the end of the table pin the row order, which
        // the loop above cannot see when code and name move together.
        QCOMPARE(table.first().code, QStringLiteral("[TUIEmoji_Smile]"));
        QCOMPARE(table.first().name, QStringLiteral("[微笑]"));
        QCOMPARE(table[31].name, QStringLiteral("[OK]"));
        QCOMPARE(table[58].code, QStringLiteral("[TUIEmoji_666]"));
        QCOMPARE(table.last().code, QStringLiteral("[TUIEmoji_Like]"));
        QCOMPARE(table.last().name, QStringLiteral("[赞]"));
        // An unknown code yields an empty path, and so does a known one in the wrong letter case.
        QCOMPARE(EmojiManager::assetPathForCode(QStringLiteral("[TUIEmoji_Nope]")), QString());
        QCOMPARE(EmojiManager::assetPathForCode(QStringLiteral("[tuiemoji_smile]")), QString());
    }

    // Every row has a compiled-in picture that shows something.
    void emojiPicturesAreCompiledIn()
    {
        for (const EmojiEntry &entry : EmojiManager::emojiTable()) {
            const QString path = EmojiManager::resourcePath(entry.assetPath);
            QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            QVERIFY(image.width() >= 40 && image.height() >= 40);
            // With a 32-bit alpha format, pixels can be read alike for pictures of any stored
            // format.
            image = image.convertToFormat(QImage::Format_ARGB32);
            // Counts the pixels with an alpha above 32 and asks for more than a twentieth of the
            // area. A picture of 40 by 40 has 1600 pixels, so it needs at least 81; a fully
            // transparent one loads but fails here.
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) > 32;
            QVERIFY2(opaque > image.width() * image.height() / 20, qPrintable(path));
        }
        // An empty asset path must stay empty and not turn into a bare resource prefix, so the
        // result for an unknown code can be passed straight on.
        QCOMPARE(EmojiManager::resourcePath(QString()), QString());
    }

    void localizeCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("localized");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no codes") << QStringLiteral("你好 [不是表情]") << QStringLiteral("你好 [不是表情]");
        QTest::newRow("two codes") << QStringLiteral("看[TUIEmoji_666]和[TUIEmoji_Smile]")
                                   << QStringLiteral("看[666]和[微笑]");
        QTest::newRow("repeated, adjacent") << QStringLiteral("[TUIEmoji_Like][TUIEmoji_Like]")
                                            << QStringLiteral("[赞][赞]");
        // The codes have to be told apart as a whole: both end in "Smile]", yet each has its own
        // name.
        QTest::newRow("long and short code sharing a suffix")
            << QStringLiteral("[TUIEmoji_KindSmile][TUIEmoji_Smile]") << QStringLiteral("[姨母笑][微笑]");
        // An unknown code is copied as it is and does not stop the replacement of a later one.
        QTest::newRow("unknown code kept") << QStringLiteral("[TUIEmoji_Nope] [TUIEmoji_Ok]")
                                           << QStringLiteral("[TUIEmoji_Nope] [OK]");
        // Taking everything up to the next "]" as one code would give an unknown one and lose the
        // sun inside it. The outer opening has to be kept as text and the inner code still found.
        QTest::newRow("code inside an unknown bracket") << QStringLiteral("[TUIEmoji_[TUIEmoji_Sun]")
                                                        << QStringLiteral("[TUIEmoji_[太阳]");
        // Without the closing bracket it is no code, even though the name matches.
        QTest::newRow("unclosed code") << QStringLiteral("a[TUIEmoji_Smile") << QStringLiteral("a[TUIEmoji_Smile");
        QTest::newRow("letter case matters") << QStringLiteral("[tuiemoji_smile]") << QStringLiteral("[tuiemoji_smile]");
    }
    void localizeCodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, localized);
        QCOMPARE(EmojiManager::createLocalizedStringFromEmojiCodes(text), localized);
    }

    void markUrls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marked");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no link") << QStringLiteral("明天见 see you") << QStringLiteral("明天见 see you");
        QTest::newRow("only a link") << "https://example.com/a" << M + "https://example.com/a" + M;
        // Each link gets its own pair of markers, and the space between them stays outside.
        QTest::newRow("two links, space kept") << "http://a.com https://b.org/x"
                                               << M + "http://a.com" + M + " " + M + "https://b.org/x" + M;
        QTest::newRow("line break between links") << "http://a.com\nhttp://b.com"
                                                  << M + "http://a.com" + M + "\n" + M + "http://b.com" + M;
        // Dots and the query characters belong to the link, but a full stop at its very end is
        // taken as the end of the sentence and stays behind the closing marker.
        QTest::newRow("query kept, full stop left out")
            << QStringLiteral("看 https://x.cn/p?a=1&b=2.") << QStringLiteral("看 ") + M + "https://x.cn/p?a=1&b=2" + M + ".";
        QTest::newRow("comma after link") << "www.a.com, ok" << M + "www.a.com" + M + ", ok";
        QTest::newRow("in parentheses") << "(www.example.com)" << "(" + M + "www.example.com" + M + ")";
        // The link ends at the first Chinese character, even without a space. The slash before it
        // is still part of the link.
        QTest::newRow("Chinese right after") << QStringLiteral("链接https://a.com/文档")
                                             << QStringLiteral("链接") + M + "https://a.com/" + M + QStringLiteral("文档");
        QTest::newRow("Chinese punctuation after") << QStringLiteral("打开http://a.cn。谢谢")
                                                   << QStringLiteral("打开") + M + "http://a.cn" + M + QStringLiteral("。谢谢");
        // The scheme is matched in any letter case, and the link text is passed on without
        // lowering it.
        QTest::newRow("scheme in capitals") << "HTTP://A.COM/X" << M + "HTTP://A.COM/X" + M;
        QTest::newRow("scheme in mixed case") << "hTtPs://a.io" << M + "hTtPs://a.io" + M;
        QTest::newRow("ftp and wap words") << "ftp.a.org wap.b.cn" << M + "ftp.a.org" + M + " " + M + "wap.b.cn" + M;
        // A scheme alone is no link, so it gets no markers.
        QTest::newRow("scheme without host") << "http://" << "http://";
        // These schemes stay unmarked, and without markers the reader has no link to build from
        // them.
        QTest::newRow("other schemes") << "mailto:x@y.com javascript:alert(1)" << "mailto:x@y.com javascript:alert(1)";
        QTest::newRow("emoji code next to link") << "[TUIEmoji_Smile]http://a.b"
                                                 << "[TUIEmoji_Smile]" + M + "http://a.b" + M;
    }
    void markUrls()
    {
        QFETCH(QString, text);
        QFETCH(QString, marked);
        QCOMPARE(UrlMarker::markUrls(text), marked);
    }

    // Each span holds its kind, the exact source text and the content. For a link the text
    // includes both markers and the content is the bare address; for an emoji the content is the
    // picture path; for plain text it is empty.
    void readSpecialText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<SpecialTextSpan>>("spans");
        const QString smile = QStringLiteral("[TUIEmoji_Smile]");
        const QString link = M + "https://a.com/x" + M;
        QTest::newRow("empty") << QString() << QList<SpecialTextSpan>{};
        QTest::newRow("plain") << QStringLiteral("你好") << QList<SpecialTextSpan>{{Kind::Plain, QStringLiteral("你好"), {}}};
        QTest::newRow("link in text")
            << "see " + link + " now"
            << QList<SpecialTextSpan>{{Kind::Plain, "see ", {}}, {Kind::Link, link, "https://a.com/x"}, {Kind::Plain, " now", {}}};
        QTest::newRow("emoji in text")
            << "hi" + smile + "!"
            << QList<SpecialTextSpan>{{Kind::Plain, "hi", {}}, {Kind::Emoji, smile, "assets/emoji/emoji_0.png"}, {Kind::Plain, "!", {}}};
        QTest::newRow("emoji then link, adjacent")
            << smile + link
            << QList<SpecialTextSpan>{{Kind::Emoji, smile, "assets/emoji/emoji_0.png"}, {Kind::Link, link, "https://a.com/x"}};
        // An unknown code does not split the text; it stays in one plain span.
        QTest::newRow("code outside the table stays plain")
            << "[TUIEmoji_Nope]" << QList<SpecialTextSpan>{{Kind::Plain, "[TUIEmoji_Nope]", {}}};
        // The reader must take up the search again inside the failed code, as the localizing
        // function does in its matching row.
        QTest::newRow("code inside an unknown code's brackets")
            << "[TUIEmoji_" + smile
            << QList<SpecialTextSpan>{{Kind::Plain, "[TUIEmoji_", {}}, {Kind::Emoji, smile, "assets/emoji/emoji_0.png"}};
        // The same for links: the unknown opening and the later "]" become plain spans around the
        // link.
        QTest::newRow("link inside an unknown code's brackets")
            << "[TUIEmoji_ " + link + "]"
            << QList<SpecialTextSpan>{{Kind::Plain, "[TUIEmoji_ ", {}}, {Kind::Link, link, "https://a.com/x"}, {Kind::Plain, "]", {}}};
        // Markers alone do not make a link; the text between them has to be one as well. Otherwise
        // the markers are kept as ordinary characters and join the text before them in a single
        // span.
        QTest::newRow("marked text that is no link stays plain")
            << "a" + M + "not a link" + M << QList<SpecialTextSpan>{{Kind::Plain, "a" + M + "not a link" + M, {}}};
        QTest::newRow("unclosed marker stays plain")
            << "x" + M + "https://a.com" << QList<SpecialTextSpan>{{Kind::Plain, "x" + M + "https://a.com", {}}};
        QTest::newRow("unclosed emoji stays plain")
            << "x[TUIEmoji_Smile" << QList<SpecialTextSpan>{{Kind::Plain, "x[TUIEmoji_Smile", {}}};
        // A marked run is judged as a whole. As it holds no link it becomes plain, and the code
        // inside it is not read as an emoji.
        QTest::newRow("emoji code inside a marked run is not an emoji")
            << M + smile + M << QList<SpecialTextSpan>{{Kind::Plain, M + smile + M, {}}};
    }
    void readSpecialText()
    {
        QFETCH(QString, text);
        QFETCH(QList<SpecialTextSpan>, spans);
        const QList<SpecialTextSpan> read = SpecialTextReader::read(text);
        QCOMPARE(read, spans);
        // The runs always give back the whole text (an editable field keeps it).
        QString joined;
        // Joining the text fields, not the contents, has to rebuild the input, so markers and
        // codes must not get lost in any span.
        for (const SpecialTextSpan &span : read)
            joined += span.text;
        QCOMPARE(joined, text);
    }

    // What a message view does: mark the links, then read the runs.
    void markedMessageReadsBackAsLinks()
    {
        // This gives five spans: the opening words, the first link, the space, the second link and
        // the emoji. The space is therefore spans[2] and the emoji is the last one.
        const QString text = QStringLiteral("两个链接 http://a.com https://b.cn[TUIEmoji_Like]");
        const QList<SpecialTextSpan> spans = SpecialTextReader::read(UrlMarker::markUrls(text));
        QStringList links;
        for (const SpecialTextSpan &span : spans) {
            if (span.kind == Kind::Link)
                links << span.content;
        }
        QCOMPARE(links, (QStringList{"http://a.com", "https://b.cn"}));
        QCOMPARE(spans.last().kind, Kind::Emoji);
        QCOMPARE(spans[2].text, QStringLiteral(" ")); // the space between the links survives
    }
};

// A main without a GUI application is enough, as QImage, unlike QPixmap, does not need one.
QTEST_GUILESS_MAIN(MessageTextTest)
#include "test_message_text.moc"
