#include "store/readers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"
#include "tables/annexes.h"

#include <QAction>
#include <QFile>
#include <QSqlTableModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

class TableEditor : public ::testing::Test {
protected:
    TableEditor()
    {
        fx.create();
        fx.addClass("A", "COURS PREPARATOIRE", "CP");
        fx.addClass("B", "CE1", "CE1");
        fx.addPupil("MARTIN", "Léa", "2", QDate(2020, 4, 2), "CE1");
        fx.close();
        editor = std::make_unique<tables::Annexes>(dialogs, fx.folder(), tables::Annexes::Hooks{[this] { ++backs; }, {}});
    }
    // Moves the grid to another row, which writes the row that was left.
    void leaveRow(int to) { editor->grid()->setCurrentIndex(editor->model()->index(to, 1)); }

    DbFixture fx;
    ScriptedDialogs dialogs;
    int backs = 0;
    std::unique_ptr<tables::Annexes> editor;
};

} // namespace

TEST_F(TableEditor, OpensOnTheClassesAndShowsEveryFieldOfTheChosenTable)
{
    editor->show();
    EXPECT_EQ(editor->currentTable(), store::t::Classes);
    EXPECT_EQ(editor->model()->rowCount(), 2);
    EXPECT_EQ(editor->model()->headerData(2, Qt::Horizontal).toString(), "Nom_Classe");

    editor->findChild<QAction *>("pupils")->trigger();
    EXPECT_EQ(editor->model()->columnCount(), 26);
    EXPECT_EQ(editor->model()->headerData(25, Qt::Horizontal).toString(), "matricule");
    EXPECT_EQ(editor->model()->data(editor->model()->index(0, 4)).toString(), "02/04/2020");
}

TEST_F(TableEditor, EditsAndNewRowsAreWrittenWhenTheRowIsLeft)
{
    editor->show();
    auto *m = editor->model();
    editor->grid()->setCurrentIndex(m->index(0, 2));
    ASSERT_TRUE(m->setData(m->index(0, 2), "CP - Mme Roux"));
    leaveRow(1);
    const int row = m->rowCount();
    m->insertRow(row);
    editor->grid()->setCurrentIndex(m->index(row, 1));
    m->setData(m->index(row, 1), "C");
    m->setData(m->index(row, 2), "CE2");
    leaveRow(0);
    editor->releaseDatabase();

    store::Connection c(fx.dbPath());
    const auto classes = store::readClasses(c);
    ASSERT_EQ(classes.size(), 3);
    EXPECT_EQ(classes[0].nom, "CP - Mme Roux");
    EXPECT_EQ(classes[2].id, 3);
    EXPECT_EQ(classes[2].nom, "CE2");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(TableEditor, RefusedValuesAreReportedAndNothingIsWritten)
{
    editor->show();
    auto *m = editor->model();
    editor->grid()->setCurrentIndex(m->index(0, 1));
    m->setData(m->index(0, 1), "TROP LONG"); // one character allowed
    leaveRow(1);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Erreur dans les données");
    editor->releaseDatabase();
    store::Connection c(fx.dbPath());
    EXPECT_EQ(store::readClasses(c)[0].code, "A");
}

TEST_F(TableEditor, DatesAreTypedTheFrenchWayAndStoredAsDates)
{
    editor->chooseTable(store::t::Eleves);
    auto *m = editor->model();
    EXPECT_TRUE(m->setData(m->index(0, 4), "03/05/2016"));
    EXPECT_FALSE(m->setData(m->index(0, 9), "le 3 mai"));
    ASSERT_TRUE(m->submitAll());
    editor->releaseDatabase();
    store::Connection c(fx.dbPath());
    EXPECT_EQ(store::readPupil(c, 1)->nele, QDate(2016, 5, 3));
}

TEST_F(TableEditor, ReleasingTheFileLetsItBeReplacedAndShowingOpensItAgain)
{
    editor->show();
    EXPECT_TRUE(editor->holdsDatabase());
    editor->releaseDatabase();
    EXPECT_FALSE(editor->holdsDatabase());
    ASSERT_TRUE(QFile::rename(fx.dbPath(), fx.path("ailleurs.mdb")));
    editor->hide();
    editor->show();
    EXPECT_FALSE(editor->holdsDatabase());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Problème dans la base de données...");
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);

    editor->findChild<QAction *>("back")->trigger();
    EXPECT_EQ(backs, 1);
}
