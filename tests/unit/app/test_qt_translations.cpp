// Qt's own texts (context menus, standard dialog buttons) come in Simplified
// Chinese from the distribution's Qt translations.

#include "app/qt_translations.h"

#include <QApplication>
#include <QtTest>

// Checks that the Chinese texts are really in effect by asking QCoreApplication::translate for a
// few toolkit texts. A translation is looked up by context and exact source text, so each row
// gives both, the ampersand included.
class QtTranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void toolkitTextsAreChinese_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("text field menu: undo") << "QLineEdit" << "&Undo" << "撤消(&U)";
        QTest::newRow("text field menu: paste") << "QLineEdit" << "&Paste" << "粘贴(&P)";
        QTest::newRow("dialog button") << "QPlatformTheme" << "Cancel" << "取消";
    }
    void toolkitTextsAreChinese()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        // A static local, so the first row installs the translations and the rows after it reuse
        // that result.
        static const bool installed = zelko::installQtTranslations(*qApp);
        QVERIFY2(installed, qPrintable(zelko::qtTranslationFolders().join(QLatin1Char(' '))));
        QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source)), chinese);
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "test_qt_translations.moc"
