#pragma once
// The program's command line: its options and their French help. No widgets here.

#include <QString>
#include <QStringList>

namespace tivolan::app {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool prepareOnly = false; // prepare the program folder, then stop without a window
    QString folder;           // given with --dossier, empty otherwise
    QString error;            // French, empty when the line is understood
};

// `arguments` without the program's name.
CommandLine parseCommandLine(const QStringList &arguments);

QString helpText();
QString versionText();

} // namespace tivolan::app
