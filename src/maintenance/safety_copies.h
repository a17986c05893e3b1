#pragma once
// Names and descriptions of the copies of the database kept in Database: a
// copy made to keep a database safe never takes the name of a file that is
// already there, so that no copy ever replaces another.

#include <QDateTime>
#include <QString>
#include <optional>

namespace tivolan::maintenance {

// A name that nothing has in the folder `dir`: prefix + dd-MM-yy + ".mdb"
// (the name of the day) when it is free, otherwise the same name with the
// time, "Basedu15-12-26-10h00m00.mdb", then " (2)", " (3)"... added.
QString freshCopyName(const QString &dir, const QString &prefix, const QDateTime &now);

// What the user needs to tell two copies apart.
struct CopyFacts {
    QDateTime written;             // when the file was last written
    std::optional<qint64> pupils; // nothing when the file cannot be read
};
CopyFacts copyFacts(const QString &path);

// "du 15/12/2026 à 10:00, 128 élèves" ("illisible" in place of the count
// when the file cannot be read).
QString describeCopy(const CopyFacts &facts);

} // namespace tivolan::maintenance
