/*
 * Makes certificates of removal again from archived records: ids become records, records become
 * pages, and pages become one text for the document window. What was kept on the day of the
 * removal wins over today's school and class abbreviation, which only fill gaps. A pupil whose
 * page cannot be composed does not stop the others; he goes into a list that ends the document and
 * is counted in a message. The abbreviation callback queries the store during composition, so the
 * connection must stay open until the batch is complete.
 */
#include "removal_certificates.h"

#include "certificate_batch.h"
#include "pupil_documents.h"

#include "common/paths.h"
#include "store/lookups.h"
#include "store/readers.h"

#include <QHash>

namespace tivolan::documents {

std::optional<QString> composeRemovalCertificateAgain(const store::RemovedPupil &removed, const QString &sigleToday,
                                                      const std::optional<store::School> &schoolToday,
                                                      const QDate &today)
{
    // One day serves both the school year of the heading and the date of the certificate, so the
    // two cannot disagree.
    const QDate day = removed.removedOn.isValid() ? removed.removedOn : today;
    std::optional<store::School> school = schoolToday;
    if (removed.schoolName || removed.director || removed.directorSex) {
        // With no school on record today, an empty one receives the kept values;
        // composeCertificate then decides whether enough is there.
        if (!school)
            school = store::School{};
        if (removed.schoolName)
            school->nom = removed.schoolName;
        if (removed.director)
            school->nomDirlo = removed.director;
        school->sexeDir = removed.directorSex;
    }
    const SchoolFrame frame = entetecole(school, schoolYearOf(day));
    return composeCertificate(Certificate::Removal, removed.pupil, removed.classSigle.value_or(sigleToday), school, frame,
                              day, removed.destination);
}

RemovalCertificates composeRemovalCertificates(const QList<store::RemovedPupil> &removed,
                                               const std::function<QString(const QString &)> &sigleToday,
                                               const std::optional<store::School> &schoolToday, const QDate &today)
{
    RemovalCertificates out;
    QStringList pages;
    for (const store::RemovedPupil &r : removed) {
        // The lookup is spared when an abbreviation was kept: the empty text passed instead is
        // never read, since value_or takes the kept one.
        const QString sigle = r.classSigle ? QString() : sigleToday(r.pupil.classe);
        if (const auto page = composeRemovalCertificateAgain(r, sigle, schoolToday, today))
            pages << *page;
        else
            out.missing << r;
    }
    // Counted before the list page is added, so it holds certificates only. Three pupils with one
    // incomplete give made = 2 but three pages.
    out.made = int(pages.size());
    // The list page only accompanies real certificates. When none was made, pages stays empty, the
    // text is empty and the caller shows a message instead.
    if (!out.missing.isEmpty() && !pages.isEmpty()) {
        const QString title = QStringLiteral("CERTIFICATS DE RADIATION NON EDITES");
        QString page = LF + CR + Blanks(11) + title + LF + Blanks(11) + QString(title.size(), QLatin1Char('=')) + LF + CR
                       + LF;
        page += QStringLiteral(" Des données manquent dans la fiche de ces élèves radiés:") + LF + CR;
        page += QStringLiteral(" corrigez-la dans le registre des élèves radiés (Corriger la") + LF + CR;
        page += QStringLiteral(" fiche radiée), puis éditez leur certificat à nouveau.") + LF + CR + LF + CR;
        int n = 0;
        for (const store::RemovedPupil &r : out.missing)
            page += RowLead(++n) + r.pupil.noms + QLatin1Char(' ') + r.pupil.prenoms + QStringLiteral("  (radié(e) le ")
                    + (r.removedOn.isValid() ? r.removedOn.toString(QStringLiteral("dd/MM/yyyy")) : QString())
                    + QStringLiteral(")") + LF + CR;
        pages << page;
    }
    out.text = pages.join(kFormFeed);
    return out;
}

QString removedMissingDataText()
{
    return joinLines({QStringLiteral("Le document n'a pu être édité en raison"),
                      QStringLiteral("de données absentes dans la fiche de l'élève radié(e)."),
                      QStringLiteral("Vous pouvez la compléter dans le registre des"),
                      QStringLiteral("élèves radiés: bouton \"Corriger la fiche radiée\".")});
}

// The counts are trimmed because PlainNumber puts a blank in front, which would indent the lines.
QString removalCertificatesLeftOutText(int made, int missing)
{
    return joinLines({PlainNumber(made).trimmed() + QStringLiteral(" certificat(s) de radiation édité(s)."), QString(),
                      PlainNumber(missing).trimmed() + QStringLiteral(" élève(s) n'en ont pas reçu: des données manquent"),
                      QStringLiteral("dans leur fiche. Leur liste se trouve sur la"),
                      QStringLiteral("dernière page du document.")});
}

bool runRemovalCertificates(CommandContext &ctx, const QList<int> &archiveIds)
{
    try {
        const store::Connection conn(databasePath(ctx.folder));
        QList<store::RemovedPupil> removed;
        for (const int id : archiveIds)
            if (auto r = store::readRemovedPupil(conn, id))
                removed << *r;
        // Ids without a record were skipped above and are not counted as missing; if none is left,
        // the command ends without a message.
        if (removed.isEmpty())
            return false;
        // Remembers each abbreviation by class name, so several pupils of one class cost a single
        // query.
        QHash<QString, QString> sigles;
        const auto sigleToday = [&](const QString &className) {
            auto it = sigles.constFind(className);
            if (it == sigles.cend())
                it = sigles.insert(className, store::recordClassAbbreviation(conn, className));
            return *it;
        };
        const RemovalCertificates batch =
            composeRemovalCertificates(removed, sigleToday, store::readSchool(conn), ctx.clock.today());
        if (batch.made == 0) {
            ctx.dialogs.inform(kCannotEditTitle, removedMissingDataText(), Icon::Critical);
            return false;
        }
        ctx.sink.ShowDocument(batch.text);
        if (!batch.missing.isEmpty())
            ctx.dialogs.inform(kRemovalCertificatesTitle,
                               removalCertificatesLeftOutText(batch.made, int(batch.missing.size())), Icon::Information);
        return true;
    } catch (const store::StoreError &e) {
        // Every read of the store, the callback's included, comes before ShowDocument, so a store
        // error leaves the document window untouched.
        ctx.dialogs.inform(kRemovalCertificatesTitle, store::describe(e), Icon::Critical);
        return false;
    }
}

} // namespace tivolan::documents
