/*
 * Runs maintenance::createNewDatabase() on a real folder with answers scripted in the order of its
 * questions: whether to destroy the database in service, whether to go on creating, and whether to
 * import. A Yes to the first moves the existing file, with its journal, to the automatic copies; a
 * No lets creation succeed only when no file is in the way. Tests that start from a database close
 * the fixture's connection before the call, and kClock settles the name of the kept copy.
 */
#include "common/clock.h"
#include "maintenance/auto_copies.h"
#include "maintenance/creation.h"
#include "store/readers.h"
#include "store/schema.h"
#include "support/files.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::contents;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

const FixedClock kClock(QDate(2026, 12, 15));

} // namespace

TEST(Creation, YesDestroysTheDatabaseInServiceAndCreatesAnEmptyOne)
{
    DbFixture fx;
    fx.create();
    fx.addClass("A", "CP", "CP");
    fx.close();
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    d.answer(Answer::Ok);
    d.answer(Answer::No);
    const auto out = maintenance::createNewDatabase(d, kClock, fx.folder());
    EXPECT_TRUE(out.created);
    EXPECT_EQ(out.nombase, "Base de données: " + QDir::toNativeSeparators(fx.dbPath()));
    EXPECT_EQ(d.titles(), (QStringList{"Créer une nouvelle structure de base de données", "Créer une base de données",
                                       "Création de la base de données"}));
    EXPECT_EQ(d.shown[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(d.shown[1].buttons, Buttons::OkCancel);
    EXPECT_EQ(d.shown[1].text, "Cette opération va créer la structure\n\rde votre nouvelle base de données !");
    // Only the number of lines is checked here, as the text of this last question is not compared.
    EXPECT_EQ(d.shown[2].text.split("\n\r").size(), 5);
    // Every table of the schema must exist and be empty. The class added at the start would show
    // up here if the old file had been reused.
    store::Connection c(fx.dbPath());
    for (const auto &t : store::schema())
        EXPECT_EQ(store::countRows(c, t.name), 0) << t.name.toStdString();

    // "Destroyed", the former database is in fact kept among the automatic
    // copies, with the journal that was beside it.
    const QString kept = QDir(maintenance::automaticCopiesFolder(fx.folder()))
                             .filePath(QStringLiteral("Copie automatique 2026-12-15 10h00m00.mdb"));
    store::Connection former(kept);
    // The single class is the one added before the call, which proves that the kept file is the
    // former database and not a copy of the new one.
    EXPECT_EQ(store::countRows(former, store::t::Classes), 1);
}

TEST(Creation, TheJournalBesideTheDestroyedDatabaseGoesWithIt)
{
    DbFixture fx;
    fx.create();
    fx.close();
    // The content need not be a real journal: the text serves to recognise the file after its
    // move. Left beside the new database, SQLite could take it for that database's own journal.
    tivolan::testing::writeFile(fx.dbPath() + "-journal", "journal");
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    d.answer(Answer::Ok);
    d.answer(Answer::No);
    EXPECT_TRUE(maintenance::createNewDatabase(d, kClock, fx.folder()).created);
    EXPECT_FALSE(QFile::exists(fx.dbPath() + "-journal"));
    EXPECT_EQ(contents(QDir(maintenance::automaticCopiesFolder(fx.folder()))
                           .filePath(QStringLiteral("Copie automatique 2026-12-15 10h00m00.mdb-journal"))),
              "journal");
}

TEST(Creation, NoOverAnExistingFileRefusesAndLeavesItUntouched)
{
    DbFixture fx;
    fx.create();
    fx.addClass("A", "CP", "CP");
    fx.close();
    const QByteArray before = contents(fx.dbPath());
    ScriptedDialogs d;
    d.answer(Answer::No);
    // The refusal comes after this second question, not right after the No, so both answers are
    // needed.
    d.answer(Answer::Ok);
    const auto out = maintenance::createNewDatabase(d, kClock, fx.folder());
    EXPECT_FALSE(out.created);
    ASSERT_EQ(d.shown.size(), 3);
    EXPECT_EQ(d.shown[2].title, "Opération impossible");
    EXPECT_EQ(d.shown[2].icon, Icon::Critical);
    EXPECT_EQ(d.shown[2].text,
              "Impossible de recréer la base de données !\n\rcar soit vous avez déjà créé sa structure,\n\r"
              "soit une base de même nom existe déjà ...\n\r\n\rSolution: Fermer ce logiciel, détruisez\n\r"
              "le fichier \"Mabase.mdb\" puis recommencez...");
    EXPECT_EQ(contents(fx.dbPath()), before);
}

TEST(Creation, CancelStopsAtEitherQuestion)
{
    DbFixture fx;
    fx.create();
    fx.close();
    {
        ScriptedDialogs d;
        d.answer(Answer::Cancel);
        EXPECT_FALSE(maintenance::createNewDatabase(d, kClock, fx.folder()).created);
        EXPECT_EQ(d.shown.size(), 1);
        EXPECT_TRUE(QFile::exists(fx.dbPath()));
    }
    {
        // Yes destroys the database before the second question: cancelling
        // then leaves no database at all.
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        d.answer(Answer::Cancel);
        EXPECT_FALSE(maintenance::createNewDatabase(d, kClock, fx.folder()).created);
        EXPECT_FALSE(QFile::exists(fx.dbPath()));
    }
}

TEST(Creation, TheLastYesHandsOverToTheImport)
{
    DbFixture fx;
    ScriptedDialogs d;
    // No file exists in this folder, so the same No that is refused above lets the creation go on.
    d.answer(Answer::No);
    d.answer(Answer::Ok);
    d.answer(Answer::Yes);
    int imports = 0;
    // The counter shows that the callback runs exactly once, in addition to the flag in the
    // result.
    const auto out = maintenance::createNewDatabase(d, kClock, fx.folder(), [&] { ++imports; });
    EXPECT_TRUE(out.created);
    EXPECT_TRUE(out.importRequested);
    EXPECT_EQ(imports, 1);
}
