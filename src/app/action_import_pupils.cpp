/*
 * Imports pupils, or their guardians' details, from a table file in one pass and without asking
 * anything. The file is read, its headers are matched to known fields, and a plan is drawn up
 * against the register's present state. Nothing is written until the plan is free of refused
 * lines. The kind of file found in the plan then decides both the writing policy and the wording
 * of the report.
 */
#include "action_import_pupils.h"

#include "common/paths.h"
#include "formats/pupil_import.h"
#include "store/connection.h"

#include <QDate>
#include <QDir>

namespace tivolan::app {

int runImportPupils(const ActionRequest &request, const ActionOutput &output)
{
    using namespace tivolan::formats;
    const QString file = QDir::current().absoluteFilePath(request.arguments.value(0));
    SheetTable table;
    QString error;
    if (!readTableFile(file, table, error)) {
        output.err(error + QStringLiteral("\nRien n'a été importé.\n"));
        return kActionFailed;
    }
    const Matching matching = matchHeaders(table.header);
    QString missing;
    // An unknown source is refused even if its columns could be used, as nobody is there to
    // confirm them. The second test is then skipped, `missing` stays empty, and the message has no
    // parenthesis.
    if (matching.source == Source::Other || !matchingUsable(matching, &missing)) {
        output.err(QStringLiteral("Les colonnes du fichier ne sont pas reconnues : ce n'est ni une extraction ONDE des "
                                  "élèves ou de leurs responsables, ni un export du registre de TIVOLAN")
                   + (missing.isEmpty() ? QString() : QStringLiteral(" (") + missing + QLatin1Char(')'))
                   + QStringLiteral(".\nImportez-le depuis la fenêtre (menu ELEVES, Importer des élèves…) pour "
                                    "choisir ses colonnes.\nRien n'a été importé.\n"));
        return kActionFailed;
    }
    try {
        ImportPlan plan;
        {
            // The inner block closes this connection before writeImport works on the same folder.
            const store::Connection c(databasePath(request.folder));
            plan = planImport(table, matching, readRegisterState(c));
        }
        // One refused line stops the whole import. All of them are listed, so the user can correct
        // the file in one go.
        if (!plan.refused.isEmpty()) {
            QString text = QStringLiteral("Le fichier est refusé, rien n'a été importé :\n");
            for (const RefusedLine &r : plan.refused)
                text += QStringLiteral("  ligne %1 : %2\n").arg(r.line).arg(r.reason);
            output.err(text);
            return kActionFailed;
        }
        ImportChoices choices;
        // A guardians' file brings no pupil: it fills the parents' fields still empty.
        choices.policy = plan.kind == FileKind::Pupils ? Policy::AddNew : Policy::FillEmpty;
        const ImportResult result = writeImport(request.folder, plan, choices, QDate::currentDate());
        QString text;
        if (plan.kind == FileKind::Pupils)
            text = QStringLiteral("Elèves ajoutés : %1\nElèves déjà présents : %2\nClasses créées : %3\nCommunes créées : %4\n")
                       .arg(result.added)
                       .arg(result.alreadyPresent)
                       .arg(result.classesCreated)
                       .arg(result.townsCreated);
        else
            text = QStringLiteral("Elèves concernés : %1\nFiches complétées : %2\n").arg(result.alreadyPresent).arg(result.updated);
        // The path is shown only when a copy was made.
        if (!result.copy.isEmpty())
            text += QStringLiteral("Copie de la base avant l'import : ") + result.copy + QLatin1Char('\n');
        output.out(text);
        return kActionDone;
    } catch (const ImportError &e) {
        // This message is written as it stands, while a store error gets the line saying nothing
        // was imported. Both then reach the failure code below.
        output.err(e.message + QLatin1Char('\n'));
    } catch (const store::StoreError &e) {
        output.err(store::describe(e) + QStringLiteral("\nRien n'a été importé.\n"));
    }
    return kActionFailed;
}

} // namespace tivolan::app
