#pragma once

#include "common/logging.h"

#include <QStringList>


namespace zelko {

// The client's optional modules (the network stack, sound and video) are
// shared libraries loaded on first use. This is their one loader.

// What the loader needs to know about a module.
struct ModuleInfo
{
    QString name;        // the library's base name ("zelko-media")
    const char *entry;   // its entry point: `Module *entry()`
    QString description; // for the reason when it is missing ("the network module")
    QString buildFolder; // where the build wrote it ("" for an installed client)
    QString buildRoot;   // the build tree a program must be in to look there
};

// Where a module is looked for, in order: the program's folder, the
// "lib/zelko" folder beside it and, for a program inside `buildRoot` only,
// `buildFolder` where the build wrote the module. Fixed places only (never
// the working folder or a path from outside): a module is code that runs in
// this process.
QStringList moduleFolders(const QString &buildFolder, const QString &buildRoot);

// The entry point `entry` of the module `name` in `folder`, loading it; null
// with the reason when the folder holds no loadable module with that entry.
// A loaded module is never unloaded (its objects and coroutines live to the
// end).
QFunctionPointer resolveModuleEntry(const QString &name, const char *entry, const QString &folder, QString &reason);

// What the entry point `T *entry()` of the first loadable module `name` of
// `folders` returned; null when none gave anything, with the reasons.
template <typename T>
T *loadModuleEntry(const QString &name, const char *entry, const QStringList &folders, QStringList &reasons)
{
    for (const QString &folder : folders) {
        QString reason;
        if (const QFunctionPointer function = resolveModuleEntry(name, entry, folder, reason)) {
            if (T *loaded = reinterpret_cast<T *(*)()>(function)())
                return loaded;
            reason = QStringLiteral("%1 gave nothing").arg(name);
        }
        reasons << reason;
    }
    return nullptr;
}

// Logs why a module could not be loaded; the reason its stand-in gives.
QString reportMissingModule(const ModuleInfo &info, const QStringList &reasons);

// The module `T` from the first of `folders` that holds a loadable one;
// otherwise `Missing`, the stand-in that fails every call with the reason
// (logged at each failed load). There is one stand-in for the process,
// however often the load fails.
template <typename T, typename Missing>
T &loadModule(const ModuleInfo &info, const QStringList &folders)
{
    QStringList reasons;
    if (T *loaded = loadModuleEntry<T>(info.name, info.entry, folders, reasons))
        return *loaded;
    const QString reason = reportMissingModule(info, reasons);
    static Missing missing(reason);
    return missing;
}

// The module `T` from its usual places (see moduleFolders), loaded once.
template <typename T, typename Missing>
T &loadModuleOnce(const ModuleInfo &info)
{
    static T &loaded = loadModule<T, Missing>(info, moduleFolders(info.buildFolder, info.buildRoot));
    return loaded;
}

} // namespace zelko
