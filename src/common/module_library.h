#pragma once

#include <QStringList>


namespace zelko {

// The client's optional modules (the network stack, sound and video) are
// shared libraries loaded on first use. These are the rules they share.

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

} // namespace zelko
