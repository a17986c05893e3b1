#pragma once
// The program's windows and how they meet: the dashboard, the document
// window and the progress window, wired to the dialogs, the clock and the
// program folder.

#include "common/clock.h"
#include "common/dialogs.h"
#include "dashboard/accueil.h"
#include "dashboard/removed_register.h"
#include "documents/document_window.h"
#include "documents/progress_window.h"
#include "record/saisie.h"
#include "register/matricule_window.h"
#include "tables/annexes.h"
#include "welcome.h"

#include <functional>
#include <memory>

namespace tivolan {

class Program {
public:
    // `quit` ends the program once every window is closed.
    // `timeSetter` sets the computer's time and date (none: those items are disabled).
    // `chooseFormerFolder` asks where the former MS-DOS program's files are
    // (empty: cancelled); by default a folder chooser.
    Program(Dialogs &dialogs, const Clock &clock, QString folder, std::function<void()> quit,
            documents::DocumentWindow::PrinterFactory printer = {}, dashboard::SystemTimeSetter *timeSetter = nullptr,
            std::function<QString()> chooseFormerFolder = {});
    ~Program();

    dashboard::Accueil &dashboard() { return *accueil_; }
    // Made when first asked for.
    documents::DocumentWindow &documentWindow();
    documents::ProgressWindow &progressWindow();
    tables::Annexes &tableEditor();
    record::Saisie &recordWindow();
    // The register of removed pupils, once opened from the ELEVES menu.
    dashboard::RemovedRegister *removedRegister() { return register_.get(); }
    reg::MatriculeWindow *matriculeWindow() { return matricule_.get(); }

    // Looks over the program folder (work files left, a journal, a damaged
    // database, a network share, the day's automatic copy), then shows the
    // dashboard and runs its start-up sequence. False when the user chose to
    // stop (the program then quits).
    bool start();

    // The welcome of a first start (no database file): by default the
    // welcome window; tests give the choices instead.
    void setWelcomeChooser(std::function<app::WelcomeChoice()> choose) { chooseWelcome_ = std::move(choose); }
    // The Access file the user picks for the conversion (empty: cancelled).
    void setAccessFileChooser(std::function<QString()> choose) { chooseAccessFile_ = std::move(choose); }
    // Asks the welcome's question until a database is in service or the
    // user leaves it for later, carrying out each choice.
    void welcome();

private:
    void showDashboard();
    QString criterionList(int seliste, std::optional<int> rowId, const QString &line);
    documents::CommandContext context();
    QHash<QString, std::function<void()>> documentCommands();
    void pupilAction(int mode, int pupilId, const QString &line);
    void releaseDatabase();
    bool importFormerFiles();
    bool convertAccessFromMenu();
    void startWith(app::WelcomeChoice choice);
    bool createEmptyDatabase();
    bool convertWindowsRegister();
    std::function<app::WelcomeChoice()> chooseWelcome_;
    std::function<QString()> chooseAccessFile_;
    QString chooseFormerFolderOnScreen();
    std::optional<QString> chooseInListOnScreen(const QString &title, const QString &prompt, const QStringList &items);
    std::function<QString()> chooseFormerFolder_;
    // Chooses one item of a list (the class of the certificates in batches).
    std::function<std::optional<QString>(const QString &, const QString &, const QStringList &)> chooseInList_;

    Dialogs &dialogs_;
    const Clock &clock_;
    std::function<void()> quit_;
    QString folder_;
    documents::DocumentWindow::PrinterFactory printer_;
    std::unique_ptr<documents::DocumentWindow> superdoc_;
    std::unique_ptr<documents::ProgressWindow> patience_;
    std::unique_ptr<tables::Annexes> annexes_;
    std::unique_ptr<record::Saisie> saisie_;
    std::unique_ptr<dashboard::Accueil> accueil_;
    std::unique_ptr<dashboard::RemovedRegister> register_;
    std::unique_ptr<reg::MatriculeWindow> matricule_;
};

} // namespace tivolan
