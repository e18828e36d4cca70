/*
 * Exercises the short notices that ToastUtil puts over a window: colour, literal text, placement,
 * wrapping, expiry and replacement. A fresh 600 x 400 window is shown before a test and destroyed
 * after it, and the notice is usually requested from a small child widget, so the code must climb
 * from that child to the window. The pixel figures in the placement tests come from that window
 * size. Tests about lifetime destroy the window or the child themselves, which the later cleanup
 * tolerates.
 */
#include "ui/components/toast_util.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

using namespace zelko;

class ToastUtilTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

    // A screen inside a shown window, as screens call the notice.
    QWidget *screen()
    {
        // The window owns this child. It is small and near the corner, with its centre around x =
        // 60, so a notice placed against it instead of the window would miss the expected centre
        // of 300.
        auto *inner = new QWidget(m_window.get());
        inner->setGeometry(10, 10, 100, 100);
        inner->show();
        return inner;
    }

    // The colour drawn inside the notice, away from its rounded corners and text.
    static QColor backgroundOf(Toast *toast)
    {
        // The grabbed image is in device pixels, so the 6 px inset is scaled by the pixel ratio,
        // while image.height() is already in device pixels.
        const QImage image = toast->grab().toImage();
        return image.pixelColor(6 * image.devicePixelRatio(), image.height() / 2);
    }

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 400);
        m_window->show();
        // Geometry and drawing are checked later, so the window has to be on screen first. A
        // failure here keeps the test function from running.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void colourFollowsOutcome_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("success: green") << true << theme::successGreen();
        QTest::newRow("failure: red") << false << theme::failureRed();
    }
    void colourFollowsOutcome()
    {
        QFETCH(bool, success);
        QFETCH(QColor, colour);
        Toast *toast = ToastUtil::show(screen(), QStringLiteral("复制成功"), success);
        QVERIFY(toast);
        QCOMPARE(toast->isSuccess(), success);
        QCOMPARE(backgroundOf(toast), colour);
        QCOMPARE(toast->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    void successIsTheDefault()
    {
        Toast *toast = ToastUtil::show(screen(), QStringLiteral("ok"));
        QVERIFY(toast && toast->isSuccess());
    }

    void markupIsShownLiterally()
    {
        // Holds a tag, an image and an entity, so rich text handling would change what is drawn in
        // three ways.
        const QString text = QStringLiteral("<b>张三</b><img src=\"http://x/y.png\"> &amp;");
        Toast *toast = ToastUtil::show(screen(), text, false);
        QVERIFY(toast);
        QCOMPARE(toast->textFormat(), Qt::PlainText);
        QCOMPARE(toast->text(), text);
        // Drawn literally, the tags take room: wider than the bare name.
        Toast *bare = ToastUtil::show(screen(), QStringLiteral("张三"), false);
        QVERIFY(toast->sizeHint().width() > bare->sizeHint().width() * 3);
    }

    void sitsAtTheBottomCentreAndFollowsResizes()
    {
        Toast *toast = ToastUtil::show(screen(), QStringLiteral("已保存"));
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->parentWidget(), m_window.get());
        const QRect box = toast->geometry();
        QVERIFY(box.bottom() < 400 && box.bottom() > 400 - 100);
        // Half of 600 is 300. QRect rounds its centre down, so a 100 px box from 250 to 349
        // reports 299, hence the tolerance of 1.
        QVERIFY(qAbs(box.center().x() - 300) <= 1);
        m_window->resize(800, 500);
        // Polled, since the notice may move only once the event loop has run. The new centre is
        // 800 / 2 = 400.
        QTRY_VERIFY(qAbs(toast->geometry().center().x() - 400) <= 1);
        QVERIFY(toast->geometry().bottom() > 500 - 100 && toast->geometry().bottom() < 500);
    }

    void longTextWrapsInsideTheWindow()
    {
        // 400 characters without a space would need under 1.5 px each to fit on one 600 px line,
        // so the text has to break between characters.
        Toast *toast = ToastUtil::show(screen(), QString(400, QChar(u'长')));
        QVERIFY(toast->width() <= m_window->width());
        QVERIFY(toast->geometry().top() >= 0);
        QVERIFY(m_window->rect().contains(toast->geometry()));
    }

    // A notice that fits on one line is shown on one line, not wrapped in a
    // narrow pill.
    void shortTextStaysOnOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("chinese") << QStringLiteral("登录已过期，请重新登录");
        QTest::newRow("with emoji") << QStringLiteral("🌐 网络连接测试成功！当前延迟 12ms");
    }
    void shortTextStaysOnOneLine()
    {
        QFETCH(QString, text);
        Toast *toast = ToastUtil::show(screen(), text, false);
        const QMargins margins = toast->contentsMargins();
        const int oneLine = toast->fontMetrics().height() + margins.top() + margins.bottom();
        // A second line would add a whole line spacing, so half of one separates the cases: with a
        // 34 px single line and 20 px spacing the limit is 44 and two lines reach 54.
        QVERIFY2(toast->height() < oneLine + toast->fontMetrics().lineSpacing() / 2,
                 qPrintable(QStringLiteral("%1 px high, one line is %2").arg(toast->height()).arg(oneLine)));
        QVERIFY(toast->width() >= toast->fontMetrics().horizontalAdvance(text));
        QVERIFY(toast->width() <= m_window->width());
    }

    void hidesAfterItsDisplayTime()
    {
        QPointer<Toast> toast = ToastUtil::show(screen(), QStringLiteral("bye"), true, std::chrono::milliseconds(30));
        QVERIFY(toast);
        // QPointer turns null on destruction, so this waits for the notice to be deleted, not
        // merely hidden.
        QTRY_VERIFY(toast.isNull());
    }

    void newerNoticeReplacesTheShownOne()
    {
        QPointer<Toast> first = ToastUtil::show(screen(), QStringLiteral("one"));
        QPointer<Toast> second = ToastUtil::show(screen(), QStringLiteral("two"), false);
        // Straight after the second call the first notice may be deleted or just hidden. Its
        // deletion is awaited next, because a hidden leftover would still count among the window's
        // children.
        QVERIFY(first.isNull() || !first->isVisible());
        QTRY_VERIFY(first.isNull());
        QVERIFY(second && second->isVisible());
        QCOMPARE(m_window->findChildren<Toast *>().size(), 1);
    }

    void clicksPassThrough()
    {
        Toast *toast = ToastUtil::show(screen(), QStringLiteral("x"));
        QVERIFY(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void notifierOutlivingItsScreenDoesNothing()
    {
        QWidget *inner = screen();
        auto notify = ToastUtil::notifier(inner);
        notify(QStringLiteral("复制成功"), true);
        QCOMPARE(m_window->findChildren<Toast *>().size(), 1);
        QCOMPARE(m_window->findChild<Toast *>()->text(), QStringLiteral("复制成功"));
        // The screen goes before the window, so the notifier first loses the widget it was made
        // for and then the window around it.
        delete inner;
        m_window.reset();
        notify(QStringLiteral("late"), false); // must not crash or show anything
    }

    void noWindowGivesNoNotice()
    {
        m_window.reset();
        // Rules out an active window as a place for the notice, so the null screen is the whole
        // case under test.
        QVERIFY(!QApplication::activeWindow());
        QCOMPARE(ToastUtil::show(nullptr, QStringLiteral("x")), nullptr);
    }
};

QTEST_MAIN(ToastUtilTest)
#include "test_toast_util.moc"
