#pragma once
// The program folder (where Mabase.mdb lies, with Database, PHOTOS and
// DOCUMENTS beside it): which folder it is, and preparing it from the files
// installed with the program. No widgets here.

#include <QString>
#include <QStringList>

namespace tivolan::app {

// The folder of the files installed with the program (example database,
// default pictures), found from the folder of the executable:
// <prefix>/bin gives <prefix>/share/tivolan, wherever the prefix is.
QString installedDataFolder(const QString &executableFolder);

// The program folder, first that applies:
// - `given` (command-line option), relative to `currentFolder`;
// - `fromEnvironment` (TIVOLAN_DOSSIER), relative to `currentFolder`;
// - `currentFolder` when it already holds Mabase.mdb;
// - `home`/TIVOLAN.
QString chooseProgramFolder(const QString &given, const QString &fromEnvironment, const QString &currentFolder,
                            const QString &home);

struct FolderPreparation {
    bool usable = false;    // the folder exists and is a folder
    QStringList created;    // folders made, full paths
    QStringList copied;     // files put in place, full paths
    QStringList problems;   // one French sentence per problem
    QStringList tightened;  // folders and files closed to the other accounts, full paths
};

// Makes `folder` a program folder: creates it and its sub-folders Database,
// PHOTOS and DOCUMENTS, and puts in, from `dataFolder`, the example database
// (in Database, and beside Mabase.mdb's place when there is no Mabase.mdb)
// and the pictures GARCON.bmp and FILLE.bmp. Anything already there, even a
// broken link, is left as it is: nothing is ever overwritten. Each file
// appears complete or not at all. Last, the folder is made private
// (makeProgramFolderPrivate).
FolderPreparation prepareProgramFolder(const QString &folder, const QString &dataFolder);

// The pupils' data are for the user alone: takes away the rights of the
// group and of the others from the program folder, from its sub-folders
// Database, PHOTOS and DOCUMENTS and everything in them, and from the
// program's own files in the folder itself (databases, copies, journals,
// agenda notes, pictures, lock). Other files of the folder and symbolic
// links are left alone. Returns the paths changed; `problems` gets one
// French sentence for each that could not be changed.
QStringList makeProgramFolderPrivate(const QString &folder, QStringList *problems = nullptr);

// The message that reports the problems of a preparation: lines joined by
// LF CR; empty when there was none.
QString preparationMessage(const QString &folder, const FolderPreparation &preparation);
inline const QString kPreparationTitle = QStringLiteral("Préparation du dossier du programme");

} // namespace tivolan::app
