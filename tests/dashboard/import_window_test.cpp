// The import window: the file's columns matched, then the summary, then the
// import with the choices made.
#include "dashboard/import_window.h"
#include "support/db_fixture.h"
#include "support/files.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tivolan;

namespace {

// When TIVOLAN_CAPTURES names a folder, each step of the window is saved there as a picture.
void capture(QWidget &w, const char *name)
{
    // An unset variable reads as an empty string, so an ordinary run writes no picture.
    const QString folder = qEnvironmentVariable("TIVOLAN_CAPTURES");
    if (!folder.isEmpty())
        w.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

// A cell that holds no item gives an empty string instead of being skipped, so an entry's place in
// the list is still its row number.
QStringList column(QTableWidget *t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

} // namespace

// Each of the four rows of the file takes its own path: Dupont is already in the register, MARTIN
// is new with a class to be matched by hand, ROBERT is refused for his birth date, and LEFÈVRE is
// new with a class to be created. The expectations follow these rows from step to step, so a row
// changed here changes the counts, the tables and the final query.
TEST(ImportWindow, MatchesTheColumnsShowsTheSummaryThenImports)
{
    tivolan::testing::DbFixture db;
    db.create();
    // The order of these calls matters: the last query sorts the classes by Cla_Id and expects
    // them as they were added.
    db.addClass("A", "CP A", "CP");
    db.addClass("B", "CE1 B", "CE1");
    db.addClass("C", "CE1 C", "CE1"); // the level alone does not tell which
    // This pupil matches the first row in spite of "Dupont" and "LEA". No address, postcode or
    // number is given here, and those are the fields that bear a star in the summary.
    db.addPupil("DUPONT", "Léa", "2", QDate(2019, 4, 3), "CP A");
    db.close();
    tivolan::testing::writeFile(
        db.path("onde.csv"),
        QStringLiteral("Nom élève;Nom d'usage élève;Prénom élève;Date naissance;Sexe;INE;Adresse1;Cp1;Commune1;Niveau;"
                       "Libellé classe\r\n"
                       "Dupont;;LEA;03/04/2019;F;111;2 rue Neuve;69100;VILLEURBANNE;CP;CP A\r\n"
                       "MARTIN;;Hugo;12/07/2018;M;222;3 rue Haute;69100;VILLEURBANNE;CE1;Classe de M. Petit\r\n"
                       "ROBERT;;Paul;31/02/2018;M;333;;;;CE1;CE1 B\r\n"
                       "LEFÈVRE;;Zoé;05/05/2016;F;444;;;;CM2;CM2\r\n")
            .toUtf8());

    tivolan::testing::ScriptedDialogs dialogs;
    // The fixed day ends up in the name of the copy checked on the last line: 2 September 2026
    // gives "02-09-26".
    FixedClock clock(QDate(2026, 9, 2));
    // Declared before the window, because the callback holds a reference to it and must not
    // outlive it.
    int released = 0;
    dashboard::ImportWindow window(dialogs, clock, db.folder(), [&] { ++released; });
    window.resize(1000, 560);
    ASSERT_TRUE(window.load(db.path("onde.csv")));
    // Clicked as the user clicks: on a window shown and laid out.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Widgets are found by their object names, so these strings must agree with the ones the
    // window sets; findChild returns null for an unknown name.
    auto *columns = window.findChild<QTableWidget *>("colonnes");
    ASSERT_TRUE(columns);
    EXPECT_EQ(column(columns, 0).mid(0, 3), (QStringList{"Nom élève", "Nom d'usage élève", "Prénom élève"}));
    // The sample stops at three values: LEFÈVRE, on the fourth row, is not shown.
    EXPECT_EQ(columns->item(0, 1)->text(), QStringLiteral("Dupont | MARTIN | ROBERT"));
    // The number in the name is the file's column counted from 0: 2 is "Prénom élève" and 5 is
    // "INE".
    EXPECT_EQ(window.findChild<QComboBox *>("champ2")->currentText(), QStringLiteral("Prénoms"));
    EXPECT_EQ(window.findChild<QComboBox *>("champ5")->currentText(), QStringLiteral("INE (N° registre s'il n'est pas donné)"));
    capture(window, "import-colonnes");

    QTest::mouseClick(window.findChild<QPushButton *>("suivant"), Qt::LeftButton);
    // The counts add up to the lines read: 2 new, 1 known and 1 refused make 4.
    EXPECT_EQ(window.findChild<QLabel *>("resume")->text(),
              QStringLiteral("Lignes lues dans le fichier : 4\nNouveaux élèves à ajouter : 2\n"
                             "Elèves déjà dans le registre : 1 (dont 1 avec des différences)\nLignes refusées : 1"));
    EXPECT_EQ(column(window.findChild<QTableWidget *>("nouveaux"), 1), (QStringList{"MARTIN", "LEFÈVRE"}));
    EXPECT_EQ(column(window.findChild<QTableWidget *>("connus"), 4), (QStringList{"Prénoms, Adresse*, CodePostal*, matricule*"}));
    EXPECT_EQ(column(window.findChild<QTableWidget *>("refusees"), 1), (QStringList{"date de naissance impossible (31/02/2018)"}));
    auto *classes = window.findChild<QTableWidget *>("classesabsentes");
    // The rows of this table number the class boxes, so "classe0" below belongs to "Classe de M.
    // Petit".
    EXPECT_EQ(column(classes, 0), (QStringList{"Classe de M. Petit", "CM2"}));
    capture(window, "import-resume");

    // The teacher's class is CE1 B; CM2 is created; the known pupil's empty fields are filled.
    window.findChild<QComboBox *>("classe0")->setCurrentText("CE1 B");
    // Both choices have to be made before the click on "importer", which carries them out.
    window.findChild<QRadioButton *>("completer")->setChecked(true);
    QTest::mouseClick(window.findChild<QPushButton *>("importer"), Qt::LeftButton);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(window.imported());
    // An ASSERT, since shown[0] is read just after.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Information);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("L'import est terminé.\n\r\n\rElèves ajoutés : 2\n\r")));

    // The result is read back from the database through a new connection, not from what the window
    // displays.
    store::Connection c(db.dbPath());
    QSqlQuery q = c.exec(QStringLiteral("SELECT NOMS, Classe, Adresse, matricule FROM Elèves ORDER BY ID"));
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join('|');
    // ROBERT is missing because his row was refused, and the empty place between the bars is
    // LEFÈVRE's address, blank in the file.
    EXPECT_EQ(rows, (QStringList{"DUPONT|CP A|2 rue Neuve|111", "MARTIN|CE1 B|3 rue Haute|222", "LEFÈVRE|CM2||444"}));
    QSqlQuery k = c.exec(QStringLiteral("SELECT Nom_Classe FROM Classes ORDER BY Cla_Id"));
    QStringList names;
    while (k.next())
        names << k.value(0).toString();
    // CM2 comes last as the only class added; "Classe de M. Petit" was matched to CE1 B and so
    // creates none.
    EXPECT_EQ(names, (QStringList{"CP A", "CE1 B", "CE1 C", "CM2"}));
    EXPECT_TRUE(QFile::exists(db.path("Database/Avant import 02-09-26.mdb")));
}
