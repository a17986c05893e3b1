/*
 * Checks the clock and calendar boxes, the help window and the about window. A clock command shows
 * one input box, parses the typed text, joins it to the other half of the current moment and hands
 * the result to a SystemTimeSetter; a recording setter and scripted answers stand in for the
 * system and the user. The help tests share one window, reached through helpWindow(), so they call
 * openHelp or showHelpNotice before looking into it and close it at the end.
 */
#include "dashboard/about_window.h"
#include "dashboard/clock_setting.h"
#include "dashboard/help_window.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::dashboard;
using tivolan::testing::ScriptedDialogs;

namespace {

// Records what would have been set, and says yes or no as told.
class RecordingSetter : public SystemTimeSetter {
public:
    // The call is recorded even when it is refused, so a test can tell a refusal by the system
    // from a command that never reached it.
    bool setDateTime(const QDateTime &moment) override
    {
        calls.append(moment);
        return accepts;
    }
    QList<QDateTime> calls;
    bool accepts = true;
};

// GoogleTest builds a new fixture for each test, so queued answers, recorded calls and the accepts
// flag do not pass from one test to the next.
class ClockSettingTest : public ::testing::Test {
protected:
    ScriptedDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(14, 5, 9))};
    RecordingSetter setter;
};

using Command = bool (*)(Dialogs &, const Clock &, SystemTimeSetter &);

TEST_F(ClockSettingTest, TimeBoxAsksWithTheCurrentTimeAndKeepsTodaysDate)
{
    // The answer has to be queued before the command runs, since the box is answered inside the
    // call.
    dialogs.type(QStringLiteral("08:30:00"));
    EXPECT_TRUE(setTimeOfDay(dialogs, clock, setter));

    ASSERT_EQ(dialogs.shown.size(), 1);
    const auto &box = dialogs.shown[0];
    EXPECT_TRUE(box.isInput);
    EXPECT_EQ(box.title, QStringLiteral("Réglage de la pendule"));
    EXPECT_EQ(box.text, QStringLiteral("Voulez-vous modifier l'heure en cours:\n\r\n\r"
                                       "      14:05:09 ?\n\r\n\r"
                                       "Format obligatoire: HH:MN:SS"));
    EXPECT_EQ(box.proposed, QStringLiteral("14:05:09"));
    // The date comes from the clock and the time from the box: 15/12/2026 with 08:30:00.
    EXPECT_EQ(setter.calls, QList<QDateTime>{QDateTime(QDate(2026, 12, 15), QTime(8, 30, 0))});
}

TEST_F(ClockSettingTest, DateBoxAsksWithTodayAndKeepsTheTimeOfDay)
{
    dialogs.type(QStringLiteral("01/09/2027"));
    EXPECT_TRUE(setDate(dialogs, clock, setter));

    ASSERT_EQ(dialogs.shown.size(), 1);
    const auto &box = dialogs.shown[0];
    EXPECT_TRUE(box.isInput);
    EXPECT_EQ(box.title, QStringLiteral("Réglage du calendrier"));
    EXPECT_EQ(box.text, QStringLiteral("Voulez-vous modifier la date en cours:\n\r\n\r"
                                       "      15/12/2026 ?\n\r\n\r"
                                       "Format obligatoire: JJ/MM/AAAA"));
    EXPECT_EQ(box.proposed, QStringLiteral("15/12/2026"));
    // The day is typed first, so 01/09/2027 is 1 September. The time of day, seconds included, is
    // the clock's 14:05:09.
    EXPECT_EQ(setter.calls, QList<QDateTime>{QDateTime(QDate(2027, 9, 1), QTime(14, 5, 9))});
}

TEST_F(ClockSettingTest, CancelledEmptyOrUnreadableAnswersChangeNothingAndSayNothing)
{
    struct Case {
        const char *name;
        Command command;
        // No value stands for a cancelled box, an empty string for a box confirmed with nothing in
        // it. The two reach the command differently but must end the same way.
        std::optional<QString> typed;
    };
    const Case cases[] = {
        {"time cancelled", &setTimeOfDay, std::nullopt},
        {"time empty", &setTimeOfDay, QString()},
        {"time blanks", &setTimeOfDay, QStringLiteral("   ")},
        {"hour 25", &setTimeOfDay, QStringLiteral("25:00:00")},
        {"time letters", &setTimeOfDay, QStringLiteral("abc")},
        {"a date as time", &setTimeOfDay, QStringLiteral("01/09/2027")},
        {"date cancelled", &setDate, std::nullopt},
        {"date empty", &setDate, QString()},
        {"31 February", &setDate, QStringLiteral("31/02/2027")},
        {"date letters", &setDate, QStringLiteral("abc")},
        {"a time as date", &setDate, QStringLiteral("08:30:00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New dialogs and a new setter for each case, so that the counts below concern this case
        // alone. The fixture's clock can be shared because it does not move.
        ScriptedDialogs boxes;
        RecordingSetter system;
        boxes.type(c.typed);
        EXPECT_FALSE(c.command(boxes, clock, system));
        EXPECT_TRUE(system.calls.isEmpty());
        EXPECT_EQ(boxes.shown.size(), 1); // the input box alone, no message after it
    }
}

TEST_F(ClockSettingTest, RefusalOfTheSystemIsSilentAndReportsNoChange)
{
    // Both answers are readable, so both commands reach the setter, which gives 2 calls. The count
    // of 2 boxes shows that no message follows a refusal.
    setter.accepts = false;
    dialogs.type(QStringLiteral("08:30:00"));
    dialogs.type(QStringLiteral("01/09/2027"));
    EXPECT_FALSE(setTimeOfDay(dialogs, clock, setter));
    EXPECT_FALSE(setDate(dialogs, clock, setter));
    EXPECT_EQ(setter.calls.size(), 2);
    EXPECT_EQ(dialogs.shown.size(), 2);
}

TEST(TypedTimeAndDate, ParsedOrRefused)
{
    // The hour may have one digit but the minutes may not: "8:30:00" is read, "12:5:00" refused.
    // Seconds may be left out and count as 0, and blanks around the text are ignored. Hour 24 is
    // refused, midnight being 00:00:00.
    const QList<QPair<QString, std::optional<QTime>>> times = {
        {QStringLiteral("14:05:09"), QTime(14, 5, 9)},
        {QStringLiteral("00:00:00"), QTime(0, 0, 0)},
        {QStringLiteral("23:59:59"), QTime(23, 59, 59)},
        {QStringLiteral("8:30:00"), QTime(8, 30, 0)},
        {QStringLiteral(" 08:30:00 "), QTime(8, 30, 0)},
        {QStringLiteral("08:30"), QTime(8, 30, 0)},
        {QStringLiteral("25:00:00"), std::nullopt},
        {QStringLiteral("24:00:00"), std::nullopt},
        {QStringLiteral("12:60:00"), std::nullopt},
        {QStringLiteral("12:00:60"), std::nullopt},
        {QStringLiteral("12:5:00"), std::nullopt},
        {QStringLiteral("12:05:09:00"), std::nullopt},
        {QStringLiteral("12-05-09"), std::nullopt},
        {QStringLiteral("120509"), std::nullopt},
        {QStringLiteral("-1:00:00"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[typed, expected] : times) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(parseTypedTime(typed), expected);
    }

    // Slash, dot or hyphen may separate the parts, but the same one must be used twice:
    // "15/12-2026" is refused. The year needs four digits and the day must exist, so 29/02 is read
    // for 2028, a leap year, and refused for 2027.
    const QList<QPair<QString, std::optional<QDate>>> dates = {
        {QStringLiteral("15/12/2026"), QDate(2026, 12, 15)},
        {QStringLiteral("1/9/2027"), QDate(2027, 9, 1)},
        {QStringLiteral("29/02/2028"), QDate(2028, 2, 29)},
        {QStringLiteral("01.09.2027"), QDate(2027, 9, 1)},
        {QStringLiteral("01-09-2027"), QDate(2027, 9, 1)},
        {QStringLiteral(" 31/12/2099 "), QDate(2099, 12, 31)},
        {QStringLiteral("31/02/2027"), std::nullopt},
        {QStringLiteral("29/02/2027"), std::nullopt},
        {QStringLiteral("31/04/2027"), std::nullopt},
        {QStringLiteral("32/01/2027"), std::nullopt},
        {QStringLiteral("15/13/2026"), std::nullopt},
        {QStringLiteral("00/12/2026"), std::nullopt},
        {QStringLiteral("15/12/26"), std::nullopt},
        {QStringLiteral("15/12-2026"), std::nullopt},
        {QStringLiteral("2026-12-15"), std::nullopt},
        {QStringLiteral("15/12/2026 08:00"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[typed, expected] : dates) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(parseTypedDate(typed), expected);
    }
}

// The real setter, run against stand-in programs: the system clock is never touched.
TEST(TimedatectlSetter, PassesOneRebuiltArgumentAndReportsTheExitStatus)
{
    // The directory holds the scripts and the file of arguments, and is deleted with its content
    // when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString argsFile = dir.filePath(QStringLiteral("args"));
    // Writes a small shell program that notes its arguments in argsFile and leaves with the given
    // status. Each argument goes on its own line between brackets, which shows whether date and
    // time arrive as one argument or two.
    auto script = [&](const char *name, int exitCode) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        // A check that does not stop the test, because the fatal form cannot be used in a lambda
        // that returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '%1'\nexit %2\n")
                    .arg(argsFile)
                    .arg(exitCode)
                    .toUtf8());
        // The file is closed before it is run: its content must be on disk, and Linux refuses to
        // execute a file still open for writing.
        f.close();
        // A new file is not executable; without this permission the program could not be started.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    };
    auto readArgs = [&] {
        QFile f(argsFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    };

    TimedatectlSetter accepting(script("accepts", 0));
    EXPECT_TRUE(accepting.setDateTime(QDateTime(QDate(2027, 9, 1), QTime(8, 5, 3))));
    // Single digits are padded to two, and the space stays inside the second pair of brackets:
    // date and time are one argument.
    EXPECT_EQ(readArgs(), QStringLiteral("[set-time]\n[2027-09-01 08:05:03]\n"));

    TimedatectlSetter refusing(script("refuses", 1));
    EXPECT_FALSE(refusing.setDateTime(QDateTime(QDate(2027, 9, 1), QTime(8, 5, 3))));

    // A program that cannot be started gives the same false as one that ends with status 1.
    TimedatectlSetter missing(dir.filePath(QStringLiteral("no-such-program")));
    EXPECT_FALSE(missing.setDateTime(QDateTime(QDate(2027, 9, 1), QTime(8, 5, 3))));
}

// ---- Help ----

QTextBrowser *helpPage()
{
    // The page is looked up again at each call, and is null as long as no help window exists.
    QWidget *w = helpWindow();
    return w ? w->findChild<QTextBrowser *>(QStringLiteral("page")) : nullptr;
}

QStringList itemTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST(Help, EachTopicNamedByTheMessagesOpensItsPageInTheOneWindow)
{
    const QStringList topics = {QStringLiteral("Orientation des élèves"), QStringLiteral("Passage de classe"),
                                QStringLiteral("Liste électorale"), QStringLiteral("Enquête statistique")};
    QWidget *first = nullptr;
    for (const QString &topic : topics) {
        SCOPED_TRACE(topic.toStdString());
        openHelp(topic);
        QWidget *w = helpWindow();
        ASSERT_NE(w, nullptr);
        // The first topic gives the reference window; the later ones must reuse it instead of
        // opening another.
        if (!first)
            first = w;
        EXPECT_EQ(w, first);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(helpPage()->documentTitle(), topic);
        EXPECT_TRUE(w->windowTitle().endsWith(topic));
        // Both lists offer the topic; the contents select the page shown.
        EXPECT_TRUE(itemTexts(w->findChild<QListWidget *>(QStringLiteral("index"))).contains(topic));
        auto *sommaire = w->findChild<QListWidget *>(QStringLiteral("sommaire"));
        ASSERT_NE(sommaire->currentItem(), nullptr);
        EXPECT_EQ(sommaire->currentItem()->text(), topic);
    }

    // An empty or unknown topic is no error: the help falls back to its contents page.
    for (const QString &none : {QString(), QStringLiteral("Rubrique inconnue")}) {
        openHelp(none);
        EXPECT_EQ(helpPage()->documentTitle(), QStringLiteral("Sommaire"));
    }
    helpWindow()->close();
}

// Every page named by the contents or the index exists, carries the title
// it is listed under, and its links lead to existing pages and anchors.
TEST(Help, PagesTitlesAndLinksHoldTogether)
{
    openHelp();
    QWidget *w = helpWindow();
    ASSERT_NE(w, nullptr);

    struct Page {
        QString title;
        QSet<QString> anchors;
        QList<QUrl> links;
    };
    QHash<QString, Page> pages; // by resource path
    // Reads a help page once and keeps its title, anchors and links under its resource path:
    // qrc:/a.html becomes ":/a.html". The fragment is not part of the path, so links to several
    // anchors share one entry. Null means the resource does not exist. The pointer leads into the
    // hash and holds only until another page is inserted, so callers use it at once.
    auto load = [&](const QUrl &url) -> const Page * {
        const QString path = QLatin1Char(':') + url.path();
        if (!pages.contains(path)) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return nullptr;
            QTextDocument doc;
            doc.setHtml(QString::fromUtf8(f.readAll()));
            Page p{doc.metaInformation(QTextDocument::DocumentTitle), {}, {}};
            // Anchors and links are kept in the character formats of the text, so each fragment of
            // each block has to be visited.
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat fmt = it.fragment().charFormat();
                    for (const QString &name : fmt.anchorNames())
                        p.anchors.insert(name);
                    // Links are made absolute against the page that holds them; a bare "#x" thus
                    // leads back to the same page.
                    if (!fmt.anchorHref().isEmpty())
                        p.links.append(url.resolved(QUrl(fmt.anchorHref())));
                }
            pages.insert(path, p);
        }
        return &pages[path];
    };
    // A link without a fragment needs only the page; with one, the page must also hold an anchor
    // of that name.
    auto reachable = [&](const QUrl &url) {
        const Page *p = load(url);
        return p && (!url.hasFragment() || p->anchors.contains(url.fragment()));
    };

    auto *sommaire = w->findChild<QListWidget *>(QStringLiteral("sommaire"));
    // Without a minimum, an empty list would skip the loop and let the test pass having checked
    // nothing.
    ASSERT_GT(sommaire->count(), 4);
    for (int i = 0; i < sommaire->count(); ++i) {
        const QUrl url = sommaire->item(i)->data(Qt::UserRole).toUrl();
        SCOPED_TRACE(url.toString().toStdString());
        // Has to stop the test on failure, since the next line uses the loaded page without
        // looking for null.
        ASSERT_TRUE(reachable(url));
        EXPECT_EQ(load(url)->title, sommaire->item(i)->text());
    }
    auto *index = w->findChild<QListWidget *>(QStringLiteral("index"));
    for (int i = 0; i < index->count(); ++i) {
        const QUrl url = index->item(i)->data(Qt::UserRole).toUrl();
        SCOPED_TRACE(index->item(i)->text().toStdString());
        EXPECT_TRUE(reachable(url));
    }
    // The loop runs over a copy because reachable() may add pages to the hash while it is being
    // read. Pages first met through a link are loaded, but their own links are not followed.
    const auto loaded = pages; // the links of every listed page
    for (const Page &p : loaded)
        for (const QUrl &link : p.links) {
            SCOPED_TRACE((p.title + QStringLiteral(" -> ") + link.toString()).toStdString());
            // Links must stay within the embedded resources; load() looks only at the path and
            // would not notice another scheme.
            EXPECT_EQ(link.scheme(), QStringLiteral("qrc"));
            EXPECT_TRUE(reachable(link));
        }
    w->close();
}

TEST(Help, IndexSearchIgnoresAccentsAndCaseAndOpensTheFirstMatch)
{
    openHelp();
    QWidget *w = helpWindow();
    auto *search = w->findChild<QLineEdit *>(QStringLiteral("recherche"));
    auto *index = w->findChild<QListWidget *>(QStringLiteral("index"));
    ASSERT_NE(search, nullptr);

    // The capitals without accent must find "électorale". Entries that do not match are hidden,
    // not removed, so the loop asks each item whether it is hidden.
    search->setText(QStringLiteral("ELECTORALE"));
    QStringList visible;
    for (int i = 0; i < index->count(); ++i)
        if (!index->item(i)->isHidden())
            visible << index->item(i)->text();
    EXPECT_EQ(visible, QStringList{QStringLiteral("Liste électorale")});

    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(helpPage()->documentTitle(), QStringLiteral("Liste électorale"));

    // Emptying the field must bring back the entries hidden by the search, so the number shown
    // equals the number held.
    search->clear();
    int shown = 0;
    for (int i = 0; i < index->count(); ++i)
        shown += index->item(i)->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, index->count());
    w->close();
}

TEST(Help, NoticeTellsHowToReachTheHelpThenOpensTheContents)
{
    ScriptedDialogs dialogs;
    showHelpNotice(dialogs);
    ASSERT_EQ(dialogs.shown.size(), 1);
    const auto &box = dialogs.shown[0];
    EXPECT_EQ(box.title, QStringLiteral("Accès aux rubriques d'aide"));
    EXPECT_EQ(box.text, QStringLiteral("Pour accéder aux rubriques d'aide à propos\n\r"
                                       "du fonctionnement de ce logiciel et de la\n\r"
                                       "base de données, il suffit de cliquer sur\n\r"
                                       "le point d'interrogation \" ? \" à partir de\n\r"
                                       "n'importe quelle fenêtre ouverte du logiciel...\n\r"
                                       "\n\r"
                                       "Vous pouvez également presser la touche de\n\r"
                                       "fonction \"F1\" sur votre clavier..."));
    EXPECT_EQ(box.icon, Icon::Information);
    EXPECT_EQ(box.buttons, Buttons::Ok);
    // The notice is answered within the call, so the help is already open on its contents when
    // showHelpNotice returns.
    ASSERT_NE(helpWindow(), nullptr);
    EXPECT_TRUE(helpWindow()->isVisible());
    EXPECT_EQ(helpPage()->documentTitle(), QStringLiteral("Sommaire"));
    helpWindow()->close();
}

// ---- About ----

TEST(About, SmallDarkRedWindowWithPictureAndContactsShownOnce)
{
    QWidget parent;
    // The second call must find the window of the first: the search by object name below has to
    // give one window, not two.
    showAbout(&parent);
    showAbout(&parent);
    const auto windows = parent.findChildren<QWidget *>(QStringLiteral("apropos"));
    ASSERT_EQ(windows.size(), 1);
    QWidget *w = windows.first();
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("A propos du logiciel TIVOLAN ..."));
    // At 15 twips to the pixel, 5715 / 15 = 381 and 6375 / 15 = 425.
    EXPECT_EQ(w->size(), QSize(381, 425)); // 5715 x 6375 twips
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0x80, 0x00, 0x00));

    auto *picture = w->findChild<QLabel *>(QStringLiteral("Picture1"));
    ASSERT_NE(picture, nullptr);
    // A picture that failed to load would leave a null pixmap in the label without any other sign.
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("     "));
    EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("Label2"))->text().contains(QStringLiteral("@example.org")));
    EXPECT_FALSE(w->findChild<QLabel *>(QStringLiteral("Label3"))->text().isEmpty());
}

} // namespace
