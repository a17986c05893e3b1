/*
 * Makes one document of schooling certificates for a class. runClassCertificates() lets the user
 * choose among the classes in the database, reads that class's pupils and passes them to
 * composeClassCertificates(), which tries a certificate for each pupil and sorts out those who
 * cannot get one. The document is shown only if at least one certificate was made, and a message
 * about the pupils left out follows it. Cancelling, finding nothing to print and errors all end in
 * false.
 */
#include "certificate_batch.h"

#include "criterion_command.h"
#include "pupil_documents.h"
#include "school_lists.h"

#include "common/paths.h"
#include "store/lookups.h"
#include "store/readers.h"

namespace tivolan::documents {

namespace {

// The last page: who got no certificate (with their row in the class list),
// and what to do about it.
QString leftOutPage(const QString &className, const QList<store::Pupil> &pupils, const QList<qsizetype> &missing)
{
    const QString title = QStringLiteral("CERTIFICATS NON EDITES - CLASSE DE ") + className.toUpper();
    // The underline repeats "=" for the length of the title, so it fits any class name.
    QString page = LF + CR + Blanks(11) + title + LF + Blanks(11) + QString(title.size(), QLatin1Char('=')) + LF + CR
                   + LF;
    page += QStringLiteral(" Des données manquent dans la fiche de ces élèves: corrigez-la") + LF + CR;
    page += QStringLiteral(" (menu ELEVES, Modification d'une fiche-élève), puis éditez") + LF + CR;
    page += QStringLiteral(" leur certificat de scolarité un par un.") + LF + CR + LF + CR;
    // The indexes count from 0 in the full class list, so index 4 prints as row 5. Rows therefore
    // keep their class list numbers and may have gaps.
    for (const qsizetype i : missing) {
        const store::Pupil &p = pupils[i];
        page += RowLead(int(i + 1)) + p.noms + QLatin1Char(' ') + p.prenoms + QStringLiteral("  (fiche n°")
                + PlainNumber(p.id) + QStringLiteral(")") + LF + CR;
    }
    return page;
}

} // namespace

QString chooseClassPrompt()
{
    return QStringLiteral("Choisissez la classe: chacun de ses élèves") + LFCR
           + QStringLiteral("recevra un certificat de scolarité (un par page).");
}

// Serves both when the list of classes is empty and when a runtime_error stops the command, hence
// the two causes in its wording.
QString noClassText()
{
    return joinLines({QStringLiteral("Aucune classe n'est définie dans la base de données,"),
                      QStringLiteral("ou la base de données est inexistante ou déplacée...")});
}

QString certificatesLeftOutText(int made, int missing)
{
    return joinLines({PlainNumber(made).trimmed() + QStringLiteral(" certificat(s) de scolarité édité(s)."), QString(),
                      PlainNumber(missing).trimmed()
                          + QStringLiteral(" élève(s) n'en ont pas reçu: des données manquent"),
                      QStringLiteral("dans leur fiche. Leur liste se trouve sur la"),
                      QStringLiteral("dernière page du document.")});
}

// Pure composition: it neither opens the database nor shows a message, and it keeps the order of
// the pupils given.
ClassCertificates composeClassCertificates(const QString &className, const QList<store::Pupil> &pupils,
                                           const QString &classSigle, const std::optional<store::School> &school,
                                           const SchoolFrame &frame, const QDate &today)
{
    ClassCertificates out;
    QStringList pages;
    QList<qsizetype> missing;
    for (qsizetype i = 0; i < pupils.size(); ++i) {
        if (const std::optional<QString> certificate =
                composeCertificate(Certificate::Schooling, pupils[i], classSigle, school, frame, today)) {
            pages.append(*certificate);
        } else {
            // The index is kept for the row numbers on the last page, the pupil itself for the
            // caller.
            missing.append(i);
            out.missing.append(pupils[i]);
        }
    }
    // Taken before the last page is added, so that page is not counted. With 25 pupils of whom 2
    // lack data, made is 23 and the document has 24 pages.
    out.made = int(pages.size());
    // With no certificate at all there is no list page either, and the text stays empty.
    if (!missing.isEmpty() && !pages.isEmpty())
        pages.append(leftOutPage(className, pupils, missing));
    // join() puts the form feed between pages only, so none follows the last.
    out.text = pages.join(kFormFeed);
    return out;
}

bool runClassCertificates(CommandContext &ctx, const ListChooser &choose)
{
    try {
        const store::Connection conn(databasePath(ctx.folder));
        QStringList classes;
        // Blank names are skipped and repeated ones offered once. The name is kept untrimmed,
        // because it is used as it stands to look up the pupils.
        for (const store::ClassRow &c : store::readClasses(conn))
            if (!c.nom.trimmed().isEmpty() && !classes.contains(c.nom))
                classes.append(c.nom);
        if (classes.isEmpty()) {
            ctx.dialogs.inform(kClassCertificatesTitle, noClassText(), Icon::Information);
            return false;
        }
        // Without a chooser function the command behaves as if the user had cancelled.
        const std::optional<QString> chosen = choose ? choose(kClassCertificatesTitle, chooseClassPrompt(), classes)
                                                     : std::nullopt;
        if (!chosen)
            return false;
        // The pupils as the class list gives them.
        const QList<store::Pupil> pupils = store::readPupilsWhere(conn, QStringLiteral("Classe"), *chosen);
        if (pupils.isEmpty()) {
            ctx.dialogs.inform(kNoResultTitle, noResultText(), Icon::Information);
            return false;
        }
        const std::optional<store::School> school = store::readSchool(conn);
        const ClassCertificates batch =
            composeClassCertificates(*chosen, pupils, store::recordClassAbbreviation(conn, *chosen), school,
                                     entetecole(school, ctx.anneeScolaire), ctx.clock.today());
        // Pupils were found but none could get a certificate: an error is shown instead of an
        // empty document.
        if (batch.made == 0) {
            ctx.dialogs.inform(kCannotEditTitle, cannotEditText(), Icon::Critical);
            return false;
        }
        ctx.sink.ShowDocument(batch.text);
        ctx.sink.setDocumentTitle(QStringLiteral("Certificats de scolarité - classe de ") + *chosen);
        // Comes after the document is shown, since the message sends the reader to its last page.
        if (!batch.missing.isEmpty())
            ctx.dialogs.inform(kClassCertificatesTitle, certificatesLeftOutText(batch.made, int(batch.missing.size())),
                               Icon::Information);
        return true;
    } catch (const store::StoreError &e) {
        // A missing database has its own title and text; other store errors are described by the
        // store.
        if (e.kind == store::StoreError::Missing)
            ctx.dialogs.inform(kNoDataTitle, kNoDataText, Icon::Critical);
        else
            ctx.dialogs.inform(kClassCertificatesTitle, store::describe(e), Icon::Critical);
    } catch (const std::runtime_error &) {
        // Reached by a runtime_error that the StoreError handler above did not take.
        ctx.dialogs.inform(kClassCertificatesTitle, noClassText(), Icon::Critical);
    }
    return false;
}

} // namespace tivolan::documents
