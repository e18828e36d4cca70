/*
 * Looks for Qt's Chinese catalogue folder by folder and installs the first that loads, so a copy
 * beside the program wins over the installed one. The application object must exist first, as it
 * supplies the program's folder and owns the translator.
 */
#include "app/qt_translations.h"

#include "common/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zelko {

QStringList qtTranslationFolders()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool installQtTranslations(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    auto *translator = new QTranslator(&app);
    for (const QString &folder : qtTranslationFolders()) {
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    qCWarning(lcApp) << "Qt's Chinese translations (qtbase_zh_CN.qm) were not found in" << qtTranslationFolders();
    // Otherwise the unused translator would stay with the application until exit.
    delete translator;
    return false;
}

} // namespace zelko
