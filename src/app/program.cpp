#include "program.h"

#include "agenda/agendawindow.h"
#include "documents/criterion_command.h"

namespace tivolan {

Program::Program(Dialogs &dialogs, const Clock &clock, QString folder, std::function<void()> quit,
                 documents::DocumentWindow::PrinterFactory printer)
    : dialogs_(dialogs), clock_(clock), folder_(std::move(folder))
{
    // The document and progress windows exist once, then are shown and hidden.
    superdoc_ = std::make_unique<documents::DocumentWindow>(
        dialogs_, folder_, documents::DocumentWindow::Hooks{[this] { showDashboard(); }, {}, std::move(printer)});
    patience_ = std::make_unique<documents::ProgressWindow>();

    dashboard::DashboardServices services{
        dialogs_,
        clock_,
        folder_,
        [this](int seliste, std::optional<int> rowId, const QString &line) { return criterionList(seliste, rowId, line); },
        [this] {
            superdoc_->show();
            superdoc_->raise();
            superdoc_->activateWindow();
        },
        [this] { agenda::showAgenda(accueil_.get(), dialogs_, clock_, folder_); },
        std::move(quit)};
    accueil_ = std::make_unique<dashboard::Accueil>(services);
}

Program::~Program()
{
    // The dashboard goes first: its windows may still call back into it.
    accueil_.reset();
}

void Program::start()
{
    accueil_->show();
    accueil_->LoadDashboard();
}

void Program::showDashboard()
{
    if (!accueil_)
        return;
    accueil_->show();
    accueil_->raise();
    accueil_->activateWindow();
}

QString Program::criterionList(int seliste, std::optional<int> rowId, const QString &line)
{
    documents::CommandContext context{dialogs_,
                                      clock_,
                                      folder_,
                                      *superdoc_,
                                      *patience_,
                                      [this] { accueil_->hide(); },
                                      [this] { showDashboard(); },
                                      accueil_->anneeScolaire()};
    const auto result = documents::runCriterionList(context, seliste, {rowId, line});
    return result.genreliste.value_or(accueil_->genreliste());
}

} // namespace tivolan
