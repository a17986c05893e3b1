/*
 * Drives the table editor window as a user would, by menu actions, typed keys and row changes,
 * then checks the outcome in three places: the grid, the recorded dialogs and the database file.
 * The TableEditor fixture fills a small database, releases it and builds the editor on its folder.
 * Edits are pending until the row is left, the table is switched or the file is released, so tests
 * do one of these before reading through a fresh connection. The final test builds its own editors
 * because it varies the hooks.
 */
#include "store/archive.h"
#include "store/readers.h"
#include "store/writers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"
#include "tables/annexes.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlTableModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

// Row numbers used in the tests follow the insertion order below: class row 0 is COURS
// PREPARATOIRE and row 1 is CE1, while pupil row 0 is MARTIN.
class TableEditor : public ::testing::Test {
protected:
    TableEditor()
    {
        fx.create();
        fx.addClass("A", "COURS PREPARATOIRE", "CP");
        fx.addClass("B", "CE1", "CE1");
        fx.addPupil("MARTIN", "Léa", "2", QDate(2020, 4, 2), "CE1");
        fx.addPupil("DURAND", "Jules", "1", QDate(2020, 5, 6), "CE1");
        // The lower-case class is deliberate test data: the deletion question must count this
        // pupil among those having "CE1".
        fx.addPupil("PETIT", "Ana", "2", QDate(2020, 8, 9), "ce1");
        fx.addNation("F", "Française", "FRA");
        fx.addTariff("P", "Tarif plein", 3.2);
        fx.addSchool();
        // Lets go of the file before the editor opens it.
        fx.close();
        editor = std::make_unique<tables::Annexes>(dialogs, fx.folder(), tables::Annexes::Hooks{[this] { ++backs; }, {}});
    }
    // Moves the grid to another row, which writes the row that was left.
    void leaveRow(int to) { editor->grid()->setCurrentIndex(editor->grid()->model()->index(to, 1)); }

    // Types into a cell of the grid as a user does: opens its editor, replaces
    // the text and presses Enter.
    void typeInCell(int row, int column, const QString &text)
    {
        QTableView *grid = editor->grid();
        const QModelIndex at = grid->model()->index(row, column);
        // A failed ASSERT returns from this helper only; the calling test goes on to its next
        // statement.
        ASSERT_TRUE(at.isValid()) << row << "," << column;
        grid->setCurrentIndex(at);
        grid->edit(at);
        QLineEdit *cell = nullptr;
        // Picks the visible line edit, since an editor closed earlier may still be a child of the
        // viewport while it waits for deletion.
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                cell = e;
        ASSERT_NE(cell, nullptr) << "no editor in " << row << "," << column;
        // With the old text selected, the first key replaces it instead of adding to it.
        cell->selectAll();
        QTest::keyClicks(cell, text);
        QTest::keyClick(cell, Qt::Key_Return);
        QApplication::processEvents(); // Enter closes the editor once the key is handled
    }
    // Looks the action up by object name and uses it unchecked, so a wrong name crashes the test.
    void choose(const char *item) { editor->findChild<QAction *>(item)->trigger(); }

    DbFixture fx;
    ScriptedDialogs dialogs;
    int backs = 0;
    // Declared last so that it is destroyed first, while the dialogs, the counter and the folder
    // it works with still exist.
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
    // Column 4 is the birth date, shown day first: 2 April 2020 reads 02/04/2020.
    EXPECT_EQ(editor->model()->data(editor->model()->index(0, 4)).toString(), "02/04/2020");
}

TEST_F(TableEditor, EditsAndNewRowsAreWrittenWhenTheRowIsLeft)
{
    editor->show();
    auto *m = editor->model();
    editor->grid()->setCurrentIndex(m->index(0, 2));
    ASSERT_TRUE(m->setData(m->index(0, 2), "CP - Mme Roux"));
    // Moving to row 1 writes the changed row 0 before the new row is begun.
    leaveRow(1);
    // With two classes this is 2, the index just past the last row, so the new record is appended.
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
    // No id was typed for the new row; it gets the next number after 1 and 2.
    EXPECT_EQ(classes[2].id, 3);
    EXPECT_EQ(classes[2].nom, "CE2");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(TableEditor, ValuesTypedAfterSwitchingTablesAreWrittenWithoutFalseRefusals)
{
    editor->show();
    // Every choice of a table used to leave a handler behind on the grid.
    for (const char *item : {"nations", "classes", "cantine", "nations", "classes", "cantine"})
        choose(item);
    // The decimal comma has to be understood: "3,50" is read back below as 3.5.
    typeInCell(0, 3, "3,50");
    // The cantine table has a single tariff, so row 1 is the empty last row of the grid.
    leaveRow(1);
    choose("nations");
    typeInCell(0, 3, "FR");
    // The nations row is not left first, so switching tables has to write "FR" itself. In the same
    // way releaseDatabase() has to write "CP1".
    choose("classes");
    typeInCell(0, 3, "CP1");
    editor->releaseDatabase();

    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.value(0).text.toStdString();
    store::Connection c(fx.dbPath());
    EXPECT_DOUBLE_EQ(store::readTariffs(c).value(0).prix.value_or(0), 3.5);
    EXPECT_EQ(store::readNations(c).value(0).sigle, "FR");
    EXPECT_EQ(store::readClasses(c).value(0).sigle, "CP1");
}

TEST_F(TableEditor, RefusedValuesNameTheFieldAsTheRecordWindowDoesAndAreNotWritten)
{
    // The length cases go just past or well past the limit: 41 characters where 40 are accepted,
    // and 9 where 1 is. The other two give an impossible date and a word where a whole number is
    // expected.
    struct Case {
        const char *item;
        int column;
        QString typed, message;
    };
    const Case cases[] = {
        {"classes", 1, "TROP LONG",
         "La rubrique \"Code_Classe\" accepte au plus 1 caractère;\n\rvous en avez saisi 9. Raccourcissez-la, s'il vous plaît."},
        {"classes", 2, QString(41, 'X'),
         "La rubrique \"Nom_Classe\" accepte au plus 40 caractères;\n\rvous en avez saisi 41. Raccourcissez-la, s'il vous plaît."},
        {"pupils", 4, "32/13/2016",
         "La date saisie dans la rubrique \"néle\" n'est pas valide: 32/13/2016\n\r"
         "tapez-la sous la forme JJ/MM/AAAA (par exemple 03/05/2016)."},
        {"schooltable", 9, "deux", "La rubrique \"sexe_dir\" attend un nombre entier: deux\n\rtapez-le en chiffres (par exemple 2)."},
    };
    editor->show();
    for (const Case &c : cases) {
        // Boxes of the previous case are dropped so that exactly one box can be demanded of each.
        dialogs.shown.clear();
        choose(c.item);
        // Read before typing, to prove afterwards that the refusal put the old value back.
        const QString before = editor->model()->data(editor->model()->index(0, c.column)).toString();
        typeInCell(0, c.column, c.typed);
        ASSERT_EQ(dialogs.shown.size(), 1) << c.item;
        EXPECT_EQ(dialogs.shown[0].title, "Erreur dans les données");
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);
        EXPECT_EQ(editor->model()->data(editor->model()->index(0, c.column)).toString(), before) << c.item;
        // Nothing may stay pending either, or leaving the row later would write the refused value.
        EXPECT_FALSE(editor->model()->isDirty()) << c.item;
    }
}

TEST_F(TableEditor, TheEmptyLastRowAddsARecordAndSuppressDeletesAChosenOne)
{
    editor->show();
    QTableView *grid = editor->grid();
    // Two classes plus the blank row, which is counted by the grid's model but not by
    // editor->model().
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->headerData(2, Qt::Vertical).toString(), "*");
    EXPECT_TRUE(editor->findChild<QLabel *>("modeemploi")->text().contains("touche Suppr"));

    typeInCell(2, 2, "CE2");
    // The cursor must stay on the new record, so that the next cell typed belongs to it and not to
    // another row.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    typeInCell(2, 3, "CE2");
    // The blank row became a record and a fresh one appeared under it: 2 + 1 + 1 = 4.
    EXPECT_EQ(grid->model()->rowCount(), 4);
    leaveRow(0);
    {
        store::Connection c(fx.dbPath());
        const auto classes = store::readClasses(c);
        ASSERT_EQ(classes.size(), 3);
        EXPECT_EQ(classes[2].nom, "CE2");
        EXPECT_EQ(classes[2].sigle, "CE2");
    }

    // The record selector chooses the row; Suppr deletes it after the question.
    dialogs.answer(Answer::Yes);
    // The Yes is queued first because the question is asked during the key press, and an empty
    // queue would throw.
    grid->selectRow(2);
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Suppression d'un enregistrement");
    store::Connection c(fx.dbPath());
    EXPECT_EQ(store::readClasses(c).size(), 2);
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(TableEditor, DeletingAValueThatPupilsUseSaysHowManyDo)
{
    editor->show();
    // The 3 counts MARTIN and DURAND with "CE1" and PETIT with "ce1", so case is ignored. The
    // first class has no pupils and gets the other wording.
    const struct {
        int row;
        QString question;
    } cases[] = {
        {1, "Voulez-vous supprimer l'enregistrement n° 2\n\rde la table Classes ?\n\r\n\r"
            "Attention: 3 élèves ont encore la valeur \"CE1\";\n\r"
            "leurs fiches la garderont, mais elle ne sera plus dans la table."},
        {0, "Voulez-vous supprimer l'enregistrement n° 1\n\rde la table Classes ?\n\r\n\r"
            "Aucun élève n'a la valeur \"COURS PREPARATOIRE\"."},
    };
    for (const auto &c : cases) {
        // Answering No must leave both classes in place, which the row count after the loop
        // confirms.
        dialogs.answer(Answer::No);
        editor->grid()->setCurrentIndex(editor->grid()->model()->index(c.row, 2));
        editor->findChild<QAction *>("supprimer")->trigger();
        EXPECT_EQ(dialogs.shown.last().text, c.question);
    }
    EXPECT_EQ(editor->model()->rowCount(), 2);
}

TEST_F(TableEditor, TheGridFitsTheWindowAndFollowsItsSize)
{
    {
        // Forty more pupils make the list too long for the window, so it needs scrolling. The
        // connection closes at the end of this block, before the editor is shown.
        store::Connection c(fx.dbPath());
        for (int i = 0; i < 40; ++i)
            store::insertRow(c, store::t::Eleves, {{"NOMS", QStringLiteral("NOM%1").arg(i)}});
    }
    editor->show();
    choose("pupils");
    // Layout and scroll bars settle while events are processed; the geometry is measured only
    // after that.
    QApplication::processEvents();
    QTableView *grid = editor->grid();
    QWidget *inside = editor->centralWidget();
    // Checks that the grid lies inside the window's central area, and that both scroll bars lie
    // inside the grid with the horizontal one at its full height.
    auto fits = [&] {
        EXPECT_TRUE(inside->rect().contains(grid->geometry())) << grid->geometry().height() << " in "
                                                               << inside->rect().height();
        QScrollBar *across = grid->horizontalScrollBar();
        ASSERT_TRUE(across->isVisible());
        EXPECT_GE(across->height(), across->sizeHint().height());
        EXPECT_TRUE(grid->rect().contains(across->geometry()));
        EXPECT_TRUE(grid->rect().contains(grid->verticalScrollBar()->geometry()));
    };
    fits();
    const int height = grid->height();
    editor->resize(editor->width() + 200, editor->height() + 150);
    QApplication::processEvents();
    fits();
    // The whole 150 pixels added to the window must go to the grid, none to the widgets around it.
    EXPECT_EQ(grid->height(), height + 150);
}

TEST_F(TableEditor, DatesAreTypedTheFrenchWayAndStoredAsDates)
{
    editor->chooseTable(store::t::Eleves);
    auto *m = editor->model();
    EXPECT_TRUE(m->setData(m->index(0, 4), "03/05/2016"));
    // A text that is no date is turned down by setData itself, and the submitAll() below must
    // still succeed for the valid date.
    EXPECT_FALSE(m->setData(m->index(0, 9), "le 3 mai"));
    ASSERT_TRUE(m->submitAll());
    editor->releaseDatabase();
    store::Connection c(fx.dbPath());
    // Pupil 1 is the row 0 edited above. 03/05 must be stored as 3 May, not 5 March.
    EXPECT_EQ(store::readPupil(c, 1)->nele, QDate(2016, 5, 3));
}

TEST_F(TableEditor, ReleasingTheFileLetsItBeReplacedAndShowingOpensItAgain)
{
    editor->show();
    EXPECT_TRUE(editor->holdsDatabase());
    editor->releaseDatabase();
    EXPECT_FALSE(editor->holdsDatabase());
    ASSERT_TRUE(QFile::rename(fx.dbPath(), fx.path("ailleurs.mdb")));
    // Calling show() on a visible window does nothing, so it is hidden first to make it open the
    // file again. The file has been moved away, hence the single error box.
    editor->hide();
    editor->show();
    EXPECT_FALSE(editor->holdsDatabase());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Problème dans la base de données...");
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);

    editor->findChild<QAction *>("back")->trigger();
    EXPECT_EQ(backs, 1);
}

// Has its own suite name because GoogleTest does not allow TEST and TEST_F in one suite. The same
// deletion runs twice: with a `today` hook the pupil is archived, without one the deletion is
// refused.
TEST(TableEditorPupils, DeletingAPupilKeepsHimInTheRegisterOfRemovedPupilsOrIsRefused)
{
    for (const bool withClock : {true, false}) {
        SCOPED_TRACE(withClock ? "archived" : "refused");
        DbFixture fx;
        fx.create();
        fx.addClass("B", "CE1", "CE1");
        fx.addPupil("MARTIN", "Léa", "2", QDate(2020, 4, 2), "CE1");
        fx.addPupil("DURAND", "Jules", "1", QDate(2020, 5, 6), "CE1");
        fx.addSchool();
        fx.close();
        ScriptedDialogs dialogs;
        tables::Annexes::Hooks hooks{{}, {}, {}};
        if (withClock)
            hooks.today = [] { return QDate(2026, 12, 15); };
        tables::Annexes editor(dialogs, fx.folder(), hooks);
        editor.show();
        ASSERT_TRUE(editor.chooseTable(store::t::Eleves));
        // The second pass queues nothing, so its box must be a plain OK box; a question would
        // throw.
        if (withClock)
            dialogs.answer(Answer::Yes);
        // Row 1 is DURAND, whom the question calls "n° 2".
        editor.grid()->selectRow(1);
        QTest::keyClick(editor.grid(), Qt::Key_Delete);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].title, "Radiation d'un(e) élève");
        store::Connection c(fx.dbPath());
        const auto removed = store::readRemovedPupils(c);
        if (withClock) {
            EXPECT_TRUE(dialogs.shown[0].text.startsWith("Voulez-vous radier l'élève n° 2\n\rJules DURAND ?"));
            ASSERT_EQ(removed.size(), 1);
            EXPECT_EQ(removed[0].pupil.noms, "DURAND");
            // The removal date must be the one supplied by the hook, not the computer's current
            // date.
            EXPECT_EQ(removed[0].removedOn, QDate(2026, 12, 15));
            EXPECT_EQ(store::countRows(c, store::t::Eleves), 1);
            EXPECT_EQ(editor.model()->rowCount(), 1);
        } else {
            EXPECT_TRUE(dialogs.shown[0].text.contains("utilisez la radiation"));
            EXPECT_TRUE(removed.isEmpty());
            EXPECT_EQ(store::countRows(c, store::t::Eleves), 2);
        }
    }
}
