// Copying a text: it is on the system clipboard before the notice shows.

#include "ui/components/clipboard_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using namespace zelko;

class ClipboardCopyTest : public QObject
{
    Q_OBJECT

private slots:
    void copyPutsTextOnClipboardThenNotices()
    {
        QStringList notices;
        bool clipboardHadTextAtNotice = false;
        const QString text = QStringLiteral("复制这段 <b>文字</b>");
        // The callback reads the clipboard while the notice is being delivered, so a notice sent
        // before the copy would leave the flag false even though the later checks of the clipboard
        // pass.
        copyTextToClipboard(text, [&](const QString &notice, bool success) {
            clipboardHadTextAtNotice = QGuiApplication::clipboard()->text() == text;
            notices << notice + (success ? "+" : "-");
        });
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // One comparison covers the wording, the success flag (the "+") and the count. It runs
        // right after the call, so the notice must arrive synchronously.
        QCOMPARE(notices, QStringList{QStringLiteral("复制成功+")});
        QVERIFY(clipboardHadTextAtNotice);
        copyTextToClipboard(QStringLiteral("again"), {}); // no screen to notice: still copies
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("again"));
    }
};

QTEST_MAIN(ClipboardCopyTest)
#include "test_clipboard_copy.moc"
