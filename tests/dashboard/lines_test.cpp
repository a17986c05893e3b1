/*
 * Checks the fixed-width text of the dashboard's lists and the search by pupil name. Records are
 * built in memory and passed to the list functions, and the strings that come back are compared
 * character by character, so one space more or less fails a test. The criteria lists start with a
 * heading and a rule of dashes, while the pupil list starts directly with its first pupil. A list
 * line also carries the record's id, apart from the number it displays. The tests share no state
 * and can run in any order.
 */
#include "dashboard/lines.h"

#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::dashboard;

// Names are padded or cut to a fixed width so that what follows stays aligned. The 35 letters X
// come out as 30, and the "17h-18h" of the last case is lost because "Etude du soir, lundi et
// jeudi," already fills the 30 characters.
TEST(CriteriaLines, EachKindHasItsHeadingRuleAndColumns)
{
    struct Case { QList<ListLine> lines; QString heading; int rule; QString row; };
    const QList<Case> cases = {
        {listeclasses({{7, "B", "COURS PREPARATOIRE", "CP"}}), "n° Code        NOM DE LA CLASSE        Sigle", 45,
         "7 - B - COURS PREPARATOIRE             CP"},
        {listeclasses({{42, "B", QString(35, 'X'), "CM2"}}), "n° Code        NOM DE LA CLASSE        Sigle", 45,
         "42- B - " + QString(30, 'X') + " CM2"},
        {listenations({{1, "A", "FRANCAISE", "FRA"}}), "n° Code NATIONALITE           SIGLE", 44,
         "1 - A - FRANCAISE              FRA"},
        {listetarifs({{3, "N", "Elève non inscrit(e)", 0.0}, {4, "R", "Tarif réduit", 2.85}}),
         "n° Code TARIF DES REPAS        Tarif chiffré", 44, "3 - N - Elève non inscrit(e)   0"},
        {listevilles({{12, "C", "69100", "VILLEURBANNE", "VIL"}}), "n° Code CP  NOM DE LA COMMUNE    Sigle", 44,
         "12- C 69100 VILLEURBANNE         VIL"},
        {Listetude({{2, "E", "Etude du soir, lundi et jeudi, 17h-18h"}}), "n° Code        Nature de la sélection", 37,
         "2 - E - Etude du soir, lundi et jeudi,"},
    };
    for (const auto &c : cases) {
        // Index 2, the first record after the heading and the rule, is read below, so a shorter
        // list must stop the test here.
        ASSERT_GE(c.lines.size(), 3);
        EXPECT_EQ(c.lines[0].text, c.heading);
        EXPECT_EQ(c.lines[1].text, QString(c.rule, '-'));
        // The heading stands for no record and so has no id, whereas a record's line returns its
        // own, as the 7 checked below.
        EXPECT_FALSE(c.lines[0].rowId);
        EXPECT_EQ(c.lines[2].text, c.row);
        // Index 4 is the code letter whether the id has one digit or two: "7 - B" and "42- B" both
        // put B there.
        EXPECT_EQ(c.lines[2].text.mid(4, 1), c.row.mid(4, 1));
    }
    // The abbreviation of a class stays in column 40 whatever the name's length.
    EXPECT_EQ(listeclasses({{42, "B", QString(35, 'X'), "CM2"}})[2].text.indexOf("CM2"), 39);
    EXPECT_EQ(listeclasses({{7, "B", "CP", "CP"}})[2].rowId, 7);
    EXPECT_EQ(listetarifs({{4, "R", "Tarif réduit", 2.85}})[2].text.right(4), "2,85");
}

TEST(CriteriaLines, TariffNumbersHaveADecimalCommaAndNoTrailingZeros)
{
    EXPECT_EQ(tariffNumber(3.2), "3,2");
    EXPECT_EQ(tariffNumber(3.0), "3");
    EXPECT_EQ(tariffNumber(0.0), "0");
    // As a float, 2.85 is really about 2.8499999, so the text has to be rounded to show "2,85".
    EXPECT_EQ(tariffNumber(2.85f), "2,85");
    // No tariff gives an empty text, unlike a tariff of zero, which gives "0".
    EXPECT_EQ(tariffNumber(std::nullopt), "");
}

TEST(PupilLines, NumbersNamesAndDateStandInTheirColumns)
{
    store::Pupil p;
    // The id differs from the line number on purpose: the line shows the number passed in, and the
    // id only comes back as rowId.
    p.id = 77;
    p.noms = "DURAND";
    p.prenoms = "Lucie";
    p.nele = QDate(2016, 5, 3);
    EXPECT_EQ(pupilLine(1, p), "1  - DURAND          Lucie           03/05/2016");
    EXPECT_EQ(pupilLine(9, p).left(5), "9  - ");
    EXPECT_EQ(pupilLine(10, p).left(5), "10 - ");
    EXPECT_EQ(pupilLine(100, p).left(5), "100- ");

    // Each name has a field of 16 characters, of which 15 can be letters. The last is always a
    // space, so a long surname never touches the first name.
    p.noms = "ABCDEFGHIJKLMNOPQRST"; // 20 letters
    p.prenoms = "Marie-Christine-Anne";
    const QString line = pupilLine(5, p);
    EXPECT_EQ(line.mid(5, 16), "ABCDEFGHIJKLMNO ");
    EXPECT_EQ(line.mid(21, 16), "Marie-Christine ");
    EXPECT_EQ(line.mid(37), "03/05/2016");

    // A pupil without a birth date still gets a line; a year is written on
    // four digits at least.
    p.nele = QDate();
    // Only the date is missing: 5 characters for the number and twice 16 for the names make 37.
    EXPECT_EQ(pupilLine(5, p).size(), 37);
    p.nele = QDate(812, 1, 9);
    EXPECT_EQ(pupilLine(5, p).mid(37), "09/01/0812");
    p.nele = QDate(12345, 11, 30);
    EXPECT_EQ(pupilLine(5, p).mid(37), "30/11/12345");
    p.nele = QDate();

    const auto lines = listeleves({p, p});
    EXPECT_EQ(lines[1].rowId, 77);
}

TEST(PupilLines, TheNumberFieldWidensForEveryLineFromAThousandPupils)
{
    store::Pupil p;
    p.noms = "LEROY";
    p.prenoms = "Gabriel";
    p.nele = QDate(2017, 1, 12);
    struct Case { int pupils; int n; QString line; };
    const Case cases[] = {
        {999, 1, "1  - LEROY           Gabriel         12/01/2017"},
        {999, 999, "999- LEROY           Gabriel         12/01/2017"},
        {1000, 1, "1   - LEROY           Gabriel         12/01/2017"},
        {1000, 100, "100 - LEROY           Gabriel         12/01/2017"},
        {1000, 1000, "1000- LEROY           Gabriel         12/01/2017"},
    };
    for (const auto &c : cases) {
        const auto lines = listeleves(QList<store::Pupil>(c.pupils, p));
        // Lines are numbered from 1 but indexed from 0, and no heading shifts them.
        EXPECT_EQ(lines[c.n - 1].text, c.line) << c.pupils << " pupils, line " << c.n;
    }
}

TEST(PupilSearch, ApostrophesAndHyphensAreIgnoredWhicheverSideHasThem)
{
    using namespace tivolan::dashboard;
    struct Case { const char *typed, *noms, *prenoms; bool found; };
    // Each typed word must begin a word of the name, so "d'alm lu" finds D'ALMEIDA Lucie. An
    // apostrophe or hyphen in the register also starts a new word: "diaye" finds N'DIAYE but not
    // NDIAYE. An apostrophe typed alone leaves nothing to look for and matches.
    const Case cases[] = {
        {"N'DIAYE", "NDIAYE", "Moussa", true},      {"N'DIAYE", "N'DIAYE", "Awa", true},
        {"ndiaye", "N'DIAYE", "Awa", true},         {"n'di", "NDIAYE", "Moussa", true},
        {"diaye", "N'DIAYE", "Awa", true},          {"diaye", "NDIAYE", "Moussa", false},
        {"N’DIAYE", "NDIAYE", "Moussa", true},      {"d'alm lu", "D'ALMEIDA", "Lucie", true},
        {"saint-j", "SAINTJEAN", "Paul", true},     {"saint-jean", "SAINT-JEAN", "Paul", true},
        {"jean", "SAINT-JEAN", "Paul", true},       {"n'dour", "NDIAYE", "Moussa", false},
        {"'", "NDIAYE", "Moussa", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchesPupil(QString::fromUtf8(c.typed), QString::fromUtf8(c.noms), QString::fromUtf8(c.prenoms)), c.found)
            << c.typed << " / " << c.noms;
    // Both sides fold to the same text, so neither capitals nor the apostrophe count.
    EXPECT_EQ(typeAheadFold(QStringLiteral("N'Di")), typeAheadFold(QStringLiteral("ndi")));
}
