// Every file operation stopped dead at its file operations (SIGKILL through
// the file seams, inside SQLite too): after each stop the next start finds a
// Mabase.mdb that passes integrity_check and holds the whole former or the
// whole new content, or is offered a whole database left by the operation.

#include "maintenance/recovery.h"
#include "maintenance/startup_checks.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/writers.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tivolan;

namespace {

// Both lists are indexed by modulo or by a random number below their size, so they may grow but
// must not become empty.
const QStringList kSurnames{"Lefèvre", "MARTIN", "Œuvray", "d'Almeida", "Ngô", "Bénard", "ÉTIENNE", "Zapata", "o'neil", "Durand-Côté"};
const QStringList kFirstNames{"Léa", "Noé", "Chloé", "Jérôme", "Anaïs", "Zoé", "Maël", "Inès"};

// A school of `pupils` pupils, written in one transaction, in an order that
// the compaction changes.
void makeSchool(const QString &path, int pupils)
{
    store::Connection::create(path);
    store::Connection c(path);
    // Left to commit on their own, 20000 inserts would each cost SQLite a journal and a sync.
    c.transaction([&] {
        namespace t = store::t;
        store::insertRow(c, t::Ecole, {{"Nom_école", "Ecole du Parc"}, {"adresse_école", "1 rue du Parc"}, {"code_postal", "69100"},
                                       {"commune_école", "VILLEURBANNE"}, {"Tél_école", "04 00 00 00 00"}, {"sexe_dir", 1},
                                       {"Nom_dirlo", "M. PETIT"}});
        // B, A, C gives rowids that do not follow the codes. contentOf reads rows by rowid, so a
        // mere change of order already changes the hash, which the compact case relies on to tell
        // new content from former.
        for (const char *code : {"B", "A", "C"})
            store::insertRow(c, t::Classes, {{"Code_Classe", code}, {"Nom_Classe", QStringLiteral("Classe ") + code}, {"SIGLE_Classe", code}});
        // The fixed seed builds the same school at each run. Pupil 13, for instance, is a boy born
        // 2018-05-13, in Classe B, whatever the random names are.
        QRandomGenerator random(20261215);
        for (int i = 0; i < pupils; ++i)
            store::insertRow(c, t::Eleves,
                             {{"Sexe", i % 2 ? "1" : "2"},
                              {"NOMS", kSurnames[random.bounded(kSurnames.size())] + QString::number(random.bounded(100000))},
                              {"Prénoms", kFirstNames[random.bounded(kFirstNames.size())]},
                              {"néle", QStringLiteral("2018-0%1-1%2").arg(1 + i % 9).arg(i % 10)},
                              {"Adresse", QStringLiteral("%1 avenue de la République").arg(i)},
                              {"Classe", QStringLiteral("Classe ") + QChar('A' + i % 3)}});
    });
}

// Former files of `pupils` pupils (records padded to their size).
void makeFormerFiles(const QString &folder, int pupils)
{
    // QFile does not create missing folders, so the folder itself is made first.
    QDir(folder).mkpath(QStringLiteral("."));
    // size counts the closing CR LF, so a row may hold at most size - 2 bytes. The CLASSES row has
    // 13 bytes: 113 spaces and the line end bring it to 128.
    const auto write = [&](const QString &name, int size, const QList<QByteArray> &rows) {
        QByteArray all;
        for (const QByteArray &r : rows)
            all += r + QByteArray(size - 2 - r.size(), ' ') + "\r\n";
        QFile f(QDir(folder).filePath(name));
        // A failed ASSERT leaves this lambda alone; the other files are still written and the test
        // is marked as failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(all);
    };
    QList<QByteArray> fichier;
    // The rows are byte arrays, not QString, so the bytes above 0x7F reach the file as they stand.
    // The literal stops right after \x90 because a hexadecimal escape would swallow a digit that
    // followed it.
    for (int i = 0; i < pupils; ++i)
        fichier << QByteArray("\"2A0LN1\",\"DUPR\x90") + QByteArray::number(i) + "\",\"Zo\x82\",\"150392\",\"Lyon\",\"3 rue\",\"Marc\","
                                                                                  "\"Anne\",\"02/09/98\",\"04 00\",\"06 00\"";
    write("FICHIER", 500, fichier);
    write("CLASSES", 128, {"\"A\",\"CP\",\"CP\""});
    write("NATIONS", 128, {"\"2\",\"portugaise\",\"POR\""});
    write("VILLES", 200, {"\"1\",\"69003 - LYON 3EME\""});
    write("RESTO", 128, {"\"T\",\"Tarif plein\",\"3.5\""});
    write("ECOLE", 128, {"\"Ecole\",\"1 place\",\"38200\",\"VIENNE\",\"04 00\",\"2\",\"Mme B\""});
}

// Rebuilds the tree under a new root: ecole/Database/Copie.mdb becomes Database/Copie.mdb under
// the target. QFile::copy refuses to overwrite, so the target must be fresh, and it must lie
// outside the source or the walk could meet its own copies.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            ASSERT_TRUE(QFile::copy(path, target)) << target.toStdString();
    }
}

// Opened as the next start opens it (a journal left by the stop is rolled
// back), checked, and every row of every table hashed. Empty when the file
// is missing or fails the check.
QByteArray contentOf(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    sqlite3 *db = nullptr;
    // Write access lets SQLite roll back a journal; without the CREATE flag, no empty database can
    // appear where there was none.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool sound = false;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        sound = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))) == "ok";
    sqlite3_finalize(s);
    QStringList tables;
    if (sound && sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const QString &table : tables) {
        hash.addData(table.toUtf8());
        // The name is quoted because some tables have accents. Sorting by rowid makes the hash
        // depend on the stored order as well as on the values.
        const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
            sound = false;
            break;
        }
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                // The type goes in first, so that the number 1 and the text "1", or NULL and an
                // empty text, give different hashes. It is read before the value, since fetching a
                // number as a blob converts it.
                hash.addData(QByteArray::number(sqlite3_column_type(s, i)));
                hash.addData(QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i)));
                hash.addData("|");
            }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return sound ? hash.result() : QByteArray();
}

// points stays at -1 when the child printed no count, as when it is killed before its end.
struct ChildRun {
    bool killed = false;
    long points = -1;
    QString errors;
};

// Runs one operation in a process of its own, since a SIGKILL would take the test down too. A
// child that merely fails exits normally, with its message boxes in errors, and does not count as
// killed.
ChildRun runChild(const QString &operation, const QString &folder, long stopAt)
{
    QProcess p;
    p.start(QStringLiteral(TIVOLAN_CRASH_CHILD), {operation, folder, QString::number(stopAt)});
    EXPECT_TRUE(p.waitForFinished(600000));
    ChildRun r;
    r.killed = p.exitStatus() == QProcess::CrashExit;
    const QByteArray out = p.readAllStandardOutput();
    if (out.startsWith("points "))
        r.points = out.mid(7).trimmed().toLong();
    r.errors = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// An ONDE pupils' extraction of `pupils` new pupils, some in classes the
// register lacks.
void writePupilsFile(const QString &path, int pupils)
{
    QString text = QStringLiteral("Nom élève;Prénom élève;Date naissance;Sexe;Cp1;Commune1;Niveau;Libellé classe\r\n");
    // Pupil 13 gives d'Almeida;Noé13;14/2/2018;M;69004;LYON 4;CP;Classe D. The number in the first
    // name keeps pupils distinct, days stop at 28 so that each month accepts them, and classes D
    // and E are the ones makeSchool does not create.
    for (int i = 0; i < pupils; ++i)
        text += QStringLiteral("%1;%2;%3/%4/2018;%5;690%6;LYON %6;CP;Classe %7\r\n")
                    .arg(kSurnames[i % kSurnames.size()], kFirstNames[(i / 10) % kFirstNames.size()] + QString::number(i))
                    .arg(1 + i % 28)
                    .arg(1 + i % 12)
                    .arg(i % 2 ? QStringLiteral("M") : QStringLiteral("F"))
                    .arg(i % 9)
                    .arg(QChar(u'A' + i % 5));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
}

// The points to stop at: the first and last ones, and evenly spread between.
QList<long> stopPoints(long total)
{
    // With 1000 points and a spread of 24 the step is 988 / 24 = 41: points 1 to 6, then 47, 88
    // and so on to 990, then 995 to 1000, 36 in all. With few points the step falls to 1 and none
    // is skipped.
    const long spread = qEnvironmentVariableIsSet("TIVOLAN_CRASH_POINTS") ? qEnvironmentVariableIntValue("TIVOLAN_CRASH_POINTS") : 24;
    QList<long> points;
    for (long k = 1; k <= total; ++k)
        if (k <= 6 || k > total - 6 || (k - 6) % std::max(1L, (total - 12) / spread) == 0)
            points << k;
    return points;
}

// The name is both the child's first argument and the end of the test's name, so it must keep to
// letters, digits and underscores. Paths in keptCopies are relative to the program folder.
struct Operation {
    const char *name;
    int pupils;
    QStringList keptCopies; // files that, when present, must hold the former content
};

class Crash : public ::testing::TestWithParam<Operation> {};

// One complete run on a copy of the master folder gives the expected new content and the number of
// points. The operation is then repeated on a fresh copy for each chosen point, killed there, and
// what remains is compared with the two known contents.
TEST_P(Crash, EveryStopLeavesAWholeDatabase)
{
    const Operation op = GetParam();
    QTemporaryDir work;
    const QString master = work.filePath(QStringLiteral("ecole"));
    QDir().mkpath(master + QStringLiteral("/Database"));
    const QString op_ = QString::fromLatin1(op.name);
    if (op_ == QLatin1String("import")) {
        store::Connection::create(master + QStringLiteral("/Mabase.mdb"));
        makeFormerFiles(master + QStringLiteral("/TIVOLDOS"), op.pupils);
    } else {
        makeSchool(master + QStringLiteral("/Mabase.mdb"), op.pupils);
    }
    // 50 pupils against 20000: the restored content cannot be mistaken for the former one.
    if (op_ == QLatin1String("restore"))
        makeSchool(master + QStringLiteral("/Database/Copie.mdb"), 50);
    if (op_ == QLatin1String("importeleves"))
        writePupilsFile(master + QStringLiteral("/onde.csv"), op.pupils);
    if (op_ == QLatin1String("promotion")) {
        // Classes of real levels, one of them double, and some CM2 pupils
        // who leave the school (archived in the register of removed pupils).
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(master + QStringLiteral("/Mabase.mdb")).constData(), &db), SQLITE_OK);
        // Pupils name their class by its text, so both tables are renamed alike. The birth year
        // alone is replaced: 2018-01-10 becomes 2016-01-10 for even IDs of the last class.
        const char *sql = "BEGIN;"
                          "UPDATE Classes SET Nom_Classe = CASE Code_Classe WHEN 'A' THEN 'CP' WHEN 'B' THEN 'CE1-CE2' "
                          "ELSE 'CM1-CM2' END;"
                          "UPDATE \"Elèves\" SET Classe = CASE Classe WHEN 'Classe A' THEN 'CP' WHEN 'Classe B' THEN 'CE1-CE2' "
                          "ELSE 'CM1-CM2' END;"
                          "UPDATE \"Elèves\" SET \"néle\" = '2016' || substr(\"néle\", 5) WHERE Classe = 'CM1-CM2' AND ID % 2 = 0;"
                          "COMMIT;";
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Taken after all the preparation; from here on the master is copied and no longer changed.
    const QByteArray before = contentOf(master + QStringLiteral("/Mabase.mdb"));
    ASSERT_FALSE(before.isEmpty());

    // A complete run gives the new content and the number of points.
    const QString whole = work.filePath(QStringLiteral("complete"));
    copyTree(master, whole);
    const ChildRun complete = runChild(op_, whole, 0);
    ASSERT_FALSE(complete.killed);
    ASSERT_TRUE(complete.errors.isEmpty()) << complete.errors.toStdString();
    ASSERT_GT(complete.points, 0);
    const QByteArray after = contentOf(whole + QStringLiteral("/Mabase.mdb"));
    ASSERT_FALSE(after.isEmpty());
    // For the other operations the two contents must differ, or the comparison after each stop
    // would prove nothing.
    if (op_ == QLatin1String("backup")) // the copy is the new file; the database in service stays
        ASSERT_EQ(contentOf(whole + QStringLiteral("/Database/Sauvegarde.mdb")), before);
    else
        ASSERT_NE(after, before);

    const QList<long> points = stopPoints(complete.points);
    std::printf("%s: %ld file operations, stopped at %lld of them\n", op.name, complete.points, qlonglong(points.size()));
    for (const long k : points) {
        SCOPED_TRACE(k);
        const QString folder = work.filePath(QStringLiteral("arret-%1").arg(k));
        copyTree(master, folder);
        const ChildRun r = runChild(op_, folder, k);
        // A child that ends by itself here passed fewer points than the complete run, so k no
        // longer names the same place.
        EXPECT_TRUE(r.killed);

        // The next start first clears the work files the stop left.
        maintenance::removeWorkFiles(folder);
        QDirIterator left(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (left.hasNext()) {
            const QFileInfo file(left.next());
            EXPECT_FALSE(file.fileName().endsWith(QLatin1String(".en-cours")) || file.fileName().endsWith(QLatin1String(".en-cours-journal")))
                << "work file left: " << file.filePath().toStdString();
            EXPECT_TRUE(file.size() > 0 || file.fileName().startsWith(QLatin1Char('.'))) << "empty file left: " << file.filePath().toStdString();
        }

        const QString db = folder + QStringLiteral("/Mabase.mdb");
        // Read before the program's own Connection opens the file, so SQLite has already dealt
        // with a leftover journal.
        QByteArray found = contentOf(db);
        if (!QFileInfo::exists(db)) {
            // The next start offers the database the operation left whole.
            const QStringList left = maintenance::interruptedCopies(folder);
            ASSERT_FALSE(left.isEmpty()) << "no Mabase.mdb and nothing to offer";
            found = contentOf(left.first());
        }
        // An empty result matches neither side, as both were asserted not to be empty.
        EXPECT_TRUE(found == before || found == after) << "Mabase.mdb damaged or half written";
        if (QFileInfo::exists(db))
            EXPECT_NO_THROW(store::Connection c(db));
        // The copy may be missing if the stop came before it was in place, but one that bears its
        // final name must be whole.
        for (const QString &kept : op.keptCopies)
            if (QFileInfo::exists(folder + QLatin1Char('/') + kept))
                EXPECT_EQ(contentOf(folder + QLatin1Char('/') + kept), before) << kept.toStdString() << " cut short";
        // Removed at once, or dozens of copies of the register would pile up until the test ends.
        QDir(folder).removeRecursively();
    }
}

// The dates in the kept names come from the fixed clock of the child, 15/12/2026. If either side
// changes alone, the file is not found and its check is silently skipped.
INSTANTIATE_TEST_SUITE_P(FileOperations, Crash,
                         ::testing::Values(Operation{"backup", 20000, {"Database/Sauvegarde.mdb"}},
                                           Operation{"restore", 20000, {"Database/Basedu15-12-26.mdb"}},
                                           Operation{"compact", 20000, {}}, Operation{"save", 20000, {}},
                                           Operation{"import", 2000, {}},
                                           Operation{"importeleves", 2000, {"Database/Avant import 15-12-26.mdb"}},
                                           Operation{"promotion", 2000, {"Database/Avant passage 2026-2027.mdb"}}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
