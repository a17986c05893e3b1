/*
 * Erases data of removed pupils at the user's request, either by clearing certain fields of those
 * removed before a date or by deleting one archived record. Both commands read what is concerned,
 * ask for confirmation, copy the database file, and only then change it. The reading connection is
 * closed before the question and the copy, and a second one is opened for the change. A refusal or
 * a failed copy ends the command with the records untouched. Store errors are shown to the user
 * and reported as 0 or false.
 */
#include "keeping.h"

#include "common/paths.h"
#include "common/text.h"
#include "store/archive.h"
#include "store/connection.h"
#include "store/database_copy.h"

#include <QDir>
#include <QFileInfo>

namespace tivolan::reg {

namespace {

// A missing or invalid date is shown as "?", so the messages can still be built for a record
// without a usable removal date.
QString day(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("?"); }

// Makes the copy; the failure's message (empty when done).
QString makeSafetyCopy(const QString &folder, const QString &name)
{
    QDir(folder).mkpath(QStringLiteral("Database"));
    const QString copy = inFolder(folder, QStringLiteral("Database/") + name);
    // A failure converts to true and carries the cause as text. The message can say that nothing
    // was erased because both callers stop as soon as the returned text is not empty.
    if (const FileFailure failure = store::copyDatabaseFile(databasePath(folder), copy))
        return joinLines({QStringLiteral("La copie de sécurité n'a pas pu être faite:"), QStringLiteral("   ") + copy,
                          QStringLiteral("Cause: ") + *failure + QLatin1Char('.'), QString(),
                          QStringLiteral("Rien n'a été effacé.")});
    return QString();
}

// Turns a field name into the word shown in the confirmation. Several phone fields share one
// label, which is why the caller drops repeats. The "tél" test is case-sensitive; a field that
// matches no case is simply put in lower case.
QString fieldLabel(const QString &field)
{
    if (field.startsWith(QStringLiteral("tél")) || field == QLatin1String("Tel4"))
        return QStringLiteral("téléphones");
    if (field == QLatin1String("email"))
        return QStringLiteral("e-mail");
    return field.toLower();
}

} // namespace

// Finds a name not yet used in the Database folder, so that an earlier copy of the same day is not
// overwritten. On 5 March 2024 the prefix "Avant effacement" gives "Avant effacement
// 05-03-24.mdb", then "Avant effacement 05-03-24 (2).mdb", then (3). Nothing is created here.
QString safetyCopyName(const QString &folder, const QString &prefix, const QDate &today)
{
    const QString stem = prefix + QLatin1Char(' ') + today.toString(QStringLiteral("dd-MM-yy"));
    QString name = stem + QStringLiteral(".mdb");
    for (int n = 2; QFileInfo::exists(inFolder(folder, QStringLiteral("Database/") + name)); ++n)
        name = stem + QStringLiteral(" (%1).mdb").arg(n);
    return name;
}

// Returns the number of records lightened; 0 also stands for a cancelled question, an invalid
// answer, nothing to erase, or a failure already shown.
int runLightening(Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    const std::optional<QString> answer = dialogs.input(
        kLighteningTitle,
        joinLines({QStringLiteral("Alléger les fiches des élèves radiés"), QStringLiteral("depuis plus de combien d'années ?"),
                   QString(), QStringLiteral("Seront effacés: téléphones, e-mail,"),
                   QStringLiteral("observations et informations. Restent ce que"),
                   QStringLiteral("demande le registre des élèves inscrits.")}),
        QStringLiteral("1"));
    if (!answer)
        return 0;
    bool ok = false;
    const int years = answer->trimmed().toInt(&ok);
    // An empty text, "1,5" or "abc" fails the conversion, and a negative number or one above 150
    // is refused. 0 is accepted and makes today the limit.
    if (!ok || years < 0 || years > 150) {
        dialogs.inform(kLighteningTitle,
                       joinLines({QStringLiteral("\"") + answer->trimmed() + QStringLiteral("\" n'est pas un nombre d'années."),
                                  QStringLiteral("Rien n'a été effacé.")}),
                       Icon::Critical);
        return 0;
    }
    // With 1 typed on 15 June 2024 the limit is 15 June 2023. The same date serves the preview,
    // the messages and the erasure, so all three use one limit.
    const QDate before = clock.today().addYears(-years);
    try {
        QList<store::LighteningCandidate> candidates;
        {
            // The inner block closes this connection as soon as the list is read, so it is not
            // held while the user decides or while the file is copied.
            const store::Connection c(databasePath(folder));
            candidates = store::lighteningPreview(c, before);
        }
        if (candidates.isEmpty()) {
            dialogs.inform(kLighteningTitle,
                           joinLines({QStringLiteral("Aucune fiche d'élève radié(e) avant le ") + day(before),
                                      QStringLiteral("n'a de données à effacer.")}),
                           Icon::Information);
            return 0;
        }
        QStringList lines{PlainNumber(int(candidates.size())).trimmed()
                              + QStringLiteral(" fiche(s) d'élèves radiés avant le ") + day(before)
                              + QStringLiteral(" seront allégées:"),
                          QString()};
        // At most 15 pupils are named, to keep the message readable: with 18 candidates, 15 are
        // listed and the last line counts the other 3.
        const int shown = std::min<int>(15, int(candidates.size()));
        for (int i = 0; i < shown; ++i) {
            const auto &r = candidates[i];
            QStringList what;
            // Compared by label, not by field, so a pupil with two phone fields filled shows
            // "téléphones" once.
            for (const QString &f : r.filled)
                if (!what.contains(fieldLabel(f)))
                    what << fieldLabel(f);
            lines << QStringLiteral("- ") + r.noms + QLatin1Char(' ') + r.prenoms + QStringLiteral(" (radié(e) le ")
                         + day(r.removedOn) + QStringLiteral("): ") + what.join(QStringLiteral(", "));
        }
        if (candidates.size() > shown)
            lines << QStringLiteral("... et") + PlainNumber(int(candidates.size()) - shown) + QStringLiteral(" autre(s).");
        // Chosen before the question because the question announces it; the same name then goes to
        // the copy and to the final report.
        const QString copyName = safetyCopyName(folder, QStringLiteral("Avant allègement"), clock.today());
        lines << QString() << QStringLiteral("Une copie de sécurité sera faite d'abord:")
              << QStringLiteral("Database/") + copyName << QString() << QStringLiteral("Voulez-vous continuer ?");
        if (dialogs.ask(kLighteningTitle, joinLines(lines), Buttons::YesNo, Icon::Question) != Answer::Yes)
            return 0;
        // The copy must succeed before the connection that erases is opened; otherwise the erased
        // fields would have no copy to come back from.
        if (const QString failed = makeSafetyCopy(folder, copyName); !failed.isEmpty()) {
            dialogs.inform(kLighteningTitle, failed, Icon::Critical);
            return 0;
        }
        const store::Connection c(databasePath(folder));
        // The report uses the count returned by the erasure itself, not the size of the preview.
        const int n = store::lightenRemovedPupils(c, before);
        dialogs.inform(kLighteningTitle,
                       joinLines({PlainNumber(n).trimmed() + QStringLiteral(" fiche(s) allégée(s)."), QString(),
                                  QStringLiteral("Copie de sécurité: Database/") + copyName}),
                       Icon::Information);
        return n;
    } catch (const store::StoreError &e) {
        dialogs.inform(kLighteningTitle, store::describe(e), Icon::Critical);
        return 0;
    }
}

// Returns what the deletion reports; an unknown number, a refusal, a failed copy or a store error
// gives false.
bool runPurge(Dialogs &dialogs, const Clock &clock, const QString &folder, int archiveId)
{
    try {
        std::optional<store::RemovedPupil> removed;
        {
            // Closed at the end of the block, as in the lightening, before the question and the
            // copy.
            const store::Connection c(databasePath(folder));
            removed = store::readRemovedPupil(c, archiveId);
        }
        // No removed pupil has this number: the command ends without a message and without making
        // a copy.
        if (!removed)
            return false;
        const QString copyName = safetyCopyName(folder, QStringLiteral("Avant effacement"), clock.today());
        if (dialogs.ask(kPurgeTitle,
                        joinLines({QStringLiteral("La fiche de ") + removed->pupil.prenoms + QLatin1Char(' ') + removed->pupil.noms,
                                   QStringLiteral("radié(e) le ") + day(removed->removedOn)
                                       + QStringLiteral(", sera effacée définitivement:"),
                                   QStringLiteral("elle ne figurera plus au registre matricule"),
                                   QStringLiteral("et aucun certificat ne pourra plus être édité."), QString(),
                                   QStringLiteral("Une copie de sécurité sera faite d'abord:"),
                                   QStringLiteral("Database/") + copyName, QString(),
                                   QStringLiteral("Voulez-vous vraiment effacer cette fiche ?")}),
                        Buttons::YesNo, Icon::Critical)
            != Answer::Yes)
            return false;
        // Same rule as for the lightening: without a copy the record is not deleted, and the user
        // is told why.
        if (const QString failed = makeSafetyCopy(folder, copyName); !failed.isEmpty()) {
            dialogs.inform(kPurgeTitle, failed, Icon::Critical);
            return false;
        }
        const store::Connection c(databasePath(folder));
        return store::purgeRemovedPupil(c, archiveId);
    } catch (const store::StoreError &e) {
        dialogs.inform(kPurgeTitle, store::describe(e), Icon::Critical);
        return false;
    }
}

} // namespace tivolan::reg
