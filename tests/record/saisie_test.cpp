/*
 * Drives a real Saisie window over a fixture database and checks what it shows, asks and stores.
 * Tests find controls by object name, type or click as a user would, then read the rows back
 * through a separate connection. Typed values stay pending in the window until the record is left,
 * the window is hidden or closed, or the file is released, so many tests compare the stored row
 * before and after such a step. Dialogs are replaced by a script: answers are queued before the
 * action that asks, and what was displayed is collected in dialogs.shown.
 */
#include "common/clock.h"
#include "record/saisie.h"
#include "store/readers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::record::Saisie;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

// The same question in two wordings: this one is asked from the window's own menu, the next by
// startEnrolment(true). They differ in line break and spacing, and both are compared exactly.
const QString kEnrolA = "Confirmez-vous votre demande d'inscription\n\rd'un(e) nouvel(le) élève dans la base de données?";
const QString kEnrolB = "Confirmez-vous votre demande d'inscription d'un(e)\n\rnouvel(le)élève dans la base de données ?";
// Displayed after a Yes to the question. The "\n\r" order belongs to the expected text; turning it
// into "\r\n" would make the comparison fail.
const QString kWarning = "Attention, si vous commencez l'inscription\n\r"
                         "d'un(e) nouvel(le)élève dans la base\n\r"
                         "de données,vous devrez renseigner toutes\n\r"
                         "les rubriques afin d'éviter des erreurs\n\r"
                         "d'affichage des listings d'élèves...\n\r\n\r"
                         "Cliquez immédiatement sur\n\r"
                         "\"Annuler INSCRIPTION en cours...\"\n\r"
                         "si vous voulez annuler l'enregistrement\n\r"
                         "en cours et si vous n'avez encore rien saisi...";

// Common ground for the window tests: three pupils, their reference tables and picture files,
// prepared before a window exists. Each test builds its own window, because some first alter the
// database or pass particular hooks.
class RecordWindow : public ::testing::Test {
protected:
    RecordWindow()
    {
        fx.create();
        fx.addSchool();
        fx.addClass("A", "COURS PREPARATOIRE", "CP");
        fx.addClass("B", "CE1", "CE1");
        fx.addTown("V", "69100", "VILLEURBANNE", "VBANNE");
        fx.addTown("L", "69003", "LYON 3EME", "LYON3");
        fx.addNation("F", "Française", "FRA");
        // The pupils receive numbers 1, 2 and 3 in the order they are added, and the tests address
        // them by those numbers. Lucie's class, town and photo can all be found; the other two
        // bring the awkward cases, such as a class in another case, no photo, or a class and town
        // absent from their tables.
        store::Pupil lucie;
        lucie.sexe = "2";
        lucie.noms = "DURAND";
        lucie.prenoms = "Lucie";
        lucie.nele = QDate(2019, 3, 14);
        lucie.classe = "CE1";
        lucie.codePostal = "69100";
        lucie.photos = "lucie.png";
        fx.addPupil(lucie);                                                  // 1
        fx.addPupil("MARTIN", "Paul", "1", QDate(2020, 1, 2), "cours preparatoire", "Française", "69003"); // 2
        fx.addPupil("BERNARD", "Zoé", "2", QDate(2018, 7, 1), "CM2", {}, "75001");                      // 3
        // Closes the fixture's own connection, so that afterwards only the window decides whether
        // the file is held. The test that renames the database depends on this.
        fx.close();
        QDir(fx.folder()).mkdir("PHOTOS");
        // The files have to exist, since a missing photo makes the window fall back to another
        // picture. Tests compare paths, not colours.
        picture(fx.path("GARCON.bmp"), Qt::blue);
        picture(fx.path("FILLE.bmp"), Qt::red);
        picture(fx.path("PHOTOS/lucie.png"), Qt::green);
    }

    // Writes a small image file; the overload without arguments further down reads which picture
    // the window displays. ASSERT_TRUE needs a function returning void, so it can stand here but
    // not directly in the constructor.
    static void picture(const QString &path, Qt::GlobalColor colour)
    {
        QImage image(20, 24, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path));
    }

    // Builds and shows a window, replacing the one in w. The new window is constructed before the
    // old one is destroyed, so for a moment both exist. Hooks a test leaves out stay empty, which
    // disables their menu entries, except back, which gets a counter.
    Saisie &window(Saisie::Hooks hooks = {})
    {
        if (!hooks.back)
            hooks.back = [this] { ++backs; };
        w = std::make_unique<Saisie>(dialogs, clock, fx.folder(), std::move(hooks));
        w->show();
        return *w;
    }

    // Returns the text a user would read in the named control, whatever its kind. An unknown name
    // or another kind of control records a failure and gives an empty string, so the test goes on.
    QString shown(const char *name) const
    {
        QObject *o = w->findChild<QObject *>(QString::fromUtf8(name));
        if (auto *e = qobject_cast<QLineEdit *>(o))
            return e->text();
        if (auto *c = qobject_cast<QComboBox *>(o))
            return c->currentText();
        if (auto *l = qobject_cast<QLabel *>(o))
            return l->text();
        ADD_FAILURE() << "no control " << name;
        return {};
    }

    // Types a value into a box as a user does, then leaves the box.
    void type(const char *name, const QString &text)
    {
        QObject *o = w->findChild<QObject *>(QString::fromUtf8(name));
        QLineEdit *edit = qobject_cast<QLineEdit *>(o);
        // An editable combo box is typed into through its inner line edit. One that is not
        // editable has no line edit, and the assertion below stops there.
        if (auto *combo = qobject_cast<QComboBox *>(o)) {
            combo->setEditText(text);
            edit = combo->lineEdit();
        }
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(text);
        // setText does not emit editingFinished, so the signal is sent by hand; it is what makes
        // the window check and reshape the value.
        Q_EMIT edit->editingFinished();
    }

    // Activates the button from code, without mouse events or a change of focus. The tests that
    // depend on focus use QTest::mouseClick instead.
    void click(const char *button) { w->findChild<QToolButton *>(QString::fromUtf8(button))->click(); }
    void trigger(const char *action) { w->findChild<QAction *>(QString::fromUtf8(action))->trigger(); }
    // The window keeps the path of the displayed file in a property of the label; it is empty when
    // no picture is shown.
    QString picture() const { return w->findChild<QLabel *>("photoeleve")->property("picture").toString(); }

    // Opens a new connection on each call, so it sees what has reached the file and not what is
    // pending in the window. A missing record is reported as a failure, and an empty pupil is
    // returned so the later comparisons can still run.
    store::Pupil stored(int id)
    {
        store::Connection c(fx.dbPath());
        const auto p = store::readPupil(c, id);
        EXPECT_TRUE(p.has_value()) << id;
        return p.value_or(store::Pupil{});
    }
    // Counts the rows in the file, which tells whether a new record has been written yet.
    int count()
    {
        store::Connection c(fx.dbPath());
        return store::countRows(c, store::t::Eleves);
    }

    DbFixture fx;
    ScriptedDialogs dialogs;
    // A fixed date keeps the results independent of the day the tests run.
    FixedClock clock{QDate(2026, 12, 15)};
    int backs = 0;
    // Declared last so that it is destroyed first: the window's destructor can still write to the
    // database and report through dialogs, so both must outlive it.
    std::unique_ptr<Saisie> w;
};

} // namespace

TEST_F(RecordWindow, OpensOnTheFirstRecordWithItsDerivedDisplays)
{
    window();
    EXPECT_EQ(w->objectName(), "Saisie");
    EXPECT_EQ(w->windowTitle(),
              "TIVOLAN - Fiches individuelles - Fenêtre d'affichage, de saisie ou de modification des données");
    EXPECT_EQ(w->currentId(), 1);
    // A stored record shows its bare number, while a new one shows it with a leading blank, as in
    // " 4".
    EXPECT_EQ(shown("Label12"), "1");
    EXPECT_EQ(shown("Noms_Elèves"), "DURAND");
    EXPECT_EQ(shown("Prenoms"), "Lucie");
    EXPECT_EQ(shown("Date_naissance"), "14/03/2019");
    EXPECT_EQ(shown("codesexe"), "2");
    EXPECT_EQ(shown("sexe"), " féminin");
    EXPECT_TRUE(w->findChild<QRadioButton *>("sexeF")->isChecked());
    EXPECT_EQ(shown("nomdelaclasse"), "CE1");
    // Not a field of the pupil: the short name is looked up in the class table from the class
    // name, just as the town below is looked up from the postal code.
    EXPECT_EQ(shown("sclasse"), "CE1");
    EXPECT_EQ(shown("CodePOSTAL"), "69100");
    EXPECT_EQ(shown("nomcommune"), "VILLEURBANNE");
    EXPECT_EQ(shown("numbase"), " 1 / 3");
    // First of three records, so about 33.3 percent. The property keeps the unrounded value.
    EXPECT_EQ(w->findChild<QProgressBar *>("barre2")->property("position").toDouble(), 100.0 / 3);
    // The captions are the school's activity names followed by " :".
    EXPECT_EQ(shown("DiversA"), "Natation :");
    EXPECT_EQ(shown("DiversB"), "Chorale :");
    EXPECT_EQ(picture(), fx.path("PHOTOS/lucie.png"));
    // The lists offer the values of their reference tables.
    auto *classes = w->findChild<QComboBox *>("nomdelaclasse");
    ASSERT_EQ(classes->count(), 2);
    EXPECT_EQ(classes->itemText(0), "COURS PREPARATOIRE");
    EXPECT_TRUE(w->holdsDatabase());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The steps form one walk: each row starts from the record where the previous one ended, so their
// order matters. Both ends are tried, and the window must stay put there rather than wrap round.
TEST_F(RecordWindow, BrowsingMovesInStoredOrderAndUpdatesTheDisplays)
{
    window();
    struct Step {
        const char *button;
        int id;
        const char *sexe, *sclasse, *nomcommune, *counter;
    };
    const Step steps[] = {
        // MARTIN's class is typed in small letters: the look-up ignores case.
        {"suivant", 2, " masculin", "CP", "LYON 3EME", " 2 / 3"},
        {"suivant", 3, " féminin", "", "", " 3 / 3"}, // class and town absent from their tables
        {"suivant", 3, " féminin", "", "", " 3 / 3"}, // past the last record: stays
        {"premier", 1, " féminin", "CE1", "VILLEURBANNE", " 1 / 3"},
        {"precedent", 1, " féminin", "CE1", "VILLEURBANNE", " 1 / 3"},
        {"dernier", 3, " féminin", "", "", " 3 / 3"},
        {"precedent", 2, " masculin", "CP", "LYON 3EME", " 2 / 3"},
    };
    for (const auto &s : steps) {
        click(s.button);
        EXPECT_EQ(w->currentId(), s.id) << s.button;
        // These displays are recomputed on each move. Record 3 expects empty class and town
        // displays right after record 2, which would reveal values left over from the previous
        // pupil.
        EXPECT_EQ(shown("sexe"), s.sexe) << s.button << s.id;
        EXPECT_EQ(shown("sclasse"), s.sclasse) << s.id;
        EXPECT_EQ(shown("nomcommune"), s.nomcommune) << s.id;
        EXPECT_EQ(shown("numbase"), s.counter) << s.id;
    }
    // Choosing another class or postal code updates the look-ups at once.
    type("nomdelaclasse", "CE1");
    EXPECT_EQ(shown("sclasse"), "CE1");
    type("CodePOSTAL", "69100");
    EXPECT_EQ(shown("nomcommune"), "VILLEURBANNE");
    type("CodePOSTAL", "99999");
    // An unknown postal code clears the town instead of leaving the previous name beside it.
    EXPECT_EQ(shown("nomcommune"), "");
}

TEST_F(RecordWindow, PhotoFallsBackToTheDefaultPictureOfTheSex)
{
    window();
    click("suivant"); // MARTIN, no photo: "pas de photo" and the boy's picture
    EXPECT_EQ(shown("photo"), "pas de photo");
    EXPECT_EQ(picture(), fx.path("GARCON.bmp"));
    // A name whose file is missing falls back too; the stored empty name
    // becomes "pas de photo" once the record is left.
    type("photo", "absent.jpg");
    // A missing file is not an error: no dialog appears, as the count of one after the refused
    // name below confirms.
    EXPECT_EQ(picture(), fx.path("GARCON.bmp"));
    type("photo", "pas de photo");
    click("suivant");
    EXPECT_EQ(picture(), fx.path("FILLE.bmp"));
    // The photo field was empty in the file; leaving the record stored the placeholder.
    EXPECT_EQ(stored(2).photos, "pas de photo");
    // A typed name leading out of PHOTOS is refused and never stored.
    type("photo", "../Mabase.mdb");
    // The refusal comes as soon as the box is left, before any move is tried.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Erreur dans les données");
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);
    click("premier");
    EXPECT_EQ(w->currentId(), 3); // the move waits for a valid name
    type("photo", "lucie.png");
    click("premier");
    EXPECT_EQ(w->currentId(), 1);
    EXPECT_EQ(stored(3).photos, "lucie.png");
}

TEST_F(RecordWindow, RecordWithoutSexShowsNoOtherPupilsSexOrPicture)
{
    {
        // The inner block closes this connection before the window opens the file.
        store::Connection c(fx.dbPath());
        c.exec("UPDATE \"Elèves\" SET Sexe = NULL WHERE ID = 3");
    }
    window();
    // Comes straight from Lucie, whose sex and picture must not linger on a record that has
    // neither.
    click("dernier");
    EXPECT_EQ(shown("sexe"), "");
    // Qt does not let the checked button of an exclusive group simply be unchecked, so showing
    // neither takes a deliberate step in the window.
    EXPECT_FALSE(w->findChild<QRadioButton *>("sexeM")->isChecked());
    EXPECT_FALSE(w->findChild<QRadioButton *>("sexeF")->isChecked());
    EXPECT_EQ(picture(), "");
    // Clicking a button gives the record its sex.
    w->findChild<QRadioButton *>("sexeM")->click();
    EXPECT_EQ(shown("codesexe"), "1");
    EXPECT_EQ(shown("sexe"), " masculin");
    EXPECT_EQ(picture(), fx.path("GARCON.bmp"));
    click("premier");
    // The choice made with the button is written by the move, like a typed value.
    EXPECT_EQ(stored(3).sexe, "1");
}

TEST_F(RecordWindow, EditsAreWrittenWhenTheRecordIsLeft)
{
    window();
    type("Noms_Elèves", "durand-lefèvre");
    type("Prenoms", "marie claire");
    type("Date_naissance", "3/5/2016");
    type("Text3", "01/09/2022");
    type("nomnation", "Française");
    type("DBCombo3", "Chorale du jeudi");
    // Names are reshaped when their box is left, so the user sees the form that will be stored.
    EXPECT_EQ(shown("Noms_Elèves"), "DURAND-LEFÈVRE");
    EXPECT_EQ(shown("Prenoms"), "Marie claire");
    EXPECT_EQ(stored(1).noms, "DURAND"); // still pending
    click("suivant");
    const store::Pupil p = stored(1);
    EXPECT_EQ(p.noms, "DURAND-LEFÈVRE");
    EXPECT_EQ(p.prenoms, "Marie claire");
    // Typed as 3/5/2016 and read day first: 3 May, not 5 March.
    EXPECT_EQ(p.nele, QDate(2016, 5, 3));
    EXPECT_EQ(p.inscritle, QDate(2022, 9, 1));
    EXPECT_EQ(p.nationalite, "Française");
    EXPECT_EQ(p.activiteB, "Chorale du jeudi");
    // A field nobody touched keeps its stored value.
    EXPECT_EQ(p.photos, "lucie.png");
    click("precedent");
    // Reloaded from the file, the date is shown with two-digit day and month whatever way it was
    // typed.
    EXPECT_EQ(shown("Date_naissance"), "03/05/2016");
    // An emptied box stores nothing; an empty first name stays empty.
    type("Prenoms", "");
    type("Date_naissance", "");
    click("suivant");
    EXPECT_TRUE(stored(1).prenoms.isEmpty());
    EXPECT_FALSE(stored(1).nele.isValid());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Each case goes through both places where a value is checked: leaving the box and leaving the
// record. The window must keep the record and the faulty text, so the user can correct it rather
// than type it again.
TEST_F(RecordWindow, RefusedValuesAreReportedAndTheWindowStaysOnTheRecord)
{
    window();
    struct Case {
        const char *box;
        QString typed;
        QString message;
    };
    const Case cases[] = {
        {"Date_naissance", "31/02/2019",
         "La date saisie dans la rubrique \"né(e) le\" n'est pas valide: 31/02/2019\n\r"
         "tapez-la sous la forme JJ/MM/AAAA (par exemple 03/05/2016)."},
        {"CodePOSTAL", "691000",
         "La rubrique \"Ville (code postal)\" accepte au plus 5 caractères;\n\r"
         "vous en avez saisi 6. Raccourcissez-la, s'il vous plaît."},
        {"Noms_Elèves", QString(31, 'A'),
         "La rubrique \"NOM\" accepte au plus 30 caractères;\n\rvous en avez saisi 31. Raccourcissez-la, s'il vous plaît."},
    };
    for (const auto &c : cases) {
        dialogs.shown.clear();
        type(c.box, c.typed);
        click("suivant");
        // Once when the box is left, once when the move is refused.
        ASSERT_EQ(dialogs.shown.size(), 2) << c.box;
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        EXPECT_EQ(dialogs.shown[1].text, c.message);
        EXPECT_EQ(dialogs.shown[1].title, "Erreur dans les données");
        EXPECT_EQ(w->currentId(), 1) << c.box;
        EXPECT_EQ(shown(c.box), c.typed) << "the typed text stays to be corrected";
        // Puts a valid value back, otherwise the next case would also be stopped by this one.
        // c.box is a plain pointer, so it is compared through std::string to compare the
        // characters and not the addresses.
        type(c.box, c.box == std::string("Date_naissance") ? "14/03/2019" : c.box == std::string("CodePOSTAL") ? "69100" : "DURAND");
    }
    // Closing is refused too while a value cannot be stored.
    type("Text3", "99/99/9999");
    dialogs.shown.clear();
    // close() returns false when the window refuses to be closed.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    type("Text3", "01/09/2022");
    EXPECT_TRUE(w->close());
    EXPECT_EQ(stored(1).inscritle, QDate(2022, 9, 1));
    // The refused birth date left no trace: the row holds the valid one typed afterwards.
    EXPECT_EQ(stored(1).nele, QDate(2019, 3, 14));
}

// Follows pending edits through the ways of leaving the window: the return action, a plain hide,
// the release of the file and finally destruction. The first three write silently; the last also
// has to report a value it cannot store.
TEST_F(RecordWindow, PendingEditsAreWrittenOnCloseHideAndRelease)
{
    window();
    type("observations", "Allergie aux arachides");
    trigger("retour");
    // The return action calls the back hook once, hides the window and lets go of the file.
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->holdsDatabase());
    EXPECT_EQ(stored(1).observations, "Allergie aux arachides");

    // Shown again: the file is opened again on the first record.
    w->show();
    EXPECT_TRUE(w->holdsDatabase());
    click("suivant");
    type("informations", "Car scolaire");
    w->hide();
    EXPECT_EQ(stored(2).informations, "Car scolaire");

    // A plain hide keeps the position: the telephone number typed next goes to record 2. After the
    // return action above, the window had started again on record 1.
    w->show();
    type("Text5", "04 78 11 22 33");
    w->releaseDatabase();
    EXPECT_FALSE(w->holdsDatabase());
    EXPECT_EQ(stored(2).teldom, "04 78 11 22 33");
    // Nothing holds the file: maintenance can rename it.
    ASSERT_TRUE(QFile::rename(fx.dbPath(), fx.path("Mabase.bak")));
    // Renamed back because the window opens the same path again below.
    ASSERT_TRUE(QFile::rename(fx.path("Mabase.bak"), fx.dbPath()));

    // Destroying the window writes too; a value that cannot be stored is
    // reported with what was typed, the others are written.
    w->hide();
    // The window was still visible when the file was released, and show() on a visible window does
    // nothing. Hiding it first makes this call open the file again, on record 1.
    w->show();
    type("Text6", "06 00 00 00 00");
    type("Date_naissance", "32/01/2019");
    // Drops the refusal already shown when the date box was left, so that only the final report is
    // counted.
    dialogs.shown.clear();
    // Destruction cannot be refused as close() can, so the valid telephone number is written, the
    // stored date is kept and the lost text is shown to the user.
    w.reset();
    EXPECT_EQ(stored(1).telpere, "06 00 00 00 00");
    EXPECT_EQ(stored(1).nele, QDate(2019, 3, 14));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Ces valeurs saisies n'ont pas pu être enregistrées:\n\r\n\r"
                                     "né(e) le: 32/01/2019\n\r\n\rNotez-les pour les saisir à nouveau.");
}

TEST_F(RecordWindow, EnrolmentFromTheWindowWritesTheNextNumber)
{
    window();
    // A single answer is queued, for the question; none is scripted for the warning that follows
    // it.
    dialogs.answer(Answer::Yes);
    trigger("inscriptionnew");
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].title, "Inscription d'un(e) nouvel(le) élève");
    EXPECT_EQ(dialogs.shown[0].text, kEnrolA);
    EXPECT_EQ(dialogs.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(dialogs.shown[0].icon, Icon::None);
    EXPECT_EQ(dialogs.shown[1].title, "Saisie d'un nouvel enregistrement");
    EXPECT_EQ(dialogs.shown[1].text, kWarning);
    EXPECT_EQ(dialogs.shown[1].icon, Icon::Critical);

    EXPECT_TRUE(w->isNewRecord());
    // Three pupils are stored, so the next number is 3 + 1 = 4.
    EXPECT_EQ(shown("Label12"), " 4");
    // The counter already includes the new record although the file still holds three rows, as the
    // count below shows.
    EXPECT_EQ(shown("numbase"), " 4 / 4");
    // A new record starts with sex code 1, and its words, button and picture follow from that.
    EXPECT_EQ(shown("codesexe"), "1");
    EXPECT_EQ(shown("sexe"), " masculin");
    EXPECT_TRUE(w->findChild<QRadioButton *>("sexeM")->isChecked());
    EXPECT_EQ(shown("Noms_Elèves"), "");
    EXPECT_EQ(shown("photo"), "pas de photo");
    EXPECT_EQ(picture(), fx.path("GARCON.bmp"));
    EXPECT_EQ(count(), 3); // nothing written yet

    type("Noms_Elèves", "petit");
    type("Prenoms", "léo");
    type("nomdelaclasse", "COURS PREPARATOIRE");
    EXPECT_EQ(shown("sclasse"), "CP");
    click("premier");
    // Leaving the new record is what writes it, together with the defaults the user never touched,
    // such as the sex and the photo placeholder.
    EXPECT_EQ(w->currentId(), 1);
    const store::Pupil p = stored(4);
    EXPECT_EQ(p.noms, "PETIT");
    EXPECT_EQ(p.prenoms, "Léo");
    EXPECT_EQ(p.sexe, "1");
    EXPECT_EQ(p.photos, "pas de photo");
    EXPECT_EQ(p.classe, "COURS PREPARATOIRE");
    click("dernier");
    // Now an ordinary stored record, so the blank before its number is gone.
    EXPECT_EQ(shown("Label12"), "4");
    EXPECT_EQ(shown("numbase"), " 4 / 4");
}

TEST_F(RecordWindow, EnrolmentAfterRemovalsNeverReusesANumber)
{
    {
        store::Connection c(fx.dbPath());
        c.exec("DELETE FROM \"Elèves\" WHERE ID = 2"); // 1 and 3 left: count + 1 = 3 is taken
    }
    window();
    dialogs.answer(Answer::Yes);
    trigger("inscriptionnew");
    // Two rows give 3, which belongs to BERNARD, so the number after it is taken.
    EXPECT_EQ(shown("Label12"), " 4");
    type("Noms_Elèves", "NOUVEAU");
    w->findChild<QRadioButton *>("sexeF")->click();
    w->close();
    EXPECT_EQ(stored(4).noms, "NOUVEAU");
    EXPECT_EQ(stored(4).sexe, "2");
    // The existing pupil 3 was not overwritten. The three rows are now 1, 3 and 4.
    EXPECT_EQ(stored(3).noms, "BERNARD");
    EXPECT_EQ(count(), 3);
}

TEST_F(RecordWindow, EnrolmentFromTheDashboardShowsTheWindowOnTheNewRecord)
{
    // The window is deliberately not shown: startEnrolment has to open the file and show the
    // window by itself, but only after a Yes.
    w = std::make_unique<Saisie>(dialogs, clock, fx.folder(), Saisie::Hooks{});
    dialogs.answer(Answer::Yes);
    EXPECT_TRUE(w->startEnrolment(true));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(dialogs.shown[0].text, kEnrolB);
    EXPECT_EQ(shown("Label12"), " 4");
    EXPECT_EQ(shown("sexe"), " masculin");

    // No at the question: nothing changes.
    w = std::make_unique<Saisie>(dialogs, clock, fx.folder(), Saisie::Hooks{});
    // Cleared after the first window has been replaced, so only the dialogs of the second attempt
    // are counted. The first window's untouched new record was not written either, as the final
    // count of three shows.
    dialogs.shown.clear();
    dialogs.answer(Answer::No);
    EXPECT_FALSE(w->startEnrolment(true));
    EXPECT_FALSE(w->isVisible());
    // The question alone: after a No the warning is not displayed.
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(count(), 3);
}

TEST_F(RecordWindow, CancellationDropsTheNewRecord)
{
    window();
    // Enrolment starts from record 2, so that the return to record 3 after the cancellation can be
    // told apart from a return to the starting point.
    click("suivant");
    dialogs.answer(Answer::Yes);
    trigger("inscriptionnew");
    type("Noms_Elèves", "ABANDON");
    dialogs.shown.clear();
    dialogs.answer(Answer::Cancel);
    trigger("annuler");
    EXPECT_TRUE(w->isNewRecord()); // Cancel: still being typed

    dialogs.answer(Answer::Ok);
    trigger("annuler");
    // The question answered with Cancel, the same question answered with Ok, and the confirmation,
    // hence the indexes 1 and 2 below.
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[1].title, "Inscription annulée");
    EXPECT_EQ(dialogs.shown[1].text, "Confirmez-vous l'annulation de l'inscription\n\ren cours de la fiche n° 4 ?");
    EXPECT_EQ(dialogs.shown[1].buttons, Buttons::OkCancel);
    EXPECT_EQ(dialogs.shown[1].icon, Icon::None);
    EXPECT_EQ(dialogs.shown[2].title, "Inscription annulée");
    EXPECT_EQ(dialogs.shown[2].text, "L'enregistrement n° 4 a été supprimé\n\rde la base de données...");
    EXPECT_EQ(dialogs.shown[2].icon, Icon::Information);
    EXPECT_FALSE(w->isNewRecord());
    EXPECT_EQ(w->currentId(), 3); // the last record again
    w->close();
    // The message speaks of a deletion, but the new record existed only in the window, so the file
    // still holds the three rows from the start.
    EXPECT_EQ(count(), 3);
}

TEST_F(RecordWindow, NewRecordLeftUntouchedIsNotWritten)
{
    window();
    dialogs.answer(Answer::Yes);
    trigger("inscriptionnew");
    // The new record stands after the last stored one, so going back leads to 3.
    click("precedent");
    EXPECT_EQ(w->currentId(), 3);
    dialogs.answer(Answer::Yes);
    trigger("inscriptionnew");
    w->close();
    // The default sex and photo placeholder do not count as something typed. Neither moving away
    // nor closing writes a record that holds nothing else.
    EXPECT_EQ(count(), 3);
}

// On a record already in the file, the same menu entry only drops the pending edits. Enrolment is
// not undone, and the second message tells the user where a pupil can be removed.
TEST_F(RecordWindow, CancellationOfAWrittenRecordKeepsItAndDropsTheEdits)
{
    window();
    type("Noms_Elèves", "FAUTE");
    dialogs.answer(Answer::Ok);
    trigger("annuler");
    // No blank before the number here, unlike "n° 4" for a new record. This matches the number
    // label, which shows "1" for a stored record and " 4" for a new one.
    EXPECT_EQ(dialogs.shown[0].text, "Confirmez-vous l'annulation de l'inscription\n\ren cours de la fiche n°1 ?");
    EXPECT_EQ(dialogs.shown[1].text, "Les modifications en cours de la fiche n° 1\n\ront été abandonnées.\n\r\n\r"
                                     "Cette fiche était déjà enregistrée: elle reste\n\r"
                                     "dans la base de données. Pour la supprimer,\n\r"
                                     "utilisez la radiation à partir du Tableau de bord...");
    // The boxes are filled again with the stored values, which leaves closing nothing to write.
    EXPECT_EQ(shown("Noms_Elèves"), "DURAND");
    w->close();
    EXPECT_EQ(stored(1).noms, "DURAND");
}

TEST_F(RecordWindow, ShowPupilPositionsOnThatRecord)
{
    w = std::make_unique<Saisie>(dialogs, clock, fx.folder(), Saisie::Hooks{});
    EXPECT_TRUE(w->showPupil(3));
    // Showing the window afterwards must keep the record chosen by showPupil and not go back to
    // the first one.
    w->show();
    EXPECT_EQ(w->currentId(), 3);
    EXPECT_EQ(shown("Noms_Elèves"), "BERNARD");
    EXPECT_EQ(shown("numbase"), " 3 / 3");
    type("Text1", "Lyon");
    // An unknown number returns false and leaves the window on its record.
    EXPECT_FALSE(w->showPupil(57));
    EXPECT_EQ(w->currentId(), 3);
    EXPECT_TRUE(w->showPupil(2));
    // The town typed on record 3 was written before record 2 took its place.
    EXPECT_EQ(stored(3).neA, "Lyon");
}

TEST_F(RecordWindow, ExactCountShowsTheLastRecord)
{
    {
        store::Connection c(fx.dbPath());
        c.exec("DELETE FROM \"Elèves\" WHERE ID = 2");
    }
    window();
    trigger("affichernombre");
    EXPECT_EQ(w->currentId(), 3);
    // After the removal, record 3 is the last of only two rows, so the number exceeds the count.
    // The message explains this difference to the user.
    EXPECT_EQ(shown("numbase"), " 3 / 2");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Gestion de la base de données: \"Mabase.mdb\"");
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Information);
    EXPECT_EQ(dialogs.shown[0].text, "Détermination du nombre d'enregistrements\n\r"
                                     "de la table  \"Elèves\"  de la base de données:\n\r\n\r"
                                     "Nombre exact d'enregistrements: 2\n\r\n\r"
                                     "Ce nombre peut différer du dernier numéro\n\r"
                                     "affiché si vous avez effectué des radiations\n\r"
                                     "sans procéder à un recompactage de la base\n\r"
                                     "de données. (A partir du Tableau de bord,\n\r"
                                     "cliquez sur \"Base de données\" puis sur\n\r"
                                     "\"Recompacter la base de données\"...");
}

TEST_F(RecordWindow, CompactionAdviceHidesTheWindowAndKeepsTheFile)
{
    int advised = 0;
    // Only this hook is given; window() adds the counter for back.
    window({.compactionAdvice = [&] { ++advised; }});
    type("Adresse", "3 rue Neuve");
    trigger("newcompact");
    EXPECT_EQ(advised, 1);
    EXPECT_FALSE(w->isVisible());
    // Unlike the return action, this one keeps the file open while the window is hidden. The
    // pending address is written all the same.
    EXPECT_TRUE(w->holdsDatabase());
    EXPECT_EQ(stored(1).adresse, "3 rue Neuve");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Recompacter la base de données");
    EXPECT_EQ(dialogs.shown[0].text, "Cliquez sur \"Base de données\" puis\n\r\"Recompacter la base de données\"...");
}

TEST_F(RecordWindow, MenuHooks)
{
    int helps = 0;
    QList<int> sheets;
    window({.help = [&] { ++helps; }, .recordSheet = [&](int id) { sheets << id; }});
    // Gathers name and caption of the menu bar entries into one list, so a single comparison
    // covers names, captions and order. "&" marks the letter used with Alt.
    const QStringList bar = [&] {
        QStringList captions;
        for (QAction *a : w->menuBar()->actions())
            captions << a->objectName() + "=" + a->text();
        return captions;
    }();
    EXPECT_EQ(bar, (QStringList{"annuler=&Annuler INSCRIPTION en cours", "imprimerfiche=&Imprimer la fiche en cours",
                                "inscriptionnew=Ins&crire un(e) nouvel(le) élève", "outils=&OUTILS",
                                "retour=&Retour au tableau de bord", "saisiehelp=?"}));
    trigger("saisiehelp");
    EXPECT_EQ(helps, 1);
    // The sheet is made from the stored record: what was typed is written first.
    type("Prenoms", "Lucie-Anne");
    trigger("imprimerfiche");
    // The hook receives the number of the record on display and runs once.
    EXPECT_EQ(sheets, QList<int>{1});
    EXPECT_EQ(stored(1).prenoms, "Lucie-Anne");

    window();
    // Without hooks these entries have nothing to call, so they are disabled.
    EXPECT_FALSE(w->findChild<QAction *>("saisiehelp")->isEnabled());
    EXPECT_FALSE(w->findChild<QAction *>("imprimerfiche")->isEnabled());
}

TEST_F(RecordWindow, ActivityNamesAreShownAndStored)
{
    window();
    dialogs.type(QString("Atelier de théâtre pour les petits")); // 34 characters
    // The answers are used in order, activity A and then activity B.
    dialogs.type(QString());                                        // keeps Chorale
    trigger("activités");
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].title, "Paramétrage des activités extra-scolaires");
    EXPECT_EQ(dialogs.shown[0].text, "Définissez l'activité A (23 caractères maximum)");
    EXPECT_EQ(dialogs.shown[0].proposed, "Natation");
    EXPECT_EQ(dialogs.shown[1].proposed, "Chorale");
    // The caption shows the whole typed name, whereas the file keeps its first 23 characters:
    // "Atelier de théâtre pour" is exactly 23 long.
    EXPECT_EQ(shown("DiversA"), "Atelier de théâtre pour les petits :");
    EXPECT_EQ(shown("DiversB"), "Chorale :");
    store::Connection c(fx.dbPath());
    EXPECT_EQ(store::readSchool(c)->diversA, "Atelier de théâtre pour");
    EXPECT_EQ(store::readSchool(c)->diversB, "Chorale");
}

TEST_F(RecordWindow, EmptyTableAndMissingFile)
{
    {
        store::Connection c(fx.dbPath());
        c.exec("DELETE FROM \"Elèves\"");
    }
    window();
    // 0 stands for no current record. The boxes are disabled, and neither browsing nor cancelling
    // does anything.
    EXPECT_EQ(w->currentId(), 0);
    EXPECT_FALSE(w->findChild<QLineEdit *>("Prenoms")->isEnabled());
    click("suivant");
    trigger("annuler"); // no record: nothing asked
    EXPECT_TRUE(dialogs.shown.isEmpty());
    dialogs.answer(Answer::Yes);
    trigger("inscriptionnew");
    // No rows, so the first number is 0 + 1 = 1.
    EXPECT_EQ(shown("Label12"), " 1");
    EXPECT_EQ(shown("numbase"), " 1 / 1");
    type("Noms_Elèves", "PREMIER");
    w->close();
    EXPECT_EQ(stored(1).noms, "PREMIER");

    // Without a database file the window opens empty and enrolment stops.
    ASSERT_TRUE(QFile::remove(fx.dbPath()));
    window();
    EXPECT_FALSE(w->holdsDatabase());
    dialogs.shown.clear();
    dialogs.answer(Answer::Yes);
    trigger("inscriptionnew");
    // Even with a Yes queued, no new record is begun when there is no file to write it to.
    EXPECT_FALSE(w->isNewRecord());
    // Opening a database can create a missing file; here the window must not leave an empty one
    // behind.
    EXPECT_FALSE(QFile::exists(fx.dbPath()));
}

TEST_F(RecordWindow, CapitalsHoldWhenTheRecordIsLeftByAButton)
{
    window();
    // Typed without leaving the boxes: a click on a navigation button does not
    // take the focus from them.
    auto *nom = w->findChild<QLineEdit *>("Noms_Elèves");
    auto *prenoms = w->findChild<QLineEdit *>("Prenoms");
    // Keystrokes are sent one by one, and editingFinished is not emitted by hand as type() does.
    // The capitals therefore have to be applied when the record is left.
    nom->clear();
    QTest::keyClicks(nom, "bailly");
    prenoms->clear();
    QTest::keyClicks(prenoms, "marie claire");
    // A real mouse click instead of the click() helper, since what happens to the focus is the
    // point of this test.
    QTest::mouseClick(w->findChild<QToolButton *>("suivant"), Qt::LeftButton);
    EXPECT_EQ(w->currentId(), 2);
    EXPECT_EQ(stored(1).noms, "BAILLY");
    EXPECT_EQ(stored(1).prenoms, "Marie claire");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A surname is the minimum for a record. The test tries to leave or print without one, first on a
// new record and then on a stored one, and ends with a release of the file, which cannot be
// refused.
TEST_F(RecordWindow, ANewRecordWithoutASurnameIsNeitherWrittenNorPrinted)
{
    const QString noSurname = "La fiche n'a pas été enregistrée:\n\rle NOM de l'élève n'est pas saisi.\n\r\n\r"
                              "Tapez le NOM de l'élève, ou cliquez sur\n\r"
                              "\"Annuler INSCRIPTION en cours\" pour abandonner\n\rce qui a été saisi sur cette fiche...";
    QList<int> sheets;
    window({.recordSheet = [&](int id) { sheets << id; }});
    dialogs.answer(Answer::Yes);
    trigger("inscriptionnew");
    dialogs.shown.clear();

    // Still empty: the sheet says why it cannot be printed.
    trigger("imprimerfiche");
    // Nothing has been typed yet, so printing gives its own message about an empty record rather
    // than the one about the surname.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Impossible d'éditer ce document");
    EXPECT_EQ(dialogs.shown[0].text, "La fiche n° 4 est encore vide:\n\relle n'est pas enregistrée dans la base de données."
                                     "\n\r\n\rSaisissez au moins le NOM de l'élève,\n\rpuis imprimez sa fiche...");

    // The sex alone does not make a pupil.
    QTest::mouseClick(w->findChild<QRadioButton *>("sexeF"), Qt::LeftButton);
    type("Prenoms", "lina");
    // The first name is a button and the second a menu action, so the loop has to choose the
    // matching helper. Both must be stopped by the same message, with the new record still open.
    for (const char *move : {"premier", "imprimerfiche"}) {
        dialogs.shown.clear();
        if (QString(move) == "premier")
            click(move);
        else
            trigger(move);
        ASSERT_EQ(dialogs.shown.size(), 1) << move;
        EXPECT_EQ(dialogs.shown[0].title, "Erreur dans les données");
        EXPECT_EQ(dialogs.shown[0].text, noSurname);
        EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);
        EXPECT_TRUE(w->isNewRecord());
        EXPECT_EQ(count(), 3);
    }
    // The print hook was never called, so no sheet was made for a record that is not in the file.
    EXPECT_TRUE(sheets.isEmpty());

    // Erasing the surname of a written record is refused the same way.
    dialogs.answer(Answer::Ok);
    // Drops the new record so that the second half can work on stored record 1.
    trigger("annuler");
    click("premier");
    dialogs.shown.clear();
    type("Noms_Elèves", "");
    click("suivant");
    // One dialog, not two: emptying the surname box is accepted when the box is left, and only the
    // move is refused.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, noSurname);
    EXPECT_EQ(w->currentId(), 1);
    EXPECT_EQ(stored(1).noms, "DURAND");

    // When the file is let go, the stored surname stays and the user is told.
    dialogs.shown.clear();
    w->releaseDatabase();
    // The release goes ahead anyway, so the erased surname is reported instead of written.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Ces valeurs saisies n'ont pas pu être enregistrées:\n\r\n\r"
                                     "NOM: effacé (le NOM enregistré est conservé)\n\r\n\r"
                                     "Notez-les pour les saisir à nouveau.");
    EXPECT_EQ(stored(1).noms, "DURAND");
}

TEST_F(RecordWindow, TabFollowsTheFormWithTheSexBesideTheName)
{
    window();
    QWidget *nom = w->findChild<QWidget *>("Noms_Elèves");
    QStringList chain;
    // The focus chain is a ring, so the walk ends when it meets the surname box again. The
    // chain.isEmpty() test lets the first pass run, which starts on that very box. Disabled
    // controls, controls Tab does not reach, unnamed ones and Qt's internal "qt_" children are
    // left out.
    for (QWidget *at = nom; chain.isEmpty() || at != nom; at = at->nextInFocusChain())
        if (at->isEnabled() && (at->focusPolicy() & Qt::TabFocus) && !at->objectName().isEmpty()
            && !at->objectName().startsWith("qt_"))
            chain << at->objectName();
    EXPECT_EQ(chain, (QStringList{"Noms_Elèves", "sexeM", "sexeF", "Prenoms", "nomnation", "Date_naissance", "Text1",
                                  "Adresse", "CodePOSTAL", "photo", "Nom_père", "Text2", "Text3", "nomdelaclasse",
                                  "observations", "informations", "numatricule", "Text5", "Text6", "Text7", "Text11",
                                  "DBCombo1", "DBCombo2", "Text9", "DBCombo3", "mailfamille", "premier", "precedent",
                                  "suivant", "dernier"}));
}

TEST_F(RecordWindow, LongValuesShowTheirBeginning)
{
    {
        store::Connection c(fx.dbPath());
        c.exec("INSERT INTO Classes (Code_Classe, Nom_Classe, SIGLE_Classe) VALUES ('C', ?, 'CLIS')",
               {QStringLiteral("CLASSE D'INTEGRATION SCOLAIRE - MME ROUX")});
        c.exec("UPDATE \"Elèves\" SET NOMS = ?, Classe = ?, \"néà\" = ? WHERE ID = 2",
               {QStringLiteral("LEFÈVRE-CHÂTELAINES DE SAINTES"), QStringLiteral("CLASSE D'INTEGRATION SCOLAIRE - MME ROUX"),
                QStringLiteral("SAINT-REMY-EN-BOUZEMONT-SAINT-GENEST-ET-ISSON")});
    }
    window();
    // Reaches record 2 from both sides, forward from record 1 and then backward from record 3, as
    // the boxes are refilled on each move.
    for (int pass = 0; pass < 2; ++pass) {
        click(pass == 0 ? "suivant" : "dernier");
        if (pass == 1)
            click("precedent");
        ASSERT_EQ(w->currentId(), 2);
        for (const char *name : {"Noms_Elèves", "Text1", "nomdelaclasse"}) {
            QObject *o = w->findChild<QObject *>(name);
            QLineEdit *box = qobject_cast<QLineEdit *>(o);
            if (auto *combo = qobject_cast<QComboBox *>(o))
                box = combo->lineEdit();
            ASSERT_NE(box, nullptr) << name;
            // Guards the next check: if the text fitted in its box, the cursor position would say
            // nothing about which end is visible.
            EXPECT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->width()) << name << " is not long enough";
            // A line edit scrolls to keep its cursor in view, and setText leaves the cursor at the
            // end. Only a cursor moved back to 0 shows the beginning of a long value.
            EXPECT_EQ(box->cursorPosition(), 0) << name;
        }
    }
}
