#include "command_line.h"

#include "common/version.h"

namespace tivolan::app {

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    const QString folderOption = QStringLiteral("--dossier");
    for (qsizetype i = 0; i < arguments.size() && line.error.isEmpty(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help") || arg == QLatin1String("--aide")) {
            line.help = true;
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            line.version = true;
        } else if (arg == QLatin1String("--preparer-seulement")) {
            line.prepareOnly = true;
        } else if (arg == QLatin1String("-d") || arg == folderOption) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                line.error = QStringLiteral("L'option %1 demande un nom de dossier.").arg(arg);
            else
                line.folder = arguments.at(++i);
        } else if (arg.startsWith(folderOption + QLatin1Char('='))) {
            line.folder = arg.mid(folderOption.size() + 1);
            if (line.folder.isEmpty())
                line.error = QStringLiteral("L'option %1 demande un nom de dossier.").arg(folderOption);
        } else if (arg.startsWith(QLatin1Char('-'))) {
            line.error = QStringLiteral("Option inconnue : %1").arg(arg);
        } else {
            line.error = QStringLiteral("Argument inattendu : %1").arg(arg);
        }
    }
    return line;
}

QString helpText()
{
    return QStringLiteral(
        "Utilisation : tivolan [options]\n"
        "\n"
        "TIVOLAN, gestion des élèves de l'école primaire.\n"
        "\n"
        "Options :\n"
        "  -d, --dossier DOSSIER   Dossier du programme, celui de la base Mabase.mdb.\n"
        "                          Sans cette option : le dossier que donne la\n"
        "                          variable TIVOLAN_DOSSIER, sinon le dossier courant\n"
        "                          s'il contient Mabase.mdb, sinon ~/TIVOLAN.\n"
        "  --preparer-seulement    Prépare le dossier du programme puis s'arrête,\n"
        "                          sans ouvrir de fenêtre.\n"
        "  -h, --help              Affiche cette aide.\n"
        "  -v, --version           Affiche la version.\n"
        "\n"
        "Au démarrage, le dossier du programme est créé s'il n'existe pas, avec ses\n"
        "sous-dossiers Database, PHOTOS et DOCUMENTS ; la base d'exemple Defbase.mdb\n"
        "et les images GARCON.bmp et FILLE.bmp y sont copiées quand elles manquent.\n"
        "Rien de ce qu'il contient n'est jamais écrasé.\n");
}

QString versionText() { return QStringLiteral("TIVOLAN version ") + programVersion() + QLatin1Char('\n'); }

} // namespace tivolan::app
