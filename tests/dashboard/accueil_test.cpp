/*
 * Builds small registers in a temporary folder, loads the dashboard on them, and checks its
 * captions, lists, message boxes, callbacks and drawn pixels. Dialogs are scripted: answers are
 * queued before the action that asks for them, and the boxes shown are kept for inspection. The
 * register is written and closed before the window loads it, and later changes to it need a reload
 * to appear. The window reports choices and quit requests through callbacks that record them in
 * the fixture, so it must not outlive the fixture. Keyboard tests extend the same fixture with a
 * larger school and a window that is already loaded.
 */
#include "common/version.h"
#include "common/fit.h"
#include "dashboard/accueil.h"
#include "store/readers.h"
#include "store/writers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::dashboard;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

// GoogleTest builds a new fixture for each test, so registers, queued answers and counters never
// pass from one test to the next.
class DashboardTest : public ::testing::Test {
protected:
    DbFixture fx;
    ScriptedDialogs dialogs;
    // A Tuesday in December: the calendar, the clock and the school year 2026 - 2027 expected
    // below all follow from this moment.
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(14, 5, 9))};
    // Counts the requests to quit, refused ones included.
    int quits = 0;
    bool quitRefused = false; // a window keeps the program open
    // Kind of criteria list, identifier of the row and its text, for each criteria line acted on;
    // the identifier is empty for a line such as the header, which stands for no record.
    QList<std::tuple<int, std::optional<int>, QString>> picks;

    // Loading can show dialogs at once, so a test queues its answers before calling this. The
    // window is returned hidden; tests that need it on screen show it themselves.
    std::unique_ptr<Accueil> open()
    {
        DashboardServices s{dialogs, clock, fx.folder(),
                            [this](int kind, std::optional<int> id, const QString &line) {
                                // The text returned here is what genreliste() gives afterwards.
                                picks.append({kind, id, line});
                                return QStringLiteral("DE LA CLASSE DE ");
                            },
                            {}, {}, [this] {
                                // Counted before the refusal is looked at, so a test can tell a
                                // refused request from one never made.
                                ++quits;
                                return !quitRefused;
                            }};
        auto w = std::make_unique<Accueil>(s);
        w->LoadDashboard();
        return w;
    }
    QString label(Accueil &w, const char *name) { return w.findChild<QLabel *>(name)->text(); }
    QStringList lines(Accueil &w, const char *list)
    {
        QStringList out;
        auto *l = w.findChild<QListWidget *>(list);
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    void trigger(Accueil &w, const char *action) { w.findChild<QAction *>(QString::fromUtf8(action))->trigger(); }

    // A small school: identity, two classes, three tariffs, two pupils.
    void smallSchool()
    {
        // The order of insertion matters: the second class is expected to have identifier 2, and
        // "Tarif normal" to come second in the list of tariffs. The final close leaves a finished
        // file that tests can rename or load.
        fx.create();
        fx.addSchool();
        fx.addClass("A", "COURS PREPARATOIRE", "CP");
        fx.addClass("B", "CE1 - Mme Roux", "CE1");
        fx.addTariff("N", "Elève non inscrit(e)", 0);
        fx.addTariff("A", "Tarif normal", 3.2);
        fx.addTariff("R", "Tarif réduit", 2.85);
        fx.addPupil("MARTIN", "Léa", "2", QDate(2020, 4, 2), "COURS PREPARATOIRE");
        fx.addPupil("BERNARD", "Hugo", "1", QDate(2019, 1, 30), "CE1 - Mme Roux");
        fx.close();
    }
};

} // namespace

TEST_F(DashboardTest, WithoutDatabaseTheReportListsSixLinesThenTheFirstRunDialog)
{
    // Meant for the second box, the one that offers Yes, No and Cancel; the first is a plain
    // report.
    dialogs.answer(Answer::Cancel);
    auto w = open();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].title, "Absence de données - affichage impossible");
    // Lines of these boxes are joined by "\n\r", in that order, so the text must be split on the
    // same pair.
    EXPECT_EQ(dialogs.shown[0].text.split("\n\r").size(), 6);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("- Ecole non définie"));
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);
    EXPECT_EQ(dialogs.shown[1].title, "Nécessité de créer une base de données");
    EXPECT_EQ(dialogs.shown[1].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(dialogs.shown[1].icon, Icon::None);
    EXPECT_EQ(dialogs.shown[1].text.split("\n\r").size(), 14);
    EXPECT_EQ(label(*w, "nombase"), " Base de données inexistante ou déplacée...");
    EXPECT_EQ(label(*w, "etat1"), "Aucune classe définie");
    EXPECT_EQ(label(*w, "etat2"), "Aucun élève inscrit");
    EXPECT_EQ(label(*w, "calendar"), "mardi 15 décembre 2026");
    EXPECT_EQ(w->anneeScolaire(), "Année scolaire 2026 - 2027");
    EXPECT_FALSE(QFile::exists(fx.dbPath())) << "Cancel changes nothing";
}

TEST_F(DashboardTest, FirstRunNoPutsTheExampleDatabaseInServiceAndReloads)
{
    // The small school, renamed, plays the example database. Answering No gives it the name of the
    // database in service, and the figures below can only come from a second load made without any
    // call from the test.
    smallSchool();
    QFile::rename(fx.dbPath(), fx.path("Defbase.mdb"));
    dialogs.answer(Answer::No);
    auto w = open();
    EXPECT_TRUE(QFile::exists(fx.dbPath()));
    EXPECT_FALSE(QFile::exists(fx.path("Defbase.mdb")));
    EXPECT_EQ(label(*w, "etat2"), " 2 élèves inscrits");
    EXPECT_EQ(label(*w, "etat1"), " 2 sections de classe");
    EXPECT_EQ(lines(*w, "zl2").size(), 2);
    // The two boxes are the report and the first-run question of the first load.
    EXPECT_EQ(dialogs.shown.size(), 2) << "no report after the reload";
}

TEST_F(DashboardTest, LabelsTheirTooltipsAndListsAreDrawnInTheirOwnColours)
{
    smallSchool();
    auto w = open();
    w->show();
    // The mask drops the opacity byte: 0xFF000040 is compared as 0x000040. One exact pixel is
    // enough, since the smoothed edges of letters have mixed colours and only the heart of a
    // stroke has the pure one.
    const auto holds = [](const QImage &image, QRgb colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == colour)
                    return true;
        return false;
    };
    struct Case { const char *name; QRgb text, background; };
    const Case cases[] = {{"identification_ecole", 0x80FF80, 0x000040},
                          {"mailecole", 0xC000C0, 0x000040},
                          {"calendar", 0xFFFF00, 0x000000},
                          {"clock", 0x80FFFF, 0x000040},
                          {"nombase", 0xFF00FF, 0x000000}};
    for (const Case &c : cases) {
        auto *l = w->findChild<QLabel *>(c.name);
        ASSERT_TRUE(l) << c.name;
        const QImage drawn = l->grab().toImage();
        // A pixel near the corner lies outside the letters and so shows the background.
        EXPECT_EQ(drawn.pixel(1, 1) & 0xFFFFFF, c.background) << c.name;
        EXPECT_TRUE(holds(drawn, c.text)) << c.name;
        // The whole text of a caption too long for its place, in a tooltip of the same colours.
        l->setToolTip(QStringLiteral("Une légende trop longue pour sa place"));
        // Sent directly, so the test does not depend on the mouse or on the delay before a tooltip
        // appears.
        QHelpEvent asked(QEvent::ToolTip, QPoint(2, 2), l->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(l, &asked);
        QWidget *tip = nullptr;
        // Qt gives no access to its tooltip window, so it is found by its internal object name.
        // Hidden windows are passed over, since one from an earlier label may still exist.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->objectName() == QLatin1String("qtooltip_label") && t->isVisible())
                tip = t;
        ASSERT_TRUE(tip) << c.name;
        const QImage shown = tip->grab().toImage();
        EXPECT_EQ(shown.pixel(2, shown.height() / 2) & 0xFFFFFF, c.background) << c.name;
        EXPECT_TRUE(holds(shown, c.text)) << c.name;
        // Hidden before the next label, or the search above could find this tooltip again.
        QToolTip::hideText();
        // The label itself looks as it did.
        EXPECT_EQ(l->grab().toImage().convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32))
            << c.name;
    }
    for (const char *name : {"zl1", "zl2"}) {
        const QImage list = w->findChild<QListWidget *>(name)->viewport()->grab().toImage();
        // The bottom right corner lies below the few short lines, where the bare background shows.
        EXPECT_EQ(list.pixel(list.width() - 2, list.height() - 2) & 0xFFFFFF, 0xC0C0C0u) << name;
    }
}

TEST_F(DashboardTest, EveryCaptionFitsItsPlaceInTheFontItIsDrawnIn)
{
    // A long school name and address, a program folder under a long user name.
    fx.create();
    fx.addSchool({{"Nom_école", "Ecole élémentaire publique Jean-Baptiste Poquelin"},
                  {"adresse_école", "Résidence les Grands Chênes, 12 avenue du Maréchal"},
                  {"commune_école", "SAINT-GERMAIN-AU-MONT-D'OR-SUR-SAONE-ET-RHONE-NORD"},
                  {"Email", "secretariat.ecole.elementaire.poquelin@exemple.fr"}});
    fx.addClass("A", "CP", "CP");
    fx.close();
    // The folder's full path appears in a caption, so a long temporary path would make the caption
    // longer than the case under test.
    QTemporaryDir home(QDir::tempPath() + "/h-XXXXXX"); // as short as /home
    const QString folder = home.filePath("marie-christine.dupont-lefebvre/TIVOLAN");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(fx.dbPath(), folder + "/Mabase.mdb"));
    // A long weekday, a long month and a day of two digits make this one of the widest dates the
    // calendar can show.
    const FixedClock september{QDateTime(QDate(2026, 9, 30), QTime(23, 59, 59))};
    // Built without open(), which would use the fixture's own folder instead of the long one.
    Accueil w(DashboardServices{dialogs, september, folder, [](int, std::optional<int>, const QString &) { return QString(); }});
    w.LoadDashboard();

    // A caption may use a smaller font to fit, but not below 7 points, and must keep its whole
    // text. Width is measured line by line, as the widest line decides; height matters only when
    // there are several lines.
    const auto expectFits = [&](const char *name, const QString &expected) {
        auto *l = w.findChild<QLabel *>(name);
        EXPECT_EQ(l->text(), expected) << name << ": whole, not elided";
        const QFontMetricsF m(l->font());
        for (const QString &line : l->text().split('\n'))
            EXPECT_LE(m.horizontalAdvance(line), l->contentsRect().width()) << name << ": " << line.toStdString();
        if (l->text().contains('\n')) {
            EXPECT_LE(m.lineSpacing() * l->text().split('\n').size(), l->contentsRect().height()) << name;
        }
        EXPECT_GE(l->font().pointSizeF(), 7.0) << name;
    };
    // Read from the label itself, so comparing it again below proves nothing about its text; the
    // check on its first line does that. The same holds for sel1 and etat1 further down.
    const QString block = label(w, "identification_ecole");
    EXPECT_TRUE(block.startsWith("  Ecole élémentaire publique Jean-Baptiste Poquelin\n"));
    expectFits("identification_ecole", block);
    expectFits("mailecole", "   secretariat.ecole.elementaire.poquelin@exemple.fr");
    expectFits("nombase", "Base de données: " + QDir::toNativeSeparators(folder + "/Mabase.mdb"));
    expectFits("calendar", "mercredi 30 septembre 2026");
    for (int mode = 1; mode <= 4; ++mode) {
        w.chooseMode(mode, false);
        expectFits("sel2", QStringList{"Sélection = Fiche individuelle", "Sélection = Modifications",
                                       "Sélection = Radiation d'un(e) élève", "Sélection = Certificat de Scolarité"}[mode - 1]);
    }
    for (int button = 1; button <= 4; ++button) {
        w.chooseButton(button);
        auto *b = w.findChild<QPushButton *>(QString("Bouton%1").arg(button));
        // Measured after the choice, because the chosen button shows its caption in capitals,
        // which are wider.
        EXPECT_LE(QFontMetricsF(b->font()).horizontalAdvance(b->text()), textRoom(b)) << b->text().toStdString();
        expectFits("sel1", label(w, "sel1"));
        expectFits("etat1", label(w, "etat1"));
    }
    expectFits("etat2", " Aucun élève inscrit");
}

// The names are picked to be confused: MARTIN begins MARTINEZ, ÉMERY has an accent, N'DIAYE an
// apostrophe, and Marie is a second first name that begins like MARTIN.
class DashboardKeyboardTest : public DashboardTest {
protected:
    QList<std::pair<int, QString>> actions; // mode and line of each pupil acted on
    // Declared in the derived class, so it is destroyed before the clock, dialogs and lists of the
    // base class that its callbacks use.
    std::unique_ptr<Accueil> w;
    QListWidget *zl1 = nullptr, *zl2 = nullptr;

    void SetUp() override
    {
        fx.create();
        fx.addSchool();
        fx.addClass("A", "COURS PREPARATOIRE", "CP");
        fx.addClass("B", "CE1 - Mme Roux", "CE1");
        fx.addNation("1", "FRANCAISE", "FR");
        fx.addNation("2", "MAROCAINE", "MA");
        // Added out of order on purpose of no test: the list sorts them as BERNARD, DURAND, ÉMERY,
        // MARTIN, MARTINEZ, N'DIAYE, numbered 1 to 6, and the expected lines rely on those
        // numbers.
        fx.addPupil("MARTIN", "Léa", "2", QDate(2020, 4, 2), "COURS PREPARATOIRE");
        fx.addPupil("BERNARD", "Hugo", "1", QDate(2019, 1, 30), "CE1 - Mme Roux");
        fx.addPupil("MARTINEZ", "Paul", "1", QDate(2018, 3, 1), "CE1 - Mme Roux");
        fx.addPupil("ÉMERY", "Zoé Marie", "2", QDate(2019, 6, 7), "CE1 - Mme Roux");
        fx.addPupil("N'DIAYE", "Awa", "2", QDate(2020, 2, 8), "COURS PREPARATOIRE");
        fx.addPupil("DURAND", "Lucie", "2", QDate(2016, 5, 3), "COURS PREPARATOIRE");
        fx.close();
        DashboardServices s{dialogs, clock, fx.folder(), [this](int kind, std::optional<int> id, const QString &line) {
                                picks.append({kind, id, line});
                                return QString();
                            }};
        // Set by name after the others; the middle argument is ignored, as the tests compare the
        // mode and the line.
        s.pupilAction = [this](int mode, int, const QString &line) { actions.append({mode, line}); };
        w = std::make_unique<Accueil>(s);
        w->LoadDashboard();
        zl1 = w->findChild<QListWidget *>("zl1");
        zl2 = w->findChild<QListWidget *>("zl2");
    }
    static QString current(QListWidget *l) { return l->currentItem() ? l->currentItem()->text() : QString(); }
    // The search hides rows without removing them, so hidden ones must be left out here.
    QStringList shown()
    {
        QStringList out;
        for (int i = 0; i < zl2->count(); ++i)
            if (!zl2->item(i)->isHidden())
                out << zl2->item(i)->text();
        return out;
    }
};

TEST_F(DashboardKeyboardTest, TypedLettersFindTheFirstNameThatStartsWithThem)
{
    // This setting belongs to the whole application. It is shortened to keep the pauses brief, and
    // put back at the end for the tests that follow.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(200);
    struct Case { bool criteria; const char *typed; const char *line; };
    // The order of the cases counts: "5" finds nothing, and the line expected is simply the one
    // "n'd" had selected just before. "m" stops at MARTIN, while "martine" goes on to MARTINEZ.
    const Case cases[] = {
        {false, "m", "4  - MARTIN          Léa             02/04/2020"},
        {false, "martine", "5  - MARTINEZ        Paul            01/03/2018"},
        {false, "e", "3  - ÉMERY           Zoé Marie       07/06/2019"},
        {false, "n'd", "6  - N'DIAYE         Awa             08/02/2020"},
        {false, "5", "6  - N'DIAYE         Awa             08/02/2020"}, // not the list number
        {true, "ce", "2 - B - CE1 - Mme Roux                 CE1"},
        {true, "cours", "1 - A - COURS PREPARATOIRE             CP"},
    };
    for (const Case &c : cases) {
        QListWidget *list = c.criteria ? zl1 : zl2;
        QTest::keyClicks(list, c.typed);
        EXPECT_EQ(current(list), QString::fromUtf8(c.line)) << c.typed;
        // 250 ms exceeds the 200 ms interval; a shorter wait would join the next case's letters to
        // these.
        QTest::qWait(250); // a pause: the next letters make a new name
    }
    // Another criteria list: its own names are found, not those of the classes.
    w->chooseButton(2);
    QTest::keyClicks(zl1, "ma");
    EXPECT_TRUE(current(zl1).contains("MAROCAINE")) << current(zl1).toStdString();
    QApplication::setKeyboardInputInterval(interval);
}

TEST_F(DashboardKeyboardTest, ApostrophesAreIgnoredBothWaysBySearchAndTypeToFind)
{
    {
        // The inner block closes this connection before the dashboard reads the database again.
        store::Connection c(fx.dbPath());
        store::insertRow(c, store::t::Eleves,
                         {{"NOMS", "NDIAYE"}, {"Prénoms", "Moussa"}, {"Sexe", "1"}, {"néle", "2019-05-05"}});
    }
    // The new pupil reaches the list only through a reload.
    w->LoadDashboard();
    auto *search = w->findChild<QLineEdit *>("rechercheEleve");
    // Straight apostrophe, none, and typographic apostrophe: all three must find both spellings in
    // the register.
    for (const char *typed : {"N'DIAYE", "ndiaye", "N’DIAYE"}) {
        search->setText(QString::fromUtf8(typed));
        const QStringList found = shown();
        ASSERT_EQ(found.size(), 2) << typed;
        EXPECT_TRUE(found[0].contains("DIAYE") && found[1].contains("DIAYE")) << typed;
    }
    search->clear();
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(200);
    for (const char *typed : {"n'dia", "ndia"}) {
        // Without this, the line found by the first spelling would still be selected and the
        // second could pass without finding anything.
        zl2->setCurrentItem(nullptr);
        QTest::keyClicks(zl2, typed);
        EXPECT_TRUE(current(zl2).contains("DIAYE")) << typed;
        QTest::qWait(250);
    }
    QApplication::setKeyboardInputInterval(interval);
}

TEST_F(DashboardKeyboardTest, EnterActsOnTheChosenLineAsTheDoubleClickDoes)
{
    // The mode is chosen first, because a pupil's line is acted on according to it: the recorded
    // action must carry 3.
    w->chooseMode(3, false);
    zl2->setCurrentRow(1);
    QTest::keyClick(zl2, Qt::Key_Return);
    zl1->setCurrentRow(3);
    QTest::keyClick(zl1, Qt::Key_Enter);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0], std::make_pair(3, zl2->item(1)->text()));
    ASSERT_EQ(picks.size(), 1);
    // Rows 0 and 1 are the header and the dashes, so row 3 is the second class. The single pick
    // also shows that Enter on a pupil is not reported as a criteria choice.
    EXPECT_EQ(std::get<1>(picks[0]), 2);
}

TEST_F(DashboardKeyboardTest, TheSearchFieldKeepsThePupilsWhoseNamesBeginWithWhatIsTyped)
{
    auto *search = w->findChild<QLineEdit *>("rechercheEleve");
    ASSERT_TRUE(search);
    // Taken before any search, as the reference: 0 BERNARD, 1 DURAND, 2 ÉMERY, 3 MARTIN, 4
    // MARTINEZ, 5 N'DIAYE.
    const QStringList all = shown();
    ASSERT_EQ(all.size(), 6);
    struct Case { const char *typed; QStringList lines; };
    // Case and accents do not count, several words must each begin one of the pupil's names ("dur
    // lu" for DURAND Lucie), and an empty field brings all the lines back.
    const Case cases[] = {
        {"mar", {all[2], all[3], all[4]}}, // Zoé Marie ÉMERY, MARTIN, MARTINEZ
        {"MARTÍN", {all[3], all[4]}},
        {"dur lu", {all[1]}},
        {"ndiaye", {all[5]}},
        {"zz", {}},
        {"", all},
    };
    for (const Case &c : cases) {
        search->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(shown(), c.lines) << c.typed;
    }
    // A line found keeps its number and acts on its pupil.
    search->setText("dur");
    // Still number 2 although it is now the only visible line: numbers come from the full list.
    zl2->setCurrentItem(zl2->findItems("2  - DURAND", Qt::MatchStartsWith).value(0));
    QTest::keyClick(zl2, Qt::Key_Return);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_TRUE(actions[0].second.startsWith("2  - DURAND          Lucie"));
}

TEST_F(DashboardTest, TheImportItemIsEnabledOnlyWhileThereIsNoDatabase)
{
    smallSchool();
    QFile::rename(fx.dbPath(), fx.path("Defbase.mdb"));
    int imports = 0;
    DashboardServices s{dialogs, clock, fx.folder()};
    // The comma counts the call and then returns false. The final check on imports shows that
    // enabling the item never starts an import.
    s.importFormerFiles = [&] { return ++imports, false; };
    Accueil w(s);
    auto *recupgestion = w.findChild<QAction *>("recupgestion");
    dialogs.answer(Answer::Cancel);
    w.LoadDashboard();
    EXPECT_TRUE(recupgestion->isEnabled()) << "no database yet";
    // There is still no database, so the reload asks the first-run question again and takes this
    // second answer.
    dialogs.answer(Answer::No); // the example database is put in service
    w.ReloadDashboard();
    ASSERT_TRUE(QFile::exists(fx.dbPath()));
    EXPECT_FALSE(recupgestion->isEnabled());
    EXPECT_EQ(imports, 0);
}

TEST_F(DashboardTest, FirstRunNoWithoutAnExampleDatabaseSaysSo)
{
    dialogs.answer(Answer::No);
    auto w = open();
    // The report, the first-run question, then the box about the missing example.
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_TRUE(dialogs.shown[2].text.contains("\"Defbase.mdb\" est absente"));
    // The first-run dialog is gone: the box says what to do from here.
    EXPECT_FALSE(dialogs.shown[2].text.contains("OUI"));
    EXPECT_TRUE(dialogs.shown[2].text.contains("\"Créer la structure d'une nouvelle base de données\""));
    EXPECT_TRUE(dialogs.shown[2].text.contains("\"Actualisation des données\""));
    EXPECT_FALSE(QFile::exists(fx.dbPath()));
}

TEST_F(DashboardTest, AFailedRenameOfTheExampleDatabaseGivesTheFolderAndTheReason)
{
    smallSchool();
    QFile::rename(fx.dbPath(), fx.path("Defbase.mdb"));
    // Something that is not a database already bears the name.
    ASSERT_TRUE(QDir(fx.folder()).mkpath("Mabase.mdb/archives"));
    dialogs.answer(Answer::No);
    auto w = open();
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[2].title, "Opération impossible");
    EXPECT_EQ(dialogs.shown[2].text, "Le fichier \"Defbase.mdb\" n'a pas pu être renommé\n\r"
                                     "en \"Mabase.mdb\" dans le dossier du programme:\n\r"
                                     "   " + QDir::toNativeSeparators(fx.folder()) + "\n\r\n\r"
                                     "Raison: un élément nommé \"Mabase.mdb\" existe déjà dans ce dossier.");
    // After the failed rename the example must still be there for another attempt.
    EXPECT_TRUE(QFile::exists(fx.path("Defbase.mdb")));
}

TEST_F(DashboardTest, ColouredButtonsAreDrawnFlatInTheirColours)
{
    smallSchool();
    auto w = open();
    struct Case { const char *button; QColor colour; };
    const Case cases[] = {{"Bouton1", QColor(0x00, 0xFF, 0x00)}, {"Bouton3", QColor(0xFF, 0x00, 0x00)},
                          {"Bouton4", QColor(0xC0, 0x00, 0x00)}};
    for (const Case &c : cases) {
        const QImage image = w->findChild<QPushButton *>(c.button)->grab().toImage();
        // Points near the top left, halfway down and near the bottom right, all clear of the
        // border and the caption. A shaded button would differ between them.
        for (const QPoint p : {QPoint(4, 4), QPoint(4, image.height() / 2), QPoint(image.width() - 5, image.height() - 5)})
            EXPECT_EQ(image.pixelColor(p).name(), c.colour.name()) << c.button << " at " << p.x() << "," << p.y();
    }
}

TEST_F(DashboardTest, FirstRunYesCreatesAnEmptyDatabase)
{
    // Answers are used in this order, so a question added to the creation would shift all those
    // after it.
    dialogs.answer(Answer::Yes); // first run: create
    dialogs.answer(Answer::No);  // nothing to destroy
    dialogs.answer(Answer::Ok);  // create the structure
    dialogs.answer(Answer::No);  // no import
    auto w = open();
    ASSERT_TRUE(QFile::exists(fx.dbPath()));
    store::Connection c(fx.dbPath());
    EXPECT_EQ(store::countRows(c, store::t::Eleves), 0);
    EXPECT_EQ(label(*w, "nombase"), "Base de données: " + QDir::toNativeSeparators(fx.dbPath()));
    EXPECT_EQ(label(*w, "etat1"), "Aucune classe définie") << "counts wait for a reload";
}

TEST_F(DashboardTest, ASchoolWithoutPupilsGetsNoReport)
{
    fx.create();
    fx.addSchool({{"sexe_dir", 1}, {"Nom_dirlo", "M. LEROY"}});
    fx.addClass("A", "CP", "CP");
    fx.close();
    auto w = open();
    // A school and a class are enough to avoid the report; the absence of pupils is only stated in
    // the caption.
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(label(*w, "etat2"), " Aucun élève inscrit");
    EXPECT_EQ(label(*w, "etat1"), " 1 sections de classe");
    EXPECT_EQ(label(*w, "identification_ecole"),
              "  Ecole Jules Ferry\n   12 rue des Ecoles\n   69100 - VILLEURBANNE\n   Tél: 04 78 00 00 00\n"
              "   Directeur: M. LEROY");
    EXPECT_EQ(label(*w, "mailecole"), "   ecole@exemple.fr");
    EXPECT_EQ(label(*w, "clock"), "14:05:09");
    EXPECT_EQ(lines(*w, "zl1"), (QStringList{"n° Code        NOM DE LA CLASSE        Sigle", QString(45, '-'),
                                             "1 - A - CP                             CP"}));
    EXPECT_TRUE(lines(*w, "zl2").isEmpty());
}

TEST_F(DashboardTest, AForeignFileIsReportedByNameAndNeverReplaced)
{
    QFile f(fx.dbPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The space after \x04 ends the escape, and the text holds no null byte that would cut the
    // write short.
    f.write("PK\x03\x04 feuille de calcul");
    f.close();
    auto w = open();
    // A single box: the first-run question, whose answers could put another database in its place,
    // is not asked.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QDir::toNativeSeparators(fx.dbPath())));
    QFile g(fx.dbPath());
    g.open(QIODevice::ReadOnly);
    EXPECT_EQ(g.readAll(), QByteArray("PK\x03\x04 feuille de calcul"));
}

TEST_F(DashboardTest, ButtonsAndMenusChooseTheCriteriaList)
{
    smallSchool();
    auto w = open();
    // The chosen button takes capitals while the others keep small letters; seliste() gives the
    // number of the list now shown.
    QTest::mouseClick(w->findChild<QPushButton *>("Bouton3"), Qt::LeftButton);
    EXPECT_EQ(w->seliste(), 7);
    EXPECT_EQ(label(*w, "etat1"), " 3 tarifs repas");
    EXPECT_EQ(label(*w, "sel1"), "Sélection = par tarif repas");
    EXPECT_EQ(w->findChild<QPushButton *>("Bouton3")->text(), "CANTINE");
    EXPECT_EQ(w->findChild<QPushButton *>("Bouton1")->text(), "Classes");
    // After the header and the dashes, index 3 is the second tariff; its price 3.2 is written with
    // a decimal comma.
    EXPECT_EQ(lines(*w, "zl1")[3], "2 - A - Tarif normal           3,2");

    // The menu leads to the same list but also shows a message, and its captions differ by a
    // hyphen and a leading space, so the two sets of expectations cannot be merged.
    trigger(*w, "cantine");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Edition d'une liste d'élèves");
    EXPECT_EQ(label(*w, "etat1"), " 3 tarifs-repas");
    EXPECT_EQ(label(*w, "sel1"), " Sélection = par tarif repas");

    QTest::mouseClick(w->findChild<QPushButton *>("Bouton4"), Qt::LeftButton);
    // The small school has no towns, so the list holds these placeholder lines instead of a
    // header.
    EXPECT_EQ(lines(*w, "zl1"), (QStringList{"Pas de ville créée", "ou base de données vide, inexistante", ""}));
    EXPECT_EQ(label(*w, "etat1"), " Aucune commune");

    trigger(*w, "domicile");
    EXPECT_EQ(label(*w, "sel1"), "Sélection = par commune") << "as Bouton4's";

    trigger(*w, "actA");
    EXPECT_EQ(label(*w, "sel1"), "Natation: Inscrits");
    EXPECT_EQ(w->seliste(), 10);
    EXPECT_EQ(w->findChild<QPushButton *>("Bouton3")->text(), "Cantine");
}

TEST_F(DashboardTest, DoubleClickActsOnTheChosenRow)
{
    smallSchool();
    auto w = open();
    auto *zl1 = w->findChild<QListWidget *>("zl1");
    zl1->setCurrentRow(3);
    // The signal is emitted by hand, without a mouse, so the current row has to be set first as a
    // real click would.
    Q_EMIT zl1->itemDoubleClicked(zl1->item(3));
    zl1->setCurrentRow(0);
    Q_EMIT zl1->itemDoubleClicked(zl1->item(0));
    ASSERT_EQ(picks.size(), 2);
    EXPECT_EQ(std::get<0>(picks[0]), 5);
    EXPECT_EQ(std::get<1>(picks[0]), 2);
    // The header is passed on too, but without an identifier, which tells the receiver that no
    // class was chosen.
    EXPECT_FALSE(std::get<1>(picks[1]));
    EXPECT_EQ(std::get<2>(picks[1]), "n° Code        NOM DE LA CLASSE        Sigle");
    EXPECT_EQ(w->genreliste(), "DE LA CLASSE DE ");
}

TEST_F(DashboardTest, ModesFromOptionsAndMenu)
{
    smallSchool();
    auto w = open();
    // The menu item checks the matching option and explains the next step in a box, whereas a
    // click on an option changes the mode silently.
    trigger(*w, "radiation");
    EXPECT_TRUE(w->findChild<QRadioButton *>("O3")->isChecked());
    EXPECT_EQ(label(*w, "sel2"), "Sélection = Radiation d'un(e) élève");
    EXPECT_EQ(w->choix(), 3);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Demande de radiation d'un(e) élève");
    EXPECT_EQ(dialogs.shown[0].text.split("\n\r").first(), "Pour effectuer la radiation");

    QTest::mouseClick(w->findChild<QRadioButton *>("O4"), Qt::LeftButton);
    EXPECT_EQ(w->choix(), 4);
    EXPECT_EQ(label(*w, "sel2"), "Sélection = Certificat de Scolarité");
    EXPECT_EQ(dialogs.shown.size(), 1) << "an option click shows no message";

    trigger(*w, "actualisation");
    EXPECT_EQ(w->choix(), 1);
    // Object names are case-sensitive: this one has a small o, unlike O3 and O4.
    EXPECT_TRUE(w->findChild<QRadioButton *>("o1")->isChecked());
}

TEST_F(DashboardTest, ExitAsksFirstButTheHelpMenuItemDoesNot)
{
    smallSchool();
    auto w = open();
    dialogs.answer(Answer::No);
    trigger(*w, "sortiewindows");
    EXPECT_EQ(quits, 0);
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The program's own version, and no other system's name.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("TIVOLAN - Version ") + tivolan::programVersion());
    EXPECT_EQ(dialogs.shown[0].title, "Quitter TIVOLAN");
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Voulez-vous quitter TIVOLAN\nVersion ") + tivolan::programVersion() + " ?");
    EXPECT_EQ(dialogs.shown[0].buttons, Buttons::YesNo);
    dialogs.answer(Answer::Yes);
    trigger(*w, "sortiewindows");
    EXPECT_EQ(quits, 1);

    // Both windows share the fixture's counter, which goes from 1 to 2. No answer is queued, since
    // this item quits without asking.
    auto w2 = open();
    trigger(*w2, "sortie");
    EXPECT_EQ(quits, 2);
}

TEST_F(DashboardTest, AQuitThatAWindowRefusesLeavesTheDashboardRunning)
{
    smallSchool();
    auto w = open();
    w->show();
    quitRefused = true;
    auto *timer = w->findChild<QTimer *>("Timer1");
    // Tried twice, to show that one refusal leaves the exit command working and the timer running.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        dialogs.answer(Answer::Yes);
        trigger(*w, "sortiewindows");
        EXPECT_EQ(quits, attempt);
        EXPECT_TRUE(timer->isActive());
    }
    // Closing the window goes through the same quit callback but asks no question, so no answer is
    // queued; the refusal makes close() return false.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(quits, 3);

    quitRefused = false;
    dialogs.answer(Answer::Yes);
    trigger(*w, "sortiewindows");
    EXPECT_EQ(quits, 4);
}

TEST_F(DashboardTest, MenusCarryTheirCaptionsAndLaterCommandsAreDisabled)
{
    smallSchool();
    auto w = open();
    struct Item { const char *name; const char *caption; bool enabled; };
    // Captions are compared to the letter, including the trailing space of one and the double
    // space of another; the & marks the keyboard shortcut.
    const Item items[] = {
        {"creer", "&Créer la structure d'une nouvelle base de données", true},
        {"compact", "Recompacter la base de données en service ", true},
        {"saisiedonnees", "Fenêtre de &saisie des données (Table principale Elèves)", false},
        {"passage", "&Passages - Changements  de classe - Orientation des élèves", true},
        {"scolarité", "Edition d'un certificat de &Scolarité", true},
        {"appel", "Listes d'AP&PEL des élèves par classe", true},
        {"inscription", "&Inscription d'un(e) élève", false},
        {"recupgestion", "", false},
    };
    for (const auto &i : items) {
        // One of the names has an accent, so it is decoded as UTF-8 before the search.
        auto *a = w->findChild<QAction *>(QString::fromUtf8(i.name));
        ASSERT_TRUE(a) << i.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(i.caption));
        EXPECT_EQ(a->isEnabled(), i.enabled) << i.name;
    }
    EXPECT_FALSE(w->findChild<QAction *>("anonyme")->isVisible());
}
