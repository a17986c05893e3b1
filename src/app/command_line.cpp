/*
 * Turns the program's arguments into a CommandLine, and writes the help and version texts. The
 * options are declared from the action table, Qt's parser splits the arguments, and the rules it
 * cannot express are then checked in turn: one action at most, switches that belong to it, and a
 * right number of arguments. The first broken rule puts a French message in `error` and ends the
 * parsing; an empty `error` means the line is accepted. The table is a parameter of both the
 * parsing and the help, so they can work on another one.
 */
#include "command_line.h"

#include "actions.h"
#include "common/version.h"

#include <QCommandLineParser>

#include <algorithm>

namespace tivolan::app {

namespace {

const QString kFolder = QStringLiteral("dossier");

QString dashed(const QString &name) { return QStringLiteral("--") + name; }

// Qt's parser reports a missing value in English: find the option ourselves.
QString missingValue(const QStringList &arguments)
{
    // Only an option in last place lacks its value; anywhere else the next argument is taken as
    // the folder.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if ((arg == QLatin1String("-d") || arg == dashed(kFolder)) && i + 1 >= arguments.size())
            return QStringLiteral("L'option %1 demande un nom de dossier.").arg(arg);
    }
    return {};
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments) { return parseCommandLine(arguments, actions()); }

// The arguments come without the program's name.
CommandLine parseCommandLine(const QStringList &arguments, const QList<Action> &table)
{
    CommandLine line;
    QCommandLineParser parser;
    // A single dash before a word is read as a long option: "-version" means --version, not a
    // string of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options may follow the arguments, as in "--sauvegarder copie.mdb -d DOSSIER".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("aide")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption prepare(QStringLiteral("preparer-seulement"));
    const QCommandLineOption folder(QStringList{QStringLiteral("d"), kFolder}, QString(), QStringLiteral("DOSSIER"));
    parser.addOptions({help, version, prepare, folder});
    // Qt refuses to declare the same option twice, so a switch shared by several actions is
    // gathered once.
    QStringList switches;
    for (const Action &action : table) {
        parser.addOption(QCommandLineOption(QLatin1String(action.name)));
        for (const QString &s : action.switches)
            if (!switches.contains(s))
                switches << s;
    }
    for (const QString &s : switches)
        parser.addOption(QCommandLineOption(s));

    // Qt skips the first item as the program's name, so one is put in front; without it the first
    // real argument would be lost.
    if (!parser.parse(QStringList{QStringLiteral("tivolan")} + arguments)) {
        // An unknown option is reported before a missing value; the general message serves when
        // neither explains the failure.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString name = unknown.first();
            // A one-letter name gets one dash and a longer one gets two: "-x", but "--xyz".
            line.error = QStringLiteral("Option inconnue : %1").arg(name.size() == 1 ? QLatin1Char('-') + name : dashed(name));
        } else {
            line.error = missingValue(arguments);
            if (line.error.isEmpty())
                line.error = QStringLiteral("Ligne de commande incomprise : %1").arg(arguments.join(QLatin1Char(' ')));
        }
        return line;
    }

    line.help = parser.isSet(help);
    line.version = parser.isSet(version);
    line.prepareOnly = parser.isSet(prepare);
    if (parser.isSet(folder)) {
        line.folder = parser.value(folder);
        // "--dossier=" passes Qt's parser with an empty value, so it has to be caught here.
        if (line.folder.isEmpty()) {
            line.error = QStringLiteral("L'option %1 demande un nom de dossier.").arg(dashed(kFolder));
            return line;
        }
    }

    // Filled in the order of the table, not in the order typed.
    QStringList chosen;
    for (const Action &action : table)
        if (parser.isSet(QLatin1String(action.name)))
            chosen << QLatin1String(action.name);
    for (const QString &s : switches)
        if (parser.isSet(s))
            line.flags << s;
    const QStringList positional = parser.positionalArguments();
    // Help and version win over the checks below: "--help --exporter" is accepted although the
    // action lacks its arguments.
    if (line.help || line.version)
        return line;

    if (chosen.size() > 1) {
        // The separator carries the dashes of the later names, and dashed() adds those of the
        // first: "--exporter, --sauvegarder".
        line.error = QStringLiteral("Une seule action à la fois : %1.").arg(dashed(chosen.join(QStringLiteral(", --"))));
        return line;
    }
    // Without an action the line is for the windows, which take neither switches nor plain
    // arguments.
    if (chosen.isEmpty()) {
        if (!line.flags.isEmpty()) {
            line.error = QStringLiteral("L'option %1 ne s'emploie qu'avec une action.").arg(dashed(line.flags.first()));
        } else if (!positional.isEmpty()) {
            line.error = QStringLiteral("Argument inattendu : %1").arg(positional.first());
        }
        return line;
    }

    // The search cannot fail, since the chosen name was taken from this same table; the result can
    // be dereferenced at once.
    const Action &action = *std::find_if(table.begin(), table.end(), [&](const Action &a) {
        return QLatin1String(a.name) == chosen.first();
    });
    // Set before the remaining checks, so a line refused below still says which action was asked
    // for.
    line.action = chosen.first();
    line.arguments = positional;
    // The flags were collected from the switches of all actions, so each must be checked against
    // this one: --liste is refused with --sauvegarder.
    for (const QString &s : std::as_const(line.flags)) {
        if (!action.switches.contains(s)) {
            line.error = QStringLiteral("L'option %1 ne s'emploie pas avec %2.").arg(dashed(s), dashed(line.action));
            return line;
        }
    }
    if (line.prepareOnly) {
        line.error = QStringLiteral("L'option --preparer-seulement ne s'emploie pas avec %1.").arg(dashed(line.action));
        return line;
    }
    const bool tooFew = positional.size() < action.minArguments;
    // A negative maximum means no limit, so it must not be compared with the count.
    const bool tooMany = action.maxArguments >= 0 && positional.size() > action.maxArguments;
    if (tooFew || tooMany) {
        const QString usage = QStringLiteral("tivolan %1 %2").arg(dashed(line.action), QLatin1String(action.synopsis)).trimmed();
        // The index of the first argument in excess equals the maximum: with at most 2 allowed and
        // 3 given, item 2 is the third.
        line.error = tooMany ? QStringLiteral("Argument inattendu : %1\nUtilisation : %2")
                                   .arg(positional.at(action.maxArguments < 0 ? 0 : action.maxArguments), usage)
                             : QStringLiteral("Argument manquant.\nUtilisation : %1").arg(usage);
    }
    return line;
}

QString helpText() { return helpText(actions()); }

QString helpText(const QList<Action> &table)
{
    QString text = QStringLiteral(
        "Utilisation : tivolan [options]\n"
        "              tivolan ACTION [arguments] [--dossier DOSSIER]\n"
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
        "  -v, --version           Affiche la version.\n");
    // An empty table leaves out the whole section, heading included.
    if (!table.isEmpty()) {
        text += QStringLiteral("\nActions sans fenêtre (code de sortie 0 si tout s'est bien passé,\n"
                               "sinon un message en français et rien n'est modifié) :\n");
        for (const Action &action : table) {
            // Trimming removes the blank left behind by an empty synopsis.
            text += QStringLiteral("  ") + (dashed(QLatin1String(action.name)) + QLatin1Char(' ') +
                                            QLatin1String(action.synopsis)).trimmed() + QLatin1Char('\n');
            // Each help line is indented here, which is why the table's texts carry no indent.
            for (const QString &helpLine : QString::fromUtf8(action.help).split(QLatin1Char('\n')))
                text += QStringLiteral("      ") + helpLine + QLatin1Char('\n');
        }
    }
    text += QStringLiteral(
        "\n"
        "Au démarrage, le dossier du programme est créé s'il n'existe pas, avec ses\n"
        "sous-dossiers Database, PHOTOS et DOCUMENTS ; la base d'exemple Defbase.mdb\n"
        "et les images GARCON.bmp et FILLE.bmp y sont copiées quand elles manquent.\n"
        "Rien de ce qu'il contient n'est jamais écrasé.\n");
    return text;
}

// Ends with a line feed, like the help, so it can be written out as it is.
QString versionText() { return QStringLiteral("TIVOLAN version ") + programVersion() + QLatin1Char('\n'); }

} // namespace tivolan::app
