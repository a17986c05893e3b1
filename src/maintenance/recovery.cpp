/*
 * Finds a database left under a transient name and, if the user agrees, copies it back as the one
 * in service. Candidates have to pass a file check and a trial opening, then are sorted newest
 * first, and the offer concerns the first of them. Nothing is searched when the file in service
 * exists.
 */
#include "recovery.h"

#include "common/paths.h"
#include "store/connection.h"
#include "store/database_copy.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace tivolan::maintenance {

QStringList interruptedCopies(const QString &folder)
{
    const QDir dir(folder);
    QFileInfoList found;
    const QStringList patterns{QStringLiteral("Mabase.bak"), QStringLiteral("Mabase.BAK"), QStringLiteral("Basedu*.mdb")};
    for (const QFileInfo &info : dir.entryInfoList(patterns, QDir::Files | QDir::Hidden, QDir::Time)) {
        // checkDatabaseFile returns a reason when something is wrong, so a true value rejects the
        // file.
        if (info.isSymLink() || store::checkDatabaseFile(info.absoluteFilePath()))
            continue;
        // Opened just to see whether it throws; a file that does is passed over without a message.
        try {
            store::Connection probe(info.absoluteFilePath());
        } catch (const store::StoreError &) {
            continue;
        }
        found << info;
    }
    // The sort is stable, so files with equal times keep the order of the listing.
    std::stable_sort(found.begin(), found.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    QStringList paths;
    for (const QFileInfo &info : found)
        paths << QDir::toNativeSeparators(info.absoluteFilePath());
    return paths;
}

bool offerRecovery(Dialogs &dialogs, const QString &folder)
{
    const QString inService = databasePath(folder);
    // True says that the file exists, not that its content is sound.
    if (QFileInfo::exists(inService))
        return true;
    const QStringList left = interruptedCopies(folder);
    if (left.isEmpty())
        return false;
    const QString candidate = left.first();
    const QString title = QStringLiteral("Base de données à remettre en service");
    const QString when =
        QFileInfo(candidate).lastModified().toString(QStringLiteral("'modifiée le 'dd/MM/yyyy' à 'HH:mm"));
    const Answer a = dialogs.ask(
        title,
        joinLines({QStringLiteral("Le fichier \"Mabase.mdb\" est absent du dossier du programme,"),
                   QStringLiteral("mais une opération interrompue (récupération, recompactage...)"),
                   QStringLiteral("a laissé la base de données suivante, intacte:"), QString(),
                   QStringLiteral("   ") + candidate, QStringLiteral("   ") + when, QString(),
                   QStringLiteral("Voulez-vous la remettre en service sous le nom \"Mabase.mdb\" ?"),
                   QStringLiteral("(Le fichier laissé est conservé.)")}),
        Buttons::YesNo, Icon::Question);
    // A refusal leaves the folder as it was, so the same offer comes back at the next call.
    if (a != Answer::Yes)
        return false;
    if (const FileFailure failure = store::copyDatabaseFile(candidate, inService)) {
        dialogs.inform(title,
                       joinLines({QStringLiteral("La base n'a pas pu être remise en service."),
                                  QStringLiteral("Cause: ") + *failure + QLatin1Char('.')}),
                       Icon::Critical);
        // The caller gets the same answer as for a refusal; the cause has already been shown.
        return false;
    }
    return true;
}

} // namespace tivolan::maintenance
