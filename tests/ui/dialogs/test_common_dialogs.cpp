// The common dialogs driven with keys and clicks on real windows (offscreen):
// what each one answers, and what it shows.

#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/dialog_action_bar.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/dialogs/qr_code.h"
#include "ui/dialogs/show_qrcode_dialog.h"
#include "ui/dialogs/text_to_input.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

using namespace zelko;
using namespace Qt::Literals::StringLiterals;

// QTest keeps test data columns as typed metatype values, so the optional is declared as one
// before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Key focus exists only in the active window, so the helper waits for exposure first and then for
// activation. Without the second wait, later hasFocus() checks and key events could run too early.
void showAndFocus(QWidget &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Types `text` key by key; Chinese characters too (QTest::keyClicks takes
// Latin-1 only).
void type(QWidget *widget, const QString &text)
{
    // The text travels in the event itself, so the key code can stay Key_unknown. Each QChar is
    // one UTF-16 unit sent as a press and release; an empty text sends nothing and leaves the
    // widget as it was.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Every button and field of `root` carries an accessible name.
void checkAccessibleNames(QWidget &root)
{
    // The search is recursive, so controls nested in child widgets are covered too, hidden ones
    // included.
    const QList<QWidget *> controls = root.findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control))
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    }
}

} // namespace

// QTest runs each private slot as a test, and a slot named X_data fills the table for X, which
// then runs once per row. Windows are opened with show() rather than a blocking exec(), so the
// test body goes on to drive them; the QTRY_ macros keep the event loop turning until the expected
// state arrives.
class CommonDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // What the input dialog answers for each way of leaving it.
    void inputDialogOutcomes_data()
    {
        // Each row must stream its values in this column order and with these exact types. No row
        // sets both initial and typed, so the cursor position in a prefilled field never matters.
        QTest::addColumn<bool>("cancellable");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("action"); // enter, done, cancel, escape
        QTest::addColumn<std::optional<QString>>("outcome");

        using Text = std::optional<QString>;
        QTest::newRow("enter submits") << true << QString() << u"新名字"_s << u"enter"_s << Text(u"新名字"_s);
        QTest::newRow("done submits") << true << QString() << u"abc"_s << u"done"_s << Text(u"abc"_s);
        QTest::newRow("initial text kept") << true << u"旧名"_s << QString() << u"enter"_s << Text(u"旧名"_s);
        // Text(u""_s) holds an empty string, which is an answer; Text() holds nothing, which means
        // the dialog was left without one. The two compare unequal.
        QTest::newRow("cancellable confirmed empty") << true << QString() << QString() << u"done"_s << Text(u""_s);
        QTest::newRow("cancel gives nothing") << true << QString() << u"abc"_s << u"cancel"_s << Text();
        QTest::newRow("escape gives nothing") << true << QString() << u"abc"_s << u"escape"_s << Text();
        QTest::newRow("required with text") << false << QString() << u"小明"_s << u"enter"_s << Text(u"小明"_s);
        // A dialog that is not cancellable has no cancel button, so Escape is the way out tried
        // here.
        QTest::newRow("required escape gives nothing") << false << QString() << QString() << u"escape"_s << Text();
        QTest::newRow("markup is text") << true << QString() << u"<b>x</b>"_s << u"enter"_s << Text(u"<b>x</b>"_s);
    }

    void inputDialogOutcomes()
    {
        QFETCH(bool, cancellable);
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(std::optional<QString>, outcome);

        // The limit of 100 is far above the length of any row's text, so nothing is cut here.
        InputDialog dialog({u"修改昵称"_s, u"请输入"_s, initial, 100, cancellable});
        showAndFocus(dialog);
        QTRY_VERIFY(dialog.field()->hasFocus());
        // The button pointer is null when cancellable is false, so rows with the "cancel" action
        // must set cancellable to true.
        QCOMPARE(dialog.cancelButton() != nullptr, cancellable);
        checkAccessibleNames(dialog);

        type(dialog.field(), typed);
        if (action == "enter"_L1)
            QTest::keyClick(dialog.field(), Qt::Key_Return);
        else if (action == "done"_L1)
            QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
        else if (action == "cancel"_L1)
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(dialog.field(), Qt::Key_Escape);

        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.outcome(), outcome);
        // The result follows whether an answer exists, not whether it has text: a confirmed empty
        // string still means Accepted.
        QCOMPARE(dialog.result(), int(outcome ? QDialog::Accepted : QDialog::Rejected));
    }

    // A required text refuses empty input and stays open; typing clears the
    // error; the field keeps at most the maximum length.
    void requiredInputRefusesEmpty()
    {
        InputDialog dialog({u"恭喜注册成功，请输入您的昵称"_s, {}, {}, 12, false});
        showAndFocus(dialog);
        QTRY_VERIFY(dialog.field()->hasFocus());

        // Both ways of submitting are tried before the checks, so the dialog has to refuse each of
        // them to be still visible.
        QTest::keyClick(dialog.field(), Qt::Key_Return);
        QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.errorLabel()->isVisible());
        QCOMPARE(dialog.errorLabel()->text(), u"请输入昵称"_s);
        QVERIFY(!dialog.outcome());

        // Fourteen characters are typed against a limit of 12, so the last two are dropped and the
        // counter reads 12/12.
        type(dialog.field(), u"一二三四五六七八九十一二三四"_s);
        QVERIFY(!dialog.errorLabel()->isVisible());
        QCOMPARE(dialog.field()->text(), u"一二三四五六七八九十一二"_s);
        QCOMPARE(dialog.findChild<QLabel *>(u"counter"_s)->text(), u"12/12"_s);
        QTest::keyClick(dialog.field(), Qt::Key_Return);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.outcome(), u"一二三四五六七八九十一二"_s);
    }

    void confirmDialogOutcomes_data()
    {
        QTest::addColumn<QString>("action"); // confirm, cancel, escape
        // Cancel and Escape both give an optional without a value, not one holding false.
        QTest::addColumn<std::optional<bool>>("outcome");
        QTest::newRow("confirm") << u"confirm"_s << std::optional<bool>(true);
        QTest::newRow("cancel") << u"cancel"_s << std::optional<bool>();
        QTest::newRow("escape") << u"escape"_s << std::optional<bool>();
    }

    void confirmDialogOutcomes()
    {
        QFETCH(QString, action);
        QFETCH(std::optional<bool>, outcome);

        const QString message = u"确定删除 <b>群主</b> 吗？"_s;
        ConfirmDialog dialog(message);
        showAndFocus(dialog);
        checkAccessibleNames(dialog);
        QCOMPARE(dialog.findChild<QLabel *>(u"title"_s)->text(), u"提示"_s);
        QCOMPARE(dialog.messageLabel()->text(), message);
        // text() returns the raw string whatever the format, so only this check shows that the <b>
        // tags appear literally.
        QCOMPARE(dialog.messageLabel()->textFormat(), Qt::PlainText);

        if (action == "confirm"_L1)
            QTest::mouseClick(dialog.actionBar()->confirmButton(), Qt::LeftButton);
        else if (action == "cancel"_L1)
            QTest::mouseClick(dialog.actionBar()->cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.outcome(), outcome);
    }

    // The text turns into a field on click and reports a changed text when
    // the focus leaves it; leaving it unchanged reports nothing.
    void textToInputReportsChanges_data()
    {
        // An empty value means no key is pressed at all, unlike "-", which empties the field.
        QTest::addColumn<QString>("keys"); // typed after selecting all; "-" clears
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("unchanged") << QString() << QStringList();
        QTest::newRow("same text typed again") << u"群聊"_s << QStringList();
        QTest::newRow("changed") << u"新群名"_s << QStringList{u"新群名"_s};
        // One report carrying an empty text is expected, whereas QStringList() expects no report.
        QTest::newRow("cleared") << u"-"_s << QStringList{QString()};
    }

    void textToInputReportsChanges()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, reported);

        QWidget window;
        auto *piece = new TextToInput(u"群聊"_s, u"群聊名称"_s, &window);
        auto *other = new QLineEdit(&window);
        other->setAccessibleName(u"other"_s);
        // Moved down so that it does not lie over the piece; it serves as the place the focus goes
        // to.
        other->move(0, 40);
        window.resize(300, 100);
        showAndFocus(window);
        // Focus starts elsewhere and the spies are attached afterwards, so they count only what
        // the click and the edit cause.
        other->setFocus();
        QSignalSpy edited(piece, &TextToInput::edited);
        QSignalSpy focused(piece, &TextToInput::focusGained);

        QVERIFY(!piece->field()->isEnabled());
        // The point is local to the piece, 4 pixels in from its right edge and halfway down.
        QTest::mouseClick(piece, Qt::LeftButton, {}, QPoint(piece->width() - 4, piece->height() / 2));
        QVERIFY(piece->isEditing());
        QTRY_VERIFY(piece->field()->hasFocus());
        QCOMPARE(focused.count(), 1);
        if (!keys.isEmpty()) {
            // With everything selected, typing replaces the old text instead of adding to it, and
            // one Backspace clears it.
            piece->field()->selectAll();
            if (keys == "-"_L1)
                QTest::keyClick(piece->field(), Qt::Key_Backspace);
            else
                type(piece->field(), keys);
        }
        other->setFocus();
        QTRY_VERIFY(!piece->isEditing());

        QStringList texts;
        // Comparing the whole list checks the number of reports as well as their texts.
        for (const QList<QVariant> &call : edited)
            texts << call.at(0).toString();
        QCOMPARE(texts, reported);
    }

    // A new input text is what later edits compare with; the field keeps
    // what it shows.
    void textToInputKeepsItsContent()
    {
        QWidget window;
        auto *piece = new TextToInput(u"a"_s, u"备注"_s, &window);
        auto *other = new QLineEdit(&window);
        other->move(0, 40);
        window.resize(300, 100);
        showAndFocus(window);
        QSignalSpy edited(piece, &TextToInput::edited);

        // The baseline becomes "b" while the field still shows "a", so leaving the field untouched
        // counts as a change and reports "a".
        piece->setInputText(u"b"_s);
        QCOMPARE(piece->field()->text(), u"a"_s);
        QTest::mouseClick(piece, Qt::LeftButton);
        // The field must really hold the focus before it is moved away, or there would be no focus
        // loss to trigger the report.
        QTRY_VERIFY(piece->field()->hasFocus());
        other->setFocus();
        QTRY_COMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0).at(0).toString(), u"a"_s);
    }

    void qrTextIsPrefixedUserId_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("text");
        QTest::newRow("user") << u"demo_10001"_s << u"zelko:demo_10001"_s;
        QTest::newRow("empty user ID") << QString() << u"zelko:"_s;
    }

    void qrTextIsPrefixedUserId()
    {
        QFETCH(QString, userId);
        QFETCH(QString, text);
        QCOMPARE(ShowQrcodeDialog::qrText(userId), text);
    }

    // The card draws the symbol of "zelko:" + user ID: black modules where
    // the symbol is dark, transparent where it is light (the logo aside).
    void qrCardDrawsTheCode()
    {
        const QString userId = u"demo_10001"_s;
        ShowQrcodeDialog dialog(userId);
        showAndFocus(dialog);
        checkAccessibleNames(dialog);
        QVERIFY(dialog.hasCode());
        QCOMPARE(dialog.findChild<QLabel *>(u"title"_s)->text(), u"我的二维码名片"_s);

        const std::optional<QrCode> code = QrCode::encode(ShowQrcodeDialog::qrText(userId));
        QVERIFY(code);
        // The 6 characters of "zelko:" plus 10 of the ID make 16 bytes, which fit. A longer ID can
        // need a wider symbol, and this number would change.
        QCOMPARE(code->width(), 21); // version 1 holds 17 bytes at level L
        // The image is measured in device pixels while the layout below uses logical ones, hence
        // the factor dpr.
        const QImage picture = dialog.codeLabel()->pixmap().toImage();
        const qreal dpr = picture.devicePixelRatio();
        QCOMPARE(picture.size(), QSize(200, 200) * dpr);
        const QRectF logo(80, 80, 40, 40);
        int checked = 0;
        for (int y = 0; y < code->width(); ++y) {
            for (int x = 0; x < code->width(); ++x) {
                // Sampling the middle of a module avoids blended edges. A module is 200 / 21,
                // about 9.52 wide, so the first centre lies near 4.76.
                const QPointF centre((x + 0.5) * 200 / code->width(), (y + 0.5) * 200 / code->width());
                // The margin of 5 widens the skipped square to 75..125. Centres 8 to 12 on each
                // axis fall inside, from about 80.95 to 119.05, so 25 modules are left out.
                if (logo.adjusted(-5, -5, 5, 5).contains(centre))
                    continue;
                const QColor pixel = picture.pixelColor((centre * dpr).toPoint());
                QCOMPARE(pixel.alpha(), code->isDark(x, y) ? 255 : 0);
                // Colour is compared for dark modules only, since a fully transparent pixel shows
                // none.
                if (code->isDark(x, y))
                    QCOMPARE(pixel.rgb(), qRgb(0, 0, 0));
                ++checked;
            }
        }
        // Guards against a loop that skips nearly everything: 441 modules less 25 leaves 416.
        QVERIFY(checked > 300);

        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
    }

    // A text too long for any QR Code version gives the failure text.
    void qrCardWithoutCode()
    {
        // With the prefix the text is 3006 bytes, above the 2953 that the largest symbol holds in
        // byte mode at level L.
        const QString userId(3000, u'x');
        QVERIFY(!QrCode::encode(ShowQrcodeDialog::qrText(userId)));
        ShowQrcodeDialog dialog(userId);
        showAndFocus(dialog);
        QVERIFY(!dialog.hasCode());
        QCOMPARE(dialog.codeLabel()->text(), u"二维码生成失败"_s);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
    }
};

// Supplies main(), which creates the application object the widgets need and runs the class. The
// .moc include below is required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(CommonDialogsTest)
#include "test_common_dialogs.moc"
