/*
 * Runs the program through its windows the way a user would, on a small school database created on
 * disk. A test queues the answers to the coming questions in the scripted dialogs, triggers a menu
 * action or a double click, then checks which windows are visible, what the document says and what
 * the database holds. Answers have to be queued before the action, because the questions come up
 * while it runs. Results that must have reached the file are read back through a separate
 * connection.
 */
#include "app/program.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QFile>
#include "store/readers.h"
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;
using tivolan::record::Saisie;

namespace {

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest()
    {
        fx.create();
        fx.addSchool();
        fx.addClass("A", "COURS PREPARATOIRE", "CP");
        fx.addClass("A", "CE1", "CE1"); // same code, another class
        // The order of these two calls sets the record numbers: MARTIN becomes record 1 and
        // BERNARD record 2, the reverse of their order by name. Several tests rely on that
        // difference to tell a list row from a record number.
        fx.addPupil("MARTIN", "Léa", "2", QDate(2020, 4, 2), "CE1");
        fx.addPupil("BERNARD", "Hugo", "1", QDate(2019, 1, 30), "COURS PREPARATOIRE");
        // There is no WHERE clause, so both pupils get these values.
        fx.conn().exec("UPDATE \"Elèves\" SET inscritle = '2023-09-04', \"néà\" = 'Lyon'");
        // The fixture lets go of the file before the program starts on the same folder.
        fx.close();
        // The last argument stands in for ending the application: it only counts, so a test can
        // tell a quit that went through from one that was refused.
        program = std::make_unique<Program>(dialogs, clock, fx.folder(), [this] { ++quits; });
        program->start();
    }

    // The row must exist, as item() gives null past the end. In this data row 0 is the heading,
    // and rows 2 and 3 are the two classes.
    void doubleClickCriterion(int row)
    {
        auto *zl1 = program->dashboard().findChild<QListWidget *>("zl1");
        zl1->setCurrentRow(row);
        // Emitting the signal by hand runs the directly connected slots before the call returns,
        // so the effects can be checked on the next line without an event loop.
        Q_EMIT zl1->itemDoubleClicked(zl1->item(row));
    }
    QString documentText() { return program->documentWindow().findChild<QPlainTextEdit *>("RichTextBox1")->toPlainText(); }

    DbFixture fx;
    ScriptedDialogs dialogs;
    // Compaction names a file after this date: 15 December 2026 gives Basedu15-12-26.mdb.
    FixedClock clock{QDate(2026, 12, 15)};
    int quits = 0;
    // Declared last and so destroyed first, while the dialogs, the clock and the database folder
    // handed to it still exist.
    std::unique_ptr<Program> program;
};

} // namespace

TEST_F(ProgramTest, AClassListHidesTheDashboardUntilTheUserGoesBack)
{
    ASSERT_TRUE(program->dashboard().isVisible());
    dialogs.answer(Answer::Yes);
    doubleClickCriterion(3); // the second class, whose code is shared with the first
    EXPECT_EQ(dialogs.shown.last().text, "Confirmez-vous la sélection suivante:\n\r\n\rCode A - Classe:CE1 ?");
    EXPECT_FALSE(program->dashboard().isVisible());
    EXPECT_TRUE(program->documentWindow().isVisible());
    EXPECT_FALSE(program->progressWindow().isVisible());
    EXPECT_TRUE(documentText().contains("LISTE DES ELEVES DE LA CLASSE DE CE1\n"));
    EXPECT_TRUE(documentText().contains("MARTIN"));
    // BERNARD is in the other class with code A. Selecting by code alone would list both pupils,
    // so this absence shows that the class name decides.
    EXPECT_FALSE(documentText().contains("BERNARD"));
    EXPECT_EQ(program->dashboard().genreliste(), "DE LA CLASSE DE ");
    EXPECT_TRUE(program->documentWindow().findChild<QAction *>("exportcsv")->isEnabled()) << "the list's rows came along";

    program->documentWindow().findChild<QAction *>("backhome")->trigger();
    EXPECT_TRUE(program->dashboard().isVisible());
    EXPECT_FALSE(program->documentWindow().isVisible());

    // The document window keeps its text for the dashboard's menu item.
    program->dashboard().findChild<QAction *>("superdocs")->trigger();
    EXPECT_TRUE(program->documentWindow().isVisible());
    EXPECT_TRUE(documentText().contains("MARTIN"));
}

// Between the progress window and the document no empty screen shows: the
// progress window goes only once the document window is on screen, drawn,
// and then takes the keyboard.
TEST_F(ProgramTest, TheProgressWindowStaysUntilTheDocumentIsDrawn)
{
    // One filter watches both windows and tells them apart by the document pointer. It notes
    // whether the document had been painted when the progress window first went away, an order
    // that can no longer be seen once the command has returned.
    struct Watch : QObject {
        QWidget *document = nullptr;
        bool documentPainted = false, progressHid = false, drawnWhenProgressHid = false;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == document && e->type() == QEvent::Paint)
                documentPainted = true;
            // Only the first hide is recorded, so a later one cannot replace the state that
            // matters.
            if (o != document && e->type() == QEvent::Hide && !progressHid) {
                progressHid = true;
                // windowHandle() is null until the native window exists, so it is tested before
                // being asked whether the window is exposed. Visible alone is not enough: a shown
                // window may still be blank.
                drawnWhenProgressHid = document->isVisible() && document->windowHandle()
                    && document->windowHandle()->isExposed() && documentPainted;
            }
            // Returning false lets the event go on to its window; true would swallow the paint and
            // hide events being observed.
            return false;
        }
    };
    for (const char *command : {"alphabetotal", "criterion"}) {
        SCOPED_TRACE(command);
        // The first round leaves the document on screen and the dashboard hidden. Both are set
        // back, and a new Watch starts with cleared flags, so that the second round proves
        // something of its own.
        program->documentWindow().hide();
        program->dashboard().show();
        Watch watch;
        watch.document = &program->documentWindow();
        watch.document->installEventFilter(&watch);
        program->progressWindow().installEventFilter(&watch);
        if (QString::fromLatin1(command) == QLatin1String("criterion")) {
            dialogs.answer(Answer::Yes);
            doubleClickCriterion(3); // a class list
        } else {
            program->dashboard().findChild<QAction *>(QString::fromLatin1(command))->trigger();
        }
        EXPECT_TRUE(watch.progressHid);
        EXPECT_TRUE(watch.drawnWhenProgressHid);
        EXPECT_FALSE(program->progressWindow().isVisible());
        EXPECT_TRUE(documentText().contains(QStringLiteral("MARTIN")));
        // The window system grants activation in its own time, so this waits up to two seconds
        // instead of checking at once.
        EXPECT_TRUE(QTest::qWaitFor([this] { return program->documentWindow().isActiveWindow(); }, 2000));
        program->progressWindow().removeEventFilter(&watch);
    }
}

TEST_F(ProgramTest, AFruitlessSearchBringsTheDashboardBack)
{
    dialogs.answer(Answer::Yes);
    doubleClickCriterion(0); // the heading line
    EXPECT_EQ(dialogs.shown.last().title, "Recherche infructueuse");
    EXPECT_TRUE(program->dashboard().isVisible());
    EXPECT_FALSE(program->documentWindow().isVisible());
    EXPECT_FALSE(program->progressWindow().isVisible());

    // Refusing the question on a real class must leave the windows just as the failed search on
    // the heading did.
    dialogs.answer(Answer::No);
    doubleClickCriterion(2);
    EXPECT_TRUE(program->dashboard().isVisible());
    EXPECT_FALSE(program->documentWindow().isVisible());
}

TEST_F(ProgramTest, MenuDocumentsReachTheDocumentWindow)
{
    for (const char *name : {"alphabetotal", "adresses", "naissance", "listetotaleresto", "listetous", "sections",
                             "listclas", "nationsdefinies", "listarifs", "listarifcantine", "elections", "enquete",
                             "certificatsclasse"})
        EXPECT_TRUE(program->dashboard().findChild<QAction *>(name)->isEnabled()) << name;

    // Of the actions listed above, two are followed through to their text: this one with no answer
    // queued, and the elections list with a Yes queued first.
    program->dashboard().findChild<QAction *>("alphabetotal")->trigger();
    EXPECT_FALSE(program->dashboard().isVisible());
    EXPECT_TRUE(program->documentWindow().isVisible());
    EXPECT_TRUE(documentText().contains("LISTE ALPHABETIQUE TOTALE DE L'ENSEMBLE DES ELEVES DE L'ECOLE"));
    EXPECT_TRUE(documentText().contains("BERNARD"));
    EXPECT_TRUE(documentText().contains("MARTIN"));

    program->documentWindow().findChild<QAction *>("backhome")->trigger();
    dialogs.answer(Answer::Yes);
    program->dashboard().findChild<QAction *>("elections")->trigger();
    EXPECT_TRUE(documentText().contains("LISTE ELECTORALE DE L'ENSEMBLE DES PARENTS D'ELEVES DE L'ECOLE"));
}

TEST_F(ProgramTest, TheTableEditorTakesTheDashboardsPlaceAndBringsItBackReloaded)
{
    dialogs.answer(Answer::Cancel);
    program->dashboard().findChild<QAction *>("communes")->trigger();
    EXPECT_EQ(dialogs.shown.last().title, "Modifications VILLES");
    EXPECT_EQ(dialogs.shown.last().text, "Voulez-vous modifier la table\nde données des VILLES ?");
    EXPECT_TRUE(program->dashboard().isVisible());
    EXPECT_FALSE(program->tableEditor().isVisible());
    EXPECT_EQ(program->dashboard().seliste(), 8);

    dialogs.answer(Answer::Ok);
    program->dashboard().findChild<QAction *>("determination")->trigger();
    EXPECT_FALSE(program->dashboard().isVisible());
    ASSERT_TRUE(program->tableEditor().isVisible());
    EXPECT_EQ(program->tableEditor().currentTable(), "Classes");

    auto *m = program->tableEditor().model();
    // The row count before the insertion is the index of the new row: with two classes in the
    // table it is 2.
    const int row = m->rowCount();
    m->insertRow(row);
    // Column 0 is left unset; the reloaded dashboard line starts with 3, the number the new class
    // received after the two existing ones.
    m->setData(m->index(row, 1), "C");
    m->setData(m->index(row, 2), "CE2");
    m->setData(m->index(row, 3), "CE2");
    // Nothing saves the new row explicitly, so going back has to write it before the dashboard
    // reloads, or the fifth line below would be missing.
    program->tableEditor().findChild<QAction *>("back")->trigger();

    EXPECT_TRUE(program->dashboard().isVisible());
    auto *zl1 = program->dashboard().findChild<QListWidget *>("zl1");
    // The list had four lines, rows 0 to 3, before the class was added. Stopping here on failure
    // keeps item(4) from being null.
    ASSERT_EQ(zl1->count(), 5);
    EXPECT_EQ(zl1->item(4)->text(), "3 - C - CE2                            CE2");

    // The file is let go before any maintenance replaces it.
    EXPECT_TRUE(program->tableEditor().holdsDatabase());
    dialogs.answer(Answer::Cancel);
    program->dashboard().findChild<QAction *>("creer")->trigger();
    // The editor still held the file after its window had closed. It is released even though the
    // question is answered with Cancel.
    EXPECT_FALSE(program->tableEditor().holdsDatabase());
}

TEST_F(ProgramTest, TheAgendaGoesBackToTheDashboardTheWayTheOtherWindowsDo)
{
    dialogs.answer(Answer::Ok);
    program->dashboard().findChild<QAction *>("determination")->trigger();
    ASSERT_FALSE(program->dashboard().isVisible());
    {
        // Adds a class without going through any window, so the dashboard can know of it only by
        // reading the database again. The braces close this connection before the agenda opens.
        store::Connection c(fx.dbPath());
        store::insertRow(c, store::t::Classes, {{"Code_Classe", "C"}, {"Nom_Classe", "CE2"}, {"SIGLE_Classe", "CE2"}});
    }
    program->dashboard().findChild<QAction *>("calendagenda")->trigger();
    // A QPointer turns null when its widget is deleted, which is how the deletion is checked
    // below.
    QPointer<QWidget> agenda;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "agenda" && w->isVisible())
            agenda = w;
    ASSERT_TRUE(agenda);
    agenda->findChild<QAction *>("Sortie")->trigger();
    // Widgets released with deleteLater() go only when their deferred-delete event is handled. No
    // event loop runs here, so the event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(agenda.isNull());
    EXPECT_TRUE(program->dashboard().isVisible());
    auto *zl1 = program->dashboard().findChild<QListWidget *>("zl1");
    ASSERT_EQ(zl1->count(), 5) << "the dashboard comes back reloaded";
    EXPECT_EQ(zl1->item(4)->text(), "3 - C - CE2                            CE2");
}

TEST_F(ProgramTest, CompactionRunsWhileTheTableEditorIsOpenAndKeepsItsEdits)
{
    program->dashboard().findChild<QAction *>("autres")->trigger();
    ASSERT_TRUE(program->tableEditor().holdsDatabase());
    auto *m = program->tableEditor().model();
    m->setData(m->index(0, 2), "CP - Mme Roux"); // not yet written: the row was not left

    dialogs.answer(Answer::Yes);
    program->dashboard().findChild<QAction *>("compact")->trigger();
    EXPECT_EQ(dialogs.shown.last().title, "Compactage de la base de données");
    EXPECT_FALSE(QFile::exists(fx.path("Basedu15-12-26.mdb")));

    // A fresh connection shows what is in the file itself: the pending edit must have been written
    // before the compaction, not just kept in the editor's model.
    store::Connection c(fx.dbPath());
    const auto classes = store::readClasses(c);
    ASSERT_EQ(classes.size(), 2);
    EXPECT_EQ(classes[0].nom, "CP - Mme Roux");
    EXPECT_EQ(store::readPupilsByName(c).first().id, 1); // BERNARD, renumbered first
}

TEST_F(ProgramTest, PupilModesActOnTheChosenRecord)
{
    // This list is in name order: row 0 is BERNARD, record 2, and row 1 is MARTIN, record 1.
    auto *zl2 = program->dashboard().findChild<QListWidget *>("zl2");
    auto pick = [&](int row) {
        zl2->setCurrentRow(row);
        Q_EMIT zl2->itemDoubleClicked(zl2->item(row));
    };

    // Modification: the record window on that pupil, the dashboard closed.
    program->dashboard().chooseMode(2, false);
    dialogs.answer(Answer::Yes);
    pick(1); // MARTIN, record 1
    EXPECT_EQ(program->recordWindow().currentId(), 1);
    EXPECT_TRUE(program->recordWindow().isVisible());
    EXPECT_FALSE(program->dashboard().isVisible());
    EXPECT_EQ(dialogs.shown.last().title, "Modification d'une fiche-élève");
    EXPECT_TRUE(dialogs.shown.last().text.contains("Enregistrement n° 1\n\r"));
    program->recordWindow().findChild<QAction *>("retour")->trigger();
    EXPECT_TRUE(program->dashboard().isVisible());

    // Removal: the chosen pupil leaves the register, the other stays.
    program->dashboard().chooseMode(3, false);
    dialogs.answer(Answer::Yes); // the selection
    dialogs.answer(Answer::Yes); // the removal
    dialogs.type(QString());     // no destination given
    pick(0); // BERNARD, record 2
    // Read from the file while the program is still open, so the removal must be in the database
    // and not only gone from the list.
    store::Connection c(fx.dbPath());
    const auto left = store::readPupilsByName(c);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().noms, "MARTIN");
}

TEST_F(ProgramTest, EnrolmentClosesTheDashboardWhileTheNewPupilIsTypedIn)
{
    dialogs.answer(Answer::Yes);
    program->dashboard().findChild<QAction *>("inscription")->trigger();
    EXPECT_TRUE(program->recordWindow().isVisible());
    EXPECT_TRUE(program->recordWindow().isNewRecord());
    // Two pupils are on file as records 1 and 2, so the new one is numbered 3.
    EXPECT_EQ(program->recordWindow().currentId(), 3);
    EXPECT_FALSE(program->dashboard().isVisible());
}

TEST(ProgramWithoutDatabase, TheFormerFilesCanBeImportedOnlyWhenThereIsNoDatabase)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    int chosen = 0;
    // The last argument replaces the folder chooser. It counts its calls and returns an empty
    // name, which means that no folder was chosen.
    Program program(dialogs, clock, dir.path(), [] {}, {}, nullptr, [&] {
        ++chosen;
        return QString();
    });
    program.setWelcomeChooser([] { return app::WelcomeChoice::None; }); // the welcome left for later
    program.start();
    auto *recupgestion = program.dashboard().findChild<QAction *>("recupgestion");
    // A disabled QAction ignores trigger(), so without this check a failed count below would not
    // say why.
    ASSERT_TRUE(recupgestion->isEnabled());
    recupgestion->trigger();
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "choosing no folder imports nothing";
}

TEST_F(ProgramTest, AQuitRefusedByTheRecordWindowLeavesTheProgramAsItWas)
{
    program->dashboard().findChild<QAction *>("saisiedonnees")->trigger();
    Saisie &record = program->recordWindow();
    auto *born = record.findChild<QLineEdit *>("Date_naissance");
    born->setText("32/13/2016");
    auto quit = [&] {
        dialogs.answer(Answer::Yes);
        program->dashboard().findChild<QAction *>("sortiewindows")->trigger();
    };
    // Clears what was shown so far, so the titles compared next are those of this quit alone:
    // first the question, then the error about the date.
    dialogs.shown.clear();
    quit();
    ASSERT_EQ(dialogs.titles(), (QStringList{"Quitter TIVOLAN", "Erreur dans les données"}));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(record.isVisible());
    EXPECT_TRUE(program->dashboard().isVisible());
    // The dashboard's timer must still run: a refused quit may not leave the window half shut
    // down.
    EXPECT_TRUE(program->dashboard().findChild<QTimer *>("Timer1")->isActive());

    born->setText("13/12/2016");
    quit();
    EXPECT_EQ(quits, 1);
    store::Connection c(fx.dbPath());
    // The typed text is read as day, month, year, and the quit itself saves it: nothing else in
    // the test asks for the record to be written.
    EXPECT_EQ(store::readPupil(c, 1)->nele, QDate(2016, 12, 13));
}

TEST_F(ProgramTest, TheRecordWindowStaysOnARecordThroughARemovalFromTheDashboard)
{
    program->dashboard().findChild<QAction *>("saisiedonnees")->trigger();
    Saisie &record = program->recordWindow();
    ASSERT_EQ(record.currentId(), 1); // MARTIN
    auto *nom = record.findChild<QLineEdit *>("Noms_Elèves");
    program->dashboard().chooseMode(3, false);
    auto *zl2 = program->dashboard().findChild<QListWidget *>("zl2");
    auto removeMartin = [&](Answer removal) {
        dialogs.answer(Answer::Yes); // the selection
        dialogs.answer(removal);
        // A refused removal asks for no destination, so none is queued; a leftover entry could
        // answer a later question.
        if (removal == Answer::Yes)
            dialogs.type(QString()); // no destination
        zl2->setCurrentRow(1);
        Q_EMIT zl2->itemDoubleClicked(zl2->item(1));
    };

    removeMartin(Answer::No);
    EXPECT_TRUE(record.isVisible());
    EXPECT_EQ(record.currentId(), 1);
    EXPECT_EQ(nom->text(), "MARTIN");
    EXPECT_TRUE(nom->isEnabled());

    removeMartin(Answer::Yes);
    // The window moves to the remaining pupil, who keeps number 2: removing record 1 does not
    // renumber the others.
    EXPECT_EQ(record.currentId(), 2);
    EXPECT_EQ(nom->text(), "BERNARD");
    EXPECT_TRUE(nom->isEnabled());
    // Going to the first record must also land on 2, since the removed record 1 can no longer be
    // reached.
    record.findChild<QToolButton *>("premier")->click();
    EXPECT_EQ(record.currentId(), 2);
}
