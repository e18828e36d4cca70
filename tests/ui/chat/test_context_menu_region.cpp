// The right-click menu region and its entries: where the panel opens (beside
// the pointer, or 110 above the row in the window's lower part), the
// alternative menu near the left edge, the disabled region, taps, entries that
// run their action and close the menu through the shared controller, and Esc.

#include "ui/chat/menu_button.h"
#include "ui/chat/context_menu_region.h"

#include <QVBoxLayout>
#include <QtTest>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

// Each test builds its own options and fixture, so the tests share no state. `ran` collects the
// texts of entries whose action ran and `visibility` the shown/hidden reports; together they tell
// opening, closing and running apart.
class ContextMenuRegionTest : public QObject
{
    Q_OBJECT

    // A 400 × 800 window with a row 40 high at `rowY`.
    struct Fixture
    {
        // `options` is a copy, so the hook installed below leaves the caller's object alone, but
        // it replaces any onVisibilityChanged the caller had set.
        explicit Fixture(int rowY, PcContextMenuRegion::Options options)
        {
            window.resize(400, 800);
            row = new QWidget(&window);
            row->setGeometry(0, rowY, 400, 40);
            options.onVisibilityChanged = [this](bool shown) { visibility.append(shown); };
            region = new PcContextMenuRegion(row, controller, std::move(options));
            // Shown last, so that the row already exists as a child and becomes visible with the
            // window.
            window.show();
        }
        QWidget window;
        // Owned by `window` through the Qt parent, so it is not deleted here.
        QWidget *row;
        ContextMenuController controller;
        PcContextMenuRegion *region;
        QList<bool> visibility;
    };

    // The builder copies the texts but only the pointer `ran`, so that list must outlive the
    // region. The tests declare it before the fixture for this reason.
    static PcContextMenuRegion::MenuBuilder entries(const QStringList &texts, QStringList *ran)
    {
        return [texts, ran](QVBoxLayout &layout, ContextMenuController &controller) {
            for (const QString &text : texts) {
                layout.addWidget(new MenuButton(text, QIcon(), [ran, text, &controller] {
                    // The entry closes the menu itself through the controller it was built with,
                    // and only then records its text.
                    controller.hide();
                    ran->append(text);
                }, MenuButton::Look{}));
            }
        };
    }

private slots:
    void opensBesideThePointer_data()
    {
        QTest::addColumn<int>("rowY");
        QTest::addColumn<int>("x");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("alternative");
        // The expected x is the pointer's x plus 2 (150 gives 152). The expected y is 0 or -110,
        // whatever the height of the press within the row.
        QTest::newRow("upper part") << 100 << 150 << QPoint(152, 0) << false;
        QTest::newRow("lower part opens upwards") << 600 << 150 << QPoint(152, -110) << false;
        // The press lands at 380 + 20 = 400, exactly half of the 800 high window, and that still
        // counts as the upper part.
        QTest::newRow("at 400 still downwards") << 380 << 150 << QPoint(152, 0) << false;
        QTest::newRow("near the left edge") << 100 << 30 << QPoint(32, 0) << true;
        // The threshold of 60 is inclusive and compared with the offset: 58 + 2 = 60 takes the
        // alternative menu, while 59 + 2 = 61 takes the ordinary one.
        QTest::newRow("at the threshold") << 100 << 58 << QPoint(60, 0) << true;
        QTest::newRow("past the threshold") << 100 << 59 << QPoint(61, 0) << false;
    }
    void opensBesideThePointer()
    {
        QFETCH(int, rowY);
        QFETCH(int, x);
        QStringList ran;
        PcContextMenuRegion::Options options;
        options.menu = entries({u"复制"_s, u"删除"_s}, &ran);
        options.alternativeMenu = entries({u"@ 成员"_s}, &ran);
        options.threshold = 60;
        Fixture f(rowY, options);
        // Only a press is sent, without a release: the menu has to open on the press itself.
        QTest::mousePress(f.row, Qt::RightButton, {}, QPoint(x, 20));
        QTEST(f.region->menuOffset(), "offset");
        QTEST(f.region->usesAlternativeMenu(), "alternative");
        QVERIFY(f.controller.isShowing());
        QWidget *panel = f.region->panel();
        QCOMPARE(panel->findChild<QWidget *>(u"menuCard"_s)->width(), 160);
        const QList<MenuButton *> buttons = panel->findChildren<MenuButton *>();
        // The number of entries shows which builder ran: one for the alternative menu, two for the
        // ordinary one.
        QCOMPARE(buttons.size(), f.region->usesAlternativeMenu() ? 1 : 2);
        QCOMPARE(f.visibility, QList<bool>{true});
        QVERIFY(ran.isEmpty());
    }

    void entryRunsItsActionAndCloses()
    {
        QStringList ran;
        PcContextMenuRegion::Options options;
        options.menu = entries({u"复制"_s, u"删除"_s}, &ran);
        Fixture f(100, options);
        QVERIFY(f.region->openAt(QPoint(100, 10)));
        const QList<MenuButton *> buttons = f.region->panel()->findChildren<MenuButton *>();
        QCOMPARE(buttons.at(1)->accessibleName(), u"删除"_s);
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        // Comparing the whole list also proves that the first entry did not run.
        QCOMPARE(ran, QStringList{u"删除"_s});
        QVERIFY(!f.controller.isShowing());
        // Exactly one report each way; a repeated hide report would fail here.
        QCOMPARE(f.visibility, (QList<bool>{true, false}));
    }

    void escCloses()
    {
        QStringList ran;
        PcContextMenuRegion::Options options;
        options.menu = entries({u"复制"_s}, &ran);
        Fixture f(100, options);
        QVERIFY(f.region->openAt(QPoint(100, 10)));
        // Sent straight to the panel, so the test does not depend on which widget has the focus.
        QTest::keyClick(f.region->panel(), Qt::Key_Escape);
        QVERIFY(!f.controller.isShowing());
        QCOMPARE(f.visibility, (QList<bool>{true, false}));
        QVERIFY(ran.isEmpty());
    }

    void disabledOpensNothingAndTapsStillWork()
    {
        QStringList ran;
        int taps = 0;
        int doubleTaps = 0;
        PcContextMenuRegion::Options options;
        options.menu = entries({u"复制"_s}, &ran);
        options.disabled = true;
        // The counters are captured by reference and declared before the fixture, so they outlive
        // the region that holds these callbacks.
        options.onTap = [&] { ++taps; };
        options.onDoubleTap = [&] { ++doubleTaps; };
        Fixture f(100, options);
        QTest::mousePress(f.row, Qt::RightButton, {}, QPoint(50, 10));
        QVERIFY(!f.controller.isShowing());
        QVERIFY(!f.region->panel());
        QVERIFY(f.visibility.isEmpty());
        QTest::mouseClick(f.row, Qt::LeftButton, {}, QPoint(50, 10));
        QCOMPARE(taps, 1);
        QTest::mouseDClick(f.row, Qt::LeftButton, {}, QPoint(50, 10));
        // The tap count is not compared again, since a synthesized double click also sends
        // ordinary presses and releases.
        QCOMPARE(doubleTaps, 1);
        // Enabled again (multi-select mode ended): the menu opens.
        f.region->setDisabled(false);
        // The same press that was ignored above, on the same region: setDisabled takes effect
        // without rebuilding it.
        QTest::mousePress(f.row, Qt::RightButton, {}, QPoint(50, 10));
        QVERIFY(f.controller.isShowing());
    }
};

QTEST_MAIN(ContextMenuRegionTest)
#include "test_context_menu_region.moc"
