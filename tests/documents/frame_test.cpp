// The page frame: school header, standard row, closing lines.

#include "documents/frame.h"

#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;

namespace {

// Passed as the second argument of entetecole and expected back verbatim at the end of the first
// header line. It is 26 characters long, so a line that places it in column 51 ends in column 76.
const QString kYear = QStringLiteral("Année scolaire 2026 - 2027");

// Returns a new, fully filled record by value at each call, so a test can overwrite one or two
// fields without touching what another case sees. The 2 in sexeDir is what makes the director's
// line begin with "La directrice: ".
store::School school()
{
    store::School s;
    s.nom = QStringLiteral("Ecole Jules Ferry");
    s.adresse = QStringLiteral("12 rue des Ecoles");
    s.codePostal = QStringLiteral("69100");
    s.commune = QStringLiteral("VILLEURBANNE");
    s.tel = QStringLiteral("04 78 00 00 00");
    s.fax = QStringLiteral("04 78 00 00 01");
    s.email = QStringLiteral("ecole@exemple.fr");
    s.site = QStringLiteral("www.ecole-exemple.fr");
    s.sexeDir = 2;
    s.nomDirlo = QStringLiteral("Mme MARTIN");
    return s;
}

// Splits at LF only, so a CR standing before the LF stays at the end of the returned piece. The
// index counts from 0 and must exist in the split text, because the list's operator[] does not
// tolerate one out of range.
QString line(const QString &entete, int index) { return entete.split(QLatin1Char('\n'))[index]; }

} // namespace

TEST(Frame, HeaderBlockOfACompleteSchool)
{
    const SchoolFrame f = entetecole(school(), kYear);
    // The whole text is compared because the line ends differ: the first three lines end in a bare
    // LF, the telephone line in CR LF followed by two empty CR LF lines. In the first line, 1
    // blank, 17 letters and 32 blanks make 50 characters before the year. Fax and site are not in
    // this block; they come back as separate pieces.
    EXPECT_EQ(f.entete, QStringLiteral(" Ecole Jules Ferry                                Année scolaire 2026 - 2027\n"
                                       " 12 rue des Ecoles\n"
                                       " 69100 - VILLEURBANNE\n"
                                       " Tél: 04 78 00 00 00                              Email: ecole@exemple.fr\r\n\r\n\r\n"));
    EXPECT_EQ(f.leboss, QStringLiteral("La directrice: Mme MARTIN"));
    EXPECT_EQ(f.numfax, QStringLiteral("04 78 00 00 01"));
    EXPECT_EQ(f.nomsite, QStringLiteral("www.ecole-exemple.fr"));
    // Built twice, the pieces are the same (nothing accumulates).
    EXPECT_EQ(entetecole(school(), kYear).leboss, f.leboss);
}

TEST(Frame, FirstLinePlacesTheSchoolYearInColumn51WhenThereIsRoom)
{
    struct Case { std::optional<QString> name; QString expected; };
    const QString longName(50, QLatin1Char('N'));
    // The text before the year is one blank, the name, then blanks up to 50 characters. "Pasteur"
    // gives 1 + 7 + 42 = 50, and 48 letters give 1 + 48 + 1 = 50, the last exact fit. With 49
    // letters the obligatory blank pushes the year to column 52, with 50 to column 53. A null name
    // counts as an empty one.
    const Case cases[] = {
        {QStringLiteral("Pasteur"), QStringLiteral(" Pasteur") + QString(42, QLatin1Char(' ')) + kYear},
        {QString(48, QLatin1Char('N')), QLatin1Char(' ') + QString(48, QLatin1Char('N')) + QLatin1Char(' ') + kYear},
        // No room left: one blank all the same, the year never glued to the name.
        {QString(49, QLatin1Char('N')), QLatin1Char(' ') + QString(49, QLatin1Char('N')) + QLatin1Char(' ') + kYear},
        {longName, QLatin1Char(' ') + longName + QLatin1Char(' ') + kYear},
        {std::nullopt, QString(50, QLatin1Char(' ')) + kYear},
    };
    for (const Case &c : cases) {
        store::School s = school();
        s.nom = c.name;
        // The name is printed on failure to tell the cases apart; value_or is needed since the
        // last case has none.
        EXPECT_EQ(line(entetecole(s, kYear).entete, 0), c.expected) << c.name.value_or("<null>").toStdString();
    }
}

TEST(Frame, TelephoneLineAndTheEmailPlacement)
{
    struct Case { std::optional<QString> tel, email; QString expected; };
    const QString tel14 = QStringLiteral("01 23 45 67 89");
    const QString mail20 = QStringLiteral("direction@ecole.fr12");
    const QString mail32 = QStringLiteral("ce.0691234x@ac-lyon.education.fr");
    const QString mail33 = QStringLiteral("ce.0691234x@ac-lyon.education.frr");
    const QString mail40 = QStringLiteral("secretariat.jules-ferry@villeurbanne.fr1");
    // The cases depend on these exact lengths, 32 and 33 being the two sides of the limit.
    // Stopping here shows that a literal was mistyped, instead of letting the placement checks
    // fail for the wrong reason.
    ASSERT_EQ(mail20.size(), 20);
    ASSERT_EQ(mail32.size(), 32);
    ASSERT_EQ(mail33.size(), 33);
    ASSERT_EQ(mail40.size(), 40);
    // With tel14 the telephone part takes 20 characters. A short address follows 30 blanks and
    // "Email: " with its blank. A longer one loses that blank and is pushed against column 77: for
    // 33 characters, 77 - 6 - 33 = 38, so 18 blanks are added to the 20; for 40 characters, 11.
    // With 30 digits the parts already make 36 + 46 = 82 characters, so nothing is inserted and
    // the line runs past column 77.
    const Case cases[] = {
        // shorter than 32: label in column 51
        {tel14, mail20, QStringLiteral(" Tél: 01 23 45 67 89                              Email: direction@ecole.fr12")},
        // exactly 32 goes with the shorter ones
        {tel14, mail32, QStringLiteral(" Tél: 01 23 45 67 89                              Email: ce.0691234x@ac-lyon.education.fr")},
        // longer than 32: the line ends in column 77
        {tel14, mail33, QStringLiteral(" Tél: 01 23 45 67 89                  Email:ce.0691234x@ac-lyon.education.frr")},
        {tel14, mail40, QStringLiteral(" Tél: 01 23 45 67 89           Email:secretariat.jules-ferry@villeurbanne.fr1")},
        // no room left: no filling blank at all
        {QString(30, QLatin1Char('9')), mail40,
         QStringLiteral(" Tél: ") + QString(30, QLatin1Char('9')) + QStringLiteral("Email:") + mail40},
        // no e-mail part without an e-mail or without a telephone of 2 characters
        {tel14, std::nullopt, QStringLiteral(" Tél: 01 23 45 67 89")},
        {QString(), mail20, QStringLiteral(" Tél: ")},
        {std::nullopt, mail20, QStringLiteral(" Tél: ")},
        {QStringLiteral("5"), mail20, QStringLiteral(" Tél: 5")},
    };
    for (const Case &c : cases) {
        store::School s = school();
        s.tel = c.tel;
        s.email = c.email;
        const QString entete = entetecole(s, kYear).entete;
        // The telephone line is the fourth, index 3. The CR is added to the expected text because
        // line() leaves it in place.
        EXPECT_EQ(line(entete, 3), c.expected + QStringLiteral("\r")) << c.email.value_or("<null>").toStdString();
    }
    store::School s = school();
    s.tel = tel14;
    s.email = mail40;
    EXPECT_EQ(line(entetecole(s, kYear).entete, 3).size(), 77 + 1); // 77 columns, then the CR
}

TEST(Frame, DirectorTitle)
{
    struct Case { std::optional<int> sexe; std::optional<QString> name; QString expected; };
    // Only 1 and 2 bring a title; 0 and a missing value leave the name alone. A missing name does
    // not remove the title, which then ends with its colon and blank.
    const Case cases[] = {
        {1, QStringLiteral("M. DURAND"), QStringLiteral("Le directeur: M. DURAND")},
        {2, QStringLiteral("Mme MARTIN"), QStringLiteral("La directrice: Mme MARTIN")},
        {0, QStringLiteral("M. DURAND"), QStringLiteral("M. DURAND")},
        {std::nullopt, QStringLiteral("M. DURAND"), QStringLiteral("M. DURAND")},
        {2, std::nullopt, QStringLiteral("La directrice: ")},
    };
    for (const Case &c : cases) {
        store::School s = school();
        s.sexeDir = c.sexe;
        s.nomDirlo = c.name;
        EXPECT_EQ(entetecole(s, kYear).leboss, c.expected);
    }
}

TEST(Frame, NoSchoolRecordGivesEmptyPieces)
{
    // The year is given here too, so this also checks that it is not printed by itself when there
    // is no school.
    const SchoolFrame f = entetecole(std::nullopt, kYear);
    EXPECT_TRUE(f.entete.isEmpty());
    EXPECT_TRUE(f.leboss.isEmpty());
    EXPECT_TRUE(f.numfax.isEmpty());
    EXPECT_TRUE(f.nomsite.isEmpty());
}

TEST(Frame, Numbers)
{
    // PlainNumber puts one blank before the number whatever its length, while RowNumber fills up
    // to three characters on the left. RowLead is 9 characters long in these cases: the number
    // right-aligned in 7, then "- ".
    EXPECT_EQ(PlainNumber(0), QStringLiteral(" 0"));
    EXPECT_EQ(PlainNumber(7), QStringLiteral(" 7"));
    EXPECT_EQ(PlainNumber(245), QStringLiteral(" 245"));
    EXPECT_EQ(RowNumber(1), QStringLiteral("  1"));
    EXPECT_EQ(RowNumber(10), QStringLiteral(" 10"));
    EXPECT_EQ(RowNumber(100), QStringLiteral("100"));
    // Past 999 the number takes its room from the leading blanks: the
    // surname still starts in column 10.
    EXPECT_EQ(RowLead(7), QStringLiteral("      7- "));
    EXPECT_EQ(RowLead(1000), QStringLiteral("   1000- "));
    EXPECT_EQ(RowLead(20000), QStringLiteral("  20000- "));
}

TEST(Frame, StandardRowColumnsMatchTheHeader)
{
    store::Pupil p;
    p.noms = QStringLiteral("MARTIN-DESCHAMPS"); // 16 letters
    p.prenoms = QStringLiteral("Jean-Christophe"); // 15 letters
    p.nele = QDate(2016, 11, 3);
    // Surname and first name are each cut to 14 letters here. Counting from 0, the fields start at
    // 9 (surname), 24 (first name), 40 (date), 53, 57 and 62 (codes).
    const QString row = StandardPupilRow(12, p, StandardCodes("FRA", "CM1A", "VILLEURB"));
    EXPECT_EQ(row, QStringLiteral("     12- MARTIN-DESCHAM Jean-Christoph  03/11/2016   FRA CM1A VILLEURB\n"));
    // Each label must be found first: indexOf gives -1 for a missing text, and two missing texts
    // would compare as equal in the checks below.
    for (const char *column : {"NOMS", "Prénoms", "né(e) le", "Nat", "Clas", "Commune"})
        EXPECT_GE(kStandardHeader.indexOf(QString::fromUtf8(column)), 0) << column;
    EXPECT_EQ(row.indexOf("MARTIN"), kStandardHeader.indexOf("NOMS"));
    EXPECT_EQ(row.indexOf("Jean"), kStandardHeader.indexOf("Prénoms"));
    EXPECT_EQ(row.indexOf("03/11"), kStandardHeader.indexOf("né(e)"));
    EXPECT_EQ(row.indexOf("FRA"), kStandardHeader.indexOf("Nat"));
    EXPECT_EQ(row.indexOf("CM1A"), kStandardHeader.indexOf("Clas"));
    EXPECT_EQ(row.indexOf("VILLEURB"), kStandardHeader.indexOf("Commune"));

    // A missing birth date: eight question marks, the codes stay in their columns.
    p.nele = QDate();
    p.noms = QStringLiteral("LI");
    p.prenoms = QStringLiteral("Wei");
    // The short values are filled with blanks: "LI" takes 14 places plus the separator, and the 8
    // question marks are followed by 5 blanks where a date of 10 has 3, so the nationality still
    // starts at 53.
    EXPECT_EQ(StandardPupilRow(3, p, StandardCodes("???", "CP", "???")),
              QStringLiteral("      3- LI             Wei             ????????     ??? CP   ???\n"));
}

TEST(Frame, ClosingLines)
{
    // The numbers are aligned on their left, under each other, whatever their length. These lines
    // end in LF then CR, the reverse of the header's CR LF, and ContactLines ends without any line
    // break; the exact comparison holds all of this in place.
    EXPECT_EQ(TotalsLines(0, 3), QStringLiteral("  Filles:   0\n  Garçons:  3\n\r"));
    EXPECT_EQ(TotalsLines(12, 140), QStringLiteral("  Filles:   12\n  Garçons:  140\n\r"));
    EXPECT_EQ(DateLine(QDate(2026, 12, 15), QStringLiteral("Le directeur: M. DURAND")),
              QStringLiteral("  Liste établie le 15/12/2026                    Le directeur: M. DURAND\n\r"));
    EXPECT_EQ(ContactLines(QStringLiteral("04 78 00 00 01"), QStringLiteral("www.ecole.fr")),
              QStringLiteral(" Fax-télécopie: 04 78 00 00 01\n Site de l'école: www.ecole.fr"));
}
