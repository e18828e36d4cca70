// The desktop components: the group avatar grid's layouts, the slide-in
// panel's positions, the drop-down's choice and the switch that keeps its
// own value.

#include "platform/file_cache.h"
#include "ui/components/group_avatar_grid.h"
#include "ui/components/head_view.h"
#include "ui/components/my_switch_view.h"
#include "ui/components/pc_grouped_dropdown.h"
#include "ui/components/right_slide_panel.h"
#include "ui/media/avatar_cache.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;

namespace {

QStringList urls(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("http://127.0.0.1:9/a%1.png").arg(i);
    return list;
}

// Renders a grid of `list` into an image, tiles drawn in solid red.
QImage rendered(const QStringList &list, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    GroupAvatarGrid::paint(painter, QRectF(0, 0, size, size), list, [](const QString &, int edge) {
        QPixmap red(edge, edge);
        red.fill(Qt::red);
        return red;
    });
    return image;
}

} // namespace

class DesktopComponentsTest : public QObject
{
    Q_OBJECT

private slots:
    // Columns, rows and blank tiles by the number of (non-empty) URLs.
    void gridLayouts_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("blankTiles");
        QTest::addColumn<qreal>("edge");
        QTest::newRow("two") << urls(2) << 2 << 0 << (60 - 1) / 2.0;
        QTest::newRow("three") << urls(3) << 3 << 0 << (60 - 1) / 2.0;
        QTest::newRow("four") << urls(4) << 4 << 0 << (60 - 1) / 2.0;
        QTest::newRow("five: 3 x 2, last tile white") << urls(5) << 6 << 1 << (60 - 2) / 3.0;
        QTest::newRow("seven: 3 x 3") << urls(7) << 9 << 2 << (60 - 2) / 3.0;
        QTest::newRow("twelve: first nine") << urls(12) << 9 << 0 << (60 - 2) / 3.0;
        QStringList withEmpty = urls(3);
        withEmpty.insert(1, QString());
        QTest::newRow("empty URLs are skipped") << withEmpty << 3 << 0 << (60 - 1) / 2.0;
    }

    void gridLayouts()
    {
        QFETCH(QStringList, input);
        QFETCH(int, tiles);
        QFETCH(int, blankTiles);
        QFETCH(qreal, edge);
        const QStringList shown = GroupAvatarGrid::shownUrls(input);
        const QList<GroupAvatarGrid::Tile> layout = GroupAvatarGrid::layout(shown, 60);
        QCOMPARE(layout.size(), tiles);
        int blanks = 0;
        for (const GroupAvatarGrid::Tile &tile : layout) {
            QCOMPARE(tile.rect.width(), edge);
            QVERIFY(QRectF(0, 0, 60, 60).contains(tile.rect));
            blanks += tile.url.isEmpty() ? 1 : 0;
        }
        QCOMPARE(blanks, blankTiles);
        if (input.size() == 12)
            QCOMPARE(layout.last().url, input.at(8));
    }

    // Three: the first on top, centred; the other two below it side by side.
    void gridOfThreeCentresTheFirst()
    {
        const QList<GroupAvatarGrid::Tile> layout = GroupAvatarGrid::layout(urls(3), 61);
        QCOMPARE(layout[0].rect.center().x(), 30.5);
        QCOMPARE(layout[1].rect.top(), layout[2].rect.top());
        QVERIFY(layout[1].rect.top() > layout[0].rect.bottom());
    }

    // Only empty URLs: the grey square with the group icon; one URL: full size.
    void gridFallbacks()
    {
        const QImage none = rendered({QString(), QString()}, 60);
        QCOMPARE(none.pixelColor(3, 30), QColor(0xD9, 0xD9, 0xD9));
        QCOMPARE(none.pixelColor(30, 38), QColor(Qt::white)); // the icon
        const QImage one = rendered(urls(1), 60);
        QCOMPARE(one.pixelColor(30, 30), QColor(Qt::red));
        QCOMPARE(one.pixelColor(3, 30), QColor(Qt::red));
        const QImage five = rendered(urls(5), 60);
        QCOMPARE(five.pixelColor(50, 40), QColor(Qt::white)); // the sixth position
    }

    // A person without a picture draws nothing; a group without a face nor
    // members draws the group picture; a refused (non-http) URL never loads.
    void headViewFallbacks()
    {
        QTemporaryDir dir;
        FileCache files(FileCache::kHeadManager, dir.path());
        AvatarCache avatars(files);
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            HeadView::paint(painter, QRectF(0, 0, 40, 40), QStringLiteral("file:///etc/passwd"), {}, avatars);
        }
        QCOMPARE(image.pixelColor(20, 20).alpha(), 0);
        QVERIFY(avatars.hasFailed(QStringLiteral("file:///etc/passwd")));
        {
            QPainter painter(&image);
            HeadView::paint(painter, QRectF(0, 0, 40, 40), {}, QStringLiteral("g1"), avatars);
        }
        QCOMPARE(image.pixelColor(2, 20), QColor(0xD9, 0xD9, 0xD9));
    }

    // Decoding crops a picture to the square at the size asked.
    void avatarDecodedAtSize()
    {
        QTemporaryDir dir;
        QImage wide(200, 100, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        const QString path = dir.filePath(QStringLiteral("wide.png"));
        QVERIFY(wide.save(path));
        const QImage square = AvatarCache::decodeSquare(path, 40);
        QCOMPARE(square.size(), QSize(40, 40));
        QCOMPARE(square.pixelColor(20, 20), QColor(Qt::blue));
        QVERIFY(AvatarCache::decodeSquare(dir.filePath(QStringLiteral("missing.png")), 40).isNull());
    }

    // Created closed: out of view at once; opening slides it in, closing out.
    void slidePanel()
    {
        QWidget host;
        host.resize(500, 300);
        auto *content = new QWidget;
        RightSlidePanel panel(content, 240, &host);
        host.show();
        QVERIFY(!panel.isAnimating());
        QVERIFY(!panel.isVisible());
        QCOMPARE(panel.offset(), 1.0);
        panel.setOpen(true);
        QVERIFY(panel.isVisible());
        QTRY_COMPARE(panel.offset(), 0.0);
        QCOMPARE(content->mapTo(&host, QPoint(0, 0)).x(), 500 - 240);
        QCOMPARE(content->height(), 300);
        panel.setOpen(false);
        QTRY_VERIFY(!panel.isVisible());
        QCOMPARE(panel.offset(), 1.0);
    }

    // The list opens and closes by the trigger; choosing a row reports it and closes.
    void dropdown()
    {
        QWidget window;
        window.resize(400, 500);
        PcGroupedDropdown dropdown({QStringLiteral("北京"), QStringLiteral("上海")}, QStringLiteral("广州"),
                                   PcGroupedDropdown::kHint, &window);
        window.show();
        QSignalSpy changed(&dropdown, &PcGroupedDropdown::changed);
        QCOMPARE(dropdown.chosenText(), QStringLiteral("广州")); // not among the items: still shown
        QTest::mouseClick(&dropdown, Qt::LeftButton);
        QVERIFY(dropdown.isOpen());
        QVERIFY(dropdown.popup()->isVisible());
        QTest::mouseClick(&dropdown, Qt::LeftButton);
        QVERIFY(!dropdown.isOpen());
        dropdown.toggle();
        dropdown.choose(QStringLiteral("上海"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("上海"));
        QVERIFY(!dropdown.isOpen());
        QCOMPARE(dropdown.chosenText(), QStringLiteral("上海"));
    }

    // Toggled on, the switch keeps showing on when its screen passes false.
    void switchKeepsItsOwnValue()
    {
        MySwitchView view(false, Qt::green);
        QSignalSpy toggled(&view, &MySwitchView::toggledTo);
        view.setValue(true); // not toggled yet: shows the passed value
        QVERIFY(view.shownValue());
        view.setValue(false);
        QTest::mouseClick(&view, Qt::LeftButton);
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        view.setValue(false);
        QVERIFY(view.shownValue());
    }
};

QTEST_MAIN(DesktopComponentsTest)
#include "test_desktop_components.moc"
