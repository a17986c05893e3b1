// tivolan_matricule_bench: the registre matricule of a school with many
// pupils (20,000 present and 200,000 removed by default), composed as the
// program composes it (one query, the document text and the spreadsheet
// rows), beside the sqlite3 shell running the same query into a file. Prints
// the medians and their ratio.
//
//   tivolan_matricule_bench [present] [removed] [repetitions]

#include "common/paths.h"
#include "register/matricule.h"
#include "store/archive.h"
#include "store/connection.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// The same rows as readMatricule, for the shell.
const char *kPeerSql =
    "SELECT * FROM (SELECT 0 AS radie, matricule, NOMS, \"Prénoms\", Sexe, \"néle\", \"néà\", \"Père\", \"Mère\", "
    "Adresse, CodePostal, inscritle, Classe, NULL AS radiele, NULL AS destination, ID FROM \"Elèves\" UNION ALL "
    "SELECT 1, matricule, NOMS, \"Prénoms\", Sexe, \"néle\", \"néà\", \"Père\", \"Mère\", Adresse, CodePostal, "
    "inscritle, \"Classequittée\", \"Radiéle\", Destination, ID FROM \"Radiés\") "
    "ORDER BY inscritle IS NULL, inscritle, matricule, NOMS, ID;";

// Fills a database whose tables already exist, in one transaction, through the C API. The values
// follow from the row number alone, so the same counts give the same register.
bool fill(const QString &path, int present, int removed)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    static const char *names[] = {"MARTIN", "BERNARD", "N'DIAYE", "DUBOIS", "THOMAS", "ROBERT", "RICHARD", "PETIT",
                                  "DURAND", "LEROY", "MOREAU", "SIMON", "LAURENT", "LEFEBVRE", "MICHEL", "GARCIA"};
    static const char *first[] = {"Léa", "Hugo", "Chloé", "Louis", "Emma", "Jules", "Inès", "Adam"};
    // Serves both tables: their first twelve parameters are the same, and `gone` adds the two that
    // only removed pupils have. It stops at the first row that fails.
    const auto insert = [&](const char *sql, int n, bool gone) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        for (int i = 0; i < n; ++i) {
            // Years run from 1980 to 2025 and the other dates derive from them. Row 17 gives
            // BERNARD-1, matricule 1997-17, born 1991-03-14, admitted 1997-09-03 and, if removed,
            // gone on 2002-08-31.
            const int year = 1980 + i % 46;
            // The number after the hyphen goes up once all sixteen surnames have been used, so no
            // name occurs twice within a table.
            const QByteArray nom = QByteArray(names[i % 16]) + "-" + QByteArray::number(i / 16);
            const QByteArray matricule = QByteArray::number(year) + "-" + QByteArray::number(i);
            const QByteArray nele = QByteArray::number(year - 6) + "-03-14";
            // The day is 1 to 5, a single digit, so the fixed "0" before it always gives a valid
            // two-digit day.
            const QByteArray admitted = QByteArray::number(year) + "-09-0" + QByteArray::number(1 + i % 5);
            const QByteArray left = QByteArray::number(year + 5) + "-08-31";
            // The binds follow the order of the columns in both INSERT statements below; a column
            // added there needs its bind at the same place here.
            int k = 1;
            // SQLITE_TRANSIENT has SQLite copy texts built for this row, which are destroyed at
            // the end of the iteration. SQLITE_STATIC is enough for literals, which last as long
            // as the program.
            sqlite3_bind_text(st, k++, matricule.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, k++, nom.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, k++, first[i % 8], -1, SQLITE_STATIC);
            sqlite3_bind_text(st, k++, i % 2 ? "1" : "2", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, k++, nele.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, k++, "VILLEURBANNE", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, k++, "Jean-Pierre DUPONT", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, k++, "Marie-Hélène DUPONT", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, k++, "12 avenue du Général de Gaulle", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, k++, "69100", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, k++, admitted.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, k++, "CE1-CE2", -1, SQLITE_STATIC);
            if (gone) {
                sqlite3_bind_text(st, k++, left.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, k++, "Collège Louis Jouvet", -1, SQLITE_STATIC);
            }
            if (sqlite3_step(st) != SQLITE_DONE)
                return false;
            // Needed before the next binds. The old bindings need no clearing, since each
            // parameter is bound again for every row.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        return true;
    };
    // The && chain reaches the COMMIT only when both inserts have succeeded. The town inserted
    // with it has the postal code 69100, the one given to all the pupils.
    const bool ok =
        insert("INSERT INTO \"Elèves\" (matricule, NOMS, \"Prénoms\", Sexe, \"néle\", \"néà\", \"Père\", \"Mère\", "
               "Adresse, CodePostal, inscritle, Classe) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
               present, false)
        && insert("INSERT INTO \"Radiés\" (matricule, NOMS, \"Prénoms\", Sexe, \"néle\", \"néà\", \"Père\", \"Mère\", "
                  "Adresse, CodePostal, inscritle, \"Classequittée\", \"Radiéle\", Destination) "
                  "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                  removed, true)
        && sqlite3_exec(db, "INSERT INTO Villes (Code_Ville, Code_Postal, Nom_Ville) VALUES ('V', '69100', 'VILLEURBANNE');"
                            "INSERT INTO Ecole (\"Nom_école\", Nom_dirlo, sexe_dir) VALUES ('Ecole Jules Ferry', 'Mme X', 2);"
                            "COMMIT",
                        nullptr, nullptr, nullptr)
               == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Needs at least one value. With an even count it returns the upper of the two middle ones.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The arguments go by position, so the number of repetitions can be given only after both
    // counts.
    const int present = args.size() > 1 ? args[1].toInt() : 20000;
    const int removed = args.size() > 2 ? args[2].toInt() : 200000;
    const int repetitions = args.size() > 3 ? args[3].toInt() : 3;
    QTemporaryDir dir;
    const QString db = tivolan::databasePath(dir.path());
    // Must come before fill, which opens the file with sqlite3_open: on a missing file that would
    // give an empty database without the tables to insert into.
    tivolan::store::Connection::create(db);
    if (!fill(db, present, removed)) {
        std::fprintf(stderr, "remplissage impossible\n");
        return 1;
    }
    QString shell;
    // There is no break, so the last path that exists wins. If none does, `shell` stays empty and
    // only the program is measured.
    for (const char *p : {"/usr/bin/sqlite3", "/usr/local/bin/sqlite3", "/bin/sqlite3"})
        if (QFileInfo::exists(QString::fromLatin1(p)))
            shell = QString::fromLatin1(p);
    QList<double> ours, peer;
    qsizetype chars = 0;
    for (int r = 0; r < repetitions; ++r) {
        // Elapsed time, not processor time, so other load on the machine shows in the figures.
        QElapsedTimer t;
        t.start();
        // Given the folder, not an open connection, so everything the call does to reach and read
        // the register is part of the measured time.
        const auto doc = tivolan::reg::buildMatricule(dir.path(), QDate(2026, 12, 15));
        chars = doc.text.size() + doc.rows.rows.size();
        ours << t.nsecsElapsed() / 1e6;
        if (!shell.isEmpty()) {
            QProcess p;
            // The output goes straight to a file, so this process does not have to read the rows
            // through a pipe while the shell is being timed.
            p.setStandardOutputFile(dir.filePath(QStringLiteral("pair.txt")));
            // Restarted before the process is launched, so the peer's time includes starting the
            // shell.
            t.restart();
            p.start(shell, {QStringLiteral("-batch"), QStringLiteral("-list"), db, QString::fromUtf8(kPeerSql)});
            // No time limit, as the query may run long on a large register.
            p.waitForFinished(-1);
            peer << t.nsecsElapsed() / 1e6;
        }
    }
    std::printf("registre matricule, %d présents + %d radiés (%lld caractères)\n", present, removed, (long long)chars);
    std::printf("  TIVOLAN (texte + lignes du tableur) : %.0f ms\n", median(ours));
    // Without a shell the list is empty, and median must not be called on it.
    if (!peer.isEmpty())
        std::printf("  shell sqlite3 (même requête)        : %.0f ms\n  rapport : %.2f\n", median(peer),
                    median(ours) / median(peer));
    return 0;
}
