// The example database, backup copies and restoring: real files in the
// test's own folder, each database told apart by the name of its one class.
#include "maintenance/database_files.h"
#include "store/readers.h"
#include "store/writers.h"
#include "support/files.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::contents;
using tivolan::testing::writeFile;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

// Only a date is given, so names carrying just the day follow from it. Where a name also has a
// time, the tests expect 10h00m00 from this same clock, however long they run.
const FixedClock kClock(QDate(2026, 12, 15));

// A database of the program whose one class is named after `mark`.
void makeDb(const QString &path, const QString &mark)
{
    // The file is created first and then opened by a separate connection. That connection is
    // local, so it is gone when the helper returns and does not hold the file while a test copies,
    // renames or replaces it.
    store::Connection::create(path);
    store::Connection c(path);
    // The class name is the field that markOf() reads back, so the mark travels inside the file:
    // it still tells which database this was after the file has been copied or renamed.
    store::insertRow(c, store::t::Classes, {{"Code_Classe", "A"}, {"Nom_Classe", mark}});
}

// The mark of the database at that path; "" when the file is missing or not ours.
QString markOf(const QString &path)
{
    // Three outcomes stay distinguishable: the mark itself, "(vide)" for a valid database without
    // any class, and an empty string when the store refuses the file. A test expecting "service"
    // therefore fails in a different way for an emptied database than for a lost one.
    try {
        store::Connection c(path);
        const auto classes = store::readClasses(c);
        return classes.isEmpty() ? QStringLiteral("(vide)") : classes.first().nom;
    } catch (const store::StoreError &) {
        return {};
    }
}

QStringList filesOf(const QString &dir)
{
    // Subfolders are left out and the names are sorted, so a test can compare the whole list with
    // a literal one. That catches a leftover or temporary file as well as a missing one.
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// A program folder with its database in service and the Database folder.
struct Folder {
    DbFixture fx;
    // The Database folder is made in each case, because makeDb() needs it to exist before it can
    // place a copy there. An empty `inService` leaves the program folder without a database, which
    // is how the tests set up a missing one.
    explicit Folder(const QString &inService = QStringLiteral("service"))
    {
        QDir(fx.folder()).mkdir(QStringLiteral("Database"));
        if (!inService.isEmpty())
            makeDb(fx.dbPath(), inService);
    }
    QString db(const QString &name) const { return fx.path(QStringLiteral("Database/") + name); }
    // The messages show paths with the separators of the platform, so an expected text built from
    // a Qt path with "/" has to be converted before it is compared.
    QString native(const QString &relative) const { return QDir::toNativeSeparators(fx.path(relative)); }
};

} // namespace

// Day and month are padded to two digits and only the last two digits of the year are kept: 2
// September 2026 gives 02-09-26, and the year 2000 gives 00 rather than a single 0 or nothing.
TEST(DateStampedName, DayMonthAndTwoDigitYear)
{
    EXPECT_EQ(maintenance::dateStampedName("Copiedu", QDate(2026, 12, 15)), "Copiedu15-12-26.mdb");
    EXPECT_EQ(maintenance::dateStampedName("Basedu", QDate(2026, 9, 2)), "Basedu02-09-26.mdb");
    EXPECT_EQ(maintenance::dateStampedName("Basedu", QDate(2000, 1, 1)), "Basedu01-01-00.mdb");
}

TEST(Backup, DefaultNameWritesTheCopy)
{
    Folder f;
    ScriptedDialogs d;
    // Answers are scripted before the call and consumed in the order of the dialogs: Yes to the
    // question, then the typed name. The closing message is recorded in `shown` as well but needs
    // no scripted answer.
    d.answer(Answer::Yes);
    d.type("Copiedu15-12-26.mdb");
    const auto out = maintenance::backupDatabase(d, kClock, f.fx.folder());
    EXPECT_EQ(out.nombase, "Copiedu15-12-26.mdb");
    // A backup leaves the database in service as it was, so the caller has nothing to reload. The
    // restore tests expect the opposite.
    EXPECT_FALSE(out.reload);
    EXPECT_EQ(markOf(f.db("Copiedu15-12-26.mdb")), "service");
    // A fatal check, because the lines below index `shown` up to 2 and would read past its end if
    // a dialog were missing.
    ASSERT_EQ(d.shown.size(), 3);
    EXPECT_EQ(d.shown[0].title, "Copie de la base");
    // The texts break their lines with "\n\r", in that order. Other tests split on exactly this
    // pair, so changing it to "\r\n" in a message would break both the comparisons and the line
    // counts.
    EXPECT_EQ(d.shown[0].text, "Cliquez sur \"OUI\" pour effectuer\n\rune copie de votre base de\n\r"
                               "données ou sur \"NON\" pour annuler\n\rcette opération...");
    EXPECT_EQ(d.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(d.shown[0].icon, Icon::None);
    EXPECT_TRUE(d.shown[1].isInput);
    EXPECT_EQ(d.shown[1].title, "Sauvegarde de la base de données");
    EXPECT_EQ(d.shown[1].text, "Tapez le nom que vous voulez donner\n\rà la copie de sauvegarde de la base:");
    EXPECT_EQ(d.shown[1].proposed, "Copiedu15-12-26.mdb");
    EXPECT_EQ(d.shown[2].title, "Copie de la base");
    EXPECT_EQ(d.shown[2].icon, Icon::Information);
    EXPECT_EQ(d.shown[2].text,
              "La base de données a été sauvegardée\n\r sous " + f.native("Database/Copiedu15-12-26.mdb"));
    EXPECT_EQ(filesOf(f.fx.path("Database")), QStringList{"Copiedu15-12-26.mdb"});
}

// A second backup under the name of an existing copy asks first, showing
// what each of the two holds; only Yes replaces the older copy.
TEST(Backup, AnExistingCopyIsReplacedOnlyWhenTheUserSaysSo)
{
    // Each answer gets a folder of its own, since a Yes replaces the copy that the other case
    // needs to find intact.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        Folder f;
        makeDb(f.db("Copiedu15-12-26.mdb"), "ce matin");
        {
            // One pupil is added to the older copy alone, so the question must show different
            // counts for the two files: "1 élève" for the copy and "aucun élève" for the database
            // in service. The braces end the connection before the backup works on the file.
            store::Connection c(f.db("Copiedu15-12-26.mdb"));
            store::insertRow(c, store::t::Eleves, {{"NOMS", "ABEL"}});
        }
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        d.type("Copiedu15-12-26.mdb");
        d.answer(answer);
        maintenance::backupDatabase(d, kClock, f.fx.folder());
        EXPECT_TRUE(d.allAnswersUsed());
        // At least three dialogs rather than an exact number: a No stops after the question,
        // whereas a Yes adds the closing message as a fourth. The exact count is checked at the
        // end of the loop.
        ASSERT_GE(d.shown.size(), 3);
        const auto &question = d.shown[2];
        EXPECT_EQ(question.buttons, Buttons::YesNo);
        EXPECT_EQ(question.icon, Icon::Question);
        // The question gives the dates of the files themselves, which were written a moment ago by
        // this run. The expected day therefore comes from the machine's clock and not from kClock.
        const QString today = QDateTime::currentDateTime().toString("dd/MM/yyyy");
        const QStringList lines = question.text.split("\n\r");
        ASSERT_EQ(lines.size(), 9) << question.text.toStdString();
        EXPECT_EQ(lines[0], "Une copie de ce nom existe déjà:");
        EXPECT_EQ(lines[1], "   " + f.native("Database/Copiedu15-12-26.mdb"));
        EXPECT_TRUE(lines[3].startsWith("   copie existante: du " + today + " à ")) << lines[3].toStdString();
        EXPECT_TRUE(lines[3].endsWith(", 1 élève"));
        EXPECT_TRUE(lines[4].startsWith("   base en service: du " + today + " à "));
        EXPECT_TRUE(lines[4].endsWith(", aucun élève"));
        // The name is the same in both cases, so only the mark inside can tell whether the file
        // was replaced: "service" after a Yes, "ce matin" after a No.
        EXPECT_EQ(markOf(f.db("Copiedu15-12-26.mdb")), answer == Answer::Yes ? "service" : "ce matin");
        EXPECT_EQ(d.shown.size(), answer == Answer::Yes ? 4 : 3);
        EXPECT_EQ(filesOf(f.fx.path("Database")), QStringList{"Copiedu15-12-26.mdb"});
    }
}

TEST(Backup, NoCancelOrEmptyNameCopiesNothing)
{
    // `typed` without a value stands for cancelling the input, an empty string for confirming it
    // with nothing typed. `nombase` separates how far the user got: no value after a No to the
    // first question, an empty name once the input was reached.
    struct Case {
        Answer answer;
        std::optional<QString> typed;
        std::optional<QString> nombase;
    };
    for (const Case &c : {Case{Answer::No, std::nullopt, std::nullopt}, Case{Answer::Yes, std::nullopt, QString()},
                          Case{Answer::Yes, QString(), QString()}}) {
        Folder f;
        ScriptedDialogs d;
        d.answer(c.answer);
        // A name is scripted only when the input will be shown. After a No it would stay unused,
        // and the check of allAnswersUsed() below would fail.
        if (c.answer == Answer::Yes)
            d.type(c.typed);
        const auto out = maintenance::backupDatabase(d, kClock, f.fx.folder());
        EXPECT_EQ(out.nombase, c.nombase);
        EXPECT_FALSE(out.reload);
        EXPECT_TRUE(d.allAnswersUsed());
        EXPECT_EQ(d.shown.size(), c.answer == Answer::Yes ? 2 : 1);
        EXPECT_TRUE(filesOf(f.fx.path("Database")).isEmpty());
    }
}

TEST(Backup, FailuresAreReportedAndWriteNothingOutsideDatabase)
{
    {
        // No database in service: nothing to copy.
        Folder f(QString{});
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        d.type("Copie.mdb");
        maintenance::backupDatabase(d, kClock, f.fx.folder());
        ASSERT_EQ(d.shown.size(), 3);
        EXPECT_EQ(d.shown[2].title, "Copie de la base");
        EXPECT_EQ(d.shown[2].icon, Icon::Critical);
        EXPECT_EQ(d.shown[2].text, "L'opération de copie a été impossible.\n\r\n\rCause: le fichier ou le dossier est introuvable.\n\r"
                                   "Aucune copie n'a été faite; les fichiers existants n'ont pas été modifiés.");
        // The failed copy must not leave an empty or partial file under the chosen name.
        EXPECT_TRUE(filesOf(f.fx.path("Database")).isEmpty());
    }
    // A name that leads out of the Database folder is refused.
    for (const QString name : {"../Evasion.mdb", "..", "sous/Copie.mdb", "..\\Evasion.mdb"}) {
        Folder f;
        // With this folder present, "sous/Copie.mdb" points to a place where a file could be
        // written. The refusal then has to come from the name itself and not from a missing
        // folder.
        QDir(f.fx.path("Database")).mkdir("sous");
        const QByteArray before = contents(f.fx.dbPath());
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        d.type(name);
        maintenance::backupDatabase(d, kClock, f.fx.folder());
        ASSERT_EQ(d.shown.size(), 3) << name.toStdString();
        EXPECT_EQ(d.shown[2].icon, Icon::Critical);
        EXPECT_TRUE(d.shown[2].text.startsWith("L'opération de copie a été impossible,\n\rle nom donné doit être"));
        // "../Evasion.mdb" would land beside Mabase.mdb and show up in this list. Where the
        // backslash is an ordinary character, "..\\Evasion.mdb" would instead be a file inside
        // Database, which the next check covers.
        EXPECT_EQ(filesOf(f.fx.folder()), QStringList{"Mabase.mdb"}) << name.toStdString();
        EXPECT_TRUE(filesOf(f.fx.path("Database")).isEmpty());
        EXPECT_TRUE(filesOf(f.fx.path("Database/sous")).isEmpty());
        EXPECT_EQ(contents(f.fx.dbPath()), before);
    }
}

TEST(Restore, PutsTheCopyInServiceAndKeepsTheFormerDatabase)
{
    Folder f;
    makeDb(f.db("Copiedu02-09-26.mdb"), "septembre");
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    d.type("Copiedu02-09-26.mdb");
    const auto out = maintenance::restoreDatabase(d, kClock, f.fx.folder());

    EXPECT_EQ(out.nombase, "Copiedu02-09-26.mdb");
    EXPECT_TRUE(out.reload);
    EXPECT_EQ(markOf(f.fx.dbPath()), "septembre");
    // The database that was in service is saved under the day of kClock before the copy takes its
    // place. The check after it shows that the restored copy is duplicated, not moved: it is still
    // in Database under its own name.
    EXPECT_EQ(markOf(f.db("Basedu15-12-26.mdb")), "service");
    EXPECT_EQ(markOf(f.db("Copiedu02-09-26.mdb")), "septembre");
    EXPECT_EQ(filesOf(f.fx.folder()), QStringList{"Mabase.mdb"}); // Mabase.bak is gone

    ASSERT_EQ(d.shown.size(), 3);
    EXPECT_EQ(d.shown[0].title, "Récupération d'une base");
    EXPECT_EQ(d.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(d.shown[0].text,
              "Cliquez sur \"OUI\" pour récupérer\n\rune copie existante de votre base de\n\r"
              "données ou sur \"NON\" pour annuler\n\rcette opération...\n\r\n\rNotez que vous pouvez effectuer cette\n\r"
              "opération à l'aide du gestionnaire de fichiers\n\rde Windows en déplaçant et/ou en renommant\n\r"
              "une base de données antérieure...");
    EXPECT_EQ(d.shown[1].title, "Récupération d'une base de données");
    // The Part's two lines, then the copies there are, with their date and number of pupils.
    const QStringList prompt = d.shown[1].text.split("\n\r");
    // Two lines of instructions, an empty one, the heading and one line for the single copy make
    // five. Each further copy in Database would add a line.
    ASSERT_EQ(prompt.size(), 5);
    EXPECT_EQ(prompt.mid(0, 4), (QStringList{"Tapez le nom de la copie que vous voulez réutiliser",
                                             "en lieu et place de la base utilisée actuellement:", "",
                                             "Copies disponibles, les plus récentes d'abord:"}));
    EXPECT_TRUE(prompt[4].startsWith("   Copiedu02-09-26.mdb  (du ")) << prompt[4].toStdString();
    EXPECT_TRUE(prompt[4].endsWith(", aucun élève)"));
    // The proposed name is built from today's date, as for a backup, and does not come from the
    // list: here no copy of that name exists.
    EXPECT_EQ(d.shown[1].proposed, "Copiedu15-12-26.mdb");
    EXPECT_EQ(d.shown[2].title, "Récupération d'une base");
    EXPECT_EQ(d.shown[2].icon, Icon::Information);
    EXPECT_EQ(d.shown[2].text, "La base de données a été récupérée\n\rL'ancienne base a été sauvegardée sous\n\r"
                                   + f.native("Database/Basedu15-12-26.mdb") + " ...");
}

// The bytes of a database file but for the counters of its header that the
// engine bumps on every copy (file change counter, schema cookie,
// version-valid-for).
QByteArray pages(const QString &path)
{
    QByteArray bytes = contents(path);
    // The offsets follow the order of the comment above, each field being four bytes long. The
    // size check keeps replace() from lengthening a shorter file: the last field is blanked only
    // from 96 bytes on.
    for (const int at : {24, 40, 92})
        if (bytes.size() >= at + 4)
            bytes.replace(at, 4, QByteArray(4, '\0'));
    return bytes;
}

// Where two files first differ; -1 when they are equal.
qsizetype firstDifference(const QByteArray &a, const QByteArray &b)
{
    // A position is returned rather than a yes or no, so a failed test shows where the files part.
    // "abc" and "abd" give 2; "abc" and "abcd" agree up to the end of the shorter one and give its
    // length, 3.
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return i;
    return a.size() == b.size() ? -1 : std::min(a.size(), b.size());
}

// Undoing a restore is restoring the copy it saved: the former database
// comes back whole, and no copy is ever written over, however many restores
// are made on one day.
TEST(Restore, RestoringTheSafetyCopyGivesBackTheFormerDatabase)
{
    Folder f;
    makeDb(f.db("Copiedu02-09-26.mdb"), "septembre");
    // Both references are taken before the first restore, so that each later state is compared
    // with the files as they were at the start and not with the result of an earlier step.
    const QByteArray original = pages(f.fx.dbPath());
    const QByteArray september = pages(f.db("Copiedu02-09-26.mdb"));
    // Each restore gets new dialogs, so the last text shown is the message of that restore, and it
    // names the safety copy just made. The check inside is not a fatal one because the fatal
    // macros need a function returning void.
    const auto restore = [&](const QString &name) {
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        d.type(name);
        EXPECT_TRUE(maintenance::restoreDatabase(d, kClock, f.fx.folder()).reload) << name.toStdString();
        return d.shown.last().text;
    };
    // Basedu15-12-26.mdb is still free, so the first safety copy gets the plain dated name. The
    // next restore finds it taken and adds the time, and the third finds that name taken too and
    // adds " (2)".
    EXPECT_TRUE(restore("Copiedu02-09-26.mdb").endsWith(f.native("Database/Basedu15-12-26.mdb") + " ..."));
    EXPECT_EQ(markOf(f.fx.dbPath()), "septembre");
    // Undo: the safety copy named in the message is put back.
    EXPECT_TRUE(restore("Basedu15-12-26.mdb").endsWith(f.native("Database/Basedu15-12-26-10h00m00.mdb") + " ..."));
    EXPECT_EQ(markOf(f.fx.dbPath()), "service");
    // The marks alone would not show a lost row, so the pages are compared as well: the database
    // in service and the safety copy it came from must both equal the original.
    EXPECT_EQ(firstDifference(pages(f.fx.dbPath()), original), -1);
    EXPECT_EQ(firstDifference(pages(f.db("Basedu15-12-26.mdb")), original), -1);
    EXPECT_EQ(markOf(f.db("Basedu15-12-26-10h00m00.mdb")), "septembre");
    // A third restore at the same minute keeps both earlier safety copies.
    EXPECT_TRUE(restore("Copiedu02-09-26.mdb").endsWith(f.native("Database/Basedu15-12-26-10h00m00 (2).mdb") + " ..."));
    EXPECT_EQ(markOf(f.db("Basedu15-12-26-10h00m00 (2).mdb")), "service");
    EXPECT_EQ(firstDifference(pages(f.db("Basedu15-12-26.mdb")), original), -1);
    EXPECT_EQ(markOf(f.db("Basedu15-12-26-10h00m00.mdb")), "septembre");
    EXPECT_EQ(firstDifference(pages(f.db("Copiedu02-09-26.mdb")), september), -1);
    // After three restores there are three safety copies and the one copy of the start. The order
    // follows the characters after the common part: a space sorts before "-" and ".", and "-"
    // before ".".
    EXPECT_EQ(filesOf(f.fx.path("Database")), (QStringList{"Basedu15-12-26-10h00m00 (2).mdb", "Basedu15-12-26-10h00m00.mdb",
                                                           "Basedu15-12-26.mdb", "Copiedu02-09-26.mdb"}));
    EXPECT_EQ(filesOf(f.fx.folder()), QStringList{"Mabase.mdb"});
}

TEST(Restore, RefusesANameThatIsNotAStoredCopyAndChangesNothing)
{
    // The same message is expected for a name that does not exist and for "sous", which exists but
    // is a folder.
    const QString missing = "L'opération a été impossible,\n\rla base indiquée n'existe pas\n\r"
                            "ou a été déplacée ou supprimée...\n\rEssayez d'effectuer cette opération\n\r"
                            "à l'aide du gestionnaire de Windows...";
    struct Case {
        QString typed;
        QString textStart;
    };
    for (const Case &c : {Case{"Absente.mdb", missing}, Case{"sous", missing},
                          Case{"../Ailleurs.mdb", "L'opération a été impossible,\n\rle nom indiqué doit être"},
                          Case{"Etrangere.mdb", "L'opération a été impossible,\n\rle fichier indiqué n'est pas"}}) {
        Folder f;
        QDir(f.fx.path("Database")).mkdir("sous");
        // A valid database really lies where "../Ailleurs.mdb" leads, so its refusal can only be
        // due to the name. Etrangere.mdb is the reverse case: an acceptable name whose content is
        // not a database.
        makeDb(f.fx.path("Ailleurs.mdb"), "ailleurs");
        writeFile(f.db("Etrangere.mdb"), "Ceci n'est pas une base de données.");
        const QByteArray before = contents(f.fx.dbPath());
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        d.type(c.typed);
        const auto out = maintenance::restoreDatabase(d, kClock, f.fx.folder());
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_FALSE(out.reload);
        ASSERT_EQ(d.shown.size(), 3);
        EXPECT_EQ(d.shown[2].title, "Opération impossible");
        EXPECT_EQ(d.shown[2].icon, Icon::Critical);
        EXPECT_TRUE(d.shown[2].text.startsWith(c.textStart)) << d.shown[2].text.toStdString();
        // The raw bytes are compared here, header counters included, unlike in the test with
        // pages(): a refused restore must not even rewrite the database in service.
        EXPECT_EQ(contents(f.fx.dbPath()), before);
        EXPECT_EQ(filesOf(f.fx.folder()), (QStringList{"Ailleurs.mdb", "Mabase.mdb"}));
        EXPECT_EQ(filesOf(f.fx.path("Database")), QStringList{"Etrangere.mdb"});
    }
}

TEST(Restore, WithoutADatabaseInServiceInstallsTheCopy)
{
    Folder f(QString{});
    makeDb(f.db("Copie.mdb"), "copie");
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    d.type("Copie.mdb");
    EXPECT_TRUE(maintenance::restoreDatabase(d, kClock, f.fx.folder()).reload);
    EXPECT_EQ(markOf(f.fx.dbPath()), "copie");
    // With no former database there is nothing to save, so no Basedu file appears and the message
    // ends after its first line.
    EXPECT_EQ(filesOf(f.fx.path("Database")), QStringList{"Copie.mdb"});
    ASSERT_EQ(d.shown.size(), 3);
    EXPECT_EQ(d.shown[2].text, "La base de données a été récupérée");
}

TEST(Restore, AFormerDatabaseLeftAsideIsNeverOverwritten)
{
    Folder f;
    // Mabase.bak is the name a restore uses for a moment in the program folder. Here it is already
    // taken by a database from before, which must survive while the current one still gets its
    // safety copy in Database.
    makeDb(f.fx.path("Mabase.bak"), "mise de côté");
    makeDb(f.db("Copie.mdb"), "copie");
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    d.type("Copie.mdb");
    EXPECT_TRUE(maintenance::restoreDatabase(d, kClock, f.fx.folder()).reload);
    EXPECT_EQ(markOf(f.fx.dbPath()), "copie");
    EXPECT_EQ(markOf(f.fx.path("Mabase.bak")), "mise de côté");
    EXPECT_EQ(markOf(f.db("Basedu15-12-26.mdb")), "service");
}

TEST(ExampleDatabase, ReplacesTheDatabaseInServiceAndKeepsItInDatabase)
{
    Folder f;
    makeDb(f.db("Defbase.mdb"), "exemple");
    // This older file occupies the name under which the database in service is about to be kept,
    // so the installation has to move it aside first.
    makeDb(f.db("Mabase.mdb"), "plus ancienne");
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    const auto out = maintenance::installExampleDatabase(d, kClock, f.fx.folder());
    EXPECT_TRUE(out.reload);
    EXPECT_FALSE(out.nombase);
    EXPECT_EQ(markOf(f.fx.dbPath()), "exemple");
    EXPECT_EQ(markOf(f.db("Mabase.mdb")), "service");
    EXPECT_EQ(markOf(f.db("Defbase.mdb")), "exemple");
    EXPECT_EQ(filesOf(f.fx.folder()), QStringList{"Mabase.mdb"});
    // The database kept by an earlier start with the example is kept too,
    // under a name of its own: starting twice with the example loses nothing.
    EXPECT_EQ(markOf(f.db("Mabase du 15-12-26.mdb")), "plus ancienne");
    // A successful installation shows the question and nothing after it, unlike a backup or a
    // restore, which end with a message.
    ASSERT_EQ(d.shown.size(), 1);
    EXPECT_EQ(d.shown[0].title, "Construction d'une nouvelle base");
    EXPECT_EQ(d.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(d.shown[0].icon, Icon::None);
    EXPECT_EQ(d.shown[0].text,
              "Cliquez sur \"OUI\" pour mettre en place une base\n\rde données servant d'exemple afin de démarrer\n\r"
              "votre TIVOLAN, sur \"NON\" pour annuler\n\rcette opération...\n\r\n\r"
              "Attention, la base de données en service va être\n\rdétruite et remplacée par la base-exemple !");

    // The second run starts from the example in service. It becomes Database/Mabase.mdb, and the
    // "service" database kept there is moved aside; as the dated name is taken by "plus ancienne",
    // it gets the time as well.
    d.answer(Answer::Yes);
    EXPECT_TRUE(maintenance::installExampleDatabase(d, kClock, f.fx.folder()).reload);
    EXPECT_EQ(markOf(f.db("Mabase.mdb")), "exemple");
    EXPECT_EQ(markOf(f.db("Mabase du 15-12-26.mdb")), "plus ancienne");
    EXPECT_EQ(markOf(f.db("Mabase du 15-12-26-10h00m00.mdb")), "service");
}

TEST(ExampleDatabase, FailsWithoutTouchingAnythingWhenAFileIsMissingOrNotOurs)
{
    enum Setup { NoDatabaseInService, NoExample, ForeignExample };
    for (const Setup setup : {NoDatabaseInService, NoExample, ForeignExample}) {
        // The trace prints the position in the enum: 0 for no database in service, 1 for no
        // example, 2 for an example that is not a database.
        SCOPED_TRACE(int(setup));
        Folder f(setup == NoDatabaseInService ? QString() : QStringLiteral("service"));
        makeDb(f.db("Mabase.mdb"), "plus ancienne");
        // Without a database in service the example is still a valid one, so each round has a
        // single thing wrong. The three of them are expected to give the same message.
        if (setup == ForeignExample)
            writeFile(f.db("Defbase.mdb"), "pas une base");
        else if (setup != NoExample)
            makeDb(f.db("Defbase.mdb"), "exemple");
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        EXPECT_FALSE(maintenance::installExampleDatabase(d, kClock, f.fx.folder()).reload);
        ASSERT_EQ(d.shown.size(), 2);
        EXPECT_EQ(d.shown[1].title, "Opération impossible !");
        EXPECT_EQ(d.shown[1].icon, Icon::Critical);
        EXPECT_TRUE(d.shown[1].text.startsWith("L'opération n'a pas été possible,la base\n\rservant d'exemple \"Defbase.mdb\" située\n\r"
                                               "dans le sous-répertoire \"Database\" a du être\n\rsupprimée, renommée ou déplacée..."));
        EXPECT_EQ(markOf(f.fx.dbPath()), setup == NoDatabaseInService ? QString() : QStringLiteral("service"));
        // The older database must still be under its own name, so a failure may not leave the
        // renaming half done.
        EXPECT_EQ(markOf(f.db("Mabase.mdb")), "plus ancienne");
    }
    Folder f;
    makeDb(f.db("Defbase.mdb"), "exemple");
    ScriptedDialogs d;
    // A No ends the operation even though everything needed for the installation is there.
    d.answer(Answer::No);
    EXPECT_FALSE(maintenance::installExampleDatabase(d, kClock, f.fx.folder()).reload);
    EXPECT_EQ(markOf(f.fx.dbPath()), "service");
    EXPECT_EQ(filesOf(f.fx.path("Database")), QStringList{"Defbase.mdb"});
}
