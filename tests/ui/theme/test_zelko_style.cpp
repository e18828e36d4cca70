// The application style: thin scroll bars whose thumb stays inside its track
// and is never too small to grab, and the password character.

#include "ui/theme/zelko_style.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QtTest>

using namespace zelko;

// Checks the scroll bar geometry, the hit testing and the password masking of ZelkoStyle.
// initTestCase() installs one style object for the whole application before the other tests run,
// so plain widgets pick it up by themselves, while the thumb test asks the same object directly
// through m_style. For that test option() turns a table row into a slider option, and the
// rectangles the style returns for it are measured along the bar's orientation.
class ZelkoStyleTest : public QObject
{
    Q_OBJECT

    ZelkoStyle *m_style = nullptr; // owned by the application

    static QStyleOptionSlider option(Qt::Orientation orientation, int length, int maximum, int pageStep, int value)
    {
        // No widget is involved, so the style has to work from this option alone, and a row can
        // use any length or range without laying out a real scroll bar.
        QStyleOptionSlider bar;
        bar.orientation = orientation;
        bar.rect = orientation == Qt::Vertical ? QRect(0, 0, ZelkoStyle::kScrollBarExtent, length)
                                               : QRect(0, 0, length, ZelkoStyle::kScrollBarExtent);
        bar.minimum = 0;
        bar.maximum = maximum;
        bar.pageStep = pageStep;
        // Both fields get the same number, as on a bar that is not being dragged, so the expected
        // rectangles do not depend on which of them the style reads.
        bar.sliderPosition = bar.sliderValue = value;
        return bar;
    }

private slots:
    void initTestCase()
    {
        m_style = new ZelkoStyle;
        // QApplication takes ownership of the style, so the test must not delete m_style.
        QApplication::setStyle(m_style);
    }

    void scrollBarsAreThin()
    {
        QScrollBar vertical(Qt::Vertical);
        QScrollBar horizontal(Qt::Horizontal);
        QCOMPARE(vertical.sizeHint().width(), ZelkoStyle::kScrollBarExtent);
        QCOMPARE(horizontal.sizeHint().height(), ZelkoStyle::kScrollBarExtent);
    }

    // The thumb: proportional to the page, at least 24 px (or the whole track
    // when that is shorter), inside the track at both ends; the two pages
    // fill the rest, and there are no arrow buttons.
    void thumbStaysInsideItsTrack_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("pageStep");
        QTest::addColumn<int>("value");
        // The expected thumb is length * pageStep / (maximum + pageStep) before the limits apply:
        // 200 * 100 / 200 gives 100, while 200 * 10 / 100010 is below one pixel and becomes 24.
        QTest::addColumn<int>("thumbLength");
        QTest::newRow("half page, top") << int(Qt::Vertical) << 200 << 100 << 100 << 0 << 100;
        QTest::newRow("half page, bottom") << int(Qt::Vertical) << 200 << 100 << 100 << 100 << 100;
        QTest::newRow("long list, minimum thumb") << int(Qt::Vertical) << 200 << 100000 << 10 << 50000 << 24;
        QTest::newRow("long list, end") << int(Qt::Horizontal) << 300 << 100000 << 10 << 100000 << 24;
        QTest::newRow("track shorter than the minimum") << int(Qt::Vertical) << 10 << 1000 << 10 << 500 << 10;
        QTest::newRow("nothing to scroll") << int(Qt::Vertical) << 200 << 0 << 10 << 0 << 200;
        // maximum + pageStep exceeds an int here, so the proportion has to be computed without int
        // overflow to give half of the 200 px track.
        QTest::newRow("huge range") << int(Qt::Vertical) << 200 << INT_MAX << INT_MAX << INT_MAX << 100;
    }
    void thumbStaysInsideItsTrack()
    {
        QFETCH(int, orientation);
        QFETCH(int, length);
        QFETCH(int, maximum);
        QFETCH(int, pageStep);
        QFETCH(int, value);
        QFETCH(int, thumbLength);
        const QStyleOptionSlider bar = option(Qt::Orientation(orientation), length, maximum, pageStep, value);
        const bool vertical = orientation == Qt::Vertical;
        const auto rect = [&](QStyle::SubControl part) {
            return m_style->subControlRect(QStyle::CC_ScrollBar, &bar, part);
        };
        const QRect thumb = rect(QStyle::SC_ScrollBarSlider);
        QCOMPARE(vertical ? thumb.height() : thumb.width(), thumbLength);
        QVERIFY(bar.rect.contains(thumb));
        const QRect before = rect(QStyle::SC_ScrollBarSubPage);
        const QRect after = rect(QStyle::SC_ScrollBarAddPage);
        const auto span = [&](const QRect &r) { return vertical ? r.height() : r.width(); };
        QCOMPARE(span(before) + span(thumb) + span(after), length);
        if (value == bar.minimum)
            QCOMPARE(span(before), 0);
        // With maximum 0 the value is at both ends at once; the thumb then fills the track, and
        // the sum above already leaves nothing for this page.
        if (value == bar.maximum && maximum > 0)
            QCOMPARE(span(after), 0);
        QVERIFY(rect(QStyle::SC_ScrollBarAddLine).isEmpty());
        QVERIFY(rect(QStyle::SC_ScrollBarSubLine).isEmpty());
        QCOMPARE(m_style->hitTestComplexControl(QStyle::CC_ScrollBar, &bar, thumb.center()), QStyle::SC_ScrollBarSlider);
        // At the end of the range this page is empty and has no point to hit.
        if (!after.isEmpty())
            QCOMPARE(m_style->hitTestComplexControl(QStyle::CC_ScrollBar, &bar, after.center()),
                     QStyle::SC_ScrollBarAddPage);
    }

    void passwordsShowBullets()
    {
        QLineEdit edit;
        edit.setEchoMode(QLineEdit::Password);
        edit.setText(QStringLiteral("secret"));
        QCOMPARE(edit.displayText(), QString(6, QChar(u'\u2022')));
    }
};

QTEST_MAIN(ZelkoStyleTest)
#include "test_zelko_style.moc"
