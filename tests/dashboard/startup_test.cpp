/*
 * Pins the texts made from a date, a school record, a set of flags and a count. The school year
 * label is computed from the long French date and not from the date itself, so the two functions
 * must agree on the wording of the months. The other texts are built independently, each from the
 * values passed in.
 */
#include "dashboard/startup.h"

#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::dashboard;

// 31 July 2026 still belongs to 2025 - 2026, and 1 August opens 2026 - 2027. January to July take
// the year before as their first year: 3 March 2027 gives 2026 - 2027. The first of a month is
// written "1", not "1er".
TEST(Startup, LongDateAndSchoolYearChangeOnTheFirstOfAugust)
{
    struct Case { QDate day; const char *longDate; const char *year; };
    const Case cases[] = {
        {QDate(2026, 12, 15), "mardi 15 décembre 2026", "Année scolaire 2026 - 2027"},
        {QDate(2027, 3, 3), "mercredi 3 mars 2027", "Année scolaire 2026 - 2027"},
        {QDate(2026, 7, 31), "vendredi 31 juillet 2026", "Année scolaire 2025 - 2026"},
        {QDate(2026, 8, 1), "samedi 1 août 2026", "Année scolaire 2026 - 2027"},
        {QDate(2026, 10, 5), "lundi 5 octobre 2026", "Année scolaire 2026 - 2027"},
        {QDate(2027, 2, 1), "lundi 1 février 2027", "Année scolaire 2026 - 2027"},
    };
    for (const auto &c : cases) {
        const QString longDate = frenchLongDate(c.day);
        EXPECT_EQ(longDate, QString::fromUtf8(c.longDate));
        EXPECT_EQ(schoolYearLabel(longDate), QString::fromUtf8(c.year)) << c.longDate;
    }
}

// A missing telephone number leaves no block at all, whereas a missing email only changes the mail
// line. Without sexeDir the director's name stays but loses its title. Lines are separated by
// "\n\r", in that order.
TEST(Startup, IdentityBlockNeedsEveryValueAndTitlesTheHead)
{
    store::School s;
    s.nom = "Ecole du Parc";
    s.adresse = "3 allée des Tilleuls";
    s.codePostal = "69100";
    s.commune = "VILLEURBANNE";
    s.tel = "04 78 11 22 33";
    s.nomDirlo = "M. LEROY";
    s.sexeDir = 1;
    auto id = nom_ecole(s);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->block, "  Ecole du Parc\n\r   3 allée des Tilleuls\n\r   69100 - VILLEURBANNE\n\r"
                         "   Tél: 04 78 11 22 33\n\r   Directeur: M. LEROY");
    EXPECT_EQ(id->mail, "   email non défini");

    s.sexeDir = 2;
    s.email = "ce.0691234@ac-lyon.fr";
    id = nom_ecole(s);
    EXPECT_TRUE(id->block.endsWith("   Directrice: M. LEROY"));
    EXPECT_EQ(id->mail, "   ce.0691234@ac-lyon.fr");
    s.sexeDir = std::nullopt;
    EXPECT_TRUE(nom_ecole(s)->block.endsWith("\n\r   M. LEROY"));

    s.tel = std::nullopt;
    EXPECT_FALSE(nom_ecole(s));
}

// The line break belongs to the start of each later message, so a report without the first message
// begins with an empty line.
TEST(Startup, StatusReportLinesFollowTheFlags)
{
    EXPECT_EQ(statusReport({}), "");
    EXPECT_EQ(statusReport({false, true, false, false, false}), "\n\r- Aucun élève inscrit ...");
    EXPECT_EQ(statusReport({true, true, true, true, true}),
              "- Ecole non définie ou base de données absente\n\r- Aucun élève inscrit ...\n\r"
              "- Aucune classe encore définie...\n\r- Impossible d'afficher la liste des classes...\n\r"
              "- Impossible d'afficher la liste des élèves...\n\r- Base de données inexistante ou déplacée...");
    EXPECT_EQ(elevesinscrits(128), " 128 élèves inscrits");
    EXPECT_EQ(elevesinscrits(0), " Aucun élève inscrit");
    EXPECT_EQ(classescrees(12), " 12 sections de classes");
}
