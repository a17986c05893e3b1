// What the program finds in its folder when it starts: work files left by
// an interrupted operation, a journal beside the database, a damaged
// database, a network share, a folder it cannot write; and the automatic
// copies it makes once a day.
#include "maintenance/auto_copies.h"
#include "maintenance/copies_keeping.h"
#include "maintenance/database_files.h"
#include "maintenance/startup_checks.h"
#include "store/connection.h"
#include "store/database_copy.h"
#include "store/readers.h"
#include "store/writers.h"
#include "support/db_fixture.h"
#include "support/files.h"
#include "support/scripted_dialogs.h"
#include "support/sqlite_seam.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

using namespace tivolan;
using tivolan::testing::contents;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;
using tivolan::testing::writeFile;

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 0, 0));

void makeDb(const QString &path, const QString &mark, int pupils = 0)
{
    store::Connection::create(path);
    store::Connection c(path);
    c.transaction([&] {
        store::insertRow(c, store::t::Classes, {{"Code_Classe", "A"}, {"Nom_Classe", mark}});
        for (int i = 0; i < pupils; ++i)
            store::insertRow(c, store::t::Eleves, {{"NOMS", QStringLiteral("ÉLÈVE %1").arg(i)}, {"Prénoms", "Zoé"},
                                                   {"Observations", QString(60, QLatin1Char('y'))}});
    });
}

QString markOf(const QString &path)
{
    try {
        store::Connection c(path);
        const auto classes = store::readClasses(c);
        return classes.isEmpty() ? QStringLiteral("(vide)") : classes.first().nom;
    } catch (const store::StoreError &) {
        return {};
    }
}

void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Every file below the folder, by its path inside it.
QStringList allFiles(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

struct Folder {
    DbFixture fx;
    Folder()
    {
        QDir(fx.folder()).mkpath(QStringLiteral("Database/Copies automatiques"));
        makeDb(fx.dbPath(), "service", 3);
    }
    QString path(const QString &relative) const { return fx.path(relative); }
};

} // namespace

TEST(StartUp, WorkFilesLeftByInterruptedOperationsAreRemoved)
{
    Folder f;
    const QStringList kept{"Mabase.mdb", "Basedu14-12-26.mdb", "Database/Copie.mdb", "Database/notes.txt",
                           "Mabase.BAK"};
    makeDb(f.path("Basedu14-12-26.mdb"), "ancienne");
    makeDb(f.path("Database/Copie.mdb"), "copie");
    makeDb(f.path("Mabase.BAK"), "mise de côté"); // a former database, not a second name
    writeFile(f.path("Database/notes.txt"), "");
    const QStringList leftovers{"Basedu15-12-26.mdb.en-cours", "Basedu15-12-26.mdb.en-cours-journal",
                                "Database/Copie.mdb.en-cours", "Database/Avant passage 2026-2027.mdb.en-cours",
                                "Database/Avant passage 2026-2027.mdb.en-cours-journal",
                                "Database/Copies automatiques/Copie automatique 2026-12-15.mdb.en-cours",
                                "Basedu13-12-26.mdb", "Database/Copiedu15-12-26.mdb", "Database/Basedu15-12-26.mdb"};
    for (const QString &name : leftovers)
        writeFile(f.path(name), name.endsWith(".mdb") ? QByteArray() : QByteArray("moitié de copie"));
    // A link named like a work file is not the program's: left alone, its target too.
    ASSERT_TRUE(QFile::link(f.fx.dbPath(), f.path("Lien.en-cours")));

    const QStringList removed = maintenance::removeWorkFiles(f.fx.folder());
    EXPECT_EQ(removed.size(), leftovers.size());
    QStringList expected = kept;
    expected << "Lien.en-cours";
    expected.sort();
    EXPECT_EQ(allFiles(f.fx.folder()), expected);
    EXPECT_EQ(markOf(f.fx.dbPath()), "service");
    EXPECT_EQ(markOf(f.path("Mabase.BAK")), "mise de côté");

    // A second name of the database in service left by a compaction stopped at its end.
    ASSERT_TRUE(QFile::remove(f.path("Mabase.BAK")));
    ASSERT_EQ(::link(QFile::encodeName(f.fx.dbPath()).constData(), QFile::encodeName(f.path("Mabase.BAK")).constData()), 0);
    EXPECT_EQ(maintenance::removeWorkFiles(f.fx.folder()).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(f.path("Mabase.BAK")));
    EXPECT_EQ(markOf(f.fx.dbPath()), "service");
}

// Every commit is on the disk when it returns: the engine syncs the folder
// after deleting the journal, so that no power cut can bring it back.
TEST(Durability, EveryCommitSyncsTheFolderAfterTheJournalGoes)
{
    tivolan::testing::installSqliteSeam();
    DbFixture fx;
    makeDb(fx.dbPath(), "service");
    store::Connection c(fx.dbPath());
    tivolan::testing::takeEngineDeletions();
    c.transaction([&] { store::insertRow(c, store::t::Eleves, {{"NOMS", "ABEL"}}); });
    c.exec("UPDATE Elèves SET Prénoms = ?", {"Léa"}); // a write outside an explicit transaction
    const auto deletions = tivolan::testing::takeEngineDeletions();
    int journals = 0;
    for (const auto &d : deletions)
        if (QString::fromStdString(d.name).endsWith("Mabase.mdb-journal")) {
            ++journals;
            EXPECT_TRUE(d.folderSynced);
        }
    EXPECT_EQ(journals, 2);
    QSqlQuery q = c.exec("PRAGMA journal_mode");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "delete"); // a closed database stays one file
}

namespace {

// Leaves beside `path` the journal of a transaction caught halfway, as a
// kill or a power cut leaves it: the pages changed are already in the file.
void leaveHotJournal(const QString &folder, const QString &path)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA cache_size = 2", nullptr, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN; UPDATE Elèves SET Observations = 'changé en cours de route'", nullptr, nullptr, nullptr), SQLITE_OK);
    // The moment of the stop, copied as it stands on the disk.
    const QString stopped = folder + "/arret";
    QDir().mkpath(stopped);
    QFile::copy(path, stopped + "/Mabase.mdb");
    QFile::copy(path + "-journal", stopped + "/Mabase.mdb-journal");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

// A journal found beside the database (here beside a database put back by
// hand) is kept aside with the database before anything opens them, and the
// user is told; the message never advises replacing the file by hand.
TEST(StartUp, AJournalBesideTheDatabaseIsKeptAsideWithAMessage)
{
    QTemporaryDir scratch;
    makeDb(scratch.filePath("ancienne.mdb"), "ancienne", 400);
    leaveHotJournal(scratch.path(), scratch.filePath("ancienne.mdb"));
    ASSERT_TRUE(QFileInfo::exists(scratch.filePath("arret/Mabase.mdb-journal")));

    Folder f;
    ASSERT_TRUE(QFile::remove(f.fx.dbPath()));
    // The journal of the stopped transaction, and beside it a database put back by hand.
    makeDb(f.fx.dbPath(), "remise à la main", 400);
    ASSERT_TRUE(QFile::copy(scratch.filePath("arret/Mabase.mdb-journal"), f.path("Mabase.mdb-journal")));
    const QByteArray database = contents(f.fx.dbPath());
    const QByteArray journal = contents(f.path("Mabase.mdb-journal"));
    ASSERT_TRUE(maintenance::hasHotJournal(f.fx.folder()));

    ScriptedDialogs d;
    const FixedClock clock(kNow);
    EXPECT_TRUE(maintenance::runStartupChecks(d, clock, f.fx.folder()));
    ASSERT_EQ(d.shown.size(), 1);
    EXPECT_EQ(d.shown[0].title, "Opération interrompue");
    EXPECT_TRUE(d.shown[0].text.contains(QDir::toNativeSeparators(f.path("Database/Reprisedu15-12-26.mdb"))));
    EXPECT_TRUE(d.shown[0].text.contains("Ne remplacez jamais le fichier \"Mabase.mdb\" à la main"));
    EXPECT_FALSE(d.shown[0].text.contains("gestionnaire de fichiers"));
    EXPECT_EQ(contents(f.path("Database/Reprisedu15-12-26.mdb")), database);
    EXPECT_EQ(contents(f.path("Database/Reprisedu15-12-26.mdb-journal")), journal);
    // Nothing was opened yet: the pair found is still there as it was.
    EXPECT_EQ(contents(f.fx.dbPath()), database);
    EXPECT_EQ(contents(f.path("Mabase.mdb-journal")), journal);
}

TEST(StartUp, NetworkSharesAreToldFromTheMountTable)
{
    const QByteArray table = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                             "//mairie/ecole /mnt/mairie cifs rw,vers=3.0 0 0\n"
                             "srv:/export /mnt/nfs nfs4 rw 0 0\n"
                             "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid 0 0\n"
                             "/dev/sdb1 /mnt/mairie/cle\\040usb vfat rw 0 0\n"
                             "/dev/sdc1 /media/cle fuseblk rw 0 0\n";
    struct Case {
        const char *path;
        const char *type;
    };
    for (const Case &c : {Case{"/home/ecole/TIVOLAN", ""}, Case{"/mnt/mairie/TIVOLAN", "cifs"}, Case{"/mnt/mairie", "cifs"},
                          Case{"/mnt/nfs/a/b", "nfs4"}, Case{"/run/user/1000/gvfs/smb-share:server=mairie,share=ecole", "fuse.gvfsd-fuse"},
                          Case{"/mnt/mairie/cle usb/TIVOLAN", ""}, Case{"/mnt/mairiebis", ""}, Case{"/media/cle/TIVOLAN", ""}})
        EXPECT_EQ(maintenance::networkFileSystem(QString::fromUtf8(c.path), table), QString::fromLatin1(c.type)) << c.path;
}

// A damaged database is told at the start, with the last sound copy offered;
// the damaged file is kept byte for byte.
TEST(StartUp, ADamagedDatabaseIsToldAndTheLastSoundCopyOffered)
{
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        Folder f;
        ASSERT_TRUE(QFile::remove(f.fx.dbPath()));
        makeDb(f.fx.dbPath(), "service", 600);
        makeDb(f.path("Database/Copie ancienne.mdb"), "ancienne");
        makeDb(f.path("Database/Copie.mdb"), "copie", 2);
        setModified(f.path("Database/Copie ancienne.mdb"), QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
        writeFile(f.path("Database/Abîmée.mdb"), "pas une base");
        {
            // A page of the pupils' table scribbled over.
            QFile db(f.fx.dbPath());
            ASSERT_TRUE(db.open(QIODevice::ReadWrite));
            ASSERT_TRUE(db.seek(db.size() - 4096 * 3));
            db.write(QByteArray(200, '\x5a'));
        }
        ASSERT_TRUE(store::checkDatabaseFile(f.fx.dbPath()));
        const QByteArray damaged = contents(f.fx.dbPath());
        ScriptedDialogs d;
        d.answer(answer);
        const FixedClock clock(kNow);
        EXPECT_TRUE(maintenance::runStartupChecks(d, clock, f.fx.folder()));
        ASSERT_GE(d.shown.size(), 1);
        EXPECT_EQ(d.shown[0].title, "Base de données endommagée");
        EXPECT_EQ(d.shown[0].buttons, Buttons::YesNo);
        EXPECT_TRUE(d.shown[0].text.contains(QDir::toNativeSeparators(f.path("Database/Copie.mdb"))));
        EXPECT_TRUE(d.shown[0].text.contains(", 2 élèves"));
        if (answer == Answer::Yes) {
            EXPECT_EQ(markOf(f.fx.dbPath()), "copie");
            EXPECT_EQ(contents(f.path("Database/Basedu15-12-26.mdb")), damaged);
        } else {
            EXPECT_EQ(contents(f.fx.dbPath()), damaged);
            EXPECT_EQ(d.shown.size(), 1);
        }
    }
}

TEST(StartUp, AFolderThatCannotBeWrittenIsToldOnce)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("ecole");
    QDir().mkpath(folder);
    bool mounted = false;
    if (::geteuid() == 0) {
        // Root writes through any permission: a file system mounted read-only instead.
#ifdef Q_OS_LINUX
        mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY, "size=1m") == 0;
#endif
        if (!mounted)
            GTEST_SKIP() << "root writes everywhere and no read-only file system can be mounted here";
    } else {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ScriptedDialogs d;
    const FixedClock clock(kNow);
    EXPECT_TRUE(maintenance::runStartupChecks(d, clock, folder));
#ifdef Q_OS_LINUX
    if (mounted)
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
#endif
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(d.shown.size(), 1);
    EXPECT_EQ(d.shown[0].title, "Dossier protégé en écriture");
    EXPECT_EQ(d.shown[0].icon, Icon::Exclamation);
}

// One automatic copy a day, at the first start; copies older than the
// keeping time go, but never the newest sound one.
TEST(AutomaticCopies, OneADayKeptForTheirTimeAndNeverTheLastSoundOne)
{
    Folder f;
    const auto dayCopy = [&](const QDate &day) {
        return f.path("Database/Copies automatiques/Copie automatique " + day.toString("yyyy-MM-dd") + ".mdb");
    };
    const FixedClock clock(kNow);
    ScriptedDialogs d;
    EXPECT_TRUE(maintenance::runStartupChecks(d, clock, f.fx.folder()));
    EXPECT_TRUE(d.shown.isEmpty());
    EXPECT_EQ(markOf(dayCopy(kNow.date())), "service");
    const QByteArray first = contents(dayCopy(kNow.date()));
    // The second start of the day makes none.
    {
        store::Connection c(f.fx.dbPath());
        c.exec("UPDATE Classes SET Nom_Classe = 'changée'");
    }
    EXPECT_FALSE(maintenance::makeDailyCopy(f.fx.folder(), kNow.addSecs(3600)));
    EXPECT_EQ(contents(dayCopy(kNow.date())), first);

    // A copy every day for 40 days: 30 days kept by default.
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(maintenance::makeDailyCopy(f.fx.folder(), kNow.addDays(i)));
    const QDate last = kNow.date().addDays(40);
    QStringList names = QDir(f.path("Database/Copies automatiques")).entryList({"*.mdb"}, QDir::Files, QDir::Name);
    EXPECT_EQ(names.size(), 31);
    EXPECT_EQ(names.first(), "Copie automatique " + last.addDays(-30).toString("yyyy-MM-dd") + ".mdb");

    ASSERT_FALSE(maintenance::setKeptDays(f.fx.folder(), 5));
    EXPECT_EQ(maintenance::keptDays(f.fx.folder()), 5);
    EXPECT_EQ(maintenance::rotateAutomaticCopies(f.fx.folder(), last, 5).size(), 25);

    // Long after, with the newest copies damaged: the newest sound one stays.
    writeFile(dayCopy(last), "abîmée");
    writeFile(dayCopy(last.addDays(-1)), "abîmée");
    maintenance::rotateAutomaticCopies(f.fx.folder(), last.addDays(365), 5);
    names = QDir(f.path("Database/Copies automatiques")).entryList({"*.mdb"}, QDir::Files, QDir::Name);
    EXPECT_EQ(names, QStringList{"Copie automatique " + last.addDays(-2).toString("yyyy-MM-dd") + ".mdb"});
}

TEST(AutomaticCopies, TheKeepingTimeIsSetFromTheMenuAndAWrongAnswerIsAskedAgain)
{
    Folder f;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(maintenance::makeDailyCopy(f.fx.folder(), kNow.addDays(i)));
    const FixedClock clock(kNow.addDays(9));

    ScriptedDialogs cancelled;
    cancelled.type(std::nullopt);
    maintenance::askKeptDays(cancelled, clock, f.fx.folder());
    EXPECT_EQ(cancelled.shown.size(), 1);
    EXPECT_EQ(cancelled.shown[0].proposed, "30");
    EXPECT_FALSE(QFile::exists(f.path("Database/Copies automatiques/conservation.txt")));

    ScriptedDialogs d;
    for (const char *typed : {"douze", "0", " 3 "})
        d.type(QString::fromUtf8(typed));
    maintenance::askKeptDays(d, clock, f.fx.folder());
    ASSERT_EQ(d.shown.size(), 6);
    EXPECT_EQ(d.shown[1].icon, Icon::Exclamation);
    EXPECT_TRUE(d.shown[1].text.startsWith("« douze » n'est pas un nombre de jours de 1 à 3650."));
    EXPECT_EQ(d.shown[2].proposed, "douze");
    EXPECT_EQ(d.shown[5].text, "Les copies automatiques sont gardées 3 jours.\n\r6 copies plus anciennes ont été supprimées.");
    EXPECT_EQ(maintenance::keptDays(f.fx.folder()), 3);
    EXPECT_EQ(QDir(f.path("Database/Copies automatiques")).entryList({"*.mdb"}, QDir::Files).size(), 4);
}

TEST(AutomaticCopies, TheRestoreListShowsEveryCopyNewestFirst)
{
    Folder f;
    makeDb(f.path("Database/Copie.mdb"), "copie", 2);
    setModified(f.path("Database/Copie.mdb"), QDateTime(QDate(2026, 9, 2), QTime(8, 0)));
    ASSERT_TRUE(maintenance::makeDailyCopy(f.fx.folder(), kNow));
    writeFile(f.path("Database/Abîmée.mdb"), "pas une base");
    const auto copies = maintenance::listCopies(f.fx.folder());
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0].name, "Copies automatiques/Copie automatique 2026-12-15.mdb");
    EXPECT_EQ(copies[0].pupils, 3);
    EXPECT_EQ(copies[1].name, "Copie.mdb");
    EXPECT_EQ(copies[1].pupils, 2);
}

// Mabase.mdb as a link to a file elsewhere: every operation refuses it the
// same way, and neither the link nor the linked file is changed.
TEST(LinkedDatabase, EveryOperationRefusesIt)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("Mabase.mdb");
    makeDb(target, "ailleurs");
    const QByteArray before = contents(target);
    DbFixture fx;
    QDir(fx.folder()).mkdir("Database");
    makeDb(fx.path("Database/Copie.mdb"), "copie");
    ASSERT_TRUE(QFile::link(target, fx.dbPath()));
    const FixedClock clock(kNow);

    try {
        store::Connection c(fx.dbPath());
        ADD_FAILURE() << "a linked database was opened";
    } catch (const store::StoreError &e) {
        EXPECT_EQ(e.kind, store::StoreError::Linked);
        EXPECT_TRUE(store::describe(e).contains("est un lien symbolique"));
    }
    {
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        d.type("Sauvegarde.mdb");
        maintenance::backupDatabase(d, clock, fx.folder());
        EXPECT_EQ(d.shown.last().icon, Icon::Critical);
        EXPECT_TRUE(d.shown.last().text.contains("lien symbolique")) << d.shown.last().text.toStdString();
    }
    {
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        EXPECT_FALSE(maintenance::compactDatabase(d, clock, fx.folder()).reload);
        EXPECT_TRUE(d.shown.last().text.contains("lien symbolique")) << d.shown.last().text.toStdString();
    }
    {
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        d.type("Copie.mdb");
        EXPECT_FALSE(maintenance::restoreDatabase(d, clock, fx.folder()).reload);
        EXPECT_TRUE(d.shown.last().text.contains("lien symbolique")) << d.shown.last().text.toStdString();
    }
    EXPECT_TRUE(QFileInfo(fx.dbPath()).isSymLink());
    EXPECT_EQ(contents(target), before);
    EXPECT_EQ(QDir(fx.path("Database")).entryList(QDir::Files), QStringList{"Copie.mdb"});
    EXPECT_EQ(QDir(fx.folder()).entryList(QDir::Files | QDir::System), QStringList{"Mabase.mdb"});
}
