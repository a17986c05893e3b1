// The statistical survey: the menu command from the confirmation to the
// hand-over, the counting rules and the layout of its four tables.

#include "documents/statistics.h"
#include "recorders.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <functional>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;
using tivolan::testing::expectSameText;

namespace {

// Compared with the box text as one exact string, so the spaces and the line breaks count too. The
// breaks are LF then CR, in that order.
const QString kConfirmation = QStringLiteral("Cette fonctionnalité va vous permettre l'édition\n\r"
                                             "des tableaux statistiques traditionnellement\n\r"
                                             "demandés par l'administration chaque année\n\r"
                                             "après la rentrée scolaire...\n\r"
                                             "\n\r"
                                             " Il est conseillé de lire les conseils avant d'éditer\n\r"
                                             "ce document: cliquez sur \" ? \" puis recherchez\n\r"
                                             "dans l'index de l'aide: \"Enquête statistique\"...\n\r"
                                             "\n\r"
                                             "Voulez-vous continuer ?");

// The break inside "ren" / "seignements" belongs to the expected text. Joining the word here would
// make the comparison in the failure cases fail.
const QString kFailure = QStringLiteral("Une erreur de fonctionnement a bloqué le logiciel\n\r"
                                        "pour une raison indéterminée. Vérifiez l'état\n\r"
                                        "de votre base de données et la logique des ren\n\r"
                                        "seignements fournis...");

using tivolan::testing::kHeader;

// Holds the scripted surroundings of the command: dialogs, clock, database folder, document sink
// and progress. GoogleTest builds a new object for each TEST_F, so the recorded boxes, documents
// and dashboard events start empty in every test.
class StatisticalTables : public ::testing::Test {
protected:
    // Runs the command against the members and returns its own result. Answers must be queued in
    // dialogs, and rows written to db, before the call. The two lambdas write "hide" and "show" to
    // dashboard, so a test can check both the calls and their order.
    bool run()
    {
        // The command receives the folder and not this connection, so what it reads has to be on
        // disk by now. A test may get here without having called db.create(), as the one for the
        // answers No and Cancel does.
        db.close();
        CommandContext ctx{dialogs, clock, db.folder(), sink, progress,
                           [this] { dashboard.append("hide"); }, [this] { dashboard.append("show"); },
                           QStringLiteral("Année scolaire 2026 - 2027")};
        return BuildStatisticalTables(ctx);
    }

    // The smallest database the survey accepts: one row in each table.
    void minimalSchool()
    {
        db.create();
        db.addSchool();
        db.addClass("A", "CP", "CP");
        db.addNation("F", "FRANCAISE", "FRA");
        db.addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
    }

    tivolan::testing::DbFixture db;
    tivolan::testing::ScriptedDialogs dialogs;
    // The year 2026 is the Y of the birth-year window: table 4 runs from 2024 (Y-2) down to 2012
    // (Y-14). The same date is printed at the foot of the document as 15/12/2026.
    FixedClock clock{QDate(2026, 12, 15)};
    tivolan::testing::RecordingSink sink;
    tivolan::testing::RecordingProgress progress;
    // Order of the dashboard calls made during run(): "hide" alone after a success, nothing at all
    // when the user declines.
    QStringList dashboard;
};

// The document's lines as the document window shows them (any CR or LF ends one).
QStringList shownLines(const QString &doc) { return doc.split(QRegularExpression(QStringLiteral("[\r\n]"))); }

// The first line that starts with the prefix (empty when none does).
QString lineStarting(const QString &doc, const QString &prefix)
{
    // Because CR and LF each end a line, "\n\r Tableau 2" splits into an empty piece and " Tableau
    // 2". A prefix therefore starts with the space that follows the CR, never with the CR itself.
    for (const QString &line : shownLines(doc))
        if (line.startsWith(prefix))
            return line;
    // An empty result fails the caller's comparison or its size check, so an absent line shows up
    // as an ordinary test failure.
    return QString();
}

// The first line that contains the fragment (empty when none does).
QString lineContaining(const QString &doc, const QString &fragment)
{
    // The first match wins, so the fragment must not occur in an earlier line. Callers pass pieces
    // of the summary lines, such as " étrangers =", which the headings and rows do not contain.
    for (const QString &line : shownLines(doc))
        if (line.contains(fragment))
            return line;
    return QString();
}

// Builds a pupil without a database. The defaults equal the nationality and postal code in
// kOneOfEach, so a pupil of class "CP" built with them is counted in the single row of each of
// tables 1 to 3.
SurveyPupil pupil(const QString &classe, const QString &sexe, std::optional<int> year,
                  const QString &nation = QStringLiteral("FRANCAISE"), const QString &cp = QStringLiteral("69100"))
{
    // The order of the aggregate differs from the order of the parameters: class, nationality,
    // postal code, sex, year. The first four are all strings, so swapping two of them would still
    // compile.
    return {classe, nation, cp, sexe, year};
}

// One class, one nationality and one town, each numbered 1. The row lists of the counts then have
// a single entry, and any other nationality or postal code falls into the "étrangers" or "Hors
// commune" remainder.
const SurveyReferences kOneOfEach{{{1, "A", "CP", "CP"}},
                                  {{1, "F", "FRANCAISE", "FRA"}},
                                  {{1, "V", "69100", "VILLEURBANNE", "VILLEURB"}}};

} // namespace

// Three classes (the third numbered 4), two nationalities, two towns sharing
// a postal code; pupils at both edges of the birth-year window and just
// outside it, without sex, without date of birth, without class, and with
// values that differ from the reference rows only by letter case.
TEST_F(StatisticalTables, SmallSchoolFromMenuToHandOver)
{
    db.create();
    db.addSchool();
    db.addClass("A", "Petite section", "PS");
    db.addClass("B", "CP/CE1", "CPCE");
    // Keeps the identifier of the new row so that exactly this class can be deleted below.
    const int deleted = db.addClass("C", "CE2", "CE2");
    // Written as a raw row to leave the abbreviation out. Its "Sigle" column must then stay blank
    // without moving the count out of its column.
    db.row(store::t::Classes, {{"Code_Classe", "D"}, {"Nom_Classe", "CM2 Dupont"}}); // no abbreviation
    // Deleted after D was added, so D already has number 4. The table must print 1, 2, 4, which
    // shows that the first column is the stored identifier and not the rank of the row.
    db.conn().exec(QStringLiteral("DELETE FROM Classes WHERE Cla_Id = ?"), {deleted});
    db.addNation("F", "FRANCAISE", "FRA");
    db.addNation("M", "MAROCAINE", "MAR");
    db.addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
    db.addTown("L", "69003", "LYON 3EME", "LYON3");
    // Shares 69003 with the row above. Towns are matched by postal code, so the one pupil living
    // there is counted in both rows, and the rows of table 3 add up to 9 for reasons other than
    // the total of 10.
    db.addTown("P", "69003", "LYON PART-DIEU", "LYONPD");

    db.addPupil("ALBERT", "Léa", "2", QDate(2022, 5, 1), "Petite section", "FRANCAISE", "69100");
    db.addPupil("BRUN", "Tom", "1", QDate(2019, 2, 2), "CP/CE1", "FRANCAISE", "69003");
    db.addPupil("COLIN", "Emma", "2", QDate(2018, 7, 7), "CP/CE1", "MAROCAINE", "69100");
    // The lower-case nationality matches no reference row. The pupil is left out of the 7
    // FRANCAISE and ends up among the 3 "étrangers", which are the total less the first row: 10 -
    // 7.
    db.addPupil("DUBOIS", "Hugo", "1", QDate(2015, 1, 1), "CM2 Dupont", "francaise", "69100");
    // Without a sex this pupil is in the total but in neither subtotal, hence 10 pupils with 5
    // boys and 4 girls. The postal code 38000 has no town row, so it adds to "Hors commune".
    db.addPupil("FAURE", "Jade", "", QDate(2016, 3, 3), "CM2 Dupont", "FRANCAISE", "38000");
    db.addPupil("GIRARD", "Noé", "1", QDate(2025, 6, 6), "Petite section", "FRANCAISE", "69100"); // Y-1
    db.addPupil("HENRY", "Zoé", "2", QDate(2011, 1, 1), "CM2 Dupont", QString(), QString());     // Y-15
    // No class is named "cp", so the class rows add up to 3 + 2 + 4 = 9 while the total stays 10.
    // Having a class name is enough to be counted, even when no row matches it.
    db.addPupil("IBERT", "Paul", "1", QDate(), "cp", "FRANCAISE", "69100");
    db.addPupil("JOLY", "Eva", "2", QDate(2024, 12, 31), "Petite section", "FRANCAISE", "69100"); // Y-2
    db.addPupil("KLEIN", "Max", "1", QDate(2012, 1, 1), "CM2 Dupont", "FRANCAISE", "69100");      // Y-14
    // This null class and the empty one on the next row are both treated as no class. Of the 12
    // pupils stored, these two are left out of every table, which gives the total of 10.
    db.addPupil("LAMBERT", "Ana", "2", QDate(2020, 1, 1), QString(), "FRANCAISE", "69100");
    db.addPupil("MOREL", "Luc", "1", QDate(2020, 1, 1), QStringLiteral(""), "FRANCAISE", "69100");

    // The answer has to be queued before run(), since the command asks for confirmation while it
    // runs.
    dialogs.answer(Answer::Yes);
    EXPECT_TRUE(run());

    // ASSERT rather than EXPECT, because the lines below index the first box and would read out of
    // range if none had been shown.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Edition des tableaux statistiques"));
    EXPECT_EQ(dialogs.shown[0].text, kConfirmation);
    EXPECT_EQ(dialogs.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(dashboard, QStringList{"hide"}); // back only through the document window
    EXPECT_TRUE(progress.events.isEmpty());

    ASSERT_EQ(sink.documents.size(), 1);
    // The whole text is compared, line ends included, so the mixture of "\n", "\r\n" and "\r" is
    // part of the layout. Table 4 totals 6 of the 10 pupils: the one without sex, the one without
    // date of birth and those born in 2025 and 2011 are left out. Six stay: girls born in 2024,
    // 2022 and 2018, boys in 2019, 2015 and 2012. A year without pupils still prints its two rows
    // of zeros.
    expectSameText(
        sink.documents[0],
        kHeader
            + QStringLiteral(
                "           TABLEAUX STATISTIQUES CONCERNANT L'ENSEMBLE DES ELEVES INSCRITS\n"
                "           ===============================================================\n"
                "\r\n"
                " Tableau 1 - Répartition des élèves de l'école par classe\n"
                "\r n° Code        NOM DE LA CLASSE        Sigle  Effectif\n"
                " --------------------------------------------------------------------------------\n"
                "  1- A - Petite section                 PS        3\n"
                "  2- B - CP/CE1                         CPCE      2\n"
                "  4- D - CM2 Dupont                               4\n"
                " --------------------------------------------------------------------------------\n"
                " Total:                                         10 dont 5 garçons et 4 filles\n"
                "\r\n"
                "\r\n"
                "\r\n"
                "\r Tableau 2 - Répartition des élèves de l'école selon leur nationalité\n"
                "\r n° Code  Nationalité                   Sigle  Effectif\n"
                " --------------------------------------------------------------------------------\n"
                "  1- F    Nationalité FRANCAISE          FRA      7\n"
                "  2- M    Nationalité MAROCAINE          MAR      1\n"
                " --------------------------------------------------------------------------------\n"
                " Total:   7 français + 3 étrangers =            10 élèves inscrits\n"
                "\r Pourcentages: Français: 70% + Etrangers: 30% = Total: 100%\n"
                "\n"
                "\r\n"
                "\r\n"
                "\r\n"
                "\r Tableau 3 - Répartition des élèves de l'école selon la commune de domicile\n"
                "\r n° Code Code Postal   Commune              Abrégé      Effectif\n"
                " --------------------------------------------------------------------------------\n"
                "  1- V    69100        VILLEURBANNE         VILLEURB        7\n"
                "  2- L    69003        LYON 3EME            LYON3           1\n"
                "  3- P    69003        LYON PART-DIEU       LYONPD          1\n"
                " --------------------------------------------------------------------------------\n"
                " Total:  Elèves sur la commune: 7 + Hors commune: 3 =     10 élèves\n"
                "\r Pourcentages: Commune: 70% + Hors commune: 30% = Total: 100%\n"
                "\n"
                "\r\n"
                "\r\n"
                "\r\n"
                "\r Tableau 4 - Répartition des élèves par année de naissance, classe et sexe\n"
                "\r\n"
                "\r ANNEES               MAT   CP    CE1   CE2   CM1   CM2  CLIN  SPEC Totaux\n"
                " --------------------------------------------------------------------------------\n"
                " 2024    Garçons:      0     0     0     0     0     0     0     0     0\n"
                " 2024     Filles:      1     0     0     0     0     0     0     0     1\n"
                " --------------------------------------------------------------------------------\n"
                " 2023    Garçons:      0     0     0     0     0     0     0     0     0\n"
                " 2023     Filles:      0     0     0     0     0     0     0     0     0\n"
                " --------------------------------------------------------------------------------\n"
                " 2022    Garçons:      0     0     0     0     0     0     0     0     0\n"
                " 2022     Filles:      1     0     0     0     0     0     0     0     1\n"
                " --------------------------------------------------------------------------------\n"
                " 2021    Garçons:      0     0     0     0     0     0     0     0     0\n"
                " 2021     Filles:      0     0     0     0     0     0     0     0     0\n"
                " --------------------------------------------------------------------------------\n"
                " 2020    Garçons:      0     0     0     0     0     0     0     0     0\n"
                " 2020     Filles:      0     0     0     0     0     0     0     0     0\n"
                " --------------------------------------------------------------------------------\n"
                " 2019    Garçons:      0     1     0     0     0     0     0     0     1\n"
                " 2019     Filles:      0     0     0     0     0     0     0     0     0\n"
                " --------------------------------------------------------------------------------\n"
                " 2018    Garçons:      0     0     0     0     0     0     0     0     0\n"
                " 2018     Filles:      0     1     0     0     0     0     0     0     1\n"
                " --------------------------------------------------------------------------------\n"
                " 2017    Garçons:      0     0     0     0     0     0     0     0     0\n"
                " 2017     Filles:      0     0     0     0     0     0     0     0     0\n"
                " --------------------------------------------------------------------------------\n"
                " 2016    Garçons:      0     0     0     0     0     0     0     0     0\n"
                " 2016     Filles:      0     0     0     0     0     0     0     0     0\n"
                " --------------------------------------------------------------------------------\n"
                " 2015    Garçons:      0     0     0     0     0     1     0     0     1\n"
                " 2015     Filles:      0     0     0     0     0     0     0     0     0\n"
                " --------------------------------------------------------------------------------\n"
                " 2014    Garçons:      0     0     0     0     0     0     0     0     0\n"
                " 2014     Filles:      0     0     0     0     0     0     0     0     0\n"
                " --------------------------------------------------------------------------------\n"
                " 2013    Garçons:      0     0     0     0     0     0     0     0     0\n"
                " 2013     Filles:      0     0     0     0     0     0     0     0     0\n"
                " --------------------------------------------------------------------------------\n"
                " 2012    Garçons:      0     0     0     0     0     1     0     0     1\n"
                " 2012     Filles:      0     0     0     0     0     0     0     0     0\n"
                " --------------------------------------------------------------------------------\n"
                " TOTAUX:  GARCONS:     0     1     0     0     0     2     0     0     3\n"
                "          FILLES:      2     1     0     0     0     0     0     0     3\n"
                " --------------------------------------------------------------------------------\n"
                " TOTAL PAR NIVEAU:     2     2     0     0     0     2     0     0     6\n"
                "\n"
                "\r\n"
                "\r\n"
                "\r Tableaux édités le 15/12/2026                    La directrice: Mme MARTIN\n"
                "\r"));
}

TEST_F(StatisticalTables, AnswerOtherThanYesDoesNothing)
{
    // Both answers run on the same fixture. The list of boxes is cleared for each round; the
    // dashboard and the sink are not, since they must still be empty after both.
    for (const Answer answer : {Answer::No, Answer::Cancel}) {
        SCOPED_TRACE(static_cast<int>(answer));
        dialogs.shown.clear();
        dialogs.answer(answer);
        EXPECT_FALSE(run()); // no database either: it is not even looked for
        EXPECT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dashboard.isEmpty());
        EXPECT_TRUE(sink.documents.isEmpty());
        // Also proves that the command does not create the database file when the user declines.
        EXPECT_FALSE(QFile::exists(db.dbPath()));
    }
}

TEST_F(StatisticalTables, FailurePathsShowTheStopMessageAndBringTheDashboardBack)
{
    // A failure scenario: the name labels the trace of a failed check, and prepare fills a new
    // fixture before the command runs.
    struct Case {
        const char *name;
        // std::function and not a plain function pointer, because several of the lambdas capture
        // withPupil.
        std::function<void(tivolan::testing::DbFixture &)> prepare;
    };
    // Gives a scenario one pupil who has a class, so that it does not turn into the "no pupil with
    // a class" one. Class, nationality and postal code match the rows that the scenarios add.
    const auto withPupil = [](tivolan::testing::DbFixture &db) {
        db.addPupil("DUPONT", "Marie", "2", QDate(2018, 3, 4), "CP", "FRANCAISE", "69100");
    };
    // The lambdas hold withPupil by reference, so it has to be declared before this list and live
    // as long as it.
    const QList<Case> cases{
        {"no database", [](tivolan::testing::DbFixture &) {}},
        {"no class",
         [&](tivolan::testing::DbFixture &db) {
             db.create();
             db.addNation("F", "FRANCAISE", "FRA");
             db.addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
             withPupil(db);
         }},
        {"no nationality",
         [&](tivolan::testing::DbFixture &db) {
             db.create();
             db.addClass("A", "CP", "CP");
             db.addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
             withPupil(db);
         }},
        {"no town",
         [&](tivolan::testing::DbFixture &db) {
             db.create();
             db.addClass("A", "CP", "CP");
             db.addNation("F", "FRANCAISE", "FRA");
             withPupil(db);
         }},
        {"no pupil with a class",
         [](tivolan::testing::DbFixture &db) {
             db.create();
             db.addClass("A", "CP", "CP");
             db.addNation("F", "FRANCAISE", "FRA");
             db.addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
             // One pupil has a null class and the next an empty one. Neither counts, so the survey
             // has nobody to count although the table holds two rows, and it must stop.
             db.addPupil("DUPONT", "Marie", "2", QDate(2018, 3, 4), QString());
             db.addPupil("DURAND", "Paul", "1", QDate(2018, 3, 4), QStringLiteral(""));
         }},
        {"a table missing",
         [&](tivolan::testing::DbFixture &db) {
             db.create();
             db.addClass("A", "CP", "CP");
             db.addNation("F", "FRANCAISE", "FRA");
             withPupil(db);
             // A query on a dropped table fails, whereas one on an empty table merely returns no
             // row. Both must end in the same message.
             db.conn().exec(QStringLiteral("DROP TABLE Villes"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each scenario gets its own database, dialogs, sink and event list, so nothing left by
        // one can satisfy or upset the checks of the next. The clock and the progress recorder are
        // shared.
        tivolan::testing::DbFixture fixture;
        c.prepare(fixture);
        fixture.close();
        tivolan::testing::ScriptedDialogs boxes;
        tivolan::testing::RecordingSink documents;
        QStringList events;
        // Built by hand because run() is tied to the members of the test class. The references
        // captured by the lambdas are valid since the command runs inside the same loop round.
        CommandContext ctx{boxes, clock, fixture.folder(), documents, progress,
                           [&] { events.append("hide"); }, [&] { events.append("show"); }, QString()};
        boxes.answer(Answer::Yes);

        EXPECT_FALSE(BuildStatisticalTables(ctx));

        // The confirmation comes first and the stop message second. A wrong number ends the whole
        // test here, so shown[1] is never read out of range.
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Opération impossible !"));
        EXPECT_EQ(boxes.shown[1].text, kFailure);
        EXPECT_EQ(boxes.shown[1].icon, Icon::Critical);
        EXPECT_EQ(boxes.shown[1].buttons, Buttons::Ok);
        EXPECT_TRUE(documents.documents.isEmpty());
        // The dashboard is hidden once the user agrees and must come back after the failure, as no
        // document window opens to do it. The extra parentheses keep the macro from taking the
        // comma inside the braces as an argument separator.
        EXPECT_EQ(events, (QStringList{"hide", "show"}));
    }
}

// Far beyond the 500 pupils and 100 classes, nationalities and towns that
// once bounded the survey.
TEST_F(StatisticalTables, LargeSchoolGetsItsTables)
{
    db.create();
    db.addSchool();
    // A copy of a QSqlDatabase refers to the same connection, so this transaction covers the rows
    // added through db. Grouping more than 2000 inserts avoids a separate commit for each.
    QSqlDatabase conn = db.conn().db();
    conn.transaction();
    for (int i = 1; i <= 150; ++i)
        db.addClass("C", QStringLiteral("CM1 %1").arg(i), "CM1");
    // Nationalities and towns are numbered alike: i = 120 gives NATION 120 and postal code 10120.
    // The codes are all different, so no pupil is counted in two towns.
    for (int i = 1; i <= 120; ++i) {
        db.addNation("N", QStringLiteral("NATION %1").arg(i), "NAT");
        db.addTown("T", QStringLiteral("%1").arg(10000 + i), QStringLiteral("VILLE %1").arg(i), "VIL");
    }
    // Odd i makes a boy and even i a girl, 1000 of each. The remainders spread the pupils evenly:
    // since 2000 = 16 x 120 + 80, nationalities 1 to 80 get 17 pupils and 81 to 120 get 16.
    for (int i = 0; i < 2000; ++i)
        db.addPupil(QStringLiteral("ELEVE%1").arg(i), "X", i % 2 ? "1" : "2", QDate(2016, 1, 1),
                    QStringLiteral("CM1 %1").arg(i % 150 + 1), QStringLiteral("NATION %1").arg(i % 120 + 1),
                    QStringLiteral("%1").arg(10000 + i % 120 + 1));
    // Must come before run(), which closes the connection: rows not yet committed would be lost to
    // the command.
    conn.commit();

    dialogs.answer(Answer::Yes);
    ASSERT_TRUE(run());
    ASSERT_EQ(sink.documents.size(), 1);
    const QString doc = sink.documents[0];

    EXPECT_EQ(lineContaining(doc, " garçons et"),
              QStringLiteral(" Total:                                         2000 dont 1000 garçons et 1000 filles"));
    // The first nationality row is the one counted as French, whatever its name. NATION 1 has 17
    // pupils, and the other 2000 - 17 = 1983 are foreigners.
    EXPECT_EQ(lineContaining(doc, " étrangers ="),
              QStringLiteral(" Total:   17 français + 1983 étrangers =        2000 élèves inscrits"));
    // Pupil i is in class i % 150 + 1: 14 pupils in the first 50 classes, 13 in the others.
    EXPECT_EQ(lineStarting(doc, "  1- C - "), QStringLiteral("  1- C - CM1 1                          CM1      14"));
    EXPECT_EQ(lineStarting(doc, " 150- C - "), QStringLiteral(" 150- C - CM1 150                        CM1     13"));
    EXPECT_EQ(lineStarting(doc, " 120- N "), QStringLiteral(" 120- N    Nationalité NATION 120         NAT    16"));
    // All the pupils are born in 2016, inside the window, and every class name starts with CM1, so
    // the 2000 land in one column and in the final total. The four digits use up padding and do
    // not shift the columns.
    EXPECT_EQ(lineStarting(doc, " TOTAL PAR NIVEAU:"),
              QStringLiteral(" TOTAL PAR NIVEAU:     0     0     0     0  2000     0     0     0  2000"));
}

TEST(ClassLevel, FromTheFirstCharactersOfTheClassName)
{
    // The match looks at the start of the name, is case-sensitive and does not trim: "cp" and "
    // CP" both fall back to MAT, the level for whatever is not recognised. The first level wins in
    // "CP/CE1". Three letters are enough for SPEC, while "CLIS" does not pass for CLIN.
    const std::pair<const char *, const char *> cases[] = {
        {"CP", "CP"},           {"CP/CE1", "CP"},      {"CE1", "CE1"},          {"CE1-CE2", "CE1"},
        {"CE2 B", "CE2"},       {"CM1", "CM1"},        {"CM2 Dupont", "CM2"},   {"CLIN", "CLIN"},
        {"SPEC", "SPEC"},       {"SPECIALISEE", "SPEC"}, {"SPE", "SPEC"},       {"MAT", "MAT"},
        {"cp", "MAT"},          {"Cp", "MAT"},         {"CLIS", "MAT"},         {"PS", "MAT"},
        {"Moyenne section", "MAT"}, {"CE", "MAT"},     {"C", "MAT"},            {"", "MAT"},
        {" CP", "MAT"},
    };
    for (const auto &[name, level] : cases)
        EXPECT_EQ(SchoolLevelName(ClassLevel(QString::fromUtf8(name))), QString::fromUtf8(level)) << name;
}

TEST(SurveyPercentage, CutToSixCharactersWithoutRounding)
{
    // The six characters include the leading space, and a value below 1 has no zero before the
    // point. For 1 of 245, 0.40816... becomes " .4081"; for 2 of 3, 66.666... becomes " 66.66" and
    // not 66.67. Whole results carry no decimals, as in " 70".
    const std::tuple<int, int, const char *> cases[] = {
        {200, 245, " 81.63"}, {45, 245, " 18.36"}, {245, 245, " 100"}, {1, 245, " .4081"},
        {0, 245, " 0"},       {1, 200, " .5"},     {2, 3, " 66.66"},   {1, 3, " 33.33"},
        {7, 10, " 70"},       {1, 2000, " .05"},   {1, 30000, " .0033"},
    };
    for (const auto &[n, total, expected] : cases)
        EXPECT_EQ(SurveyPercentage(n, total), QString::fromLatin1(expected)) << n << " of " << total;
}

// Table 4 keeps only sexes "1" and "2" born in Y-2 .. Y-14; tables 1 to 3
// and the boys and girls of table 1 keep every pupil.
TEST(CountSurvey, BirthYearWindowAndSexes)
{
    // All seven match the only class, nationality and town, so whatever differs between the counts
    // below comes from the birth year or the sex alone.
    const QList<SurveyPupil> pupils{
        pupil("CP", "1", 2024),          // Y-2: first row
        pupil("CP", "2", 2012),          // Y-14: last row
        pupil("CP", "1", 2025),          // Y-1
        pupil("CP", "2", 2011),          // Y-15
        pupil("CP", "1", std::nullopt),  // no date of birth
        pupil("CP", "", 2020),
        pupil("CP", "3", 2020),
    };
    // The last argument is the survey year Y, which sets the window to 2024 down to 2012.
    const SurveyCounts c = CountSurvey(pupils, kOneOfEach, 2026);

    EXPECT_EQ(c.total, 7);
    // Boys are the sex "1" pupils born in 2024, in 2025 and without a date; girls are the "2"
    // pupils born in 2012 and 2011. The empty sex and "3" count in neither, so 3 + 2 stays below
    // the total of 7.
    EXPECT_EQ(c.boys, 3);
    EXPECT_EQ(c.girls, 2);
    EXPECT_EQ(c.classes, QList<int>{7});
    EXPECT_EQ(c.nations, QList<int>{7});
    EXPECT_EQ(c.towns, QList<int>{7});
    EXPECT_EQ(c.youngestYear, 2024);
    const int cp = static_cast<int>(SchoolLevel::CP);
    // The braces set every cell to zero. Comparing whole matrices then also proves that the five
    // other pupils left no trace in any cell.
    SurveyMatrix boys{}, girls{};
    boys[0][cp] = 1;
    // The row is the youngest year less the birth year: 2024 - 2012 = 12, the last of the 13 rows.
    girls[12][cp] = 1;
    EXPECT_EQ(c.boysByYear, boys);
    EXPECT_EQ(c.girlsByYear, girls);
}

// The last digit of a count sits in column 51 (tables 1 and 2) or 61
// (table 3) whatever the width of the identifier and of the count; long
// names are cut to their column.
TEST(ComposeStatisticalTables, CountsEndInTheirColumn)
{
    // Identifiers of one to three digits are paired with counts of one to four. The first pair
    // names its type so that the bare braces after it can take the same one.
    for (const auto &[id, count] : {std::pair{5, 7}, {12, 27}, {123, 245}, {7, 1000}}) {
        SCOPED_TRACE(id);
        const SurveyReferences refs{{{id, "A", "ECOLE MATERNELLE ET ELEMENTAIRE DU CENTRE", "MAT"}},
                                    {{id, "F", "REPUBLIQUE CENTRAFRICAINE", "RCA"}},
                                    {{id, "V", "69100", "SAINT-GERMAIN-AU-MONT-D'OR", "ST GERMAIN"}}};
        SurveyCounts counts;
        counts.total = count;
        // Each list holds one count per reference row, in the same order as the rows, so its size
        // has to match that of refs.
        counts.classes = counts.nations = counts.towns = QList<int>{count};
        const QString doc = ComposeStatisticalTables(refs, counts, SchoolFrame{}, QDate(2026, 12, 15));
        const QString number = PlainNumber(count);
        // Identifiers are padded to two characters and not cut: 5 becomes " 5", while 123 makes
        // the start of the line one character longer. The padding before the count has to absorb
        // that.
        const QString idText = QString::number(id).rightJustified(2, ' ');

        const QString classLine = lineStarting(doc, " " + idText + "- A - ");
        EXPECT_TRUE(classLine.startsWith(" " + idText + "- A - ECOLE MATERNELLE ET ELEMENTAIR MAT ")) << classLine.toStdString();
        EXPECT_TRUE(classLine.endsWith(number));
        // Together with endsWith, this fixes the place of the last digit. The start takes 9
        // characters for a two-character identifier, the name is cut to 30 and "MAT" follows,
        // which leaves room before column 51 even for 1000.
        EXPECT_EQ(classLine.size(), 51);

        const QString nationLine = lineStarting(doc, " " + idText + "- F ");
        // The word "Nationalité" and its space use 12 of the 30 characters of the column, so 18
        // are left for the name: "REPUBLIQUE CENTRAF".
        EXPECT_TRUE(nationLine.startsWith(" " + idText + "- F    Nationalité REPUBLIQUE CENTRAF RCA ")) << nationLine.toStdString();
        EXPECT_TRUE(nationLine.endsWith(number));
        EXPECT_EQ(nationLine.size(), 51);

        const QString townLine = lineStarting(doc, " " + idText + "- V ");
        EXPECT_TRUE(townLine.startsWith(" " + idText + "- V    69100        SAINT-GERMAIN-AU-MON ST GERMAIN "))
            << townLine.toStdString();
        EXPECT_TRUE(townLine.endsWith(number));
        EXPECT_EQ(townLine.size(), 61);
    }
}

// 245 pupils of whom 200 belong to the first nationality and 45 live in the
// first town.
TEST(ComposeStatisticalTables, SummaryAndPercentageLines)
{
    QList<SurveyPupil> pupils;
    // The two limits are independent: the first 45 pupils are both French and in the first town.
    // ITALIENNE and 69003 have no reference row, so these pupils reach the document only through
    // the remainders, 245 - 200 = 45 and 245 - 45 = 200.
    for (int i = 0; i < 245; ++i)
        pupils.append(pupil("CP", "1", 2019, i < 200 ? "FRANCAISE" : "ITALIENNE", i < 45 ? "69100" : "69003"));
    const QString doc = ComposeStatisticalTables(kOneOfEach, CountSurvey(pupils, kOneOfEach, 2026), SchoolFrame{},
                                                 QDate(2026, 12, 15));

    EXPECT_EQ(lineContaining(doc, " étrangers ="),
              QStringLiteral(" Total:   200 français + 45 étrangers =         245 élèves inscrits"));
    // Each share is cut on its own, so 81.63 and 18.36 add up to 99.99 while the line still prints
    // a total of 100%.
    EXPECT_EQ(lineStarting(doc, " Pourcentages: Français:"),
              QStringLiteral(" Pourcentages: Français: 81.63% + Etrangers: 18.36% = Total: 100%"));
    EXPECT_EQ(lineStarting(doc, " Total:  Elèves"),
              QStringLiteral(" Total:  Elèves sur la commune: 45 + Hors commune: 200 =  245 élèves"));
    // The same two shares in the other order, since 45 pupils live in the town and 200 outside it.
    EXPECT_EQ(lineStarting(doc, " Pourcentages: Commune:"),
              QStringLiteral(" Pourcentages: Commune: 18.36% + Hors commune: 81.63% = Total: 100%"));
}
