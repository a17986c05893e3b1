// The double-click on a criteria line, from the database to the hand-over.

#include "documents/criterion_command.h"
#include "recorders.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;
using tivolan::testing::expectSameText;

namespace {

// The one text for runs that end without a list, whether the class has no pupils, the heading line
// was picked or the file cannot be read. Its lines are parted by LF CR, so the comparison in
// expectNoResult also depends on the order of these two characters.
const QString kNoResult = QStringLiteral("Les recherches dans la base de données\n\r"
                                         "n'ont rien donné ou bien\n\r"
                                         "le critère choisi ne correspond\n\r"
                                         "à aucun(e) élève inscrit(e) dans\n\r"
                                         "la base de données...");

// Runs runCriterionList on a real database file and records its effects: questions and messages in
// dialogs, finished texts in sink, progress calls, and calls to the two dashboard hooks. A test
// first adds its rows and scripts the answer, then calls run, then reads the recorders.
class CriterionCommand : public ::testing::Test {
protected:
    // A school with two classes, one nationality, one town; three pupils in
    // CM1 A (one typed in small letters, one with unknown codes, one without
    // birth date) and one in CM2 B.
    void SetUp() override
    {
        db.create();
        db.addSchool();
        // The order of the two classes matters: tests pick CM1 A as row 1 and count on a class
        // they add themselves becoming row 3.
        db.addClass("C", "CM1 A", "CM1A");
        db.addClass("D", "CM2 B", "CM2B");
        db.addNation("F", "FRANCAISE", "FRA");
        db.addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
        db.addPupil("DUPONT", "Marie", "2", QDate(2017, 3, 4), "CM1 A", "FRANCAISE", "69100");
        db.addPupil("MARTIN-DESCHAMPS", "Jean-Christophe", "1", QDate(2016, 11, 30), "cm1 a", "ALGERIENNE", "75001");
        db.addPupil("béranger", "Lucie", "2", QDate(), "CM1 A", "FRANCAISE", "69100");
        db.addPupil("LEROY", "Paul", "1", QDate(2016, 1, 1), "CM2 B", "FRANCAISE", "69100");
    }

    // Rows have to be added before this call, because it closes the fixture's connection. A test
    // may call it several times; the recorders are not cleared in between.
    CriterionResult run(int seliste, CriterionPick pick)
    {
        // The command is given the folder and not the connection, so it has to find and open the
        // file itself.
        db.close();
        // The two lambdas are told apart by position alone: the first hides the dashboard, the
        // second shows it again. Swapping them would turn the recorded order around.
        CommandContext ctx{dialogs, clock, db.folder(), sink, progress,
                           [this] { dashboard.append("hide"); }, [this] { dashboard.append("show"); },
                           QStringLiteral("Année scolaire 2026 - 2027")};
        return runCriterionList(ctx, seliste, pick);
    }

    // Looks at the last dialog and not the first, since a confirmation may or may not have come
    // before the failure message. The dashboard must have been shown again, because no document
    // was handed over whose window could bring it back.
    void expectNoResult(const CriterionResult &r)
    {
        // Guards the calls to last() below, which need a list that is not empty. A failed ASSERT
        // leaves this helper, not the test that called it.
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("Recherche infructueuse"));
        EXPECT_EQ(dialogs.shown.last().text, kNoResult);
        EXPECT_EQ(dialogs.shown.last().icon, Icon::Information);
        EXPECT_TRUE(sink.documents.isEmpty());
        EXPECT_FALSE(progress.visible);
        ASSERT_FALSE(dashboard.isEmpty());
        EXPECT_EQ(dashboard.last(), "show");
        EXPECT_FALSE(r.shown);
    }

    tivolan::testing::DbFixture db;
    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    tivolan::testing::RecordingSink sink;
    tivolan::testing::RecordingProgress progress;
    QStringList dashboard;
};

using tivolan::testing::kHeader;

} // namespace

TEST_F(CriterionCommand, ClassListFromDoubleClickToHandOver)
{
    dialogs.answer(Answer::Yes);
    // The pick carries the row number and the text of the clicked line. The code shown in the
    // question is the fifth character of that text, here the "C" of "1 - C - CM1 A".
    const CriterionResult r = run(kind::Classe, {1, "1 - C - CM1 A                         CM1A"});

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Définition des critères de tri"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Confirmez-vous la sélection suivante:\n\r\n\rCode C - Classe:CM1 A ?"));
    EXPECT_EQ(dialogs.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(dialogs.shown[0].icon, Icon::None);

    ASSERT_EQ(sink.documents.size(), 1);
    // Names and first names are cut to 14 characters, so "MARTIN-DESCHAMPS" becomes
    // "MARTIN-DESCHAM". The totals count sex "2" as girls and "1" as boys, which gives 2 and 1
    // here.
    expectSameText(sink.documents[0],
                   kHeader
                       + QStringLiteral(
                           "           LISTE DES ELEVES DE LA CLASSE DE CM1 A\n"
                           "           ======================================\n"
                           "\r\n"
                           "      n° NOMS           Prénoms         né(e) le     Nat Clas Commune\n"
                           "\r"
                           "      1- béranger       Lucie           ????????     FRA CM1A VILLEURB\n"
                           "      2- DUPONT         Marie           04/03/2017   FRA CM1A VILLEURB\n"
                           "      3- MARTIN-DESCHAM Jean-Christoph  30/11/2016   ??? CM1A ???\n"
                           "\r"
                           "  Filles:   2\n"
                           "  Garçons:  1\n"
                           "\r"
                           "  Liste établie le 15/12/2026                    La directrice: Mme MARTIN\n"
                           "\r"
                           "\n"
                           "\r"
                           " Fax-télécopie: 04 78 00 00 01\n"
                           " Site de l'école: www.ecole-exemple.fr"));

    EXPECT_TRUE(r.shown);
    EXPECT_EQ(r.genreliste, QStringLiteral("DE LA CLASSE DE "));
    EXPECT_EQ(dashboard, QStringList{"hide"}); // back only through the document window
    EXPECT_EQ(progress.events, (QStringList{"show", "hide"}));
    // One value per pupil, computed as 100 times the rank divided by the number of pupils. The
    // lists are compared exactly, without tolerance.
    EXPECT_EQ(progress.values, (QList<double>{100.0 / 3, 200.0 / 3, 100.0}));
}

TEST_F(CriterionCommand, CallListHasTwoLinesPerPupilAndNoClosing)
{
    dialogs.answer(Answer::Yes);
    run(kind::Appel, {1, "1 - C - CM1 A                         CM1A"});
    ASSERT_EQ(sink.documents.size(), 1);
    // Five blanks and 75 dashes make a rule of 80 columns, which follows each pupil's line.
    const QString dashes = QStringLiteral("     ") + QString(75, '-') + "\n";
    // The text ends with the last rule: totals, date and signature are absent from this kind. The
    // first name is cut to 14 characters but not padded to a column, as the same run of blanks
    // follows "Lucie" and "Jean-Christoph".
    expectSameText(sink.documents[0], kHeader
                                          + QStringLiteral("           LISTE  D 'APPEL  DE LA CLASSE DE CM1 A\n"
                                                           "           ======================================\n"
                                                           "\r\n"
                                                           "      n° NOMS           Prénoms\n"
                                                           "\r"
                                                           "      1- béranger       Lucie         \n")
                                          + dashes + QStringLiteral("      2- DUPONT         Marie         \n") + dashes
                                          + QStringLiteral("      3- MARTIN-DESCHAM Jean-Christoph         \n") + dashes);
}

TEST_F(CriterionCommand, ActsOnTheChosenRowWhenTwoRowsShareACode)
{
    db.addClass("C", "CP", "CP"); // row 3, same code as row 1
    // The one pupil of the new class. A search by the letter "C" could stop at row 1 and list CM1
    // A instead, which the check for DUPONT below would reveal.
    db.addPupil("ARNAUD", "Léa", "2", QDate(2020, 5, 6), "CP", "FRANCAISE", "69100");
    dialogs.answer(Answer::Yes);
    run(kind::Classe, {3, "3 - C - CP                            CP"});
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Confirmez-vous la sélection suivante:\n\r\n\rCode C - Classe:CP ?"));
    ASSERT_EQ(sink.documents.size(), 1);
    EXPECT_TRUE(sink.documents[0].contains("LISTE DES ELEVES DE LA CLASSE DE CP\n"));
    EXPECT_TRUE(sink.documents[0].contains("      1- ARNAUD         Léa "));
    EXPECT_FALSE(sink.documents[0].contains("DUPONT"));
}

TEST_F(CriterionCommand, TownListTitleCarriesTheTownOfTheChosenRow)
{
    const int id = db.addTown("B", "69003", "Lyon 3e", "LYON3");
    db.addPupil("ROUX", "Anna", "2", QDate(2018, 2, 2), "CM2 B", "FRANCAISE", "69003");
    dialogs.answer(Answer::Yes);
    const CriterionResult r = run(kind::Commune, {id, "2 - B 69003 Lyon 3e               LYON3"});
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Confirmez-vous la sélection suivante:\n\r\n\rCode B - Code Postal:69003 ?"));
    ASSERT_EQ(sink.documents.size(), 1);
    const QStringList lines = sink.documents[0].split('\n');
    EXPECT_EQ(lines[6], QStringLiteral("           LISTE DES ELEVES  DOMICILIES A 69003 - LYON 3E"));
    // The title "LISTE DES ELEVES  DOMICILIES A 69003 - LYON 3E" has 46 characters, and the
    // underline follows its length.
    EXPECT_EQ(lines[7], QStringLiteral("           ") + QString(46, '='));
    EXPECT_EQ(lines[10], QStringLiteral("\r      1- ROUX           Anna            02/02/2018   FRA CM2B LYON3"));
    // The leading blank belongs to the value and explains the two blanks after "ELEVES" in the
    // title.
    EXPECT_EQ(r.genreliste, QStringLiteral(" DOMICILIES A "));
}

TEST_F(CriterionCommand, ActivityWithoutANameUsesTheDefaultLabel)
{
    // Without a name of its own in the school's record, the activity is called "Activité A" in
    // both the question and the title. The update has to come before run closes the connection.
    db.conn().exec("UPDATE Ecole SET DiversA = NULL");
    const int id = db.addChoice(store::t::ActiviteA, "N", "Natation");
    store::Pupil p;
    p.noms = "ZOLA";
    p.prenoms = "Emile";
    p.sexe = "1";
    // Written in small letters on purpose: it must still match the choice "Natation".
    p.activiteA = "natation";
    db.addPupil(p);
    dialogs.answer(Answer::Yes);
    const CriterionResult r = run(kind::ActiviteA, {id, "1 - N - Natation"});
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Confirmez-vous la sélection suivante:\n\r\n\rCode N - Activité A:Natation ?"));
    ASSERT_EQ(sink.documents.size(), 1);
    EXPECT_TRUE(sink.documents[0].contains("\n           LISTE DES ELEVES - ACTIVITÉ A: NATATION\n"));
    EXPECT_TRUE(sink.documents[0].contains("  Filles:   0\n  Garçons:  1\n"));
    // The returned value keeps its small letters; the upper case is applied to the title alone.
    EXPECT_EQ(r.genreliste, QStringLiteral("- Activité A: "));
}

TEST_F(CriterionCommand, HeadingLineFindsNothing)
{
    dialogs.answer(Answer::Yes);
    // The heading has no row, so the name in the question stays empty. Its fifth character is the
    // "o" of "Code", which is why the question reads "Code o".
    const CriterionResult r = run(kind::Classe, {std::nullopt, "n° Code        NOM DE LA CLASSE        Sigle"});
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Confirmez-vous la sélection suivante:\n\r\n\rCode o - Classe: ?"));
    expectNoResult(r);
    EXPECT_EQ(dashboard, (QStringList{"hide", "show"}));
}

TEST_F(CriterionCommand, NoAtTheConfirmationChangesNothing)
{
    dialogs.answer(Answer::No);
    const CriterionResult r = run(kind::Classe, {1, "1 - C - CM1 A                         CM1A"});
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(sink.documents.isEmpty());
    EXPECT_TRUE(progress.events.isEmpty());
    EXPECT_TRUE(dashboard.isEmpty());
    EXPECT_FALSE(r.shown);
    // A refusal leaves genreliste without a value, whereas an accepted but empty selection sets
    // it.
    EXPECT_FALSE(r.genreliste);
}

TEST_F(CriterionCommand, EmptySelectionFails)
{
    // A class that exists but has no pupils, so the look-up of the row succeeds and the reading of
    // pupils finds nothing.
    const int id = db.addClass("E", "CE1", "CE1");
    dialogs.answer(Answer::Yes);
    const CriterionResult r = run(kind::Classe, {id, "3 - E - CE1"});
    expectNoResult(r);
    EXPECT_EQ(r.genreliste, QStringLiteral("DE LA CLASSE DE ")); // the kind was set before reading
}

TEST_F(CriterionCommand, NoDatabaseOrAForeignFileFailsBeforeAnyQuestion)
{
    // Closed before the removal, because some systems refuse to delete a file that is still open.
    db.close();
    QFile::remove(db.dbPath());
    expectNoResult(run(kind::Classe, {1, "1 - C - CM1 A"}));
    // A single dialog means that the failure was found before the confirmation was asked, so no
    // answer needs scripting.
    EXPECT_EQ(dialogs.shown.size(), 1);

    QFile f(db.dbPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database at all");
    f.close();
    // Cleared so that the count below covers the second run alone.
    dialogs.shown.clear();
    expectNoResult(run(kind::Classe, {1, "1 - C - CM1 A"}));
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(CriterionCommand, KindsOutsideTheListsDoNothing)
{
    // For these kinds the command returns before touching anything: no question, no failure
    // message and no change to the dashboard.
    for (int seliste : {0, 4, 14}) {
        const CriterionResult r = run(seliste, {1, "1 - C - CM1 A"});
        EXPECT_FALSE(r.shown);
        EXPECT_FALSE(r.genreliste);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dashboard.isEmpty());
}
