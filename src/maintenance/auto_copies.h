#pragma once
// Automatic copies of the database: one a day at the first start, and one
// before every maintenance operation, each checked after it is written,
// kept in a folder of their own inside Database for a number of days, then
// removed; the newest sound copy is never removed.

#include "common/safe_file.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace tivolan::maintenance {

// Database/Copies automatiques in the program folder.
QString automaticCopiesFolder(const QString &folder);

// Number of days automatic copies are kept: read from the file
// "conservation.txt" of their folder, 30 when there is none or it does not
// hold a number from 1 to 3650.
inline constexpr int kDefaultKeptDays = 30;
int keptDays(const QString &folder);
FileFailure setKeptDays(const QString &folder, int days);

// The day a copy was made, read from its name ("Copie automatique
// 2026-12-15.mdb", "Copie automatique 2026-12-15 10h00m00.mdb"); invalid
// for a file that is not an automatic copy.
QDate automaticCopyDay(const QString &fileName);

// The day's copy, when none was made today: written, checked, then the
// copies past their keeping time removed. The path of the copy made;
// nothing when there was already one today or when it failed (`failure`).
std::optional<QString> makeDailyCopy(const QString &folder, const QDateTime &now, FileFailure *failure = nullptr);

// A copy made before a maintenance operation, with the time in its name.
FileFailure makeCopyBeforeOperation(const QString &folder, const QDateTime &now);

// Puts the database in service (and its journal, if any) among the
// automatic copies under the time-stamped name, instead of deleting it.
FileFailure moveIntoAutomaticCopies(const QString &folder, const QDateTime &now);

// Removes the automatic copies made before `today` minus `days` days,
// except the newest one that passes the check. The paths removed.
QStringList rotateAutomaticCopies(const QString &folder, const QDate &today, int days);

// Every copy of the Database folder and of the automatic copies' folder
// that opens as a database, with its date and number of pupils, newest first.
struct ListedCopy {
    QString name; // as typed in the restore box: "Copie.mdb", "Copies automatiques/Copie automatique 2026-12-15.mdb"
    QString path;
    QDateTime written;
    std::optional<qint64> pupils;
};
QList<ListedCopy> listCopies(const QString &folder);

} // namespace tivolan::maintenance
