// tivolan_mesures_import: the import of an ONDE pupils' file of N pupils
// (read, headers matched, held against the register, safety copy, one
// transaction) beside the sqlite3 shell's `.import` of the same file into a
// bare table; prints the medians of their CPU times and their ratio.
//
//   tivolan_mesures_import [--eleves 20000] [--repetitions 5]

#include "common/paths.h"
#include "formats/pupil_import.h"
#include "store/connection.h"
#include "store/writers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <time.h>

using namespace tivolan;

namespace {

// Counts the processor time of all threads of this process, but none of its child processes; those
// are read through childrenCpu.
double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// User and system time added up over all child processes so far. A child counts only once it has
// ended and been waited for, so callers take a difference around a completed process.
double childrenCpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Takes a copy because it sorts. With an even count it returns the upper of the two middle values,
// the third of four; an empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// An ONDE pupils' extraction of n pupils, UTF-8, "; " between fields.
QByteArray ondeFile(int n)
{
    static const char *const surnames[] = {"MARTIN", "BERNARD", "DUBOIS", "THOMAS", "ROBERT", "RICHARD", "PETIT",
                                           "DURAND", "LEROY", "MOREAU", "N'DIAYE", "LEFÈVRE-CHÂTELAIN"};
    static const char *const firsts[] = {"Léa", "Hugo", "Chloé", "Louis", "Inès", "Gabriel", "Zoé", "Noé"};
    // Runs parallel to `levels`, both being indexed by the same `c`; an entry added to one needs
    // its counterpart in the other, and the modulo 8 changed.
    static const char *const classes[] = {"CP A", "CP B", "CE1", "CE1-CE2", "CE2", "CM1", "CM2", "Classe de M. Martin"};
    static const char *const levels[] = {"CP", "CP", "CE1", "CE2", "CE2", "CM1", "CM2", "CM2"};
    QByteArray out = "Nom élève;Nom d'usage élève;Prénom élève;Date naissance;Sexe;INE;Adresse1;Cp1;Commune1;Pays1;"
                     "Adresse2;Cp2;Commune2;Pays2;Cycle;Niveau;Libellé classe;Identifiant classe;Attestation fournie;"
                     "Autorisation associations;Autorisation photo;Décision de passage\r\n";
    out.reserve(n * 200);
    for (int i = 0; i < n; ++i) {
        const int c = i % 8;
        // Each arg call fills the lowest marker left, so the calls must keep the order of the
        // numbers; %10 stands twice and is filled twice by one call. The empty fields keep the row
        // at the header's 22 columns. Pupil 0 starts "MARTIN;;Léa 0;01/01/2015;F;100000000AB;1 rue
        // de l'Église;69100;VILLE 00".
        out += QStringLiteral("%1;;%2 %3;%4/%5/%6;%7;%8;%9 rue de l'Église;691%10;VILLE %10;FRANCE;;;;;3;%11;%12;%13;Oui;Oui;Non;\r\n")
                   .arg(QString::fromUtf8(surnames[i % 12]))
                   .arg(QString::fromUtf8(firsts[(i / 12) % 8]))
                   .arg(i)
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                   .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                   .arg(2015 + i % 6)
                   .arg(i % 2 ? QStringLiteral("M") : QStringLiteral("F"))
                   .arg(QStringLiteral("%1AB").arg(100000000 + i))
                   .arg(1 + i % 150)
                   .arg(i % 40, 2, 10, QLatin1Char('0'))
                   .arg(QString::fromUtf8(levels[c]))
                   .arg(QString::fromUtf8(classes[c]))
                   .arg(1000 + c)
                   .toUtf8();
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int pupils = 20000, repetitions = 5;
    const QStringList args = app.arguments();
    // Stops before the last argument, so an option given without a value is ignored and i + 1
    // stays within the list.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--eleves"))
            pupils = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--repetitions"))
            repetitions = args[i + 1].toInt();
    }
    // Looked up before any work, since without the shell there is nothing to compare with.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::fprintf(stderr, "sqlite3 introuvable\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("onde.csv"));
    {
        // The block closes the file, which writes out buffered data before either side reads it.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(ondeFile(pupils)) < 0)
            return 1;
    }
    QList<double> project, peer;
    int added = 0;
    for (int r = 0; r < repetitions; ++r) {
        // The program: a register holding its classes, as at a start of year.
        const QString folder = dir.filePath(QStringLiteral("ecole%1").arg(r));
        QDir().mkpath(folder);
        store::Connection::create(databasePath(folder));
        {
            // The connection is closed before the clock starts, so preparing the register is not
            // measured.
            store::Connection c(databasePath(folder));
            // Of the eight class labels in the file, only "CP A" and "CM1" are names of classes in
            // the register.
            store::insertRow(c, QStringLiteral("Classes"), {{"Code_Classe", "A"}, {"Nom_Classe", "CP A"}, {"SIGLE_Classe", "CP"}});
            store::insertRow(c, QStringLiteral("Classes"), {{"Code_Classe", "B"}, {"Nom_Classe", "CM1"}, {"SIGLE_Classe", "CM1"}});
        }
        double start = cpuNow();
        formats::SheetTable table;
        QString error;
        if (!formats::readTableFile(file, table, error))
            return 1;
        const formats::Matching matching = formats::matchHeaders(table.header);
        formats::ImportPlan plan;
        {
            // The block ends this connection before writeImport, which is given the folder and not
            // the connection.
            const store::Connection c(databasePath(folder));
            plan = formats::planImport(table, matching, formats::readRegisterState(c));
        }
        added = formats::writeImport(folder, plan, {}, QDate(2026, 12, 15)).added;
        project << cpuNow() - start;

        // The peer: the shell's import of the same file into a bare table.
        const QString bare = dir.filePath(QStringLiteral("nue%1.db").arg(r));
        // The children's time is cumulative and includes the earlier repetitions, hence the
        // starting value.
        start = childrenCpu();
        QProcess p;
        // The shell runs its arguments in order. The separator must come after ".mode csv", which
        // sets it back to a comma. As the table does not exist yet, .import creates it with the
        // file's first line as column names.
        p.start(shell, {bare, QStringLiteral(".mode csv"), QStringLiteral(".separator ;"),
                        QStringLiteral(".import '%1' eleves").arg(file)});
        // Waits without a time limit; the child's time is added to the total only after its end.
        p.waitForFinished(-1);
        peer << childrenCpu() - start;
        if (p.exitCode() != 0)
            std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
    }
    std::printf("Import de %d élèves (ajoutés : %d), %d répétitions, médianes du temps CPU :\n", pupils, added, repetitions);
    std::printf("  TIVOLAN (lecture, correspondance, résumé, copie, transaction) : %.3f s\n", median(project));
    std::printf("  sqlite3 .import dans une table nue                          : %.3f s\n", median(peer));
    // The lower bound avoids a division by zero if no time was recorded for the peer.
    std::printf("  rapport : %.2f\n", median(project) / std::max(1e-9, median(peer)));
    return 0;
}
