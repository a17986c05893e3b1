/*
 * Tests how the program picks its working folder, fills it from the installed files, and reads its
 * command line. The folder tests work on real files in a temporary tree: a small installed data
 * folder is laid out, prepareProgramFolder runs on a target path, and the returned lists are
 * compared with what is then on disk. Choosing a folder and parsing arguments are checked through
 * tables of cases, one row per input. The last test ties the text of the about window to the
 * version text of the command line.
 */
#include "app/actions.h"
#include "app/command_line.h"
#include "app/program_folder.h"
#include "dashboard/about_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tivolan::app;

namespace {

// Makes the parent folders first, because QFile::open does not create them, and replaces whatever
// the file held. ASSERT_TRUE leaves by a plain return, so the helper has to be void, and a failure
// ends only this helper, not the test that called it.
void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A file that cannot be opened gives a marker text instead of an empty array, so a missing file
// and an empty one fail a comparison differently.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Everything in a folder, hidden names included, sub-folders with a trailing slash.
QStringList contents(const QString &folder)
{
    QStringList out;
    const QDir dir(folder);
    // QDir::System is needed for broken links: without it Qt leaves out a link whose target does
    // not exist, and the FILLE.bmp link of the overwrite test would be missing from the list.
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A link to a folder is listed as a plain name and not entered, so the recursion cannot go
        // round in a loop.
        if (info.isDir() && !info.isSymLink()) {
            out << info.fileName() + QLatin1Char('/');
            for (const QString &inner : contents(info.filePath()))
                out << info.fileName() + QLatin1Char('/') + inner;
        } else {
            out << info.fileName();
        }
    }
    // Sorting is by character code, so capitals come before small letters: "DOCUMENTS/" precedes
    // "Database/" because 'O' is lower than 'a'. Expected lists have to be written in that order.
    std::sort(out.begin(), out.end());
    return out;
}

class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest()
    {
        // Each installed file gets a content of its own, so that a copy found later can be traced
        // to its source by reading it.
        write(data("Defbase.mdb"), "example database");
        write(data("GARCON.bmp"), "boy");
        write(data("FILLE.bmp"), "girl");
    }
    QString data(const QString &name) const { return tmp.filePath(QStringLiteral("usr/share/tivolan/") + name); }
    QString dataFolder() const { return tmp.filePath(QStringLiteral("usr/share/tivolan")); }
    QString in(const QString &name) const { return QDir(folder).filePath(name); }

    // Has to stay declared before the folder path, whose initialiser calls it. The temporary tree
    // is removed with the fixture.
    QTemporaryDir tmp;
    // Only a path: the constructor does not create it, so a test starts with a missing program
    // folder unless it writes something there itself.
    QString folder = tmp.filePath(QStringLiteral("home/TIVOLAN"));
};

} // namespace

TEST_F(ProgramFolderTest, AMissingFolderIsCreatedWithItsSubFoldersAndTheInstalledFiles)
{
    const FolderPreparation prep = prepareProgramFolder(folder, dataFolder());
    EXPECT_TRUE(prep.usable);
    EXPECT_TRUE(prep.problems.isEmpty()) << prep.problems.join('\n').toStdString();
    EXPECT_EQ(preparationMessage(folder, prep), QString());
    EXPECT_EQ(contents(folder), QStringList({"DOCUMENTS/", "Database/", "Database/Defbase.mdb", "Defbase.mdb",
                                             "FILLE.bmp", "GARCON.bmp", "PHOTOS/"}));
    EXPECT_EQ(read(in("Defbase.mdb")), "example database");
    EXPECT_EQ(read(in("Database/Defbase.mdb")), "example database");
    EXPECT_EQ(read(in("GARCON.bmp")), "boy");
    EXPECT_EQ(read(in("FILLE.bmp")), "girl");
    // Four created entries match the program folder and its three sub-folders. The four copies are
    // the example database twice, at the top and in Database, plus the two pictures.
    EXPECT_EQ(prep.created.size(), 4);
    EXPECT_EQ(prep.copied.size(), 4);

    // A second start finds everything in place and does nothing.
    const FolderPreparation again = prepareProgramFolder(folder, dataFolder());
    EXPECT_TRUE(again.usable);
    EXPECT_TRUE(again.created.isEmpty());
    EXPECT_TRUE(again.copied.isEmpty());
    EXPECT_TRUE(again.problems.isEmpty());
}

TEST_F(ProgramFolderTest, NothingPresentIsEverOverwritten)
{
    // Writing these files also creates the program folder, Database and PHOTOS. DOCUMENTS is the
    // one sub-folder left to make, which is why it is the single entry expected in the created
    // list.
    write(in("Mabase.mdb"), "the school's pupils");
    write(in("GARCON.bmp"), "our own boy picture");
    write(in("Database/Defbase.mdb"), "an older example");
    write(in("PHOTOS/12.bmp"), "a photo");
    // A broken link stands where FILLE.bmp goes: it is not written through.
    ASSERT_TRUE(QFile::link(tmp.filePath("nowhere/girl.bmp"), in("FILLE.bmp")));

    const FolderPreparation prep = prepareProgramFolder(folder, dataFolder());
    EXPECT_TRUE(prep.usable);
    EXPECT_TRUE(prep.problems.isEmpty()) << prep.problems.join('\n').toStdString();
    EXPECT_EQ(prep.created, QStringList{in("DOCUMENTS")});
    EXPECT_TRUE(prep.copied.isEmpty());
    EXPECT_EQ(read(in("Mabase.mdb")), "the school's pupils");
    EXPECT_EQ(read(in("GARCON.bmp")), "our own boy picture");
    EXPECT_EQ(read(in("Database/Defbase.mdb")), "an older example");
    EXPECT_EQ(read(in("PHOTOS/12.bmp")), "a photo");
    // exists() follows links and would be false for this name, so the link has to be tested as a
    // link. Its target must still be absent too: a copy written through it would have shown up
    // there.
    EXPECT_TRUE(QFileInfo(in("FILLE.bmp")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("nowhere/girl.bmp")));
    // With a database in service, the example is not put beside it.
    EXPECT_FALSE(QFileInfo::exists(in("Defbase.mdb")));
    EXPECT_EQ(contents(folder), QStringList({"DOCUMENTS/", "Database/", "Database/Defbase.mdb", "FILLE.bmp",
                                             "GARCON.bmp", "Mabase.mdb", "PHOTOS/", "PHOTOS/12.bmp"}));
}

TEST_F(ProgramFolderTest, ProblemsAreReportedAndWhatCanBeDoneIsDone)
{
    // The installed files are missing: the folders are made, the problem named once per file.
    const QString nothing = tmp.filePath(QStringLiteral("nothing"));
    FolderPreparation prep = prepareProgramFolder(folder, nothing);
    EXPECT_TRUE(prep.usable);
    EXPECT_EQ(contents(folder), QStringList({"DOCUMENTS/", "Database/", "PHOTOS/"}));
    const QString missing = QStringLiteral("Le fichier « %1/%2 », livré avec le logiciel, est introuvable.");
    // Defbase.mdb has two destinations but appears once, so there are three problems where a full
    // preparation makes four copies. The order is compared as well.
    EXPECT_EQ(prep.problems, QStringList({missing.arg(nothing, "Defbase.mdb"), missing.arg(nothing, "GARCON.bmp"),
                                          missing.arg(nothing, "FILLE.bmp")}));
    EXPECT_EQ(preparationMessage(folder, prep),
              QStringLiteral("Le dossier du programme « %1 »\n\rn'a pas pu être entièrement préparé :\n\r\n\r- ")
                      .arg(folder) +
                  prep.problems.join(QStringLiteral("\n\r- ")));

    // A file where a sub-folder goes: the rest is prepared.
    QDir(folder).removeRecursively();
    // The folder was just removed with all it held, so this write recreates it with PHOTOS as its
    // only entry, now a plain file.
    write(in("PHOTOS"), "not a folder");
    prep = prepareProgramFolder(folder, dataFolder());
    // The result stays usable when one part fails: the flag speaks of the program folder itself,
    // and the parts that failed are listed as problems. It turns false further down, where a file
    // takes the place of the whole folder.
    EXPECT_TRUE(prep.usable);
    EXPECT_EQ(prep.problems, QStringList{QStringLiteral("« %1 » existe déjà mais n'est pas un dossier.").arg(in("PHOTOS"))});
    EXPECT_EQ(read(in("PHOTOS")), "not a folder");
    EXPECT_EQ(read(in("Database/Defbase.mdb")), "example database");

    // A file where the program folder goes: nothing can be done there.
    const QString file = tmp.filePath(QStringLiteral("a file"));
    write(file, "x");
    prep = prepareProgramFolder(file, dataFolder());
    EXPECT_FALSE(prep.usable);
    EXPECT_EQ(read(file), "x");
    // Only the end of the message is compared: the reason, then the advice on how to name another
    // folder, which the message for a usable folder does not carry.
    EXPECT_TRUE(preparationMessage(file, prep).endsWith(
        QStringLiteral("n'est pas un dossier.\n\r\n\rIndiquez un autre dossier avec l'option --dossier\n\r"
                       "ou la variable TIVOLAN_DOSSIER.")));
}

TEST(ProgramFolderChoice, OptionThenVariableThenCurrentFolderHoldingADatabaseThenHome)
{
    QTemporaryDir tmp;
    // This folder lies inside the one called plain below. The last case therefore also shows that
    // a database in a sub-folder does not count: only the current folder itself is looked at.
    const QString withBase = tmp.filePath(QStringLiteral("école"));
    write(withBase + QStringLiteral("/Mabase.mdb"), "db");
    // Not created on disk, so the choice has to return a path without requiring that it exists.
    const QString home = tmp.filePath(QStringLiteral("home"));
    const QString plain = tmp.path();

    struct Case {
        QString given, environment, current, expected;
    };
    // An empty text stands for an option or variable that was not given. Relative names are
    // resolved against the current folder, so "sous" becomes plain + "/sous", and dots are folded,
    // so "/env/../ecole" becomes "/ecole". The first row fills three sources at once and the
    // option wins.
    const QList<Case> cases = {
        {"/srv/ecole", "/env", withBase, "/srv/ecole"},
        {"ecole", "", plain, plain + "/ecole"},
        {"", "/env/../ecole", withBase, "/ecole"},
        {"", "sous", plain, plain + "/sous"},
        {"", "", withBase, withBase},
        {"", "", plain, home + "/TIVOLAN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseProgramFolder(c.given, c.environment, c.current, home), c.expected)
            << c.given.toStdString() << " | " << c.environment.toStdString() << " | " << c.current.toStdString();

    // Installed files: <prefix>/bin gives <prefix>/share/tivolan, whatever the prefix.
    EXPECT_EQ(installedDataFolder("/usr/bin"), "/usr/share/tivolan");
    // The trailing slash must not count as a level of its own: the bin part is still what gets
    // replaced by share/tivolan.
    EXPECT_EQ(installedDataFolder("/tmp/unpacked/usr/bin/"), "/tmp/unpacked/usr/share/tivolan");
}

TEST(CommandLineTest, OptionsAndMistakes)
{
    struct Case {
        QStringList arguments;
        bool help, version, prepareOnly;
        QString folder, error;
    };
    // The short and long forms must give the same result, as must a value after a space and one
    // after an equals sign. An empty value after the equals sign is refused with the same message
    // as no value at all.
    const QList<Case> cases = {
        {{}, false, false, false, "", ""},
        {{"--help"}, true, false, false, "", ""},
        {{"-h"}, true, false, false, "", ""},
        {{"--version"}, false, true, false, "", ""},
        {{"-v"}, false, true, false, "", ""},
        {{"--dossier", "/srv/école"}, false, false, false, "/srv/école", ""},
        {{"--dossier=ici"}, false, false, false, "ici", ""},
        {{"--preparer-seulement", "-d", "la"}, false, false, true, "la", ""},
        {{"--dossier"}, false, false, false, "", "L'option --dossier demande un nom de dossier."},
        {{"--dossier="}, false, false, false, "", "L'option --dossier demande un nom de dossier."},
        {{"--inconnue"}, false, false, false, "", "Option inconnue : --inconnue"},
        {{"Mabase.mdb"}, false, false, false, "", "Argument inattendu : Mabase.mdb"},
    };
    for (const Case &c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(line.prepareOnly, c.prepareOnly);
        EXPECT_EQ(line.error, c.error);
        // The folder is compared only for a line without mistakes; after an error its value is
        // left open.
        if (c.error.isEmpty())
            EXPECT_EQ(line.folder, c.folder);
    }
    for (const char *option : {"--dossier", "--preparer-seulement", "--help", "--version", "TIVOLAN_DOSSIER"})
        EXPECT_TRUE(helpText().contains(QString::fromLatin1(option))) << option;
}

TEST(CommandLineTest, ActionsTheirArgumentsAndSwitches)
{
    const auto done = [](const ActionRequest &, const ActionOutput &) { return kActionDone; };
    // The two numbers are the least and most arguments an action takes, and the list after them
    // holds the switches it accepts. With 0 and 1, the "b" in "--sauvegarder a b" is one too many;
    // with 2 and 2, a lone "vieux.mdb" is one too few.
    const QList<Action> table = {
        {"sauvegarder", "[FICHIER]", "Copie la base.", 0, 1, {}, done},
        {"convertir", "ANCIEN NOUVEAU", "Convertit.", 2, 2, {}, done},
        {"exporter", "DOCUMENT FICHIER | --liste", "Exporte.", 0, 2, {QStringLiteral("liste")}, done},
    };
    struct Case {
        QStringList arguments;
        QString action;
        QStringList actionArguments, flags;
        QString folder, error;
    };
    // An option ends the arguments of an action: in "--exporter classe:CP cp.pdf -d la", "la"
    // becomes the folder and not a third argument. A switch from the table is known even without
    // its action, so "--liste" alone gets its own message instead of the one for unknown options.
    const QList<Case> cases = {
        {{"--sauvegarder"}, "sauvegarder", {}, {}, "", ""},
        {{"--sauvegarder", "clé/copie.mdb", "--dossier", "/srv/école"}, "sauvegarder", {"clé/copie.mdb"}, {}, "/srv/école", ""},
        {{"--convertir", "vieux.mdb", "neuf.mdb"}, "convertir", {"vieux.mdb", "neuf.mdb"}, {}, "", ""},
        {{"--exporter", "--liste"}, "exporter", {}, {"liste"}, "", ""},
        {{"--exporter", "classe:CP", "cp.pdf", "-d", "la"}, "exporter", {"classe:CP", "cp.pdf"}, {}, "la", ""},
        {{"--convertir", "vieux.mdb"}, "convertir", {}, {}, "",
         "Argument manquant.\nUtilisation : tivolan --convertir ANCIEN NOUVEAU"},
        {{"--sauvegarder", "a", "b"}, "sauvegarder", {}, {}, "", "Argument inattendu : b\nUtilisation : tivolan --sauvegarder [FICHIER]"},
        {{"--sauvegarder", "--convertir"}, "", {}, {}, "", "Une seule action à la fois : --sauvegarder, --convertir."},
        {{"--liste"}, "", {}, {}, "", "L'option --liste ne s'emploie qu'avec une action."},
        {{"--sauvegarder", "--liste"}, "sauvegarder", {}, {}, "", "L'option --liste ne s'emploie pas avec --sauvegarder."},
        {{"--sauvegarder", "--preparer-seulement"}, "sauvegarder", {}, {}, "",
         "L'option --preparer-seulement ne s'emploie pas avec --sauvegarder."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine line = parseCommandLine(c.arguments, table);
        EXPECT_EQ(line.error, c.error);
        // A row with an error ends here, since the other fields matter only for a line that was
        // accepted.
        if (!c.error.isEmpty())
            continue;
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.arguments, c.actionArguments);
        EXPECT_EQ(line.flags, c.flags);
        EXPECT_EQ(line.folder, c.folder);
    }
    const QString help = helpText(table);
    EXPECT_TRUE(help.contains(QStringLiteral("\n  --exporter DOCUMENT FICHIER | --liste\n      Exporte.\n"))) << help.toStdString();
}

TEST(CommandLineTest, TheAboutWindowShowsTheVersionTheCommandLineGives)
{
    QWidget parent;
    tivolan::dashboard::showAbout(&parent);
    auto *about = parent.findChild<QWidget *>(QStringLiteral("apropos"));
    // Has to stop the test on failure, because the next line goes through the pointer.
    ASSERT_NE(about, nullptr);
    const QString label = about->findChild<QLabel *>(QStringLiteral("Label2"))->text();
    // section() gives the first line of the label without its line break, while the version text
    // ends with one, so it is added back before comparing.
    EXPECT_EQ(label.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n'), versionText());
    EXPECT_TRUE(versionText().startsWith(QStringLiteral("TIVOLAN version ")));
}
