// The listings of the nationalities, canteen tariffs and class sections.

#include "documents/reference_listings.h"
#include "recorders.h"
#include "store/schema.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;
using tivolan::testing::expectSameText;

namespace {

using tivolan::testing::kHeader;

// Runs the three reference listings, each started with a command on a test database, and compares
// the whole text handed to the sink with the expected one, separators included. The fixture builds
// the school, closes its database and passes the folder, the fixed date and the recorders to the
// command in a context. The recorders then show what was handed over and that nothing else was
// touched. One test calls the class composer directly with rows in memory, to check the order of
// ids, and the last covers an empty table and an absent database.
const QString kDateLine =
    QStringLiteral("  Liste établie le 15/12/2026                    La directrice: Mme MARTIN\n\r");

class ReferenceListings : public ::testing::Test {
protected:
    void SetUp() override { db.create(); db.addSchool(); }

    // Runs one command on the rows the test has added. All rows must be in before this call, since
    // it closes the fixture's database.
    bool run(bool (*command)(CommandContext &))
    {
        // The command receives a folder and not this connection, so the fixture lets go of its own
        // one first.
        db.close();
        // Both dashboard callbacks write to the same list, so an empty list proves that neither
        // was called. The school year is passed as text and must match the right end of the first
        // line of kHeader.
        CommandContext ctx{dialogs, clock, db.folder(), sink, progress,
                           [this] { dashboard.append("hide"); }, [this] { dashboard.append("show"); },
                           QStringLiteral("Année scolaire 2026 - 2027")};
        return command(ctx);
    }

    // What every listing leaves alone: no progress window, no dashboard change, no question.
    void expectQuietHandOver()
    {
        EXPECT_TRUE(progress.events.isEmpty());
        EXPECT_TRUE(dashboard.isEmpty());
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }

    tivolan::testing::DbFixture db;
    tivolan::testing::ScriptedDialogs dialogs;
    // Gives the 15/12/2026 of kDateLine. Changing it means changing that constant as well.
    FixedClock clock{QDate(2026, 12, 15)};
    tivolan::testing::RecordingSink sink;
    tivolan::testing::RecordingProgress progress;
    QStringList dashboard;
};

TEST_F(ReferenceListings, NationalitiesCutLongNamesAndAlignOneDigitIds)
{
    db.addNation("F", "FRANCAISE", "FRA");
    // Written as a raw row to choose the id: 7 shows that one digit is padded to line up with 12.
    // The name has 27 characters and the column keeps 22, which leaves "CENTRAFRICAINE (REPUBL",
    // then one space before the SIGLE.
    db.row(store::t::Nations, {{"Nat_Id", 7}, {"Code_Nation", "C"}, {"Nationalité", "CENTRAFRICAINE (REPUBLIQUE)"},
                               {"SIGLE_nation", "CEN"}});
    // Has no SIGLE_nation: the line still ends with the padding of the name column. Ids 1, 7 and
    // 12 follow each other without empty lines, unlike the classes below.
    db.row(store::t::Nations, {{"Nat_Id", 12}, {"Code_Nation", "A"}, {"Nationalité", "ALGERIENNE"}});
    EXPECT_TRUE(run(runNationalityListing));

    ASSERT_EQ(sink.documents.size(), 1);
    expectSameText(sink.documents[0], kHeader
                                          + QStringLiteral("               LISTE DES NATIONALITES ACTUELLEMENT DEFINIES\n"
                                                           "               ============================================\n"
                                                           "\r\n"
                                                           "  n° Code NATIONALITE            SIGLE\n"
                                                           "  --------------------------------------------\n"
                                                           "   1- F - FRANCAISE              FRA\n"
                                                           "   7- C - CENTRAFRICAINE (REPUBL CEN\n"
                                                           "  12- A - ALGERIENNE             \n"
                                                           "\n\r")
                                          + kDateLine);
    expectQuietHandOver();
}

TEST_F(ReferenceListings, TariffsWriteAmountsWithADecimalComma)
{
    db.addTariff("N", "Externe", 0.0);
    db.addTariff("R", "Demi-pension", 2.5);
    // A null amount leaves the last column empty, whereas the 0.0 of "Externe" is written as "0".
    // The name is cut after 22 characters here too.
    db.addTariff("P", "Repas occasionnel avec goûter", QVariant());
    EXPECT_TRUE(run(runTariffListing));

    ASSERT_EQ(sink.documents.size(), 1);
    expectSameText(sink.documents[0],
                   kHeader
                       + QStringLiteral("           LISTE DES TARIFS du RESTAURANT SCOLAIRE ACTUELLEMENT DEFINIS\n"
                                        "           ============================================================\n"
                                        "\r\n"
                                        "   n°Code TARIF DES REPAS        Tarif chiffré\n"
                                        "   --------------------------------------------\n"
                                        "   1- N - Externe                0\n"
                                        "   2- R - Demi-pension           2,5\n"
                                        "   3- P - Repas occasionnel avec \n"
                                        "\r\r")
                       + kDateLine);
    expectQuietHandOver();
}

TEST_F(ReferenceListings, ClassSectionsFillTheirSlotsThenPrintTheIdsBeyond)
{
    // Three rows, ids 1, 2 and 4: slot 3 stays an empty line and class 4 follows.
    db.addClass("C", "CP A", "CPA");
    // The name column is wider here than in the other two listings: 30 characters are kept, up to
    // "NIVEAU A", then one space and the Sigle.
    db.addClass("E", "CE1 - CLASSE A DOUBLE NIVEAU AVEC CE2", "CE1");
    db.row(store::t::Classes, {{"Cla_Id", 4}, {"Code_Classe", "M"}, {"Nom_Classe", "CM2"}, {"SIGLE_Classe", "CM2"}});
    EXPECT_TRUE(run(runClassListing));

    ASSERT_EQ(sink.documents.size(), 1);
    expectSameText(sink.documents[0],
                   kHeader
                       + QStringLiteral("               LISTE DES SECTIONS DE CLASSE ACTUELLEMENT DEFINIES\n"
                                        "               ==================================================\n"
                                        "\r\n"
                                        " n°Code NOM DE LA CLASSE               Sigle\n"
                                        " ---------------------------------------------\n"
                                        "\r"
                                        " 1- C - CP A                           CPA\n"
                                        "\r"
                                        " 2- E - CE1 - CLASSE A DOUBLE NIVEAU A CE1\n"
                                        "\r"
                                        "\n"
                                        "\r"
                                        " 4- M - CM2                            CM2\n"
                                        "\r")
                       + kDateLine);
    expectQuietHandOver();
}

// Calls the composer without a database, so that rows can come in any order and with any id.
TEST(ClassListingOrder, EveryClassIsPrintedWhateverItsId)
{
    const auto cls = [](int id) { return store::ClassRow{id, "X", QStringLiteral("C%1").arg(id), "S"}; };
    // Builds one expected line. The name is "C" plus the id, padded to 31 columns: " 1" gives "C1"
    // and 29 spaces, "150" gives "C150" and 27. The caller pads the id itself to two characters.
    const auto line = [](const QString &id) {
        return id + QStringLiteral("- X - C") + id.trimmed() + QString(31 - 1 - id.trimmed().size(), ' ') + "S\n\r";
    };
    // There are as many slots as rows, numbered from 1, and an id beyond them is printed
    // afterwards in ascending order. With ids 1, 3 and 150 there are three slots: 1 is filled, 2
    // is an empty line, 3 is filled, then 150 follows. With 101 and 100 both slots stay empty and
    // the two classes come after them, sorted.
    const struct {
        QList<store::ClassRow> rows;
        QString body; // the lines between the rule and the date line
    } cases[] = {
        {{cls(2), cls(1)}, line(" 1") + line(" 2")},
        {{cls(1), cls(3), cls(150)}, line(" 1") + "\n\r" + line(" 3") + line("150")},
        {{cls(101), cls(100)}, "\n\r\n\r" + line("100") + line("101")},
    };
    const SchoolFrame frame{{}, QStringLiteral("Le directeur: M. X"), {}, {}};
    for (const auto &c : cases) {
        const QString text = composeClassListing(c.rows, frame, QDate(2026, 12, 15));
        // The rule with its separator marks where the body starts, and the date line marks where
        // it ends, so the header and title play no part in the comparison.
        const QString rule = QStringLiteral(" ") + QString(45, '-') + "\n\r";
        const qsizetype from = text.indexOf(rule) + rule.size();
        const qsizetype to = text.indexOf(QStringLiteral("  Liste établie le "));
        expectSameText(text.mid(from, to - from), c.body);
    }
}

TEST_F(ReferenceListings, MissingDataStopsEachListing)
{
    const struct {
        bool (*command)(CommandContext &);
        QString firstLine;
    } listings[] = {
        {runNationalityListing, "Pas de nationalité définie"},
        {runTariffListing, "Pas de tarif défini"},
        {runClassListing, "Pas de classe créée"},
    };
    for (const auto &l : listings) {
        for (const bool noDatabase : {false, true}) {
            SCOPED_TRACE(l.firstLine.toStdString() + (noDatabase ? ", no database" : ", empty table"));
            // A database of its own for each of the six runs. Without create() its folder holds no
            // database; with it, there is a school but no row in the listed table.
            tivolan::testing::DbFixture local;
            if (!noDatabase)
                local.create().addSchool();
            local.close();
            // New recorders on each pass, so that the count of one dialog below is not mixed with
            // earlier runs.
            tivolan::testing::ScriptedDialogs d;
            tivolan::testing::RecordingSink s;
            tivolan::testing::RecordingProgress p;
            QStringList dash;
            CommandContext ctx{d, clock, local.folder(), s, p, [&dash] { dash.append("hide"); },
                               [&dash] { dash.append("show"); }, QString()};

            EXPECT_FALSE(l.command(ctx));
            ASSERT_EQ(d.shown.size(), 1);
            EXPECT_EQ(d.shown[0].title, QStringLiteral("Manque de données"));
            // Both causes give the same message; its first line alone depends on the listing.
            EXPECT_EQ(d.shown[0].text, l.firstLine + "\nou base de données vide,\ninexistante ou déplacée...\n");
            EXPECT_EQ(d.shown[0].icon, Icon::Critical);
            EXPECT_EQ(d.shown[0].buttons, Buttons::Ok);
            EXPECT_TRUE(s.documents.isEmpty());
            EXPECT_TRUE(p.events.isEmpty());
            EXPECT_TRUE(dash.isEmpty());
        }
    }
}

} // namespace
