// Composition of the lists by criterion, from records to text.

#include "documents/criterion_list.h"
#include "recorders.h"

#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;
using tivolan::testing::expectSameText;

namespace {

// Codes from fixed tables; anything else is unknown, as in the database.
struct FixedCodes : PupilCodes {
    // The look-up is an exact comparison, so pupils in these tests must carry "CM1 A" in capitals
    // to get "CM1A".
    QString sigleClasse(const QString &c) const override { return c == "CM1 A" ? "CM1A" : "???"; }
    QString sigleNation(const QString &n) const override { return n == "FRANCAISE" ? "FRA" : "???"; }
    // The short name comes first and fills the town column; the full name comes second and ends
    // the address line.
    store::TownNames town(const QString &cp) const override
    {
        return cp == "69100" ? store::TownNames{"VILLEURB", "VILLEURBANNE"} : store::TownNames{"???", "???"};
    }
};

store::Pupil pupil(const QString &noms, const QString &prenoms, const QString &sexe, QDate nele = {})
{
    store::Pupil p;
    p.noms = noms;
    p.prenoms = prenoms;
    p.sexe = sexe;
    p.nele = nele;
    p.classe = "CM1 A";
    p.nationalite = "FRANCAISE";
    p.codePostal = "69100";
    return p;
}

// The heading brings its own CR LF, and the title is written straight after it. The other three
// texts go into the closing lines.
const SchoolFrame kFrame{"<entete>\r\n", "Le directeur: M. DURAND", "04 78 00 00 01", "www.ecole.fr"};
const QDate kToday(2026, 12, 15);
const QString kDashes = QStringLiteral("     ") + QString(75, QLatin1Char('-'));

} // namespace

TEST(CriterionList, TitleAndUnderlinePerKind)
{
    struct Case { CriterionSelection selection; QString title; };
    // The fourth field of a selection is the town and appears in the title of the Commune kind
    // alone. The two activity kinds print the criterion's name as a label, as in "NATATION: GROUPE
    // 1", while the other kinds use fixed words. Typed letters are put in capitals, so "cm1 a"
    // gives "CM1 A" and "Française" gives "FRANÇAISE".
    const Case cases[] = {
        {{kind::Classe, "Classe", "cm1 a", {}}, "LISTE DES ELEVES DE LA CLASSE DE CM1 A"},
        {{kind::ClasseAdresses, "Classe", "CM1 A", {}}, "LISTE DES ELEVES AVEC ADRESSE DE LA CLASSE DE CM1 A"},
        {{kind::Appel, "Classe", "CM1 A", {}}, "LISTE  D 'APPEL  DE LA CLASSE DE CM1 A"},
        {{kind::Nation, "Nationalité", "Française", {}}, "LISTE DES ELEVES DE NATIONALITE FRANÇAISE"},
        {{kind::Tarif, "Tarif des repas", "Demi-pension", {}}, "LISTE DES ELEVES  - CRITERE: DEMI-PENSION"},
        {{kind::Commune, "Code Postal", "69100", "Villeurbanne"}, "LISTE DES ELEVES  DOMICILIES A 69100 - VILLEURBANNE"},
        {{kind::Etude, "Etude surveillée", "Lundi et jeudi", {}}, "LISTE DES ELEVES - ETUDE SURVEILLEE: LUNDI ET JEUDI"},
        {{kind::ActiviteA, "Natation", "Groupe 1", {}}, "LISTE DES ELEVES - NATATION: GROUPE 1"},
        {{kind::ActiviteB, "Activité B", "Mardi", {}}, "LISTE DES ELEVES - ACTIVITÉ B: MARDI"},
    };
    for (const Case &c : cases) {
        const QString text = composeCriterionList(c.selection, {pupil("A", "B", "1")}, FixedCodes(), {}, kToday);
        const QStringList lines = text.split('\n');
        EXPECT_EQ(lines[0], QStringLiteral("           ") + c.title);
        // The length is counted in characters and not in encoded bytes, so the "É" of "ACTIVITÉ"
        // takes one sign.
        EXPECT_EQ(lines[1], QStringLiteral("           ") + QString(c.title.size(), '='));
        EXPECT_EQ(lines[2], QStringLiteral("\r")) << "the underline is followed by LF CR LF";
    }
}

TEST(CriterionList, ListWithAddresses)
{
    store::Pupil a = pupil("DUPONT", "Marie", "2", QDate(2017, 3, 4));
    a.adresse = "3 rue Racine";
    store::Pupil b = pupil("NGUYEN", "Tom", "1");
    b.adresse = "";
    b.codePostal = "75001";
    b.nationalite = "VIETNAMIENNE";
    const QString text = composeCriterionList({kind::ClasseAdresses, "Classe", "CM1 A", {}}, {a, b}, FixedCodes(),
                                              kFrame, kToday);
    // With addresses, a pupil takes three lines: the usual one, the address and a rule of dashes.
    // The totals, the date and the signature then follow as in the plain class list.
    expectSameText(text,
                   QStringLiteral("<entete>\r\n"
                                  "           LISTE DES ELEVES AVEC ADRESSE DE LA CLASSE DE CM1 A\n"
                                  "           ===================================================\n"
                                  "\r\n"
                                  "      n° NOMS           Prénoms         né(e) le     Nat Clas Commune\n"
                                  "\r"
                                  "      1- DUPONT         Marie           04/03/2017   FRA CM1A VILLEURB\n"
                                  "         Adresse: 3 rue Racine - 69100 - VILLEURBANNE\n")
                       + kDashes + "\n"
                       + QStringLiteral("      2- NGUYEN         Tom             ????????     ??? CM1A ???\n"
                                        "         Adresse:  - 75001 - ???\n")
                       + kDashes + "\n"
                       + QStringLiteral("\r"
                                        "  Filles:   1\n"
                                        "  Garçons:  1\n"
                                        "\r"
                                        "  Liste établie le 15/12/2026                    Le directeur: M. DURAND\n"
                                        "\r"
                                        "\n"
                                        "\r"
                                        " Fax-télécopie: 04 78 00 00 01\n"
                                        " Site de l'école: www.ecole.fr"));
}

TEST(CriterionList, EveryPupilIsListedWhateverTheCountAndProgressReachesTheEnd)
{
    QList<store::Pupil> pupils;
    // The remainder is 0 for 0, 3, 6 and so on up to 1998, which makes 667 boys; the other 1333
    // pupils are girls.
    for (int i = 0; i < 2000; ++i)
        pupils.append(pupil(QStringLiteral("NOM%1").arg(i, 4, 10, QLatin1Char('0')), "X", i % 3 ? "2" : "1"));
    QList<int> done;
    // The callback receives the number of pupils done and the total. It is called once per pupil,
    // and its last call reports 2000 of 2000.
    const QString text = composeCriterionList({kind::Classe, "Classe", "CM1 A", {}}, pupils, FixedCodes(), kFrame,
                                              kToday, [&](int n, int total) {
                                                  EXPECT_EQ(total, 2000);
                                                  done.append(n);
                                              });
    ASSERT_EQ(done.size(), 2000);
    EXPECT_EQ(done.last(), 2000);
    // The rank is set to the right in seven columns: four blanks before 999, three before 2000.
    // Names count from 0 and ranks from 1, so NOM0998 is number 999.
    EXPECT_TRUE(text.contains(QStringLiteral("\n    999- NOM0998 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n   2000- NOM1999        X")));
    EXPECT_TRUE(text.contains(QStringLiteral("  Filles:   1333\n  Garçons:  667\n")));
}
