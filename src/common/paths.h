#pragma once
// Files and folders of the program folder (the current directory at start-up).

#include <QDir>
#include <QString>

namespace tivolan {

inline QString databaseFileName() { return QStringLiteral("Mabase.mdb"); }
inline QString exampleFileName() { return QStringLiteral("Defbase.mdb"); }

// The program folder joined with a relative path, written with native separators.
inline QString inFolder(const QString &folder, const QString &relative)
{
    return QDir::toNativeSeparators(QDir(folder).absoluteFilePath(relative));
}

inline QString databasePath(const QString &folder) { return inFolder(folder, databaseFileName()); }

} // namespace tivolan
