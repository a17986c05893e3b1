// The windows for everyone: Qt's own texts in French, every control named
// for a screen reader, access keys unique in each window, the keyboard where
// the user types, the agenda's days reachable without a mouse, and text
// readable in a dark theme.

#include "agenda/agendawindow.h"
#include "app/desktop.h"
#include "app/program.h"
#include "common/accessibility.h"
#include "common/qtdialogs.h"
#include "documents/progress_window.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMap>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

// Reduces a menu or button text to its words: the part after the tab is the shortcut and & marks
// the access key, so "&Copier\tCtrl+C" becomes "Copier". Every & goes, a doubled one included.
QString plain(QString text) { return text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')); }

// Keeps the order of the actions. A separator adds an empty text, which does no harm to the
// contains() checks made on the list.
QStringList textsOf(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *a : actions)
        texts << plain(a->text());
    return texts;
}

// findChildren goes down through all levels, so the buttons inside a dialog's button box are found
// too. The window need not be shown, provided its buttons already exist.
QStringList buttonTexts(QWidget *w)
{
    QStringList texts;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        texts << plain(b->text());
    return texts;
}

// A user who says no to every question and cancels every entry.
class RefusingDialogs : public Dialogs {
public:
    // Picks the most negative answer the box offers: Cancel where there is one, otherwise No, and
    // Ok when nothing else can be pressed. Commands triggered one after the other thus stop at
    // their first question.
    Answer ask(const QString &, const QString &, Buttons buttons, Icon) override
    {
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
            return Answer::Cancel;
        case Buttons::YesNo:
            return Answer::No;
        }
        return Answer::No;
    }
    // nullopt is a cancelled box, which differs from an empty text that was confirmed.
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return std::nullopt; }
};

// A school of three pupils, one with long names and an apostrophe.
void fillSchool(DbFixture &fx)
{
    // Creates the file first and closes it last, so that the Program built afterwards opens a
    // complete database. The class given to a pupil is the class's long name, spelled as in
    // addClass.
    fx.create();
    fx.addSchool();
    fx.addClass("A", "COURS PREPARATOIRE", "CP");
    fx.addClass("B", "CE1-CE2 COURS ELEMENTAIRE PREMIERE ANNEE", "CE12");
    fx.addTown("A", "69100", "VILLEURBANNE", "VIL");
    fx.addTariff("A", "PLEIN TARIF", 3.2);
    // The record window opens on this pupil, and a later test relies on finding MARTIN there.
    fx.addPupil("MARTIN", "Léa", "2", QDate(2020, 4, 2), "COURS PREPARATOIRE");
    fx.addPupil("D'ALMEIDA DE LA FONTAINE-ANDRE", "Jean-Baptiste", "1", QDate(2019, 1, 30),
                "CE1-CE2 COURS ELEMENTAIRE PREMIERE ANNEE");
    fx.addPupil("BERNARD", "Hugo", "1", QDate(2019, 6, 3), "COURS PREPARATOIRE");
    fx.close();
}

// Gives window/control(class), for example Saisie/nomnation(QComboBox), enough to find the control
// in the sources. The class is the one the object has at run time, not QWidget.
QString describe(QWidget *w)
{
    return w->window()->objectName() + QLatin1Char('/') + w->objectName() + QLatin1Char('(')
        + QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(')');
}

// What a walk of the windows finds wrong, each fault once.
struct WalkFindings {
    // Sets, because a window left open is walked again after each command and would otherwise
    // repeat its faults each time. Their order is arbitrary, so the test sorts them before
    // printing.
    QSet<QString> nameless, sharedKeys;
    QSet<QString> windowsSeen;

    // Hidden windows are passed over: topLevelWidgets also returns windows that were built but not
    // shown. A window is noted as seen before its checks, so the test can tell a faultless window
    // from one that was not reached.
    void walk(QWidget *window)
    {
        if (!window->isVisible())
            return;
        windowsSeen << window->objectName() + QLatin1Char('(') + QString::fromLatin1(window->metaObject()->className())
                + QLatin1Char(')');
        for (QWidget *w : namelessControls(window))
            nameless << describe(w);
        for (const QString &twice : duplicateAccessKeys(window))
            sharedKeys << window->objectName() + QStringLiteral(": ") + twice;
    }
    void walkAll()
    {
        // A QMenu is a top-level widget of its own when open, and would be taken for a window;
        // menus are left out here.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!qobject_cast<QMenu *>(w))
                walk(w);
    }
};

class Interface : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so that the windows built later find the
    // French texts already installed on the application.
    static void SetUpTestSuite() { app::useFrench(*qApp); }
};

} // namespace

TEST_F(Interface, QtsOwnTextsAreFrench)
{
    // The context menu of every text field.
    QLineEdit edit;
    edit.setText(QStringLiteral("DURAND"));
    // createStandardContextMenu hands the menu over to its caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList items = textsOf(menu->actions());
    for (const char *word : {"Annuler", "Rétablir", "Couper", "Copier", "Coller", "Supprimer", "Tout sélectionner"})
        EXPECT_TRUE(items.contains(QString::fromUtf8(word))) << word << " in " << items.join(", ").toStdString();
    for (const char *english : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"})
        EXPECT_FALSE(items.contains(QString::fromLatin1(english))) << english;

    // The print dialog and the preview's tool tips.
    QPrinter printer;
    // Output to PDF lets the dialog be built on a machine with no printer installed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintDialog print(&printer);
    const QStringList printButtons = buttonTexts(&print);
    EXPECT_TRUE(printButtons.contains(QStringLiteral("Imprimer"))) << printButtons.join(", ").toStdString();
    EXPECT_TRUE(printButtons.contains(QStringLiteral("Annuler"))) << printButtons.join(", ").toStdString();
    QPrintPreviewDialog preview(&printer);
    QStringList tips;
    // Both texts of each action are gathered, so that the check against "Next page" covers the
    // tool tip and the action's own text.
    for (QAction *a : preview.findChildren<QAction *>())
        tips << plain(a->toolTip()) << plain(a->text());
    EXPECT_TRUE(tips.contains(QStringLiteral("Page suivante"))) << tips.join(", ").toStdString();
    EXPECT_FALSE(tips.contains(QStringLiteral("Next page")));

    // The file dialog, Qt's own.
    QFileDialog files(nullptr, QStringLiteral("Choisir"), QDir::tempPath());
    // A native dialog has no Qt buttons or labels to look through; this option makes Qt build its
    // own widgets, which findChildren can then read.
    files.setOption(QFileDialog::DontUseNativeDialog);
    // Save mode is what gives the accepting button its "Enregistrer"; a dialog for opening files
    // has another word there.
    files.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList fileButtons = buttonTexts(&files);
    EXPECT_TRUE(fileButtons.contains(QStringLiteral("Enregistrer"))) << fileButtons.join(", ").toStdString();
    EXPECT_TRUE(fileButtons.contains(QStringLiteral("Annuler"))) << fileButtons.join(", ").toStdString();
    QStringList labels;
    for (QLabel *l : files.findChildren<QLabel *>())
        labels << plain(l->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("Voir dans :"))) << labels.join(", ").toStdString();

    // Numbers in the French way, in the grids that show them.
    EXPECT_EQ(QLocale().toString(3.2), QStringLiteral("3,2"));
}

TEST_F(Interface, EveryWindowNamesItsControlsAndKeepsItsAccessKeysApart)
{
    DbFixture fx;
    fillSchool(fx);
    // Refusing keeps the walk going: the commands triggered below get an answer at once and don't
    // wait for a user, and none of their questions is answered yes.
    RefusingDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    int quits = 0;
    Program program(dialogs, clock, fx.folder(), [&quits] { ++quits; }, {}, nullptr, [] { return QString(); });
    program.start();

    WalkFindings findings;
    // A window opened modally by a command is walked, then cancelled, so that
    // the walk goes on.
    QTimer modal;
    // A command that opens a modal window does not return from trigger() until that window closes.
    // The timer still fires in the window's own event loop, walks it and closes it, which lets the
    // loop over the actions go on.
    QObject::connect(&modal, &QTimer::timeout, [&findings] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            findings.walk(w);
            // reject() ends a dialog as a cancel would; a modal window that is not a QDialog has
            // just close().
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        }
    });
    modal.start(20);

    findings.walkAll();
    // Every item of the dashboard's menus, whatever window it opens; the
    // ones that end the program are left out.
    const QSet<QString> ending{QStringLiteral("sortie"), QStringLiteral("sortiewindows")};
    for (QAction *a : program.dashboard().findChildren<QAction *>()) {
        // Leaves out what has no command of its own to run: entries that open a submenu,
        // separators, disabled items and actions with no object name, besides the ones that end
        // the program.
        if (a->menu() || a->isSeparator() || !a->isEnabled() || a->objectName().isEmpty() || ending.contains(a->objectName()))
            continue;
        a->trigger();
        // Lets the window that the command opened be laid out and shown before the walk, which
        // skips what is not visible.
        QApplication::processEvents();
        findings.walkAll();
    }
    // The record window on a record, and the windows it reaches.
    program.recordWindow().show();
    QApplication::processEvents();
    findings.walkAll();
    modal.stop();

    // Guards against a walk that finds no fault because it saw no window: at least five must have
    // been visited, the four named below among them.
    EXPECT_TRUE(findings.windowsSeen.size() >= 5) << QStringList(findings.windowsSeen.values()).join(", ").toStdString();
    // The bracket closes the object name, so "agenda(" matches that window whatever its class, but
    // not a longer name that merely begins with agenda.
    for (const char *window : {"accueil(", "Saisie(", "agenda(", "superdoc("})
        EXPECT_TRUE(std::any_of(findings.windowsSeen.cbegin(), findings.windowsSeen.cend(),
                                [&](const QString &w) { return w.startsWith(QString::fromLatin1(window)); }))
            << window;
    // The values of a QSet come in no fixed order; sorted, a failure reads the same from one run
    // to the next.
    QStringList nameless = findings.nameless.values(), shared = findings.sharedKeys.values();
    nameless.sort();
    shared.sort();
    EXPECT_TRUE(nameless.isEmpty()) << "without a name: " << nameless.join("\n").toStdString();
    EXPECT_TRUE(shared.isEmpty()) << "access keys shared: " << shared.join("\n").toStdString();
    // Shows that the two names in ending were the whole list: none of the actions triggered above
    // asked the program to quit.
    EXPECT_EQ(quits, 0);
}

TEST_F(Interface, DashboardModeFollowsTheOptionButtonHoweverChecked)
{
    DbFixture fx;
    fillSchool(fx);
    ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    Program program(dialogs, clock, fx.folder(), [] {});
    program.start();
    auto *m = program.dashboard().findChild<QRadioButton *>(QStringLiteral("O2"));
    ASSERT_NE(m, nullptr);
    // The button is worked through its accessible interface, as a screen reader does, with no
    // mouse or key event. The dashboard must therefore follow the button's checked state and not
    // the click.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("M : Modification d'une fiche-élève"));
    ASSERT_NE(iface->actionInterface(), nullptr);
    const QStringList actions = iface->actionInterface()->actionNames();
    // The action offered for an option button may be a toggle or a press; the toggle is taken if
    // it is listed, the press otherwise.
    iface->actionInterface()->doAction(actions.contains(QAccessibleActionInterface::toggleAction())
                                           ? QAccessibleActionInterface::toggleAction()
                                           : QAccessibleActionInterface::pressAction());
    QTest::qWait(300); // a press is animated
    EXPECT_TRUE(m->isChecked());
    EXPECT_EQ(program.dashboard().choix(), 2);
    EXPECT_EQ(program.dashboard().findChild<QLabel *>(QStringLiteral("sel2"))->text(), QStringLiteral("Sélection = Modifications"));

    // Reloaded, the dashboard is back in mode F with its design caption.
    program.dashboard().ReloadDashboard();
    // Mode 1 belongs to the button "o1" and mode 2 to "O2". Object names are matched with their
    // case, so the two spellings have to stay as they are.
    EXPECT_EQ(program.dashboard().choix(), 1);
    EXPECT_TRUE(program.dashboard().findChild<QRadioButton *>(QStringLiteral("o1"))->isChecked());
    EXPECT_EQ(program.dashboard().findChild<QLabel *>(QStringLiteral("sel2"))->text(), QStringLiteral("Sélection = Fiche individuelle"));
}

TEST_F(Interface, RecordWindowTakesTypingAfterABackupOrACancelledRestore)
{
    DbFixture fx;
    fillSchool(fx);
    ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    Program program(dialogs, clock, fx.folder(), [] {});
    program.start();
    record::Saisie &saisie = program.recordWindow();
    saisie.show();
    auto *nom = saisie.findChild<QLineEdit *>(QStringLiteral("Noms_Elèves"));
    ASSERT_NE(nom, nullptr);
    ASSERT_EQ(nom->text(), QStringLiteral("MARTIN"));

    struct Step {
        // One menu command and what the user replies to it. typed without a value means that no
        // name will be asked for; a null QString is a reply all the same, and is queued.
        const char *action;
        std::vector<Answer> answers;
        std::optional<QString> typed;
    };
    // In turn: a backup carried out under a name, a restore refused at its question, and a restore
    // accepted and then given no file name.
    const Step steps[] = {{"sauvegarder", {Answer::Yes}, QStringLiteral("Copie1.mdb")},
                          {"recuperer", {Answer::No}, std::nullopt},
                          {"recuperer", {Answer::Yes}, QString()}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.action);
        for (Answer a : step.answers)
            dialogs.answer(a);
        if (step.typed)
            dialogs.type(*step.typed);
        program.dashboard().findChild<QAction *>(QString::fromLatin1(step.action))->trigger();
        // A reply left in the queue would mean the command stopped earlier than planned, and it
        // would then answer a question of the next step.
        EXPECT_TRUE(dialogs.allAnswersUsed());
        // The window comes back to the front, as the user clicks on it.
        saisie.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&saisie));
        EXPECT_TRUE(saisie.holdsDatabase());
        EXPECT_TRUE(nom->isEnabled());
        EXPECT_FALSE(nom->text().isEmpty());
        // Asserted because the keys below go to whichever widget has the focus. This is the point
        // of the test: after the command the field must have it back without a click.
        ASSERT_EQ(QApplication::focusWidget(), nom);
        nom->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("durand"));
        EXPECT_EQ(nom->text(), QStringLiteral("durand"));
        // Leaving the typed text in the field would prove little; going to the first record makes
        // the window write it, so the capitals show that the database accepts changes again.
        saisie.moveFirst(); // writes the record, in capitals
        EXPECT_EQ(nom->text(), QStringLiteral("DURAND"));
        // The dashboard comes to the front so that the next step begins there, and the record
        // window goes through a real change of active window each time.
        program.dashboard().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program.dashboard()));
    }
}

TEST_F(Interface, AReopenedWindowTakesTypedLettersInItsFirstField)
{
    DbFixture fx;
    fillSchool(fx);
    ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    Program program(dialogs, clock, fx.folder(), [] {});
    program.start();
    record::Saisie &saisie = program.recordWindow();
    auto *nom = saisie.findChild<QLineEdit *>(QStringLiteral("Noms_Elèves"));
    // Twice, because the second pass is the reopening: "retour" hides the window at the end of the
    // first, and the same object is shown again.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        program.dashboard().findChild<QAction *>(QStringLiteral("saisiedonnees"))->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&saisie));
        ASSERT_EQ(QApplication::focusWidget(), nom);
        // Letters that are access keys of the menu bar (C, O, R) go into the field.
        nom->selectAll();
        // With no widget named, QTest sends the keys where the real keyboard would: an open menu
        // would receive them before the field. Passing nom here would hide the very fault looked
        // for.
        QTest::keyClicks(nullptr, QStringLiteral("CORNU"));
        EXPECT_EQ(nom->text(), QStringLiteral("CORNU"));
        EXPECT_EQ(saisie.menuBar()->activeAction(), nullptr);
        EXPECT_FALSE(saisie.isNewRecord()) << "\"Inscrire\" ran";
        // last() is evaluated when the check fails, and then the list has at least one entry.
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.last().title.toStdString();
        saisie.findChild<QAction *>(QStringLiteral("retour"))->trigger();
        EXPECT_FALSE(saisie.isVisible());
    }
}

// A drop-down list is read by its caption, then its value, on every
// platform (Qt's own on Linux gives its value for both).
TEST_F(Interface, DropDownListsSayTheirCaptionThenTheirValue)
{
    // Must come before a list is first asked for its interface, because Qt keeps the interface it
    // made for an object and returns it again.
    nameDropDownListsByCaption(); // as at start-up
    DbFixture fx;
    fillSchool(fx);
    ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    Program program(dialogs, clock, fx.folder(), [] {});
    program.start();
    record::Saisie &saisie = program.recordWindow();
    saisie.show();
    QApplication::processEvents();
    // Object name of each list, and the words its accessible name must begin with. The names have
    // accents, hence fromUtf8 on reading them.
    const struct {
        const char *box, *name;
    } boxes[] = {{"nomnation", "Nationalité"}, {"CodePOSTAL", "Ville : code postal"}, {"nomdelaclasse", "Classe"},
                 {"DBCombo1", "Tarif des repas"}, {"DBCombo2", "Etude surveillée"}, {"DBCombo3", "Activité"}};
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.box);
        auto *combo = saisie.findChild<QComboBox *>(QString::fromUtf8(b.box));
        ASSERT_NE(combo, nullptr);
        // A text that is not among the choices shows that an editable list reports what was typed,
        // not the item selected underneath.
        if (combo->isEditable())
            combo->setEditText(QStringLiteral("VALEUR SAISIE"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(combo);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::ComboBox);
        EXPECT_TRUE(iface->text(QAccessible::Name).startsWith(QString::fromUtf8(b.name)))
            << iface->text(QAccessible::Name).toStdString();
        EXPECT_EQ(iface->text(QAccessible::Value), combo->isEditable() ? combo->lineEdit()->text() : combo->currentText());
        // Its list and its text field stay reachable below it.
        ASSERT_EQ(iface->childCount(), combo->isEditable() ? 2 : 1);
        // The order of the children is fixed: the list first, then the text field if the box is
        // editable. indexOfChild has to agree with child, as a screen reader uses both to move
        // around.
        EXPECT_EQ(iface->child(0)->object(), combo->view());
        if (combo->isEditable()) {
            EXPECT_EQ(iface->child(1)->object(), combo->lineEdit());
            EXPECT_EQ(iface->indexOfChild(iface->child(1)), 1);
        }
    }

    // Without a caption, a list still says its value; opened by the screen
    // reader's action, it shows its choices.
    QComboBox bare;
    bare.addItems({QStringLiteral("Non inscrit(e)"), QStringLiteral("Groupe débutants")});
    // The second item, so that a value read from the first by mistake would be noticed.
    bare.setCurrentIndex(1);
    bare.show();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&bare);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Groupe débutants"));
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("Groupe débutants"));
    ASSERT_NE(iface->actionInterface(), nullptr);
    EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(bare.view()->isVisible());
    // The same action a second time closes the list: it works as a switch, and both directions are
    // checked.
    iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_FALSE(bare.view()->isVisible());
}

// A dialog is at least as wide as its title drawn bold (as most title bars
// draw it) with room for the title bar's icon and buttons: the window
// manager never cuts a title.
TEST_F(Interface, DialogsAreWideEnoughForTheirTitles)
{
    const auto titleNeeds = [](const QString &title) {
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        const QFontMetrics metrics(font);
        return metrics.horizontalAdvance(title.trimmed()) + 3 * metrics.height();
    };
    QMap<QString, int> widths; // title -> width of the dialog when shown
    QTimer watch;
    // ask() and input() return once the box is closed, so its width has to be taken while it is
    // open. The timer notes it, then rejects the box so that the call can return.
    QObject::connect(&watch, &QTimer::timeout, [&widths] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            widths[d->windowTitle()] = d->width();
            d->reject();
        }
    });
    watch.start(20);
    // The real boxes and not scripted ones, since their size on screen is what is measured.
    QtDialogs dialogs;
    // The longest titles of the program's boxes, over short texts.
    for (const QString &title : {QStringLiteral("Allègement des fiches des élèves radiés"),
                                 QStringLiteral("Registre de l'ancien logiciel"),
                                 QStringLiteral("Absence de données - affichage impossible")}) {
        SCOPED_TRACE(title.toStdString());
        // Both boxes carry the same title. Without the clearing, here and before the input box, a
        // width left by an earlier box could pass for that of the next.
        widths.clear();
        // The text is kept short so that it can't widen the box by itself; the width has to come
        // from the title.
        dialogs.ask(title, QStringLiteral("Oui ?"), Buttons::YesNo, Icon::Question);
        // widths[title] would insert a 0 for a missing title; asserting first tells a box that did
        // not appear from one that is too narrow.
        ASSERT_TRUE(widths.contains(title));
        EXPECT_GE(widths[title], titleNeeds(title)) << "message box";
        widths.clear();
        dialogs.input(title, QStringLiteral("Année :"), QString());
        ASSERT_TRUE(widths.contains(title));
        EXPECT_GE(widths[title], titleNeeds(title)) << "input box";
    }
    watch.stop();
    documents::ProgressWindow progress;
    progress.showProgress();
    EXPECT_GE(progress.width(), titleNeeds(progress.windowTitle()));
    progress.hideProgress();

    // Dialogs made elsewhere, once the program watches the windows shown
    // (at start-up): one laid out by Qt, one by its own layout.
    app::makeRoomForTitles(*qApp);
    const QString title = QStringLiteral("Conseils pour les passages de classe des élèves");
    QInputDialog chooser;
    chooser.setWindowTitle(title);
    chooser.setLabelText(QStringLiteral("Classe :"));
    chooser.setComboBoxItems({QStringLiteral("CP"), QStringLiteral("CE1")});
    // Measured after show(), which is when the watcher installed above gets to act.
    chooser.show();
    EXPECT_GE(chooser.width(), titleNeeds(title));
    QDialog own;
    own.setWindowTitle(title);
    (new QVBoxLayout(&own))->addWidget(new QLabel(QStringLiteral("Rien à faire."), &own));
    own.show();
    EXPECT_GE(own.width(), titleNeeds(title));
}

TEST_F(Interface, AgendaDaysAreReachedByArrowsAndRead)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    QWidget dashboard;
    // One agenda at a time: one left open by another test would be brought forward instead.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("agenda"))
            w->close();
    auto *agenda = agenda::showAgenda(&dashboard, dialogs, clock, dir.path());
    ASSERT_NE(agenda, nullptr);
    QStringList edited;
    // Stands in for the note window: it keeps the date it was called with and returns a text, so
    // the test needs no modal box and can check which day was edited.
    agenda->setNoteEditor([&](QWidget *, const QString &date, const QString &) -> std::optional<QString> {
        edited << date;
        return QStringLiteral("Réunion des parents");
    });
    ASSERT_TRUE(QTest::qWaitForWindowActive(agenda));
    QWidget *grid = agenda->findChild<QWidget *>(QStringLiteral("P2"));
    ASSERT_NE(grid, nullptr);
    // Tested as a bit, because policies such as StrongFocus include TabFocus along with others.
    EXPECT_TRUE(grid->focusPolicy() & Qt::TabFocus);
    grid->setFocus();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    // One child for each day of December. Children count from 0 and days from 1, so child(15)
    // below is the 16th and child(24) the 25th.
    EXPECT_EQ(iface->childCount(), 31);
    EXPECT_EQ(grid->property("currentDay").toInt(), 15) << "today first";

    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    // 15 + 2 = 17, and one step up gives 16: each arrow moves by a single day.
    EXPECT_EQ(grid->property("currentDay").toInt(), 17);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(grid->property("currentDay").toInt(), 16);
    ASSERT_NE(iface->focusChild(), nullptr);
    // The spoken name holds the whole date, the day's saint and whether there is a note, so a day
    // can be understood without the sheet around it.
    EXPECT_EQ(iface->focusChild()->text(QAccessible::Name), QStringLiteral("Mercredi 16 Décembre 2026, Alice, pas de note"));
    EXPECT_TRUE(iface->focusChild()->state().focused);

    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(edited, QStringList{QStringLiteral("Mercredi 16 Décembre 2026")});
    // The name must follow the note just entered: the same child is asked again, and "pas de note"
    // has given way to the text returned by the editor.
    EXPECT_EQ(iface->child(15)->text(QAccessible::Name),
              QStringLiteral("Mercredi 16 Décembre 2026, Alice, note : Réunion des parents"));
    EXPECT_EQ(grid->property("currentDay").toInt(), 16);

    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_EQ(grid->property("currentDay").toInt(), 31);
    EXPECT_TRUE(iface->child(24)->text(QAccessible::Name).startsWith(QStringLiteral("Vendredi 25 Décembre 2026, NOEL")))
        << iface->child(24)->text(QAccessible::Name).toStdString();
    QTest::keyClick(grid, Qt::Key_PageUp);
    // From 31 December to November, which has 30 days: the current day can't stay at 31 and falls
    // back to 30. The number of children follows the month as well.
    EXPECT_EQ(agenda->state().displayedMonth, 11);
    EXPECT_EQ(iface->childCount(), 30);
    EXPECT_EQ(grid->property("currentDay").toInt(), 30) << "the day stays within the month";
    agenda->close();
}

TEST_F(Interface, ARefusedDateIsToldOnceAndKeepsTheKeyboard)
{
    DbFixture fx;
    fillSchool(fx);
    ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    Program program(dialogs, clock, fx.folder(), [] {});
    program.start();
    record::Saisie &saisie = program.recordWindow();
    saisie.show();
    saisie.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&saisie));
    auto *date = saisie.findChild<QLineEdit *>(QStringLiteral("Date_naissance"));
    date->setFocus();
    date->selectAll();
    // Well formed but impossible, as February 2020 had 29 days: the refusal has to come from the
    // calendar and not from the way the date is written.
    QTest::keyClicks(date, QStringLiteral("31/02/2020"));
    QTest::keyClick(date, Qt::Key_Tab);
    ASSERT_EQ(dialogs.shown.size(), 1);
    // Lets pending events run before the focus is read, so that a return of the focus queued for
    // later has been carried out.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), date) << "back to the refused date";
    // The box left for another window (a message box, a window switch) is not checked again.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // Sent by hand with the reason Qt gives when the window itself loses activation, so the field
    // must tell this case from the Tab key above. The count stays at 1.
    QApplication::sendEvent(date, &away);
    EXPECT_EQ(dialogs.shown.size(), 1);
    // ▶ tells it once more, and stays on the record.
    const int id = saisie.currentId();
    // The school has three pupils, so there is a next record to go to: if the id stays the same,
    // the refused date held the window back.
    saisie.moveNext();
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(saisie.currentId(), id);
}
