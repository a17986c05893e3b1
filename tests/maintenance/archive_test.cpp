// The register of removed pupils through the file operations: compaction,
// anonymisation, backup and restore, and files made before it existed.
#include "maintenance/database_files.h"
#include "store/archive.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/writers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

// The backup test types a file name that spells this same day, "Copiedu15-12-26.mdb".
const FixedClock kClock(QDate(2026, 12, 15));

// A pupil whose every personal field names him.
store::Pupil person(const QString &noms, const QString &prenoms)
{
    // The surname or first name is repeated in the address, the parents, the email, the remarks
    // and the matricule, so a value that escapes anonymisation can be found by text search in
    // whatever column it sits. For DURAND the address is "3 rue DURAND" and the matricule
    // "R-DURAND".
    store::Pupil p;
    p.sexe = "1";
    p.noms = noms;
    p.prenoms = prenoms;
    p.nele = QDate(2016, 5, 3);
    p.neA = "LYON";
    p.adresse = "3 rue " + noms;
    p.pere = "Marcel " + noms;
    p.mere = "Jeanne " + noms;
    p.inscritle = QDate(2019, 9, 2);
    p.teldom = "04 11 11 11 11";
    p.telpere = "06 22 22 22 22";
    p.telmere = "06 33 33 33 33";
    p.tel4 = "06 44 44 44 44";
    // Lower case here means that a search for the surname has to ignore case to find it.
    p.email = noms.toLower() + "@famille.fr";
    p.observations = "Frère de " + prenoms + " " + noms;
    p.classe = "CM2 A";
    p.matricule = "R-" + noms;
    return p;
}

// Every value of every row of the register, as text, in key order.
QList<QStringList> archiveRows(const QString &path)
{
    store::Connection c(path);
    // The explicit order matters because callers compare rows by position; without ORDER BY,
    // SQLite promises none. The key is column 0, which is why callers use mid(1) to leave it out.
    QSqlQuery q = c.exec("SELECT * FROM " + store::quoted(store::t::Radies) + " ORDER BY Rad_Id");
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        rows << row;
    }
    return rows;
}

// Pupils DURAND (1), ABEL (2) and MARTIN (3) enrolled; DURAND and ABEL removed.
void removeTwo(DbFixture &fx)
{
    fx.create();
    fx.addPupil(person("DURAND", "Paul"));
    fx.addPupil(person("ABEL", "Louis"));
    fx.addPupil(person("MARTIN", "Jean"));
    // DURAND is removed first, so he precedes ABEL in the register's key order. That is the
    // reverse of the alphabetical order, and the compaction and sorting tests rely on the
    // difference.
    ASSERT_TRUE(store::archivePupil(fx.conn(), 1, QDate(2026, 10, 5)));
    ASSERT_TRUE(store::archivePupil(fx.conn(), 2, QDate(2026, 11, 9)));
    // The file operations work on the file by its folder, so the fixture's own connection is
    // closed first.
    fx.close();
}

// The file as an older version of the program made it: the nine tables only.
void dropArchive(const QString &path)
{
    {
        // A bare Qt connection reaches the file without going through store::Connection. The inner
        // block destroys the database handle and the query before removeDatabase, which Qt
        // requires of a connection that is being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "plain");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("DROP TABLE " + store::quoted(store::t::Radies)));
    }
    QSqlDatabase::removeDatabase("plain");
}

} // namespace

TEST(RemovedPupils, CompactionCarriesTheRegisterRenumberedByName)
{
    DbFixture fx;
    removeTwo(fx);
    // Taken before the run because compaction rewrites the file: before[0] is DURAND and before[1]
    // is ABEL.
    const auto before = archiveRows(fx.dbPath());
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    EXPECT_TRUE(maintenance::compactDatabase(d, kClock, fx.folder()).reload);

    const auto after = archiveRows(fx.dbPath());
    ASSERT_EQ(after.size(), 2);
    // ABEL first, numbered 1; every other field as it was, his former record number included.
    EXPECT_EQ(after[0].mid(1), before[1].mid(1));
    EXPECT_EQ(after[1].mid(1), before[0].mid(1));
    // Keys are compared as text because archiveRows converts every value to a string.
    EXPECT_EQ(after[0][0], "1");
    EXPECT_EQ(after[1][0], "2");
}

TEST(RemovedPupils, AnOlderFileWithoutTheRegisterOpensCompactsAndGetsItOnFirstRemoval)
{
    DbFixture fx;
    fx.create();
    fx.addPupil(person("DURAND", "Paul"));
    fx.addPupil(person("ABEL", "Louis"));
    fx.close();
    dropArchive(fx.dbPath());
    {
        store::Connection c(fx.dbPath());
        EXPECT_FALSE(store::hasArchive(c));
        // A file without the table reads as an empty register, not as an error.
        EXPECT_TRUE(store::readRemovedPupils(c).isEmpty());
    }
    {
        SCOPED_TRACE("compaction of the older file");
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        EXPECT_TRUE(maintenance::compactDatabase(d, kClock, fx.folder()).reload);
        EXPECT_TRUE(archiveRows(fx.dbPath()).isEmpty());
    }
    // The DROP TABLE has no IF EXISTS, so this step also fails unless the compaction has created
    // the register.
    dropArchive(fx.dbPath());
    store::Connection c(fx.dbPath());
    // Number 2 is DURAND by now: he was enrolled as 1, but the compaction put ABEL first and moved
    // him to 2.
    ASSERT_TRUE(store::archivePupil(c, 2, QDate(2026, 12, 15)));
    EXPECT_TRUE(store::hasArchive(c));
    EXPECT_EQ(store::countRows(c, store::t::Eleves), 1);
    const auto removed = store::readRemovedPupils(c);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0].pupil.noms, "DURAND");
}

TEST(RemovedPupils, ARegisterOfAnotherShapeMakesTheFileForeign)
{
    DbFixture fx;
    fx.create();
    fx.close();
    dropArchive(fx.dbPath());
    {
        store::Connection c(fx.dbPath());
        // The table has the register's name but a single foreign column, so a check on the name
        // alone would accept it.
        c.exec("CREATE TABLE " + store::quoted(store::t::Radies) + " (x TEXT)");
    }
    try {
        // The refusal has to come from the constructor itself, before any query is made. FAIL()
        // returns from the test and throws nothing, so the handler below sees only a StoreError.
        store::Connection c(fx.dbPath());
        FAIL() << "opened";
    } catch (const store::StoreError &e) {
        EXPECT_EQ(e.kind, store::StoreError::Foreign);
    }
}

TEST(RemovedPupils, TheRegisterNamesNoCollationAndReadsWithoutTheProgram)
{
    DbFixture fx;
    removeTwo(fx);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "stock");
        db.setDatabaseName(fx.dbPath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // SQLite keeps the text of each CREATE statement in sqlite_master, so a collation named
        // for any column would show there.
        ASSERT_TRUE(q.exec("SELECT sql FROM sqlite_master WHERE name = 'Radiés'"));
        ASSERT_TRUE(q.next());
        EXPECT_FALSE(q.value(0).toString().contains("COLLATE", Qt::CaseInsensitive));
        // Sorted and read by a connection that knows nothing of the program's collation.
        ASSERT_TRUE(q.exec("SELECT NOMS FROM \"Radiés\" ORDER BY NOMS"));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        EXPECT_EQ(names, (QStringList{"ABEL", "DURAND"}));
    }
    QSqlDatabase::removeDatabase("stock");
}

TEST(RemovedPupils, AnonymisationLeavesNoOriginalNameInTheRegister)
{
    DbFixture fx;
    removeTwo(fx);
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    EXPECT_TRUE(maintenance::anonymiseDatabase(d, kClock, fx.folder()).reload);

    const auto rows = archiveRows(fx.dbPath());
    // Without this check an empty register would pass the loops below with nothing examined.
    ASSERT_EQ(rows.size(), 2);
    for (const QStringList &row : rows)
        for (const QString &value : row)
            for (const QString name : {"DURAND", "ABEL", "Paul", "Louis", "Marcel", "Jeanne", "famille", "06 ", "04 11"})
                EXPECT_FALSE(value.contains(name, Qt::CaseInsensitive)) << value.toStdString();
    // The school keeps what the register is for: who left which class, and when.
    store::Connection c(fx.dbPath());
    const auto removed = store::readRemovedPupils(c);
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[0].classLeft, "CM2 A");
    EXPECT_EQ(removed[0].removedOn, QDate(2026, 11, 9)); // ABEL's, first by his former name
    EXPECT_EQ(removed[0].pupil.nele, QDate(2016, 5, 3));
}

TEST(RemovedPupils, BackupAndRestoreKeepTheRegister)
{
    DbFixture fx;
    removeTwo(fx);
    // The backup is looked for in this subfolder, so it is made before the command runs.
    QDir(fx.folder()).mkdir("Database");
    const auto before = archiveRows(fx.dbPath());
    {
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        d.type("Copiedu15-12-26.mdb");
        maintenance::backupDatabase(d, kClock, fx.folder());
        // The copy is opened as a database and its register read, which shows more than the
        // presence of a file.
        EXPECT_EQ(archiveRows(fx.path("Database/Copiedu15-12-26.mdb")), before);
    }
    {
        store::Connection c(fx.dbPath());
        // Re-enrolling a pupil changes the live file after the backup. Without that, the last
        // comparison would hold even if the restore did nothing.
        ASSERT_TRUE(store::reenrolPupil(c, 1).has_value());
    }
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    // The same name as for the backup, so the restore reads the file written above.
    d.type("Copiedu15-12-26.mdb");
    EXPECT_TRUE(maintenance::restoreDatabase(d, kClock, fx.folder()).reload);
    EXPECT_EQ(archiveRows(fx.dbPath()), before);
}
