/*
 * Owns the program's windows and joins them: the dashboard receives a set of callbacks, and
 * through them opens the other windows, runs the document commands and changes the database.
 * Secondary windows are made at first use and then kept, so code that must not create one tests
 * its pointer, while the accessor functions create it. Document commands get a fresh
 * CommandContext at each run, which reads the dashboard's school year and so needs the dashboard
 * to exist. Before the database file is replaced, the windows holding it are told to release it.
 */
#include "program.h"
#include "access_windows.h"


#include "agenda/agendawindow.h"
#include "documents/certificate_batch.h"
#include "documents/criterion_command.h"
#include "documents/electoral_list.h"
#include "documents/pupil_documents.h"
#include "documents/removal_certificates.h"
#include "register/matricule_window.h"
#include "maintenance/former_import.h"
#include "maintenance/startup_checks.h"
#include "common/paths.h"
#include "common/safe_file.h"
#include "store/connection.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include "documents/reference_listings.h"
#include "documents/school_lists.h"
#include "documents/statistics.h"
#include "dashboard/help_window.h"
#include "dashboard/removed_register.h"

namespace tivolan {

// Stores the choosers and the printer factory, then builds the dashboard last from the services.
// The callbacks capture this, so the object must stay where it is while they can be called. `quit`
// is copied into quit_ for a start that fails, and the parameter itself moves into the dashboard's
// closing callback.
Program::Program(Dialogs &dialogs, const Clock &clock, QString folder, std::function<void()> quit,
                 documents::DocumentWindow::PrinterFactory printer, dashboard::SystemTimeSetter *timeSetter,
                 std::function<QString()> chooseFormerFolder)
    : dialogs_(dialogs), clock_(clock), quit_(quit), folder_(std::move(folder))
{
    // A caller can supply its own chooser; without one, the folder is asked for on screen.
    chooseFormerFolder_ = chooseFormerFolder ? std::move(chooseFormerFolder) : [this] { return chooseFormerFolderOnScreen(); };
    chooseInList_ = [this](const QString &title, const QString &prompt, const QStringList &items) {
        return chooseInListOnScreen(title, prompt, items);
    };
    // The document, progress, record and table windows exist once, then are
    // shown and hidden; each is made when first needed, so that the dashboard
    // comes up without waiting for them.
    printer_ = std::move(printer);

    // Filled by position, so the entries must keep the order of the fields in DashboardServices.
    // accueil_ is still null here; the callbacks read it only when they run.
    dashboard::DashboardServices services{
        dialogs_,
        clock_,
        folder_,
        [this](int seliste, std::optional<int> rowId, const QString &line) { return criterionList(seliste, rowId, line); },
        [this] {
            documentWindow().show();
            documentWindow().raise();
            documentWindow().activateWindow();
        },
        [this] { agenda::showAgenda(accueil_.get(), dialogs_, clock_, folder_, [] { dashboard::openHelp(); }); },
        [this, quit = std::move(quit)] {
            // The record window writes what was typed first; a value it
            // cannot write keeps the program open on that record.
            if (saisie_ && saisie_->holdsDatabase() && !saisie_->close()) {
                recordWindow().show();
                recordWindow().raise();
                recordWindow().activateWindow();
                return false;
            }
            if (quit)
                quit();
            return true;
        },
        documentCommands(),
        [this](const QString &table) {
            tableEditor().chooseTable(table);
            tableEditor().show();
            tableEditor().raise();
            tableEditor().activateWindow();
        },
        [this] {
            tableEditor().show();
            tableEditor().raise();
            tableEditor().activateWindow();
        },
        [this] { releaseDatabase(); },
        timeSetter,
        [this](int mode, int pupilId, const QString &line) { pupilAction(mode, pupilId, line); },
        [this] {
            recordWindow().show();
            recordWindow().raise();
            recordWindow().activateWindow();
        },
        [this] {
            // Enrolment closes the dashboard while the new pupil is typed in.
            if (recordWindow().startEnrolment(true)) {
                // Reached only when the record window has begun an enrolment; otherwise the
                // dashboard stays as it is.
                accueil_->closeForEditing();
                recordWindow().raise();
                recordWindow().activateWindow();
            }
        },
        [this] { return importFormerFiles(); }};
    services.removalCertificates = [this](const QList<int> &archiveIds) {
        auto ctx = context();
        documents::runRemovalCertificates(ctx, archiveIds);
    };
    // Counterpart of releaseDatabase for the record window. The pointer is tested so that a window
    // never opened is not made just for this.
    services.resumeDatabase = [this] {
        if (saisie_)
            saisie_->takeDatabaseAgain();
    };
    services.convertAccess = [this] { return convertAccessFromMenu(); };
    services.welcome = [this] { welcome(); };
    // The parent is read at the time of the question, when the dashboard exists, not here.
    chooseWelcome_ = [this] { return app::askWelcome(folder_, accueil_.get()); };
    chooseAccessFile_ = [this] { return app::chooseAccessFileOnScreen(accueil_.get(), folder_); };
    accueil_ = std::make_unique<dashboard::Accueil>(services);
}

Program::~Program()
{
    // The dashboard goes first: its windows may still call back into it.
    register_.reset();
    // Both registers hold a callback to context(), which reads accueil_, so they go before the
    // dashboard.
    matricule_.reset();
    accueil_.reset();
    saisie_.reset();
    annexes_.reset();
}

// The window is made at the first call and not replaced afterwards, so the reference holds until
// the Program is destroyed.
documents::DocumentWindow &Program::documentWindow()
{
    if (!superdoc_)
        superdoc_ = std::make_unique<documents::DocumentWindow>(
            dialogs_, folder_, documents::DocumentWindow::Hooks{[this] { showDashboard(); }, [] { dashboard::openHelp(); }, printer_});
    return *superdoc_;
}

documents::ProgressWindow &Program::progressWindow()
{
    if (!patience_)
        patience_ = std::make_unique<documents::ProgressWindow>();
    return *patience_;
}

// Its hooks bring the dashboard back and print the record sheet. The context is built inside the
// hook, so that the sheet gets the values of that moment.
record::Saisie &Program::recordWindow()
{
    if (!saisie_)
        saisie_ = std::make_unique<record::Saisie>(
            dialogs_, clock_, folder_,
            record::Saisie::Hooks{[this] { accueil_->comeBack(); }, [] { dashboard::openHelp(); },
                                  [this](int pupilId) {
                                      auto ctx = context();
                                      documents::runRecordSheetFromRecordWindow(ctx, pupilId);
                                  },
                                  [this] { accueil_->comeBack(); }});
    return *saisie_;
}

// Today's date is asked of the program's clock at each call, so the editor follows the clock given
// to the Program and a change of day.
tables::Annexes &Program::tableEditor()
{
    if (!annexes_)
        annexes_ = std::make_unique<tables::Annexes>(
            dialogs_, folder_, tables::Annexes::Hooks{[this] { accueil_->comeBack(); }, [] { dashboard::openHelp(); },
                                                        [this] { return clock_.today(); }});
    return *annexes_;
}

// The conversion is offered before the checks, so that a converted register is already in place
// when they run. When the checks fail, the dashboard is not shown, quit_ is called directly and
// false is returned.
bool Program::start()
{
    // A register of the former Windows program in the place of Mabase.mdb.
    app::offerAccessConversionOnScreen(nullptr, dialogs_, clock_, folder_);
    if (!maintenance::runStartupChecks(dialogs_, clock_, folder_)) {
        if (quit_)
            quit_();
        return false;
    }
    accueil_->show();
    accueil_->LoadDashboard();
    return true;
}

void Program::showDashboard()
{
    // The document window can outlive the dashboard during destruction, and its hook ends here.
    if (!accueil_)
        return;
    accueil_->show();
    accueil_->raise();
    accueil_->activateWindow();
}

// Filled by position, like the services. Calling it makes the document and progress windows if
// they do not exist yet, and takes the school year as it is now; a context kept for later would
// hold an old year.
documents::CommandContext Program::context()
{
    return {dialogs_,
            clock_,
            folder_,
            documentWindow(),
            progressWindow(),
            [this] { accueil_->hide(); },
            [this] { showDashboard(); },
            accueil_->anneeScolaire()};
}

// Maps each command name to what it runs. The constructor calls this before the dashboard exists,
// so nothing here may run a command or call context() directly: it only stores functions.
QHash<QString, std::function<void()>> Program::documentCommands()
{
    using Command = bool (*)(documents::CommandContext &);
    // The commands here share one signature, and their result is not used. Several names may lead
    // to the same function, as "sections" and "listclas" do.
    const QList<QPair<QString, Command>> commands = {
        {QStringLiteral("alphabetotal"), &documents::runAlphabeticalRegister},
        {QStringLiteral("adresses"), &documents::runAddressRegister},
        {QStringLiteral("naissance"), &documents::runBirthYearList},
        {QStringLiteral("nationsdefinies"), &documents::runNationalityListing},
        {QStringLiteral("listarifs"), &documents::runTariffListing},
        {QStringLiteral("listarifcantine"), &documents::runTariffListing},
        {QStringLiteral("sections"), &documents::runClassListing},
        {QStringLiteral("listclas"), &documents::runClassListing},
        {QStringLiteral("elections"), &documents::runElectoralList},
        {QStringLiteral("enquete"), &documents::BuildStatisticalTables},
    };
    QHash<QString, std::function<void()>> out;
    // `command` is captured by value, because the local list is gone when the function runs.
    for (const auto &[name, command] : commands)
        out.insert(name, [this, command] {
            auto ctx = context();
            command(ctx);
        });
    // The canteen list takes the call-list layout when the criteria list shows call lists.
    const auto canteen = [this] {
        auto ctx = context();
        // The list kind is read when the command runs, so it follows the dashboard's current
        // choice.
        documents::runCanteenList(ctx, accueil_->seliste());
    };
    out.insert(QStringLiteral("listetotaleresto"), canteen);
    out.insert(QStringLiteral("listetous"), canteen);
    out.insert(QStringLiteral("registreradies"), [this] {
        // The register gets a function instead of a context, so that it can ask for a fresh one
        // each time.
        if (!register_)
            register_ = std::make_unique<dashboard::RemovedRegister>([this] { return context(); });
        register_->reload();
        register_->show();
        register_->raise();
        register_->activateWindow();
    });
    out.insert(QStringLiteral("registrematricule"), [this] {
        if (!matricule_)
            matricule_ = std::make_unique<reg::MatriculeWindow>([this] { return context(); });
        // The window is kept between uses, so its content is read again at each opening.
        matricule_->reload();
        matricule_->show();
        matricule_->raise();
        matricule_->activateWindow();
    });
    out.insert(QStringLiteral("certificatsclasse"), [this] {
        auto ctx = context();
        documents::runClassCertificates(ctx, chooseInList_);
    });
    return out;
}

// Returns nothing when the user cancels, which stays distinct from an empty text chosen in the
// list.
std::optional<QString> Program::chooseInListOnScreen(const QString &title, const QString &prompt,
                                                    const QStringList &items)
{
    QInputDialog box(accueil_.get());
    box.setWindowTitle(title);
    // The prompt's LFCR line breaks become LF for the Qt label.
    box.setLabelText(QString(prompt).replace(LFCR, LF));
    box.setComboBoxItems(items);
    // Not editable, so the answer can only be one of `items`.
    box.setComboBoxEditable(false);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("&Annuler"));
    box.resize(std::max(box.sizeHint().width(), 480), box.sizeHint().height()); // the whole title shows
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString Program::chooseFormerFolderOnScreen()
{
    const QDir here(folder_);
    // The dialog opens on TIVOLDOS when the program folder has that name in it, otherwise on the
    // program folder itself. Cancelling gives an empty text, which importFormerFiles takes as no
    // import.
    const QString start = here.exists(QStringLiteral("TIVOLDOS")) ? here.filePath(QStringLiteral("TIVOLDOS")) : folder_;
    return QFileDialog::getExistingDirectory(accueil_.get(),
                                             QStringLiteral("Dossier des fichiers de l'ancien logiciel MS-DOS"), start);
}

bool Program::importFormerFiles()
{
    const QString former = chooseFormerFolder_();
    if (former.isEmpty())
        return false;
    const maintenance::ImportOutcome outcome = maintenance::recupgestion(dialogs_, documentWindow(), folder_, former, &progressWindow());
    // The dashboard comes back whether or not the files were transferred; only the result tells
    // the two apart.
    showDashboard();
    return outcome.transferred;
}

// False when no file was chosen; otherwise the result of the conversion. The dashboard is not
// reloaded here, so a caller that needs it does so itself.
bool Program::convertAccessFromMenu()
{
    const QString access = chooseAccessFile_();
    if (access.isEmpty())
        return false;
    return app::convertAccessRegisterOnScreen(accueil_.get(), dialogs_, clock_, folder_, access);
}

void Program::welcome()
{
    const QString database = databasePath(folder_);
    // The question comes back after a choice that left no database, such as a file dialog
    // cancelled or a creation that failed. Only a database in place or the choice None ends the
    // loop.
    while (!nameTaken(database)) {
        const app::WelcomeChoice choice = chooseWelcome_();
        if (choice == app::WelcomeChoice::None)
            return;
        startWith(choice);
    }
}

void Program::startWith(app::WelcomeChoice choice)
{
    switch (choice) {
    case app::WelcomeChoice::Example:
        accueil_->takeExampleDatabase();
        break;
    case app::WelcomeChoice::Empty:
        createEmptyDatabase();
        break;
    case app::WelcomeChoice::WindowsRegister:
        // The reload is done here because the conversion does not do it; createEmptyDatabase
        // reloads by itself.
        if (convertWindowsRegister())
            accueil_->ReloadDashboard();
        break;
    case app::WelcomeChoice::DosFiles:
        // The menu item recupgestion: the import, then the dashboard reloaded.
        if (auto *item = accueil_->findChild<QAction *>(QStringLiteral("recupgestion")))
            item->trigger();
        break;
    case app::WelcomeChoice::None:
        break;
    }
}

bool Program::createEmptyDatabase()
{
    // The record and table windows let go of the database before a new file is made in its place.
    releaseDatabase();
    try {
        store::Connection::create(databasePath(folder_));
    } catch (const store::StoreError &e) {
        // A failure is told to the user and ends in false, with the dashboard not reloaded.
        dialogs_.inform(QStringLiteral("Opération impossible"),
                        joinLines({QStringLiteral("Impossible de créer la base de données !"), QString(), store::describe(e)}),
                        Icon::Critical);
        return false;
    }
    // The dashboard shows the new database before the message says that it is in service.
    accueil_->ReloadDashboard();
    dialogs_.inform(QStringLiteral("Base de données créée"),
                    joinLines({QStringLiteral("La nouvelle base de données, vide, est en service."), QString(),
                               QStringLiteral("Commencez par l'identification de l'école (menu ECOLE),"),
                               QStringLiteral("puis la détermination des classes (menu CLASSES),"),
                               QStringLiteral("avant d'inscrire les élèves (menu ELEVES).")}),
                    Icon::Information);
    return true;
}

// The register of the former Windows program (an Access file the user
// chooses) converted into the place of the database: true when one is in service.
bool Program::convertWindowsRegister()
{
    return convertAccessFromMenu();
}

// Tests the pointers instead of calling the accessors: a window that was never made holds nothing,
// and must not be created only to release it.
void Program::releaseDatabase()
{
    if (annexes_)
        annexes_->releaseDatabase();
    if (saisie_)
        saisie_->releaseDatabase();
}

// `mode` picks the action: 1 the record sheet, 2 modification, 3 removal, 4 the schooling
// certificate; other values do nothing. The context is built in all cases, so the document and
// progress windows exist after any call.
void Program::pupilAction(int mode, int pupilId, const QString &line)
{
    const documents::PupilPick pick{pupilId, line};
    auto ctx = context();
    switch (mode) {
    case 1:
        documents::runRecordSheet(ctx, pick);
        break;
    case 2:
        // Modification: the pupil's record in the record window, the
        // dashboard closed until the user comes back.
        if (documents::confirmPupilSelection(dialogs_, line) && recordWindow().showPupil(pupilId)) {
            accueil_->closeForEditing();
            recordWindow().show();
            recordWindow().raise();
            recordWindow().activateWindow();
            // The text uses the record window's current id, read after the window has moved to the
            // pupil.
            dialogs_.inform(documents::kModificationTitle, documents::modificationText(line, recordWindow().currentId()));
        }
        break;
    case 3:
        // What is typed in the record window reaches the file first, so that
        // the certificate shows it; a value that cannot be written stops here.
        if (!recordWindow().writeEdits()) {
            // The window comes forward so that the user can correct the value; the removal does
            // not run.
            recordWindow().show();
            recordWindow().raise();
            recordWindow().activateWindow();
            break;
        }
        documents::runRemoval(ctx, pick);
        // The record window does not stay on a pupil who is gone.
        recordWindow().leaveRemovedRecord();
        break;
    case 4:
        documents::runSchoolingCertificate(ctx, pick);
        break;
    default:
        break;
    }
}

// Runs the criterion command and returns the list title it gives; when it gives none, the
// dashboard's present one is returned, so the caller always has a text to use.
QString Program::criterionList(int seliste, std::optional<int> rowId, const QString &line)
{
    auto ctx = context();
    const auto result = documents::runCriterionList(ctx, seliste, {rowId, line});
    return result.genreliste.value_or(accueil_->genreliste());
}

} // namespace tivolan
