// TIVOLAN: the program starts on the dashboard, in its own folder (the
// current directory), where the database file Mabase.mdb lies.

#include "common/clock.h"
#include "common/qtdialogs.h"
#include "dashboard/accueil.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TIVOLAN"));
    const QString folder = QDir::currentPath();

    tivolan::SystemClock clock;
    tivolan::QtDialogs dialogs;
    tivolan::dashboard::DashboardServices services{dialogs, clock, folder, {}, {}, {}, [] {
                                                       QApplication::closeAllWindows();
                                                       QApplication::quit();
                                                   }};
    tivolan::dashboard::Accueil accueil(services);
    accueil.show();
    QTimer::singleShot(0, &accueil, [&accueil] { accueil.loadDashboard(); });
    return app.exec();
}
