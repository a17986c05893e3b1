// A first start in an empty program folder: the welcome, what each of its
// choices does, and the files kept private to the user.
#include "app/display.h"
#include "app/program.h"
#include "app/program_folder.h"
#include "app/welcome.h"
#include "common/paths.h"
#include "common/platform.h"
#include "maintenance/database_files.h"
#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <sys/stat.h>

using namespace tivolan;
using tivolan::app::WelcomeChoice;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

// The permission bits of a path, asked with lstat so that a link answers for itself and not for
// its target. A path that can't be read gives -1, which equals no expected mode and leaves bits
// under the mask 077, so a missing file fails the checks as well.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type: a plain file's 0100600 becomes 0600, ready to compare with the
    // octal values in the tests.
    return int(st.st_mode & 0777);
}

// Returns void because ASSERT_TRUE needs it. A failed open leaves this helper but not the calling
// test, which runs on to its own checks. The file is closed when f goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A program on an empty folder (with the example database beside it, as
// the preparation leaves it), the welcome answered from a queue.
class FirstStartTest : public ::testing::Test {
protected:
    // The program is built in the body because it needs the example database already copied into
    // dir. By then the members with initialisers are ready, so the lambdas may count through this.
    FirstStartTest()
    {
        DbFixture example;
        example.create();
        example.addSchool();
        example.addClass("A", "CP", "CP");
        // Closed before the copy, so that no connection of the fixture still holds the file while
        // it is read.
        example.close();
        QFile::copy(example.dbPath(), dir.filePath(QStringLiteral("Defbase.mdb")));
        // The last argument stands for the folder dialog: it counts the request and returns a null
        // string, which is a user who cancels.
        program = std::make_unique<Program>(dialogs, clock, dir.path(), [] {}, documents::DocumentWindow::PrinterFactory{}, nullptr, [this] {
                                                ++foldersAsked;
                                                return QString();
                                            });
        // Each call takes the next queued choice. Once the queue is empty the answer is None,
        // which also ends a series of welcomes: a test that queues two fruitless choices sees
        // three calls.
        program->setWelcomeChooser([this] {
            ++welcomes;
            if (choices.empty())
                return WelcomeChoice::None;
            const WelcomeChoice c = choices.front();
            choices.pop_front();
            return c;
        });
        program->setAccessFileChooser([this] {
            ++accessFilesAsked;
            return QString();
        });
    }
    // Looks at the disk at each call. The example copied as Defbase.mdb doesn't count: a database
    // is in service once Mabase.mdb exists.
    bool databaseThere() const { return QFile::exists(dir.filePath(QStringLiteral("Mabase.mdb"))); }
    // The label is found by its object name and used without a check, so the dashboard must keep a
    // QLabel called nombase.
    QString nombase() const { return program->dashboard().findChild<QLabel *>("nombase")->text(); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    std::deque<WelcomeChoice> choices;
    int accessFilesAsked = 0;
    int welcomes = 0;
    int foldersAsked = 0;
    // Declared last, hence destroyed first: the program goes while the dialogs, the clock and the
    // folder it was given still exist.
    std::unique_ptr<Program> program;
};

} // namespace

TEST_F(FirstStartTest, TheWelcomeComesAloneWithNoErrorBoxAndNoWordOfAMissingFile)
{
    program->start();
    // No choice is queued, so the chooser answers None at its first call and the start must accept
    // that without asking again.
    EXPECT_EQ(welcomes, 1);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.titles().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(program->dashboard().isVisible());
    EXPECT_FALSE(nombase().contains(QStringLiteral("déplacée")));
    EXPECT_FALSE(databaseThere());
}

TEST_F(FirstStartTest, TheExampleDatabaseIsPutInServiceAndShown)
{
    choices = {WelcomeChoice::Example};
    program->start();
    EXPECT_EQ(welcomes, 1);
    EXPECT_TRUE(databaseThere());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.titles().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(program->dashboard().flags()[0]);
}

TEST_F(FirstStartTest, AnEmptyDatabaseIsCreatedWithoutQuestionsAboutAFileThatIsNotThere)
{
    choices = {WelcomeChoice::Empty};
    program->start();
    ASSERT_TRUE(databaseThere());
    // Asserted, not just expected, since the next two lines read shown[0], which needs an entry.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Base de données créée"));
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Information);
    // A connection of the test's own reads the new file: the tables must exist and hold no rows,
    // so nothing of the example's class "A" may have come along.
    store::Connection c(dir.filePath(QStringLiteral("Mabase.mdb")));
    EXPECT_EQ(store::countRows(c, store::t::Eleves), 0);
    EXPECT_EQ(store::countRows(c, store::t::Classes), 0);
}

TEST_F(FirstStartTest, AChoiceThatPutsNoDatabaseInServiceBringsTheWelcomeBack)
{
    // The Windows register's file dialog, cancelled; the MS-DOS import is
    // the menu's own, here cancelled at its folder; then later.
    choices = {WelcomeChoice::WindowsRegister, WelcomeChoice::DosFiles};
    program->start();
    // First call WindowsRegister, second DosFiles, third None from the empty queue. The two
    // counters below show that each fruitless choice did reach its own dialog, once.
    EXPECT_EQ(welcomes, 3);
    EXPECT_EQ(accessFilesAsked, 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(foldersAsked, 1);
    EXPECT_FALSE(databaseThere());
}

TEST(WelcomeWindow, OffersFourWaysWithTheExampleChosenBeforehand)
{
    app::WelcomeWindow w(QStringLiteral("/home/école/TIVOLAN"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Bienvenue dans TIVOLAN"));
    const auto ways = w.findChildren<QRadioButton *>();
    ASSERT_EQ(ways.size(), 4);
    QStringList names;
    for (auto *b : ways)
        names << b->accessibleName();
    // Compares whole lists, so the order of the four ways is fixed along with their wording.
    EXPECT_EQ(names, QStringList({QStringLiteral("Partir de la base d'exemple"), QStringLiteral("Créer une base vide"),
                                  QStringLiteral("Reprendre le registre de l'ancien logiciel Windows"),
                                  QStringLiteral("Importer les fichiers de l'ancien logiciel MS-DOS")}));
    w.show();
    // A way is already checked at opening, yet choice() must stay None until the user confirms.
    EXPECT_EQ(w.choice(), WelcomeChoice::None);
    QTest::keyClick(&w, Qt::Key_Return); // Enter takes the safe way
    EXPECT_EQ(w.choice(), WelcomeChoice::Example);

    // Each answer gets a window of its own, so that none starts from the choice left by the one
    // before.
    app::WelcomeWindow other(QStringLiteral("/tmp"));
    other.show();
    other.findChild<QRadioButton *>(QStringLiteral("fichiersdos"))->setChecked(true);
    QTest::keyClick(&other, Qt::Key_Return);
    EXPECT_EQ(other.choice(), WelcomeChoice::DosFiles);
    app::WelcomeWindow later(QStringLiteral("/tmp"));
    later.show();
    // Escape must give None even though a way is checked; None is what the fixture above uses for
    // a user who decides nothing.
    QTest::keyClick(&later, Qt::Key_Escape);
    EXPECT_EQ(later.choice(), WelcomeChoice::None);
}

TEST(PrivateFiles, AFolderFoundOpenToOthersIsClosedAndNothingElseIsTouched)
{
    QTemporaryDir tmp;
    const QDir d(tmp.path());
    for (const char *sub : {"Database", "PHOTOS/2026", "DOCUMENTS"})
        ASSERT_TRUE(d.mkpath(QString::fromLatin1(sub)));
    // One file of each kind the folder function must recognise, both at the top and in subfolders,
    // one of them two levels down.
    const QStringList own{QStringLiteral("Mabase.mdb"), QStringLiteral("Database/Copiedu15-12-26.mdb"),
                          QStringLiteral("PHOTOS/2026/12.jpg"), QStringLiteral("DOCUMENTS/Document 1.rtf"),
                          QStringLiteral("202612.cal"), QStringLiteral("GARCON.bmp")};
    for (const QString &f : own)
        writeFile(d.filePath(f));
    writeFile(d.filePath(QStringLiteral("notes-personnelles.txt")));
    // A link to something outside is never followed.
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath(QStringLiteral("ailleurs.mdb"));
    writeFile(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, d.filePath(QStringLiteral("DOCUMENTS/lien.mdb"))));
    ::chmod(QFile::encodeName(elsewhere).constData(), 0644);
    // Modes are set by hand because those of new files depend on the umask of whoever runs the
    // tests. Under 077 the files would start at 0600 and there would be nothing to change.
    for (const QString &f : own + QStringList{QStringLiteral("notes-personnelles.txt")})
        ::chmod(QFile::encodeName(d.filePath(f)).constData(), 0644);
    // The null string makes filePath return the folder itself. QTemporaryDir creates it as 0700,
    // so it has to be opened here to count among the changes.
    for (const QString &f : {QString(), QStringLiteral("Database"), QStringLiteral("PHOTOS"), QStringLiteral("PHOTOS/2026"),
                             QStringLiteral("DOCUMENTS")})
        ::chmod(QFile::encodeName(d.filePath(f)).constData(), 0755);

    QStringList problems;
    const QStringList changed = app::makeProgramFolderPrivate(tmp.path(), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // The top folder, its 4 subfolders and the 6 files of own make 11. The personal notes and the
    // link are not in the count.
    EXPECT_EQ(changed.size(), 11);
    EXPECT_EQ(modeOf(tmp.path()), 0700);
    for (const char *sub : {"Database", "PHOTOS", "PHOTOS/2026", "DOCUMENTS"})
        EXPECT_EQ(modeOf(d.filePath(QString::fromLatin1(sub))), 0700) << sub;
    for (const QString &f : own)
        EXPECT_EQ(modeOf(d.filePath(f)), 0600) << f.toStdString();
    EXPECT_EQ(modeOf(d.filePath(QStringLiteral("notes-personnelles.txt"))), 0644);
    // chmod on a link acts on its target, so a walk that followed lien.mdb would show up here as
    // 0600.
    EXPECT_EQ(modeOf(elsewhere), 0644);
    EXPECT_TRUE(app::makeProgramFolderPrivate(tmp.path()).isEmpty()) << "a second start has nothing to do";
}

TEST(PrivateFiles, TheDatabaseStaysPrivateThroughABackupARestoreAndACompaction)
{
    // As the program runs: new files closed to the others from the start.
    const mode_t before = ::umask(077);
    DbFixture fx;
    fx.create();
    fx.addSchool();
    fx.addClass("A", "CP", "CP");
    fx.addPupil("MARTIN", "Léa", "2", QDate(2020, 4, 2), "CP");
    fx.close();
    const QString folder = fx.folder();
    QDir().mkpath(folder + QStringLiteral("/Database"));
    app::makeProgramFolderPrivate(folder);
    const QString db = databasePath(folder);
    // The starting point must hold, or the later checks would say nothing about what the three
    // operations do to the mode.
    ASSERT_EQ(modeOf(db), 0600);
    FixedClock clock{QDate(2026, 12, 15)};

    ScriptedDialogs dialogs;
    // Answers are queued before the call, because the operation asks for them while it runs: first
    // the question, then the name of the copy.
    dialogs.answer(Answer::Yes);
    dialogs.type(QStringLiteral("Copie.mdb"));
    maintenance::backupDatabase(dialogs, clock, folder);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/Database/Copie.mdb")), 0600);

    dialogs.answer(Answer::Yes);
    // The same name as above, so the restore reads the copy that the backup has just written.
    dialogs.type(QStringLiteral("Copie.mdb"));
    maintenance::restoreDatabase(dialogs, clock, folder);
    EXPECT_EQ(modeOf(db), 0600);
    // The name takes its date from the fixed clock: 15 December 2026 gives 15-12-26. As modeOf
    // gives -1 for a missing file, this also proves that the restore leaves that file behind.
    EXPECT_EQ(modeOf(folder + QStringLiteral("/Database/Basedu15-12-26.mdb")), 0600);

    dialogs.answer(Answer::Yes);
    maintenance::compactDatabase(dialogs, clock, folder);
    EXPECT_EQ(modeOf(db), 0600);
    // Looks at whatever lies at the top of the folder, including files the operations may have
    // left under names the test doesn't know. Only the bits for group and others matter: 0600 and
    // 0700 give 0, 0644 would give 044.
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_EQ(modeOf(info.filePath()) & 077, 0) << info.fileName().toStdString();
    ::umask(before);
}

TEST(NoDisplay, TheMessageIsFrenchAndGivesTheVirtualScreen)
{
    // The three empty arguments are what can point to a display. With none of them the full
    // message comes back, the program's path repeated in both commands it suggests.
    const QString none = app::missingDisplay(QStringLiteral("/usr/bin/tivolan"), {}, {}, {});
    EXPECT_EQ(none, QStringLiteral(
                        "TIVOLAN ne peut pas ouvrir sa fenêtre : aucun écran graphique n'est disponible (variable "
                        "DISPLAY vide).\nPour lancer TIVOLAN dans un écran virtuel :\n"
                        "  xvfb-run -a -s \"-screen 0 1280x1024x24\" /usr/bin/tivolan\n"
                        "Les actions en ligne de commande n'ont pas besoin d'écran : voir « /usr/bin/tivolan --help ».\n"));
    // Each of the three values is enough by itself: one is given at a time, and an empty text
    // means the start may go on.
    EXPECT_TRUE(app::missingDisplay(QStringLiteral("tivolan"), QStringLiteral("offscreen"), {}, {}).isEmpty());
    EXPECT_TRUE(app::missingDisplay(QStringLiteral("tivolan"), {}, QStringLiteral(":0"), {}).isEmpty());
    EXPECT_TRUE(app::missingDisplay(QStringLiteral("tivolan"), {}, {}, QStringLiteral("wayland-0")).isEmpty());
    // A path with a space comes back in quotes so that the command can be pasted into a shell,
    // whereas /usr/bin/tivolan above stays bare. startsWith leaves the end of the message free.
    EXPECT_TRUE(app::noDisplayMessage(QStringLiteral("/opt/mon école/tivolan"), QStringLiteral(":7"))
                    .startsWith(QStringLiteral("TIVOLAN ne peut pas ouvrir sa fenêtre : l'écran graphique « :7 » ne "
                                               "répond pas.\nPour lancer TIVOLAN dans un écran virtuel :\n"
                                               "  xvfb-run -a -s \"-screen 0 1280x1024x24\" \"/opt/mon école/tivolan\"\n")));
}
