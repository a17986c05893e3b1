// `tivolan --sauvegarder` and `tivolan --recuperer`: what they print, what
// they write, and that they change nothing on any error.
#include "app/action_backup.h"
#include "app/command_line.h"
#include "app/instance_lock.h"
#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/writers.h"
#include "support/files.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::contents;
using tivolan::testing::writeFile;

namespace {

// The fixed moment makes the copy names predictable: 15-12-26 from the date, and 22h30m00 added
// when the name with the date alone is taken.
const FixedClock kClock(QDateTime(QDate(2026, 12, 15), QTime(22, 30, 0)));

// The mark is stored as the name of the one class added, so markOf() can tell later which database
// a file came from, even after it was copied or renamed.
void makeDb(const QString &path, const QString &mark)
{
    store::Connection::create(path);
    store::Connection c(path);
    store::insertRow(c, store::t::Classes, {{"Code_Classe", "A"}, {"Nom_Classe", mark}});
}

// A StoreError becomes an empty string, so a file that is no database shows up as a failed
// comparison and not as an exception.
QString markOf(const QString &path)
{
    try {
        store::Connection c(path);
        return store::readClasses(c).value(0).nom;
    } catch (const store::StoreError &) {
        return {};
    }
}

struct ActionRun {
    int code = -1;
    QString out;
    QString err;
};

// A school folder with its database marked "service" and an empty Database subfolder for the
// copies. The shell folder is a separate one, so that a relative path resolved against the wrong
// folder is noticed.
struct Folder {
    QTemporaryDir dir;
    QTemporaryDir shell; // the folder the command is typed in
    Folder()
    {
        QDir(dir.path()).mkdir("Database");
        makeDb(path("Mabase.mdb"), "service");
    }
    QString path(const QString &relative) const { return QDir(dir.path()).filePath(relative); }
    // Calls the action in the test's own process and collects its two output streams in r. Any
    // name other than sauvegarder runs the restore, so a misspelt action would not be reported
    // here.
    ActionRun run(const QString &action, const QStringList &arguments) const
    {
        ActionRun r;
        const app::ActionRequest request{dir.path(), arguments, {}};
        const app::ActionOutput output{[&r](const QString &t) { r.out += t; }, [&r](const QString &t) { r.err += t; }};
        r.code = action == "sauvegarder" ? app::backupAction(request, output, kClock, shell.path())
                                         : app::restoreAction(request, output, kClock, shell.path());
        return r;
    }
    // Sorted by name, where "-" comes before ".": the copy with the time is listed ahead of the
    // one with the date alone.
    QStringList copies() const { return QDir(path("Database")).entryList(QDir::Files, QDir::Name); }
};

} // namespace

TEST(CommandLine, BackupAndRestoreAreActions)
{
    const auto backup = app::parseCommandLine({"--sauvegarder", "--dossier", "/ecole"});
    EXPECT_TRUE(backup.error.isEmpty());
    EXPECT_EQ(backup.action, "sauvegarder");
    EXPECT_EQ(backup.folder, "/ecole");
    EXPECT_EQ(app::parseCommandLine({"--recuperer", "Copie.mdb"}).arguments, QStringList{"Copie.mdb"});
    EXPECT_FALSE(app::parseCommandLine({"--recuperer"}).error.isEmpty());
    EXPECT_FALSE(app::parseCommandLine({"--sauvegarder", "a", "b"}).error.isEmpty());
    EXPECT_TRUE(app::helpText().contains("--recuperer COPIE"));
}

TEST(BackupAction, WritesAVerifiedCopyUnderANewNameEachTime)
{
    Folder f;
    ActionRun r = f.run("sauvegarder", {});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QDir::toNativeSeparators(f.path("Database/Copiedu15-12-26.mdb")) + "\n");
    EXPECT_TRUE(r.err.isEmpty());
    // The clock has not moved, so the date name is taken; the time is added and the first copy
    // stays.
    r = f.run("sauvegarder", {});
    EXPECT_EQ(r.out, QDir::toNativeSeparators(f.path("Database/Copiedu15-12-26-22h30m00.mdb")) + "\n");
    EXPECT_EQ(f.copies(), (QStringList{"Copiedu15-12-26-22h30m00.mdb", "Copiedu15-12-26.mdb"}));

    // To a file named on the command line (relative to the shell's folder), or into a folder.
    r = f.run("sauvegarder", {"cle.mdb"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(markOf(QDir(f.shell.path()).filePath("cle.mdb")), "service");
    // USB has to exist before the run: an existing folder receives a copy under the dated name,
    // whereas cle.mdb above was taken as the name of the file itself.
    QDir(f.shell.path()).mkdir("USB");
    r = f.run("sauvegarder", {"USB"});
    EXPECT_EQ(r.out, QDir::toNativeSeparators(QDir(f.shell.path()).filePath("USB/Copiedu15-12-26.mdb")) + "\n");
}

TEST(BackupAction, RefusesAndWritesNothing)
{
    Folder f;
    writeFile(QDir(f.shell.path()).filePath("existe.mdb"), "déjà là");
    ActionRun r = f.run("sauvegarder", {"existe.mdb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("existe déjà")) << r.err.toStdString();
    EXPECT_EQ(contents(QDir(f.shell.path()).filePath("existe.mdb")), "déjà là");

    // While the program holds the folder.
    QLockFile held(f.path(InstanceLock::fileName()));
    ASSERT_TRUE(held.tryLock(0));
    r = f.run("sauvegarder", {});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("TIVOLAN est ouvert")) << r.err.toStdString();
    r = f.run("recuperer", {"Copie.mdb"});
    EXPECT_EQ(r.code, 1);
    // Released here, or the refusals below would come from the lock and not from the missing or
    // linked database.
    held.unlock();
    EXPECT_TRUE(f.copies().isEmpty());

    // No database, or a link in its place.
    QFile::remove(f.path("Mabase.mdb"));
    EXPECT_EQ(f.run("sauvegarder", {}).code, 1);
    // The link leads to a real database, so the refusal can only come from the link itself.
    makeDb(f.path("ailleurs.mdb"), "ailleurs");
    ASSERT_TRUE(QFile::link(f.path("ailleurs.mdb"), f.path("Mabase.mdb")));
    r = f.run("sauvegarder", {});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("lien symbolique"));
    EXPECT_TRUE(f.copies().isEmpty());
}

TEST(RestoreAction, SavesTheDatabaseInServiceFirstThenPutsTheCopyBack)
{
    Folder f;
    makeDb(f.path("Database/Copie.mdb"), "copie");
    // A bare name is found in the Database folder; the shell folder holds no Copie.mdb.
    ActionRun r = f.run("recuperer", {"Copie.mdb"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QDir::toNativeSeparators(f.path("Database/Basedu15-12-26.mdb")) + "\n");
    EXPECT_EQ(markOf(f.path("Mabase.mdb")), "copie");
    // Undone by restoring the copy it printed, given as a path.
    r = f.run("recuperer", {f.path("Database/Basedu15-12-26.mdb")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The date name belongs to the copy being restored, so this second safety copy takes the time
    // and leaves the first one whole.
    EXPECT_EQ(r.out, QDir::toNativeSeparators(f.path("Database/Basedu15-12-26-22h30m00.mdb")) + "\n");
    EXPECT_EQ(markOf(f.path("Mabase.mdb")), "service");
    EXPECT_EQ(markOf(f.path("Database/Copie.mdb")), "copie");
}

TEST(RestoreAction, RefusesAMissingOrForeignCopyAndChangesNothing)
{
    Folder f;
    writeFile(f.path("Database/Etrangere.mdb"), "pas une base");
    const QByteArray before = contents(f.path("Mabase.mdb"));
    // In turn: a file that does not exist, one that is not a database, and the database in service
    // itself.
    for (const QString &copy : QStringList{"Absente.mdb", "Etrangere.mdb", f.path("Mabase.mdb")}) {
        const ActionRun r = f.run("recuperer", {copy});
        EXPECT_EQ(r.code, 1) << copy.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("tivolan --recuperer : ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith("Rien n'a été modifié.\n"));
    }
    EXPECT_EQ(contents(f.path("Mabase.mdb")), before);
    // A refused restore leaves no Basedu copy behind either.
    EXPECT_EQ(f.copies(), QStringList{"Etrangere.mdb"});
}
