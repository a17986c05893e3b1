// TIVOLAN: the program starts on the dashboard, in its own folder (the
// current directory), where the database file Mabase.mdb lies.

#include "common/clock.h"
#include "common/qtdialogs.h"
#include "agenda/agendawindow.h"
#include "dashboard/accueil.h"
#include "documents/criterion_command.h"
#include "documents/document_window.h"
#include "documents/progress_window.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

using namespace tivolan;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TIVOLAN"));
    const QString folder = QDir::currentPath();

    SystemClock clock;
    QtDialogs dialogs;
    dashboard::Accueil *accueil = nullptr;

    auto showDashboard = [&accueil] {
        if (!accueil)
            return;
        accueil->show();
        accueil->raise();
        accueil->activateWindow();
    };
    auto hideDashboard = [&accueil] {
        if (accueil)
            accueil->hide();
    };

    // The document and progress windows exist once, shown and hidden.
    documents::DocumentWindow superdoc(dialogs, folder, {showDashboard, {}, {}});
    documents::ProgressWindow patience;

    dashboard::DashboardServices services{
        dialogs,
        clock,
        folder,
        [&](int seliste, std::optional<int> rowId, const QString &line) {
            documents::CommandContext context{dialogs,  clock,         folder,        superdoc,
                                              patience, hideDashboard, showDashboard, accueil->anneeScolaire()};
            const auto result = documents::runCriterionList(context, seliste, {rowId, line});
            return result.genreliste.value_or(accueil->genreliste());
        },
        [&superdoc] {
            superdoc.show();
            superdoc.raise();
            superdoc.activateWindow();
        },
        [&] { agenda::showAgenda(accueil, dialogs, clock, folder); },
        [] {
            QApplication::closeAllWindows();
            QApplication::quit();
        }};
    dashboard::Accueil window(services);
    accueil = &window;
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.loadDashboard(); });
    const int status = app.exec();
    accueil = nullptr;
    return status;
}
