/*
 * Lists the folders a module may be in, resolves an entry point from one of them, and logs the
 * collected reasons when the caller found none.
 */
#include "common/module_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace zelko {

QStringList moduleFolders(const QString &buildFolder, const QString &buildRoot)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders{programFolder, QDir(programFolder).filePath(QStringLiteral("../lib/zelko"))};
    // An installed program never looks into a build tree (it may be anyone's).
    const QString root = buildRoot.isEmpty() ? QString() : QDir(buildRoot).canonicalPath();
    const QString program = QDir(programFolder).canonicalPath();
    // canonicalPath() is empty for a root that does not exist, which leaves the build folder out.
    // The added slashes keep a program in "/work/build2" from matching the root "/work/build".
    if (!root.isEmpty() && !buildFolder.isEmpty() && (program + u'/').startsWith(root + u'/'))
        folders << buildFolder;
    return folders;
}

QFunctionPointer resolveModuleEntry(const QString &name, const char *entry, const QString &folder, QString &reason)
{
    // Destroying a QLibrary does not unload the library, so the returned pointer outlives this
    // local object.
    QLibrary library(QDir(folder).filePath(name));
    if (!library.load()) {
        reason = library.errorString();
        return nullptr;
    }
    const QFunctionPointer function = library.resolve(entry);
    if (!function)
        reason = QStringLiteral("%1 has no entry point").arg(library.fileName());
    return function;
}

QString reportMissingModule(const ModuleInfo &info, const QStringList &reasons)
{
    const QString reason = QStringLiteral("%1 cannot be loaded").arg(info.description);
    qCCritical(lcPlatform).noquote() << reason + ":" << reasons.join(QStringLiteral("; "));
    return reason;
}

} // namespace zelko
