/*
 * Produces a document of the catalogue and writes it in the format named by the file's extension.
 * The entries of the legal register are added to the catalogue first, so that the list and the
 * search both know them. The request is then checked from the cheapest test to the dearest:
 * arguments, document name, extension, database. Only then is the document made, and a single test
 * at the end reports a failed writing whatever the format. A badly formed request gives
 * kActionMisused, and one that could not be carried out gives kActionFailed.
 */
#include "action_export.h"

#include "common/cp1252.h"
#include "common/safe_file.h"
#include "documents/document_catalog.h"
#include "documents/document_pages.h"
#include "documents/export.h"
#include "documents/pupil_documents.h"
#include "documents/spreadsheet.h"
#include "store/connection.h"
#include "store/readers.h"
#include "common/paths.h"
#include "register/matricule.h"

#include <QDir>
#include <QFileInfo>

namespace tivolan::app {

namespace {

// The name only decorates the PDF, so a database that cannot be read gives an empty text and the
// export goes on. The same goes for a missing school record or an empty name.
QString schoolName(const QString &folder)
{
    try {
        const store::Connection conn(databasePath(folder));
        if (const std::optional<store::School> school = store::readSchool(conn))
            return school->nom.value_or(QString()).trimmed();
    } catch (const std::runtime_error &) {
    }
    return QString();
}

// The documents of the legal register, listed after the others.
void addRegisterDocuments()
{
    documents::addCatalogEntry(
        {QStringLiteral("registre-matricule"), QStringLiteral("Registre matricule de tous les élèves inscrits, présents et radiés"),
         [](const documents::CatalogRequest &r, QString &error) {
             // The absent year asks for the whole register; the entry below passes a year to the
             // same function.
             return documents::runHeadless(r, QString(), [](documents::CommandContext &c) { return reg::runMatricule(c, std::nullopt); }, error);
         }});
    documents::addCatalogEntry(
        {QStringLiteral("registre-matricule-annee:ANNEE"),
         QStringLiteral("Registre matricule d'une année scolaire (ANNEE : l'année de la rentrée, 4 chiffres)"),
         [](const documents::CatalogRequest &r, QString &error) -> std::optional<documents::CatalogDocument> {
             bool ok = false;
             const int year = r.argument.toInt(&ok);
             // Both tests are needed: "26" is a number but too short, and "20a6" has the right
             // length but is no number.
             if (!ok || r.argument.size() != 4) {
                 error = QStringLiteral("L'année doit s'écrire en 4 chiffres (ex. : registre-matricule-annee:2026).");
                 return std::nullopt;
             }
             return documents::runHeadless(r, QString(), [year](documents::CommandContext &c) { return reg::runMatricule(c, year); }, error);
         }});
}

} // namespace

QString exporterList()
{
    addRegisterDocuments();
    QString text;
    for (const documents::CatalogEntry &entry : documents::documentCatalog())
        text += entry.name + QLatin1Char(' ') + entry.description + QLatin1Char('\n');
    return text;
}

int runExporter(const ActionRequest &request, const ActionOutput &output)
{
    // The only place where the real date is read; everything further on uses the day it is given.
    return runExporterOn(request, output, QDate::currentDate());
}

int runExporterOn(const ActionRequest &request, const ActionOutput &output, const QDate &today)
{
    addRegisterDocuments();
    if (request.has(QStringLiteral("liste"))) {
        // The action table allows up to two arguments for the other form, so the list has to
        // refuse them itself.
        if (!request.arguments.isEmpty()) {
            output.err(QStringLiteral("L'option --liste ne prend pas d'argument.\n"));
            return kActionMisused;
        }
        output.out(exporterList());
        return kActionDone;
    }
    // For the same reason the exact count is checked here: the table would accept none or one.
    if (request.arguments.size() != 2) {
        output.err(QStringLiteral("Utilisation : tivolan --exporter DOCUMENT FICHIER\n"
                                  "Les documents : tivolan --exporter --liste\n"));
        return kActionMisused;
    }
    const QString name = request.arguments.at(0);
    const QString file = request.arguments.at(1);
    QString argument;
    // The search also fills `argument` with what follows the colon: "classe:CP" gives "CP".
    const documents::CatalogEntry *entry = documents::findCatalogEntry(name, argument);
    if (!entry) {
        output.err(QStringLiteral("Document inconnu : %1\nLes documents : tivolan --exporter --liste\n").arg(name));
        return kActionMisused;
    }
    // Refused here, so that an entry needing an argument is not run with a blank one.
    if (entry->takesArgument() && argument.trimmed().isEmpty()) {
        output.err(QStringLiteral("Le document %1 demande ce qui suit « : » (%2).\n").arg(name, entry->name));
        return kActionMisused;
    }
    // Only the last extension counts, in either case: "liste.2026.PDF" gives "pdf".
    const QString extension = QFileInfo(file).suffix().toLower();
    static const QStringList formats{QStringLiteral("pdf"), QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("txt")};
    if (!formats.contains(extension)) {
        output.err(QStringLiteral("Le fichier %1 doit se terminer par .pdf, .csv, .xlsx ou .txt.\n").arg(file));
        return kActionMisused;
    }
    // The command is well formed but cannot be carried out, hence the failure code and not the
    // misuse one.
    if (!QFileInfo::exists(databasePath(request.folder))) {
        output.err(QStringLiteral("Aucune base de données dans le dossier %1.\n").arg(QDir::toNativeSeparators(request.folder)));
        return kActionFailed;
    }

    // The school year is derived from the same day as the rest of the request, so the two cannot
    // disagree.
    const documents::CatalogRequest catalogRequest{request.folder, argument, today, documents::schoolYearOf(today)};
    QString error;
    // An empty result comes with its reason in `error`.
    const std::optional<documents::CatalogDocument> document = entry->produce(catalogRequest, error);
    if (!document) {
        output.err(QStringLiteral("Le document %1 n'a pas pu être fait :\n%2\n").arg(name, error));
        return kActionFailed;
    }

    const QString target = QFileInfo(file).absoluteFilePath();
    FileFailure failure;
    if (extension == QLatin1String("pdf")) {
        // The title and the school's name go into the PDF only, so the database is not opened
        // again for the other formats.
        failure = writeFileSafely(target, documents::pdfBytes(document->text, {document->title, schoolName(request.folder)}));
    } else if (extension == QLatin1String("txt")) {
        // As the document window saves it: Windows-1252, CR LF at the end.
        failure = writeFileSafely(target, encodeCp1252(document->text) + "\r\n");
    } else {
        // Whether a document has rows is known only once it is made, so this refusal comes late,
        // but before anything is written.
        if (!document->rows) {
            output.err(QStringLiteral("Le document %1 n'est pas une liste : il ne s'exporte qu'en .pdf ou .txt.\n").arg(name));
            return kActionFailed;
        }
        // The rows are computed on demand, for the two spreadsheet formats only.
        const documents::DocumentRows rows = document->rows();
        failure = extension == QLatin1String("csv") ? writeFileSafely(target, documents::csvBytes(rows))
                                                     : documents::writeRowsXlsx(target, document->title, rows);
    }
    if (failure) {
        output.err(QStringLiteral("Le fichier %1 n'a pas pu être écrit : %2.\n").arg(QDir::toNativeSeparators(target), *failure));
        return kActionFailed;
    }
    return kActionDone;
}

} // namespace tivolan::app
