// The register survives a full disk and never writes through a link: backup,
// restore, example database and the former files' conversion fail with a
// clear message and leave every file as it was.
#include "common/file_seam.h"
#include "maintenance/database_files.h"
#include "maintenance/former_import.h"
#include "maintenance/recovery.h"
#include "store/database_copy.h"
#include "store/writers.h"
#include "support/files.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/sqlite_seam.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

using namespace tivolan;
using tivolan::testing::contents;
using tivolan::testing::writeFile;
using tivolan::testing::ScriptedDialogs;
using tivolan::testing::DbFixture;
using tivolan::testing::installSqliteSeam;

namespace {

const FixedClock kClock(QDate(2026, 12, 15));

void makeDb(const QString &path, const QString &mark, int pupils = 0)
{
    store::Connection::create(path);
    store::Connection c(path);
    c.transaction([&] {
        store::insertRow(c, store::t::Classes, {{"Code_Classe", "A"}, {"Nom_Classe", mark}});
        for (int i = 0; i < pupils; ++i)
            store::insertRow(c, store::t::Eleves, {{"NOMS", QStringLiteral("ÉLÈVE %1").arg(i)}, {"Prénoms", "Zoé"},
                                                   {"Adresse", QString(50, QLatin1Char('x'))}, {"Observations", QString(60, QLatin1Char('y'))}});
    });
}

// Every file below a folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QLatin1String("remplissage")))
            files.insert(QDir(folder).relativeFilePath(path), contents(path));
    }
    return files;
}

// A program folder on a disk that fills up: a small tmpfs where this process
// may mount one, otherwise the write budget of the file seams (SQLite's own
// writes included).
class FullDisk : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        installSqliteSeam();
        folder_ = dir_.filePath(QStringLiteral("ecole"));
        QDir().mkpath(folder_);
        if (GetParam()) {
#ifdef Q_OS_LINUX
            mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, "size=2m") == 0;
#endif
            if (!mounted_)
                GTEST_SKIP() << "no tmpfs can be mounted here; the seam variant covers the full disk";
        }
        QDir(folder_).mkdir(QStringLiteral("Database"));
    }
    void TearDown() override
    {
        seam::setWriteBudget(-1);
#ifdef Q_OS_LINUX
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
#endif
    }
    // Leaves about `free` bytes for what follows.
    void fill(qint64 free)
    {
        if (!mounted_) {
            seam::setWriteBudget(free);
            return;
        }
        QFile filler(path(QStringLiteral("remplissage")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'z');
        while (filler.write(block) == block.size() && filler.flush())
            ;
        filler.close();
        filler.resize(std::max<qint64>(0, filler.size() - free));
    }
    QString path(const QString &relative) const { return QDir(folder_).filePath(relative); }
    QString folder() const { return folder_; }

    QTemporaryDir dir_;
    QString folder_;
    bool mounted_ = false;
};

void expectFullDiskMessage(const ScriptedDialogs &d)
{
    ASSERT_FALSE(d.shown.isEmpty());
    EXPECT_EQ(d.shown.last().icon, Icon::Critical);
    EXPECT_TRUE(d.shown.last().text.contains(QStringLiteral("le disque est plein"))) << d.shown.last().text.toStdString();
}

TEST_P(FullDisk, BackupLeavesNoCutShortCopy)
{
    makeDb(path("Mabase.mdb"), "service", 1500);
    makeDb(path("Database/Sauvegarde.mdb"), "ancienne copie");
    const auto before = snapshot(folder());
    fill(64 * 1024);
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    d.type("Sauvegarde.mdb");
    d.answer(Answer::Yes); // replace the older copy
    maintenance::backupDatabase(d, kClock, folder());
    seam::setWriteBudget(-1);
    expectFullDiskMessage(d);
    EXPECT_EQ(snapshot(folder()), before);
}

TEST_P(FullDisk, RestoreLeavesTheDatabaseInServiceAsItWas)
{
    makeDb(path("Mabase.mdb"), "service", 1500);
    makeDb(path("Database/Copie.mdb"), "copie", 1500);
    const auto before = snapshot(folder());
    fill(64 * 1024);
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    d.type("Copie.mdb");
    EXPECT_FALSE(maintenance::restoreDatabase(d, kClock, folder()).reload);
    seam::setWriteBudget(-1);
    expectFullDiskMessage(d);
    EXPECT_EQ(snapshot(folder()), before);
}

// A compaction stopped by a full disk leaves nothing behind, so that the
// next one, with room again, is not blocked.
TEST_P(FullDisk, CompactionLeavesNothingAndTheNextOneRuns)
{
    makeDb(path("Mabase.mdb"), "service", 1500);
    const auto before = snapshot(folder());
    fill(64 * 1024);
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    EXPECT_FALSE(maintenance::compactDatabase(d, kClock, folder()).reload);
    seam::setWriteBudget(-1);
    expectFullDiskMessage(d);
    EXPECT_EQ(snapshot(folder()), before);
    QFile::remove(path("remplissage"));
    ScriptedDialogs again;
    again.answer(Answer::Yes);
    EXPECT_TRUE(maintenance::compactDatabase(again, kClock, folder()).reload) << again.shown.last().text.toStdString();
}

TEST_P(FullDisk, ConversionKeepsThePreviousConvertedFile)
{
    store::Connection::create(path("Mabase.mdb"));
    QDir(folder()).mkdir("TIVOLDOS");
    QByteArray fichier;
    for (int i = 0; i < 600; ++i)
        fichier += "\"2A0LN1\",\"DUPONT\",\"Zo\x82\",\"150392\",,,,,\"02/09/98\",," + QByteArray(450, ' ') + "\r\n";
    writeFile(path("TIVOLDOS/FICHIER"), fichier);
    writeFile(path("Database/FICHIER.txt"), "conversion précédente");
    const auto before = snapshot(folder());
    fill(64 * 1024);
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    d.answer(Answer::Ok);
    d.answer(Answer::Ok);
    d.answer(Answer::Ok);
    struct : documents::DocumentSink {
        void ShowDocument(const QString &) override {}
    } sink;
    const auto out = maintenance::recupgestion(d, sink, folder(), path("TIVOLDOS"));
    seam::setWriteBudget(-1);
    EXPECT_FALSE(out.converted);
    expectFullDiskMessage(d);
    EXPECT_EQ(snapshot(folder()), before);
}

INSTANTIATE_TEST_SUITE_P(Disk, FullDisk, ::testing::Values(true, false),
                         [](const auto &info) { return std::string(info.param ? "tmpfs" : "seam"); });

#ifdef Q_OS_UNIX
// A link planted under the name a copy is written to: its target outside
// the folder is never written; the example's copy replaces the link itself,
// a backup or a restore's safety copy never takes a name that is taken.
TEST(Links, ACopyReplacesALinkAndNeverWritesThroughIt)
{
    enum Op { Backup, Restore, Example };
    for (const Op op : {Backup, Restore, Example}) {
        SCOPED_TRACE(int(op));
        DbFixture fx;
        QTemporaryDir outside;
        const QString victim = outside.filePath("victime.mdb");
        writeFile(victim, "ne pas toucher");
        QDir(fx.folder()).mkdir("Database");
        makeDb(fx.dbPath(), "service");
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        QString linked;
        if (op == Backup) {
            linked = fx.path("Database/Sauvegarde.mdb");
            d.type("Sauvegarde.mdb");
        } else if (op == Restore) {
            linked = fx.path("Database/Basedu15-12-26.mdb");
            makeDb(fx.path("Database/Copie.mdb"), "copie");
            d.type("Copie.mdb");
        } else {
            linked = fx.path("Database/Mabase.mdb");
            makeDb(fx.path("Database/Defbase.mdb"), "exemple");
        }
        ASSERT_TRUE(QFile::link(victim, linked));
        if (op == Backup)
            maintenance::backupDatabase(d, kClock, fx.folder());
        else if (op == Restore)
            maintenance::restoreDatabase(d, kClock, fx.folder());
        else
            maintenance::installExampleDatabase(d, kClock, fx.folder());
        EXPECT_EQ(contents(victim), "ne pas toucher");
        if (op == Example) {
            EXPECT_FALSE(QFileInfo(linked).isSymLink());
            EXPECT_FALSE(store::checkDatabaseFile(linked)); // the whole copy stands there now
        } else {
            // A name that is taken, even by a link, is never written over:
            // the backup refuses it, the restore keeps its copy under another name.
            EXPECT_TRUE(QFileInfo(linked).isSymLink());
            if (op == Restore)
                EXPECT_FALSE(store::checkDatabaseFile(fx.path("Database/Basedu15-12-26-10h00m00.mdb")));
            else
                EXPECT_EQ(d.shown.last().icon, Icon::Critical);
        }
    }
}
#endif

TEST(Backup, ANameOfBlanksIsNoName)
{
    DbFixture fx;
    QDir(fx.folder()).mkdir("Database");
    makeDb(fx.dbPath(), "service");
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    d.type("   ");
    EXPECT_EQ(maintenance::backupDatabase(d, kClock, fx.folder()).nombase, QString());
    EXPECT_EQ(d.shown.size(), 2);
    EXPECT_TRUE(QDir(fx.path("Database")).isEmpty());

    ScriptedDialogs trimmed;
    trimmed.answer(Answer::Yes);
    trimmed.type("  Copie.mdb ");
    maintenance::backupDatabase(trimmed, kClock, fx.folder());
    EXPECT_EQ(QDir(fx.path("Database")).entryList(QDir::Files), QStringList{"Copie.mdb"});
}

// A database held by another program is "in use", never "damaged".
TEST(Lock, ADatabaseLockedElsewhereIsInUse)
{
    DbFixture fx;
    makeDb(fx.dbPath(), "service");
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fx.dbPath()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        store::Connection c(fx.dbPath());
        ADD_FAILURE() << "opened a locked database";
    } catch (const store::StoreError &e) {
        EXPECT_EQ(e.kind, store::StoreError::InUse);
        const QString text = store::describe(e);
        EXPECT_TRUE(text.contains("en cours d'utilisation par un autre programme"));
        EXPECT_FALSE(text.contains("endommagé"));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_NO_THROW(store::Connection c(fx.dbPath()));
}

// Mabase.mdb missing, a whole database left under a transient name: it is
// offered back, never silently; a damaged leftover is not offered.
TEST(Recovery, AWholeDatabaseLeftByAnInterruptedOperationIsOfferedBack)
{
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        DbFixture fx;
        makeDb(fx.path("Mabase.BAK"), "laissée");
        writeFile(fx.path("Mabase.bak"), "abîmée");
        ScriptedDialogs d;
        d.answer(answer);
        EXPECT_EQ(maintenance::offerRecovery(d, fx.folder()), answer == Answer::Yes);
        ASSERT_EQ(d.shown.size(), 1);
        EXPECT_EQ(d.shown[0].title, "Base de données à remettre en service");
        EXPECT_TRUE(d.shown[0].text.contains(QDir::toNativeSeparators(fx.path("Mabase.BAK"))));
        EXPECT_EQ(QFileInfo::exists(fx.dbPath()), answer == Answer::Yes);
        EXPECT_TRUE(QFileInfo::exists(fx.path("Mabase.BAK")));
    }
    DbFixture none;
    writeFile(none.path("Mabase.BAK"), "abîmée");
    ScriptedDialogs d;
    EXPECT_FALSE(maintenance::offerRecovery(d, none.folder()));
    EXPECT_TRUE(d.shown.isEmpty());
}

} // namespace
