// TIVOLAN: the program starts on the dashboard, in its own folder (the
// current directory), where the database file Mabase.mdb lies.

#include "common/qtdialogs.h"
#include "dashboard/clock_setting.h"
#include "instance_lock.h"
#include "program.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TIVOLAN"));

    tivolan::SystemClock clock;
    tivolan::QtDialogs dialogs;
    tivolan::dashboard::TimedatectlSetter timeSetter;
    const QString folder = QDir::currentPath();
    tivolan::InstanceLock lock;
    if (!lock.take(dialogs, folder))
        return 1;
    tivolan::Program program(
        dialogs, clock, folder,
        [] {
            QApplication::closeAllWindows();
            QApplication::quit();
        },
        {}, &timeSetter);
    QTimer::singleShot(0, &app, [&program] { program.start(); });
    return app.exec();
}
