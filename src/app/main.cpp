// TIVOLAN: the program starts on the dashboard, in its own folder, where the
// database file Mabase.mdb lies. The folder is prepared first from the files
// installed with the program (see `tivolan --help`).

#include "actions.h"
#include "command_line.h"
#include "desktop.h"
#include "display.h"
#include "common/accessibility.h"
#include "common/platform.h"
#include "common/qtdialogs.h"
#include "common/version.h"
#include "dashboard/clock_setting.h"
#include "instance_lock.h"
#include "program.h"
#include "program_folder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace {

void print(std::FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

// An action without a window speaks French on its standard error, and only
// of what went wrong: Qt's own English notes (no XDG_RUNTIME_DIR for root,
// fonts) are left out; its critical and fatal messages stay.
void quietQtNotes(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        print(stderr, message + QLatin1Char('\n'));
}

QString programFolder(const tivolan::app::CommandLine &line)
{
    return tivolan::app::chooseProgramFolder(line.folder, qEnvironmentVariable("TIVOLAN_DOSSIER"),
                                             QDir::currentPath(), QDir::homePath());
}

tivolan::app::FolderPreparation prepare(const QString &folder)
{
    return tivolan::app::prepareProgramFolder(
        folder, tivolan::app::installedDataFolder(QCoreApplication::applicationDirPath()));
}

} // namespace

int main(int argc, char **argv)
{
    // The pupils' data are for the user alone: every file and folder the
    // program makes is closed to the other accounts of the computer.
    tivolan::platform::makeNewFilesPrivate();

    // The command line is read before any window system is needed, so that
    // --help, --version and --preparer-seulement work without a screen.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const tivolan::app::CommandLine line = tivolan::app::parseCommandLine(arguments);
    if (!line.error.isEmpty()) {
        print(stderr, line.error + QStringLiteral("\nVoir « tivolan --help ».\n"));
        return 2;
    }
    if (line.help) {
        print(stdout, tivolan::app::helpText());
        return 0;
    }
    if (line.version) {
        print(stdout, tivolan::app::versionText());
        return 0;
    }

    if (!line.action.isEmpty()) {
        // An action without a window: no display needed (the offscreen
        // platform paints PDF files and measures fonts), the folder is not prepared.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(quietQtNotes);
        QGuiApplication app(argc, argv);
        const tivolan::app::ActionRequest request{programFolder(line), line.arguments, line.flags};
        const tivolan::app::ActionOutput output{[](const QString &text) { print(stdout, text); },
                                                [](const QString &text) { print(stderr, text); }};
        return tivolan::app::findAction(line.action)->run(request, output);
    }

    if (line.prepareOnly) {
        QCoreApplication app(argc, argv);
        const QString folder = programFolder(line);
        const auto preparation = prepare(folder);
        print(stdout, QStringLiteral("Dossier du programme : ") + QDir::toNativeSeparators(folder) + QLatin1Char('\n'));
        for (const QString &problem : preparation.problems)
            print(stderr, problem + QLatin1Char('\n'));
        return preparation.problems.isEmpty() ? 0 : 1;
    }

    // Without a screen, a French message and the way to get one, never Qt's abort.
    const QString called = QString::fromLocal8Bit(argv[0]);
    const QString noDisplay = tivolan::app::missingDisplay(called, qEnvironmentVariable("QT_QPA_PLATFORM"),
                                                           qEnvironmentVariable("DISPLAY"),
                                                           qEnvironmentVariable("WAYLAND_DISPLAY"));
    if (!noDisplay.isEmpty()) {
        print(stderr, noDisplay);
        return 1;
    }
    tivolan::app::guardWindowSystemStart(called);
    QApplication app(argc, argv);
    tivolan::app::windowSystemStarted();
    QApplication::setApplicationName(QStringLiteral("TIVOLAN"));
    QApplication::setApplicationVersion(tivolan::programVersion());
    QApplication::setDesktopFileName(QStringLiteral("org.example.tivolan"));
    tivolan::app::useFrench(app);
    tivolan::app::followDesktopColourScheme(app);
    tivolan::app::pairFixedColours(app);
    tivolan::app::makeRoomForTitles(app);
    tivolan::nameDropDownListsByCaption();

    tivolan::SystemClock clock;
    tivolan::QtDialogs dialogs;
    const QString folder = programFolder(line);
    const auto preparation = prepare(folder);
    const QString problems = tivolan::app::preparationMessage(folder, preparation);
    if (!problems.isEmpty())
        dialogs.inform(tivolan::app::kPreparationTitle, problems, tivolan::Icon::Critical);
    if (!preparation.usable)
        return 1;
    QDir::setCurrent(folder);

    tivolan::dashboard::TimedatectlSetter timeSetter;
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
