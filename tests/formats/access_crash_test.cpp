// The Access conversion stopped dead (SIGKILL through the file seams, inside
// SQLite too) at its file operations: the folder holds the untouched
// original and either no new register or a whole one, and the next run
// finishes the work.

#include "formats/access_file.h"
#include "store/connection.h"
#include "support/files.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::contents;
using tivolan::testing::writeFile;

namespace {

const QString kOriginal = QStringLiteral(TIVOLAN_JET_DATA "/registre-jet3.mdb");

struct ChildRun {
    bool killed = false;
    int code = 0;
    long points = 0;
};

ChildRun runChild(const QString &operation, const QString &folder, long stopAt)
{
    QProcess p;
    p.start(QStringLiteral(TIVOLAN_ACCESS_CRASH_CHILD), {operation, folder, QString::number(stopAt)});
    EXPECT_TRUE(p.waitForFinished(60000));
    ChildRun run;
    run.killed = p.exitStatus() == QProcess::CrashExit;
    run.code = p.exitCode();
    const QByteArray out = p.readAllStandardOutput();
    if (out.startsWith("points "))
        run.points = out.mid(7).trimmed().toLong();
    return run;
}

// Pupils of a whole register; -1 when the file is not a sound register.
int pupilsOf(const QString &path)
{
    try {
        store::Connection c(path);
        QSqlQuery check = c.exec(QStringLiteral("PRAGMA integrity_check"));
        if (!check.next() || check.value(0).toString() != QLatin1String("ok"))
            return -1;
        QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM \"Elèves\""));
        return q.next() ? q.value(0).toInt() : -1;
    } catch (const store::StoreError &) {
        return -1;
    }
}

// A spread of the points and all of the last ones (where the files are put
// in place); TIVOLAN_CRASH_POINTS sets how many (the sanitizer run asks few).
QList<long> pointsToStop(long n)
{
    const long wanted = std::max(4L, qEnvironmentVariableIntValue("TIVOLAN_CRASH_POINTS") > 0
                                         ? long(qEnvironmentVariableIntValue("TIVOLAN_CRASH_POINTS"))
                                         : 24L);
    const long last = std::min(n, wanted / 2);
    QList<long> points;
    for (long k = 1; k <= n; ++k)
        if (k > n - last || k % (n / (wanted - last) + 1) == 0)
            points << k;
    return points;
}

TEST(AccessCrash, ConversionStoppedAtEachFileStepLeavesNoRegisterOrAWholeOne)
{
    QTemporaryDir probe;
    writeFile(QDir(probe.path()).filePath(QStringLiteral("Ancien.mdb")), contents(kOriginal));
    const ChildRun full = runChild(QStringLiteral("convert"), probe.path(), 0);
    ASSERT_EQ(full.code, 0);
    ASSERT_GT(full.points, 3);

    for (long k : pointsToStop(full.points)) {
        SCOPED_TRACE(k);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        writeFile(folder.filePath(QStringLiteral("Ancien.mdb")), contents(kOriginal));
        const ChildRun run = runChild(QStringLiteral("convert"), dir.path(), k);
        ASSERT_TRUE(run.killed);
        EXPECT_EQ(contents(folder.filePath(QStringLiteral("Ancien.mdb"))), contents(kOriginal));
        const QString target = folder.filePath(QStringLiteral("Nouveau.mdb"));
        if (QFile::exists(target)) {
            EXPECT_EQ(pupilsOf(target), 151);
            continue;
        }
        // Nothing but the work file of the stopped run, which the next run makes again.
        for (const QString &name : folder.entryList(QDir::Files))
            EXPECT_TRUE(name == QLatin1String("Ancien.mdb") || name.startsWith(QLatin1String("Nouveau.mdb."))) << name.toStdString();
        EXPECT_EQ(runChild(QStringLiteral("convert"), dir.path(), 0).code, 0);
        EXPECT_EQ(pupilsOf(target), 151);
        EXPECT_EQ(folder.entryList(QDir::Files), QStringList({QStringLiteral("Ancien.mdb"), QStringLiteral("Nouveau.mdb")}));
    }
}

TEST(AccessCrash, StartUpOfferStoppedAtEachFileStepKeepsTheOriginalAndFinishesNextTime)
{
    const auto prepare = [](const QString &path) {
        QDir(path).mkdir(QStringLiteral("Database"));
        writeFile(QDir(path).filePath(QStringLiteral("Mabase.mdb")), contents(kOriginal));
    };
    QTemporaryDir probe;
    prepare(probe.path());
    const ChildRun full = runChild(QStringLiteral("startup"), probe.path(), 0);
    ASSERT_EQ(full.code, 0);
    const QString kept = QStringLiteral("Database/Mabase (Access, 2026-12-15).mdb");

    for (long k : pointsToStop(full.points)) {
        SCOPED_TRACE(k);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        prepare(dir.path());
        ASSERT_TRUE(runChild(QStringLiteral("startup"), dir.path(), k).killed);
        const QString mabase = folder.filePath(QStringLiteral("Mabase.mdb"));
        if (formats::accessKindOf(mabase) != formats::AccessKind::NotAccess) {
            // Still the original, byte for byte: the next start offers again and finishes.
            EXPECT_EQ(contents(mabase), contents(kOriginal));
            EXPECT_EQ(runChild(QStringLiteral("startup"), dir.path(), 0).code, 0);
        }
        EXPECT_EQ(pupilsOf(mabase), 151);
        EXPECT_EQ(contents(folder.filePath(kept)), contents(kOriginal));
        EXPECT_EQ(QDir(folder.filePath(QStringLiteral("Database"))).entryList(QDir::Files).size(), 1);
    }
}

} // namespace
