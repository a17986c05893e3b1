// Start-up when the register is not simply there: another TIVOLAN on the same
// folder, a database locked by another program, a database left whole by an
// interrupted operation.
#include "app/instance_lock.h"
#include "app/program.h"
#include "maintenance/database_files.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tivolan;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

TEST(InstanceLock, ASecondTivolanOnTheSameFolderSaysSoAndStops)
{
    QTemporaryDir folder;
    ScriptedDialogs first;
    InstanceLock running;
    ASSERT_TRUE(running.take(first, folder.path()));
    EXPECT_TRUE(first.shown.isEmpty());

    // The lock is held (by a live process): a second start is refused.
    ScriptedDialogs second;
    InstanceLock again;
    EXPECT_FALSE(again.take(second, folder.path()));
    ASSERT_EQ(second.shown.size(), 1);
    EXPECT_EQ(second.shown[0].title, "TIVOLAN est déjà ouvert");
    EXPECT_TRUE(second.shown[0].text.contains(QDir::toNativeSeparators(folder.path())));

    running = InstanceLock();
    ScriptedDialogs third;
    EXPECT_TRUE(again.take(third, folder.path()));
}

TEST(StartUp, ADatabaseLockedElsewhereIsInUseNotDamaged)
{
    DbFixture fx;
    fx.create();
    fx.addSchool();
    fx.close();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fx.dbPath()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QByteArray before = [&] {
        QFile f(fx.dbPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ScriptedDialogs d;
    FixedClock clock(QDate(2026, 12, 15));
    Program program(d, clock, fx.folder(), [] {});
    program.start();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(d.shown.size(), 1);
    EXPECT_EQ(d.shown[0].title, "Base de données en cours d'utilisation");
    EXPECT_EQ(d.shown[0].icon, Icon::Critical);
    EXPECT_FALSE(d.shown[0].text.contains("endommagé"));
    EXPECT_FALSE(d.shown[0].text.contains("Déplacez ou renommez"));
    QFile f(fx.dbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Mabase.mdb missing, a whole one left as Mabase.BAK by an interrupted
// compaction: offered back before the status report, and the dashboard
// then shows it.
TEST(StartUp, AnInterruptedOperationsDatabaseIsOfferedBackFirst)
{
    DbFixture fx;
    fx.create();
    fx.addSchool();
    fx.addPupil("MARTIN", "Léa", "2", QDate(2020, 4, 2), "CE1");
    fx.close();
    ASSERT_TRUE(QFile::rename(fx.dbPath(), fx.path("Mabase.BAK")));
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    FixedClock clock(QDate(2026, 12, 15));
    Program program(d, clock, fx.folder(), [] {});
    program.start();
    ASSERT_EQ(d.shown.size(), 1);
    EXPECT_EQ(d.shown[0].title, "Base de données à remettre en service");
    EXPECT_EQ(d.shown[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(QFile::exists(fx.dbPath()));
    EXPECT_EQ(program.dashboard().findChild<QLabel *>("etat2")->text(), " 1 élèves inscrits");
}
