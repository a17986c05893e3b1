/*
 * Finds free names for copies of the database, and puts into words the date and number of pupils
 * that tell one copy from another.
 */
#include "safety_copies.h"

#include "common/safe_file.h"
#include "common/text.h"
#include "database_files.h"
#include "store/database_copy.h"
#include "store/schema.h"

#include <QDir>
#include <QFileInfo>

namespace tivolan::maintenance {

QString freshCopyName(const QString &dir, const QString &prefix, const QDateTime &now)
{
    const QDir folder(dir);
    const QString ofTheDay = dateStampedName(prefix, now.date());
    // The name is free at the time of the test; nothing is created here to reserve it.
    if (!nameTaken(folder.filePath(ofTheDay)))
        return ofTheDay;
    const QString stem = ofTheDay.chopped(4) + now.time().toString(QStringLiteral("'-'HH'h'mm'm'ss"));
    QString name = stem + QStringLiteral(".mdb");
    // Numbers start at 2, the name without a number counting as the first.
    for (int n = 2; nameTaken(folder.filePath(name)); ++n)
        name = stem + QStringLiteral(" (%1).mdb").arg(n);
    return name;
}

CopyFacts copyFacts(const QString &path)
{
    return {QFileInfo(path).lastModified(), store::countRowsOf(path, store::t::Eleves)};
}

QString describeCopy(const CopyFacts &facts)
{
    QString text = facts.written.toString(QStringLiteral("'du 'dd/MM/yyyy' à 'HH:mm"));
    // A missing count means unreadable and is not the same as 0; the count is dereferenced below,
    // so this test must come first.
    if (!facts.pupils)
        return text + QStringLiteral(", illisible");
    return text + QStringLiteral(", ") + (*facts.pupils == 0 ? QStringLiteral("aucun élève")
                                          : *facts.pupils == 1 ? QStringLiteral("1 élève")
                                                               : QStringLiteral("%1 élèves").arg(*facts.pupils));
}

} // namespace tivolan::maintenance
