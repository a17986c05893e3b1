// The parents' electoral list: families, their entries, the whole command.

#include "documents/electoral_list.h"
#include "recorders.h"
#include "store/lookups.h"
#include "store/readers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;
using tivolan::testing::expectSameText;

namespace {

// The question asked before anything is read. Its lines are parted by LF CR, and the comparison
// covers these characters as well.
const QString kConfirmation = QStringLiteral("Cette fonction est destinée à éditer la\n\r"
                                             "liste électorale des parents d'élèves\n\r"
                                             "de l'école.\n\r"
                                             "\n\r"
                                             " Il est conseillé de lire les conseils avant\n\r"
                                             "d'éditer ce document: cliquez sur \" ? \"\n\r"
                                             "puis recherchez dans l'index de l'aide:\n\r"
                                             "\"Liste électorale\"...\n\r"
                                             "\n\r"
                                             "Voulez-vous continuer ?");

// One message covers a missing file, a file that is not a database and an empty pupil table.
const QString kFailure = QStringLiteral("Base de données inexistante, vide, ou déplacée...\n\r"
                                        "ou incohérence des données ayant provoqué une\n\r"
                                        "erreur de fonctionnement du logiciel...");

using tivolan::testing::kHeader;

// One blank and 80 dashes. The rule stands under the column heads and after each family.
const QString kRule = QStringLiteral(" ") + QString(80, QLatin1Char('-')) + "\n";

// A pupil as the electoral list sees it; a null text is a value never recorded.
store::Pupil pupil(const QString &noms, const QString &prenoms, const QString &pere = {}, const QString &mere = {},
                   const QString &adresse = {}, const QString &classe = "CM1 A", const QString &cp = "69100")
{
    // The defaults leave the parents and the address null, which the list treats differently from
    // empty texts. Sex is fixed because the families do not depend on it.
    store::Pupil p;
    p.noms = noms;
    p.prenoms = prenoms;
    p.sexe = "1";
    p.pere = pere;
    p.mere = mere;
    p.adresse = adresse;
    p.classe = classe;
    p.codePostal = cp;
    return p;
}

// Runs the whole command on a database file, or builds the families straight from the same tables
// through childrenPerFamily. Pupils are added by the tests, since an empty table is a case of its
// own.
class ElectoralListCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.create();
        db.addSchool();
        db.addClass("C", "CM1 A", "CM1A");
        db.addClass("P", "CP", "CP");
        db.addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
    }

    bool run()
    {
        // The command gets the folder and opens the file itself. After this call the fixture's
        // connection is closed, so childrenPerFamily and added rows must come earlier in a test.
        db.close();
        CommandContext ctx{dialogs, clock, db.folder(), sink, progress,
                           [this] { dashboard.append("hide"); }, [this] { dashboard.append("show"); },
                           QStringLiteral("Année scolaire 2026 - 2027")};
        return runElectoralList(ctx);
    }

    // The families the database's own order and look-ups give, as
    // "child, child | child": one group per family.
    std::string childrenPerFamily()
    {
        // Goes through the same steps of reading and grouping without dialogs or text, so a wrong
        // family shows as a short string and not as a difference in a whole page.
        const store::ReferenceLookups lookups = store::ReferenceLookups::load(db.conn());
        QStringList families;
        for (const ElectoralFamily &f : buildElectoralFamilies(store::readPupilsByName(db.conn()), ReferenceCodes(lookups))) {
            QStringList names;
            for (const ElectoralChild &c : f.children)
                names << c.name;
            families << names.join(", ");
        }
        // A std::string, because the test library prints it readably when a comparison fails.
        return families.join(" | ").toStdString();
    }

    // Expects the confirmation as dialog 0 and the failure message as dialog 1, so it fits runs
    // that were answered with Yes.
    void expectFailure(bool shown)
    {
        EXPECT_FALSE(shown);
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("Absence de données"));
        EXPECT_EQ(dialogs.shown[1].text, kFailure);
        EXPECT_EQ(dialogs.shown[1].buttons, Buttons::Ok);
        EXPECT_EQ(dialogs.shown[1].icon, Icon::Information);
        EXPECT_TRUE(sink.documents.isEmpty());
        // The progress window is shown before the database is read, so a failure has to hide it
        // again, and the dashboard has to come back as well.
        EXPECT_EQ(progress.events, (QStringList{"show", "hide"}));
        EXPECT_EQ(dashboard, (QStringList{"hide", "show"}));
    }

    tivolan::testing::DbFixture db;
    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    tivolan::testing::RecordingSink sink;
    tivolan::testing::RecordingProgress progress;
    QStringList dashboard;
};

} // namespace

// Two siblings adjacent in name order share one entry, the second child on
// the mother's line; a pupil with nothing recorded gets the placeholders and
// unknown codes; a 29-character child name pushes its class code 7 columns.
TEST_F(ElectoralListCommand, WholeDocumentForASmallSchool)
{
    // The two siblings differ in class, and still form one family: the class plays no part in the
    // comparison.
    db.addPupil(pupil("BERNARD", "Louis", "Marc BERNARD", "Julie BERNARD", "5 rue des Lilas", "CM1 A"));
    db.addPupil(pupil("BERNARD", "Zoé", "Marc BERNARD", "Julie BERNARD", "5 rue des Lilas", "CP"));
    db.addPupil(pupil("DUPONT", "Marie", {}, {}, {}, "CE9", "75001"));
    db.addPupil(pupil("MARTIN-DESCHAMPS", "Jean-Christophe", "Paul MARTIN-DESCHAMPS", "Anne DESCHAMPS",
                      "8 place Bellecour"));
    dialogs.answer(Answer::Yes);

    EXPECT_TRUE(run());

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Edition de la liste électorale"));
    EXPECT_EQ(dialogs.shown[0].text, kConfirmation);
    EXPECT_EQ(dialogs.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(dialogs.shown[0].icon, Icon::None);

    ASSERT_EQ(sink.documents.size(), 1);
    // A parent's name is padded to 26 characters after its seven-character label, so children
    // start after 33 columns. A child's name is padded to 22. The long one is 14 letters, a blank
    // and 14 letters, thus 29 characters, and its class code follows without a blank.
    expectSameText(sink.documents[0],
                   kHeader
                       + QStringLiteral(
                           "           LISTE ELECTORALE DE L'ENSEMBLE DES PARENTS D'ELEVES DE L'ECOLE\n"
                           "           ==============================================================\n"
                           "\r\n"
                           "        PARENTS                  ENFANTS               CLASSE         SIGNATURE\n")
                       + kRule
                       + QStringLiteral(" Famille n° 1\n"
                                        " Père: Marc BERNARD              BERNARD Louis         CM1A\n"
                                        " Mère: Julie BERNARD             BERNARD Zoé           CP\n"
                                        " Adresse: 5 rue des Lilas - 69100 - VILLEURBANNE\n")
                       + kRule
                       + QStringLiteral(" Famille n° 2\n"
                                        " Père: _ _ _ _ _ _               DUPONT Marie          ???\n"
                                        " Mère: _ _ _ _ _ _\n"
                                        " Adresse: inconnue - 75001 - ???\n")
                       + kRule
                       + QStringLiteral(" Famille n° 3\n"
                                        " Père: Paul MARTIN-DESCHAMPS     MARTIN-DESCHAM Jean-ChristophCM1A\n"
                                        " Mère: Anne DESCHAMPS\n"
                                        " Adresse: 8 place Bellecour - 69100 - VILLEURBANNE\n")
                       + kRule
                       + QStringLiteral("\n"
                                        "\r  Calcul du nombre d'électeurs (nombre de familles):  3\n"
                                        "\r  Liste établie le 15/12/2026                    La directrice: Mme MARTIN\n"
                                        "\r"));

    EXPECT_EQ(dashboard, QStringList{"hide"}); // back only through the document window
    EXPECT_EQ(progress.events, (QStringList{"show", "hide"}));
    // The percentage is families divided by pupils less those who joined a family. With four
    // pupils: 1 of 4 gives 25, then the sibling joins and 1 of 3 gives 33.3, then 2 of 3 and 3 of
    // 3.
    EXPECT_EQ(progress.values, (QList<double>{25.0, 100.0 / 3, 200.0 / 3, 100.0}));
}

TEST_F(ElectoralListCommand, FamiliesAreConsecutivePupilsWithTheSameParentsAndAddress)
{
    struct Case {
        const char *what;
        QList<store::Pupil> pupils;
        const char *families;
    };
    // A null QString stands for NULL in the database. The next constant is empty but not null, and
    // the two must not count as the same father.
    const QString never; // never recorded (NULL)
    const QString blank = QString::fromLatin1(""); // recorded, empty
    // A pupil is compared with the one before in name order, never with earlier families. That is
    // why siblings with another pupil between them make two entries, and why two pupils with
    // nothing recorded fall into one: their missing values are equal. The comparison is exact,
    // down to letter case and trailing blanks.
    const Case cases[] = {
        {"brothers adjacent",
         {pupil("BERNARD", "Louis", "Marc", "Julie", "5 rue"), pupil("BERNARD", "Théo", "Marc", "Julie", "5 rue"),
          pupil("COSTE", "Ana", "Jean", "Eve", "2 rue")},
         "BERNARD Louis, BERNARD Théo | COSTE Ana"},
        {"siblings separated by another family's pupil",
         {pupil("LAMBERT", "Luc", "Marc", "Julie", "5 rue"), pupil("LEROY", "Anne", "Jean", "Eve", "2 rue"),
          pupil("MOREAU", "Léa", "Marc", "Julie", "5 rue")},
         "LAMBERT Luc | LEROY Anne | MOREAU Léa"},
        {"unrelated pupils with nothing recorded",
         {pupil("ALBERT", "Jean"), pupil("BRUN", "Eva")},
         "ALBERT Jean, BRUN Eva"},
        {"same parents, another address",
         {pupil("ALBERT", "Jean", "Marc", "Julie", "5 rue"), pupil("ALBERT", "Lou", "Marc", "Julie", "7 rue")},
         "ALBERT Jean | ALBERT Lou"},
        {"letter case counts",
         {pupil("ALBERT", "Jean", "Marc ALBERT", "Julie", "5 rue"), pupil("ALBERT", "Lou", "MARC ALBERT", "Julie", "5 rue")},
         "ALBERT Jean | ALBERT Lou"},
        {"a trailing blank counts",
         {pupil("ALBERT", "Jean", "Marc", "Julie", "5 rue"), pupil("ALBERT", "Lou", "Marc", "Julie", "5 rue ")},
         "ALBERT Jean | ALBERT Lou"},
        {"an empty father is not a missing one",
         {pupil("ALBERT", "Jean", never, "Julie", "5 rue"), pupil("ALBERT", "Lou", blank, "Julie", "5 rue")},
         "ALBERT Jean | ALBERT Lou"},
        {"five children",
         {pupil("ROUX", "Anna", "Jean", "Marie", "1 rue"), pupil("ROUX", "Bruno", "Jean", "Marie", "1 rue"),
          pupil("ROUX", "Chloé", "Jean", "Marie", "1 rue"), pupil("ROUX", "David", "Jean", "Marie", "1 rue"),
          pupil("ROUX", "Emma", "Jean", "Marie", "1 rue")},
         "ROUX Anna, ROUX Bruno, ROUX Chloé, ROUX David, ROUX Emma"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the table so that pupils of the previous case cannot join the families of this
        // one. The connection stays open, as this test never calls run.
        db.conn().exec(QStringLiteral("DELETE FROM ") + store::quoted(store::t::Eleves));
        for (const store::Pupil &p : c.pupils)
            db.addPupil(p);
        // Checks the order of the children as well as the grouping, because the string keeps both.
        EXPECT_EQ(childrenPerFamily(), std::string(c.families));
    }
}

TEST_F(ElectoralListCommand, NoCapacityLimitAndProgressStaysWithinBounds)
{
    // 250 pupils, each pair of them siblings: 125 families.
    db.conn().exec("BEGIN");
    // Whole-number division gives 248 and 249 the same father, "Père 124". The number in the name
    // is filled with zeros to three digits; without them ELEVE10 would sort before ELEVE2 and part
    // the siblings. The inserts share one transaction instead of committing 250 times.
    for (int i = 0; i < 250; ++i)
        db.addPupil(pupil(QStringLiteral("ELEVE%1").arg(i, 3, 10, QLatin1Char('0')), "Prénom",
                          QStringLiteral("Père %1").arg(i / 2), "Mère", "1 rue"));
    db.conn().exec("COMMIT");
    dialogs.answer(Answer::Yes);

    EXPECT_TRUE(run());

    ASSERT_EQ(sink.documents.size(), 1);
    const QString &text = sink.documents[0];
    // Families count from 1 and fathers from 0, so family 125 has "Père 124".
    EXPECT_TRUE(text.contains(" Famille n° 125\n Père: Père 124                  ELEVE248 Prénom       CM1A\n"
                              " Mère: Mère                      ELEVE249 Prénom       CM1A\n"));
    EXPECT_FALSE(text.contains(" Famille n° 126\n"));
    EXPECT_TRUE(text.contains("(nombre de familles):  125\n"));
    // One value per pupil, not per family.
    ASSERT_EQ(progress.values.size(), 250);
    for (qsizetype i = 0; i < progress.values.size(); ++i) {
        EXPECT_GE(progress.values[i], 0.0);
        EXPECT_LE(progress.values[i], 100.0);
        if (i > 0) {
            // The value cannot fall: a new family raises the number on top, and a pupil who joins
            // one lowers the number below.
            EXPECT_GE(progress.values[i], progress.values[i - 1]);
        }
    }
    EXPECT_EQ(progress.values.last(), 100.0);
}

TEST_F(ElectoralListCommand, EmptyPupilTableIsAFailure)
{
    // The database opens normally here; having no pupils is enough for the failure message.
    dialogs.answer(Answer::Yes);
    expectFailure(run());
}

TEST_F(ElectoralListCommand, NoDatabaseIsAFailure)
{
    db.close();
    // The confirmation is still answered, since this command looks for the database after the
    // question and not before it.
    QFile::remove(db.dbPath());
    dialogs.answer(Answer::Yes);
    expectFailure(run());
}

TEST_F(ElectoralListCommand, FileThatIsNotADatabaseIsAFailure)
{
    db.close();
    QFile::remove(db.dbPath());
    QFile f(db.dbPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists and can be opened, so the failure has to come from its content.
    f.write("not a database at all, just some text that is long enough to be read");
    f.close();
    dialogs.answer(Answer::Yes);
    expectFailure(run());
    EXPECT_TRUE(QFile::exists(db.dbPath())); // reported, never replaced
}

TEST_F(ElectoralListCommand, NoAtTheConfirmationDoesNothing)
{
    db.addPupil(pupil("BERNARD", "Louis"));
    dialogs.answer(Answer::No);

    EXPECT_FALSE(run());

    // The question is the only dialog: a refusal brings no failure message and never hides the
    // dashboard.
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(sink.documents.isEmpty());
    EXPECT_TRUE(progress.events.isEmpty());
    EXPECT_TRUE(dashboard.isEmpty());
}

TEST(ElectoralFamilyEntry, LinesPerNumberOfChildren)
{
    // Builds family number 7 with fixed parents and address, so that the cases differ in their
    // children, and in one case in the father's name.
    const auto family = [](QList<ElectoralChild> children, QString pere = "Jean ROUX") {
        return ElectoralFamily{7, pere, "Marie ROUX", "1 rue Neuve", "69100", "VILLEURBANNE", children};
    };
    const ElectoralChild anna{"ROUX Anna", "CP"}, bruno{"ROUX Bruno", "CE1"}, chloe{"ROUX Chloé", "CE2"},
        david{"ROUX David", "CM1"}, emma{"ROUX Emma", "CM2"};
    struct Case {
        const char *what;
        ElectoralFamily family;
        QString entry;
    };
    // The first child shares the father's line and the second the mother's; further children get
    // lines of their own, indented by 33 blanks to the same column. The address closes the entry.
    // Nothing is cut here: a father's name of 28 characters passes its 26 columns, and the child's
    // name follows directly.
    const Case cases[] = {
        {"one child: the mother's line holds the mother alone",
         family({anna}),
         " Famille n° 7\n"
         " Père: Jean ROUX                 ROUX Anna             CP\n"
         " Mère: Marie ROUX\n"
         " Adresse: 1 rue Neuve - 69100 - VILLEURBANNE\n"},
        {"four children: six lines",
         family({anna, bruno, chloe, david}),
         " Famille n° 7\n"
         " Père: Jean ROUX                 ROUX Anna             CP\n"
         " Mère: Marie ROUX                ROUX Bruno            CE1\n"
         "                                 ROUX Chloé            CE2\n"
         "                                 ROUX David            CM1\n"
         " Adresse: 1 rue Neuve - 69100 - VILLEURBANNE\n"},
        {"five children: the fifth on a line of its own",
         family({anna, bruno, chloe, david, emma}),
         " Famille n° 7\n"
         " Père: Jean ROUX                 ROUX Anna             CP\n"
         " Mère: Marie ROUX                ROUX Bruno            CE1\n"
         "                                 ROUX Chloé            CE2\n"
         "                                 ROUX David            CM1\n"
         "                                 ROUX Emma             CM2\n"
         " Adresse: 1 rue Neuve - 69100 - VILLEURBANNE\n"},
        {"names longer than their columns are written whole",
         family({{"MARTIN-DESCHAM Jean-Christoph", "CM1A"}}, "Jean-Baptiste-Alexandre ROUX"),
         " Famille n° 7\n"
         " Père: Jean-Baptiste-Alexandre ROUXMARTIN-DESCHAM Jean-ChristophCM1A\n"
         " Mère: Marie ROUX\n"
         " Adresse: 1 rue Neuve - 69100 - VILLEURBANNE\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectSameText(electoralFamilyEntry(c.family), c.entry);
    }
}

TEST(ElectoralProgress, NeverDividesByZeroNorExceedsAHundred)
{
    struct Case { int families, pupils, joined; double percent; };
    // The formula is 100 times families, divided by pupils less joined. With 3 families, 4 pupils
    // and 1 joined that is 300 divided by 3. With no pupils the divisor would be 0, so the result
    // is set to 100; 2 families for 1 pupil would give 200 and is held at 100.
    const Case cases[] = {
        {1, 4, 0, 25.0},   // first pupil of four
        {1, 4, 1, 100.0 / 3}, // the second joined the first's family
        {3, 4, 1, 100.0},  // last pupil
        {0, 0, 0, 100.0},  // nothing to read
        {2, 1, 0, 100.0},  // inconsistent counts are held at 100
    };
    // Compares with the small tolerance of the test library, as thirds have no exact binary value.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(electoralProgress(c.families, c.pupils, c.joined), c.percent)
            << c.families << " " << c.pupils << " " << c.joined;
}
