// The agenda window driven through its own widgets.

#include "agenda/agendagrid.h"
#include "agenda/agendawindow.h"
#include "agenda/editiondialog.h"
#include "common/fit.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::agenda;
using tivolan::testing::ScriptedDialogs;

namespace {

// Drives the agenda window by events sent to its named widgets, then reads back captions, state,
// grid image and note files. The fixture opens it on a temporary folder with the clock at 17
// September 2007, and replaces the note editor by a function that records each call here and
// returns a prepared answer, so no dialog waits for a user. Messages are collected in
// dialogs.shown. A test calls open() before using any helper that reaches into the window. Three
// tests at other points need no window: row arithmetic, screen resolution and the real edit
// dialog.
struct EditorCall {
    QString dateText;
    QString note;
};

// GoogleTest builds a new fixture for each test, so the folder, clock, recorded messages and
// editor calls start afresh each time.
class AgendaWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    FixedClock clock{QDate(2007, 9, 17)};
    // The fixture never shows the dashboard; the Sortie test relies on finding it hidden.
    QWidget dashboard;
    // A QPointer turns null by itself when the window is destroyed, which lets a test see the
    // deletion and keeps TearDown from deleting twice.
    QPointer<AgendaWindow> window;
    // What the note editor is asked and what it answers.
    QList<EditorCall> editorCalls;
    // No value stands for Annuler and leaves the note alone; an empty string is an answer and
    // removes the note.
    std::optional<QString> editorAnswer;

    void open(std::function<void()> help = {})
    {
        window = showAgenda(&dashboard, dialogs, clock, dir.path(), std::move(help));
        // This assertion leaves open() only, not the calling test, but it keeps the next line from
        // using a null window.
        ASSERT_TRUE(window);
        // The function captures the fixture, so the window must not outlive it. It is set right
        // after opening, before a click can ask for the real editor.
        window->setNoteEditor([this](QWidget *, const QString &date, const QString &note) {
            editorCalls.append({date, note});
            return editorAnswer;
        });
    }

    // The window goes first, while the dialogs, clock and dashboard it was given still exist.
    // Deleting a null pointer does nothing, so a window already gone is no problem.
    void TearDown() override { delete window; }

    // A missing widget is reported by name and null is returned; EXPECT is used because ASSERT
    // cannot leave a function that returns a value.
    template <typename T = QWidget>
    T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    // A label is tried first, then a button, so tests can read either kind of caption by name
    // alone.
    QString text(const char *name) const
    {
        if (auto *label = window->findChild<QLabel *>(QString::fromLatin1(name)))
            return label->text();
        return child<QPushButton>(name)->text();
    }

    QScrollBar *scroll() const { return child<QScrollBar>("HScroll1"); }
    QWidget *grid() const { return child("P2"); }

    // The event goes straight to the target and is handled before this returns, without moving the
    // real pointer. A move carries no button; a press or release carries it both as cause and as
    // state.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
               QWidget *target = nullptr)
    {
        if (!target)
            target = grid();
        QMouseEvent event(type, pos, target->mapToGlobal(pos), button,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button),
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void moveTo(QPoint pos) { mouse(QEvent::MouseMove, pos); }
    // The move comes first, as with a real mouse, so the current row and caption already belong to
    // this place when the button goes down.
    void click(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        moveTo(pos);
        mouse(QEvent::MouseButtonPress, pos, button);
        mouse(QEvent::MouseButtonRelease, pos, button);
    }
    // Height +6 is inside the row's text band, and 380 lies well between the column rules at 277
    // and 499.
    static QPoint noteOf(int row) { return {380, RowTop(row) + 6}; }

    // A missing file and an empty one both give an empty array, so tests about deletion ask
    // QFile::exists instead.
    QByteArray fileBytes(const QString &name) const
    {
        QFile f(QDir(dir.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(AgendaWindowTest, OpensOnTodaysMonth)
{
    open();
    EXPECT_EQ(window->objectName(), QStringLiteral("agenda"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Calendrier - Agenda de janvier 1900 à décembre 2099"));
    for (const char *name : {"lbMoisTitre", "lbAnneeTitre", "P2", "Picture1", "HScroll1", "Command1",
                             "Command2", "Command3"})
        EXPECT_TRUE(window->findChild<QWidget *>(QString::fromLatin1(name))) << name;
    for (const char *name : {"Sortie", "aidagenda", "mnuMenu", "mnuOptions", "mnuLignesHoriz",
                             "mnuImprimer", "mnuAPropos", "mnuQuitter"})
        EXPECT_TRUE(window->findChild<QAction *>(QString::fromLatin1(name))) << name;

    EXPECT_EQ(grid()->size(), QSize(526, 458));
    EXPECT_EQ(text("lbMoisTitre"), QStringLiteral("SEPTEMBRE"));
    EXPECT_EQ(text("lbAnneeTitre"), QStringLiteral("2007"));
    EXPECT_EQ(text("Command2"), QStringLiteral("Septembre 2007"));
    EXPECT_EQ(text("Command1"), QStringLiteral("Retour"));
    EXPECT_FALSE(child("Command1")->isEnabled());
    // The bar counts months from January 1900: (2007 - 1900) * 12 + 8 = 1292 for September. Its
    // 200 years make 2400 months, hence the maximum of 2399.
    EXPECT_EQ(scroll()->value(), 1292);
    EXPECT_EQ(scroll()->maximum(), 2399);
    EXPECT_EQ(scroll()->pageStep(), 12);
    EXPECT_TRUE(window->state().linesOption);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // One agenda at a time.
    EXPECT_EQ(showAgenda(&dashboard, dialogs, clock, dir.path()), window.data());
}

// The trailing blanks of the month titles are part of the comparison, and the widths differ:
// "JANVIER  " has nine characters, "OCTOBRE " eight.
struct ScrollCase {
    int value;
    const char16_t *month, *year, *caption;
};

TEST_F(AgendaWindowTest, ScrollValueChoosesTheMonthAndRetourComesBack)
{
    open();
    const ScrollCase cases[] = {
        {0, u"JANVIER  ", u"1900", u"Janvier 1900"},
        {2399, u"DÉCEMBRE ", u"2099", u"Décembre 2099"},
        {1293, u"OCTOBRE ", u"2007", u"Octobre 2007"},
        {1297, u"FÉVRIER  ", u"2008", u"Février 2008"},
    };
    // Value 1297 is 108 * 12 + 1, so year 1900 + 108 = 2008 and the second month. None of the
    // values is the current month, so Retour is enabled for each.
    for (const ScrollCase &c : cases) {
        scroll()->setValue(c.value);
        EXPECT_EQ(text("lbMoisTitre"), QString::fromUtf16(c.month)) << c.value;
        EXPECT_EQ(text("lbAnneeTitre"), QString::fromUtf16(c.year)) << c.value;
        EXPECT_EQ(text("Command2"), QString::fromUtf16(c.caption)) << c.value;
        EXPECT_TRUE(child("Command1")->isEnabled()) << c.value;
    }

    // January 1900: its first row is a blue holiday.
    scroll()->setValue(0);
    EXPECT_EQ(window->state().displayedYear, 1900);
    const QImage image = window->gridImage();
    int blue = 0;
    // The area is the day column, left of the rule at 54. Any blue pixel will do, since the row's
    // texts are checked elsewhere.
    for (int x = 5; x < 54; ++x)
        for (int y = RowTop(1) + 1; y < RowTop(1) + 14; ++y)
            blue += image.pixelColor(x, y) == HolidayBlue;
    EXPECT_GT(blue, 0);

    // A page step is one year.
    scroll()->setValue(ScrollValueOf(1, 2007));
    scroll()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(window->state().displayedMonth, 1);
    EXPECT_EQ(window->state().displayedYear, 2008);

    // Retour reads the clock again for the month it shows.
    clock.set(QDateTime(QDate(2007, 10, 2), QTime(9, 0)));
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(window->state().displayedMonth, 10);
    EXPECT_EQ(window->state().displayedYear, 2007);
    EXPECT_EQ(scroll()->value(), ScrollValueOf(10, 2007));
    EXPECT_FALSE(child("Command1")->isEnabled());
    EXPECT_EQ(text("lbMoisTitre"), QStringLiteral("OCTOBRE "));
}

TEST_F(AgendaWindowTest, ArrowKeysOnTheScrollBarGoBackAndForward)
{
    open();
    struct KeyCase { Qt::Key key; int month, year; };
    const KeyCase cases[] = {
        {Qt::Key_Left, 8, 2007},   {Qt::Key_Up, 8, 2007},       {Qt::Key_Right, 10, 2007},
        {Qt::Key_Down, 10, 2007},  {Qt::Key_PageUp, 9, 2006},   {Qt::Key_PageDown, 9, 2008},
        {Qt::Key_Home, 1, 1900},   {Qt::Key_End, 12, 2099},
    };
    for (const KeyCase &c : cases) {
        // Going back to September 2007 before each key keeps the steps from adding up. Page keys
        // move 12 months; Home and End go to the ends of the range.
        scroll()->setValue(ScrollValueOf(9, 2007));
        QTest::keyClick(scroll(), c.key);
        EXPECT_EQ(window->state().displayedMonth, c.month) << QKeySequence(c.key).toString().toStdString();
        EXPECT_EQ(window->state().displayedYear, c.year) << QKeySequence(c.key).toString().toStdString();
    }
}

TEST_F(AgendaWindowTest, EveryDayAndSaintCaptionOfAYearFitsTheInformationStrip)
{
    open();
    auto *strip = child<QPushButton>("Command2");
    // The font it is drawn in, against the room the button gives its text.
    const auto fits = [&] {
        return QFontMetricsF(strip->font()).horizontalAdvance(strip->text()) <= textRoom(strip);
    };
    int days = 0;
    for (int month = 1; month <= 12; ++month) {
        scroll()->setValue(ScrollValueOf(month, 2007));
        // Rows past the month's end give no day caption, so the loop stops at the last real day.
        const int dim = window->state().daysInDisplayedMonth();
        for (int day = 1; day <= dim; ++day, ++days) {
            for (int x : {380, 120}) { // the day over its note, its saint over the feasts
                moveTo({x, RowTop(day) + 6});
                EXPECT_TRUE(fits()) << strip->text().toStdString();
                EXPECT_TRUE(strip->toolTip().isEmpty()) << strip->toolTip().toStdString();
                // A caption may shrink to fit, but not below 7.5 points.
                EXPECT_GE(QFontInfo(strip->font()).pointSizeF(), 7.5) << strip->text().toStdString();
            }
        }
    }
    // 2007 is no leap year; the count proves that the loops really visited each of its days.
    EXPECT_EQ(days, 365);
    scroll()->setValue(ScrollValueOf(9, 2007));
    moveTo(noteOf(16));
    EXPECT_EQ(strip->text(), QStringLiteral("Dimanche 16 Septembre 2007"));
}

TEST_F(AgendaWindowTest, DraggingTheThumbMovesOnlyTheTitles)
{
    open();
    // Holding the slider down makes the next line a drag: the position changes, while the month
    // shown waits for the release.
    scroll()->setSliderDown(true);
    scroll()->setSliderPosition(0);
    EXPECT_EQ(text("lbMoisTitre"), QStringLiteral("JANVIER  "));
    // While dragging, the year carries a leading blank; after the release it is set without one.
    EXPECT_EQ(text("lbAnneeTitre"), QStringLiteral(" 1900"));
    EXPECT_EQ(text("Command2"), QStringLiteral("Janvier 1900"));
    EXPECT_EQ(window->state().displayedYear, 2007);
    EXPECT_FALSE(child("Command1")->isEnabled());

    // Letting go turns the position into the bar's value, and only then does the grid change
    // month.
    scroll()->setSliderDown(false);
    EXPECT_EQ(window->state().displayedYear, 1900);
    EXPECT_EQ(text("lbAnneeTitre"), QStringLiteral("1900"));
    EXPECT_TRUE(child("Command1")->isEnabled());
}

TEST_F(AgendaWindowTest, MouseOverTheGridShowsDetails)
{
    open();
    // The arrow cursor marks the places where a left click opens the editor.
    struct MoveCase {
        QPoint pos;
        const char16_t *caption;
        bool upArrow;
        int row;
    };
    // At x = 278, just past the rule at 277, the day's caption already shows but the arrow does
    // not. Height 10 is in the header and still counts as row 1; x = 510 is in the week column,
    // which has no details.
    const MoveCase cases[] = {
        {noteOf(17), u"Lundi 17 Septembre 2007", true, 17},
        {{278, RowTop(17) + 6}, u"Lundi 17 Septembre 2007", false, 17}, // caption edge
        {{120, RowTop(17) + 6}, u"Renaud", false, 17},
        {{10, RowTop(1) + 6}, u"Gilles", false, 1},
        {noteOf(31), u"Septembre 2007", false, 31}, // past the month's end
        {{120, RowTop(31) + 6}, u"Septembre 2007", false, 31},
        {{380, 10}, u"Septembre 2007", false, 1},
        {{510, RowTop(17) + 6}, u"Septembre 2007", false, 17},
    };
    // One window serves all the cases in this order, so those expecting "Septembre 2007" also
    // prove that an earlier day or saint is cleared. The current row follows the pointer even
    // there.
    for (const MoveCase &c : cases) {
        moveTo(c.pos);
        EXPECT_EQ(text("Command2"), QString::fromUtf16(c.caption)) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(grid()->cursor().shape() == Qt::UpArrowCursor, c.upArrow) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(window->state().currentRow, c.row) << c.pos.x() << "," << c.pos.y();
    }
}

TEST(AgendaRows, CurrentRowFromTheHeight)
{
    // Row r spans the heights from 14r + 5 to 14r + 18 (rounded).
    const std::pair<double, int> cases[] = {
        {19, 1}, {32, 1}, {32.5, 2}, {33, 2}, {452, 31}, {453, 32}, {18, 1}, {5, 2},
    };
    // The result is not held to the grid: 453 gives row 32, and above row 1 the height 18 gives 1
    // but 5 gives 2. A caller has to check the range itself.
    for (const auto &[y, row] : cases)
        EXPECT_EQ(CurrentRowAt(y), row) << y;
}

TEST_F(AgendaWindowTest, ClickInTheNoteColumnEditsTheDaysNote)
{
    open();
    // The blanks around the answer must be gone from the file.
    editorAnswer = QStringLiteral("  Réunion des parents ");
    click(noteOf(17));
    ASSERT_EQ(editorCalls.size(), 1);
    EXPECT_EQ(editorCalls[0].dateText, QStringLiteral("Lundi 17 Septembre 2007"));
    EXPECT_EQ(editorCalls[0].note, QString());
    const QByteArray file = fileBytes(QStringLiteral("200709.cal"));
    // The file has 31 lines ended by CR LF, even for a month of 30 days, with the note on the line
    // of its day. The letter é is the single byte E9, not UTF-8.
    QByteArray expected;
    for (int r = 1; r <= 31; ++r)
        expected += QByteArray(r == 17 ? "R\xE9union des parents" : "") + "\r\n";
    EXPECT_EQ(file, expected);
    // The redraw shows the note read back from the file.
    EXPECT_EQ(window->state().notes.slots[17].trimmed(), QStringLiteral("Réunion des parents"));
    EXPECT_FALSE(window->state().notes.fileAbsent);

    // Annuler keeps the note; emptying it deletes the month's file.
    editorAnswer = std::nullopt;
    click(noteOf(17));
    EXPECT_EQ(editorCalls.last().note, QStringLiteral("Réunion des parents"));
    EXPECT_EQ(fileBytes(QStringLiteral("200709.cal")), file);
    editorAnswer = QString();
    click(noteOf(17));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("200709.cal"))));
}

TEST_F(AgendaWindowTest, ClicksOutsideANotesPlaceOpenNothing)
{
    open();
    // With a real text as answer, an editor opened by mistake would also leave a file behind,
    // which the folder check would see.
    editorAnswer = QStringLiteral("x");
    click(noteOf(31));                   // past the end of September
    click({120, RowTop(17) + 6});        // feast column
    click({278, RowTop(17) + 6});        // on the column's edge
    click(noteOf(17), Qt::MiddleButton); // not the left button
    EXPECT_TRUE(editorCalls.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    editorAnswer = std::nullopt; // Annuler in a month without notes
    click(noteOf(3));
    EXPECT_EQ(editorCalls.size(), 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(AgendaWindowTest, RightClickMenuAndItsItems)
{
    open();
    auto *menu = child<QMenu>("mnuMenu");
    // The menu is visible as soon as the click returns, so it opens without blocking. It is hidden
    // again before the items are triggered directly.
    click(noteOf(5), Qt::RightButton);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    EXPECT_TRUE(editorCalls.isEmpty());

    // Lignes switches the horizontal rules off and on.
    const QPoint rule(450, RowTop(5));
    EXPECT_EQ(window->gridImage().pixelColor(rule), RowBlack);
    child<QAction>("mnuLignesHoriz")->trigger();
    EXPECT_FALSE(window->state().linesOption);
    EXPECT_EQ(window->gridImage().pixelColor(rule), QColor(Qt::white));
    child<QAction>("mnuLignesHoriz")->trigger();
    EXPECT_EQ(window->gridImage().pixelColor(rule), RowBlack);

    child<QAction>("mnuImprimer")->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Calendrier"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Fonction non implémentée !"));
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Exclamation);

    child<QAction>("mnuQuitter")->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(AgendaWindowTest, InstructionsAndAbout)
{
    open();
    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    const QString about = QStringLiteral("Calendrier perpétuel et agenda de janvier 1900 à décembre 2099");
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Mode d'Emploi - ") + about);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("- Cliquez le bouton Droit de la souris pour obtenir le MENU flottant.\r\n\r\n"
                             "- Cliquez le bouton Gauche de la souris, dans la colonne MESSAGES,   \r\n"
                             "  pour Créer, Modifier ou Supprimer un message.\r\n\r\n"
                             "- Cliquez le bouton RETOUR pour afficher le mois courant.\r\n\r\n"
                             "* Ligne Rouge = Aujourd'hui\r\n"
                             "* Lignes bleues = Jours Fériés\r\n"
                             "* Ligne verte = Aujourd'hui est un jour férié\r\n\r\n"));
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Information);

    // The top left pixel of the grid is a hidden spot for the About box.
    click({0, 0});
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("Calendrier"));
    EXPECT_EQ(dialogs.shown[1].text, about);
    EXPECT_EQ(dialogs.shown[1].buttons, Buttons::Ok);

    // The same at the corner of the window itself, outside the grid.
    QWidget *form = grid()->parentWidget();
    mouse(QEvent::MouseButtonRelease, {0, 0}, Qt::LeftButton, form);
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[2].text, about);
    // One pixel to the right, nothing more is shown.
    mouse(QEvent::MouseButtonRelease, {1, 0}, Qt::LeftButton, form);
    EXPECT_EQ(dialogs.shown.size(), 3);
}

TEST_F(AgendaWindowTest, SortieClosesAndBringsTheDashboardForward)
{
    // Even a dashboard hidden meanwhile comes back.
    open();
    ASSERT_FALSE(dashboard.isVisible());
    child<QAction>("Sortie")->trigger();
    // No event loop runs here to carry out the deferred deletion, so it is forced; without this
    // the pointer would not be null yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(dashboard.isVisible());
    // Activation is up to the window system and may come late, hence the wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dashboard));

    // Choosing the agenda again opens a new window.
    open();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(AgendaWindowTest, HelpItemCallsHelpOrStaysDisabled)
{
    open();
    EXPECT_FALSE(child<QAction>("aidagenda")->isEnabled());
    // While an agenda is open, showAgenda returns that same window, so it must go before one with
    // a help function can be made.
    delete window;

    int calls = 0;
    open([&] { ++calls; });
    auto *help = child<QAction>("aidagenda");
    EXPECT_TRUE(help->isEnabled());
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->trigger();
    EXPECT_EQ(calls, 1);
    window->activateWindow();
    // A shortcut works only in the active window, so F1 must wait for the activation. The second
    // call comes from the key, the first from the trigger.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F1);
    EXPECT_EQ(calls, 2);
}

TEST(AgendaOpening, LowResolutionIsReportedButNotBlocking)
{
    ScriptedDialogs dialogs;
    // 600 is the smallest height accepted without a message, 599 the first that is reported.
    CheckScreenResolution(dialogs, 600);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    CheckScreenResolution(dialogs, 599);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("TIVOLAN"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Ce Programme nécessite une résolution de 800 X 600 minimum."));
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);
}

TEST(EditionDialog, ShowsTheDateAndReturnsTheTypedNote)
{
    EditionDialog dialog(QStringLiteral("Lundi 17 Septembre 2007"), QStringLiteral("Réunion"));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("Edition"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Agenda - Dates importantes"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Edition d'un message pour le :"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
              QStringLiteral("Lundi 17 Septembre 2007"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("Label3"))->text(),
              QStringLiteral("(30 caractères max.)"));
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("Command2"));
    ASSERT_TRUE(edit && ok && cancel);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(edit->maxLength(), 30);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Réunion"));

    // Typing replaces the selected note; the box takes 30 characters at most.
    QTest::keyClicks(edit, QStringLiteral("Conseil des maitres et reunion!"));
    // The typed text has 31 characters, so the final exclamation mark is dropped.
    EXPECT_EQ(dialog.text(), QStringLiteral("Conseil des maitres et reunion"));

    // Characters a note file cannot hold are refused as they are typed.
    edit->clear();
    // Each character travels as the text of its own key event, so those without a matching key
    // constant can be typed too.
    for (const QChar c : QStringLiteral("Fête → Œuvre Łódź 5 €")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    // The arrow, Ł and ź are refused; the two blanks around the arrow stay. Œ and € are kept:
    // Windows-1252 has them, Latin-1 does not.
    EXPECT_EQ(dialog.text(), QStringLiteral("Fête  Œuvre ód 5 €"));

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);

    // The same dialog serves again after OK; this spy starts now and counts Annuler alone.
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 1);
}
