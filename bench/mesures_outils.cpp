// The tools the measures share: clocks, the C API and the sqlite3 shell as
// peers, and the table of results.

#include "mesures_outils.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; runChild hands it to posix_spawn so that the child
// inherits this process's environment.
extern char **environ;

namespace tivolan::bench {

namespace {

// Joins whole seconds and nanoseconds into one double: 2 s and 500000000 ns give 2.5.
double seconds(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

// ---------------------------------------------------------------- clocks

double cpuNow() { return seconds(CLOCK_PROCESS_CPUTIME_ID); }
double wallNow() { return seconds(CLOCK_MONOTONIC); }
// RUSAGE_CHILDREN covers only children that have ended and been waited for, and it accumulates
// over all of them, so a caller takes a reading before and after and subtracts.
double childrenCpu()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    auto s = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(ru.ru_utime) + s(ru.ru_stime);
}



// ---------------------------------------------------------------- C API


QString sqlText(const QString &s) { return QLatin1Char('\'') + QString(s).replace("'", "''") + QLatin1Char('\''); }

// ---------------------------------------------------------------- the sqlite3 shell

QString sqliteShell()
{
    // The first executable file in this order wins; PATH is not searched.
    for (const char *p : {"/usr/bin/sqlite3", "/usr/local/bin/sqlite3", "/bin/sqlite3"})
        if (QFileInfo(QString::fromLatin1(p)).isExecutable())
            return QString::fromLatin1(p);
    return {};
}

// Runs `program args` with its output into `out`, its errors into `out`.err;
// the CPU time is the children's (user + system) around the waited child.
Run runChild(const QString &program, const QStringList &args, const QString &out, int *exitCode)
{
    // These arrays own the characters that argv points into, so the list must stay unchanged and
    // alive until posix_spawn has returned.
    QList<QByteArray> bytes{program.toLocal8Bit()};
    for (const QString &a : args)
        bytes << a.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const QByteArray outPath = out.toLocal8Bit(), errPath = (out + ".err").toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptors 1 and 2 are opened straight on the files, and O_TRUNC drops what an
    // earlier run left there.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // Read before the spawn, so the cost of starting the program is part of the measure.
    const double cpu0 = childrenCpu(), wall0 = wallNow();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so `program` must be a path. It returns the error number
    // itself instead of setting errno.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // No child exists here, so there is nothing to wait for, and *exitCode keeps the value the
    // caller gave it.
    if (rc != 0)
        return {0, 0, QStringLiteral("lancement de %1 impossible").arg(program)};
    int status = 0;
    // A signal can interrupt the wait with EINTR, in which case it is simply started again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Must come after the wait, since the child's CPU time is added to the total only then.
    // Seconds become milliseconds: from 1.25 to 1.50 gives 250.
    Run run{(childrenCpu() - cpu0) * 1e3, (wallNow() - wall0) * 1e3, {}};
    // A child ended by a signal gets 128 plus the signal's number, as in the shells: signal 9
    // gives 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (exitCode)
        *exitCode = code;
    // A failed run keeps its times; the message quotes at most the first 300 bytes of the error
    // file.
    if (code != 0) {
        QFile err(out + ".err");
        err.open(QIODevice::ReadOnly);
        run.error = QStringLiteral("%1 a échoué (%2) : %3")
                        .arg(QFileInfo(program).fileName())
                        .arg(code)
                        .arg(QString::fromUtf8(err.read(300)).trimmed());
    }
    return run;
}

// ---------------------------------------------------------------- results

double median(QList<double> v)
{
    // Zero stands for no measure; Result::ratio() tests for it before dividing.
    if (v.isEmpty())
        return 0;
    // The list is passed by value, so sorting leaves the caller's order of runs alone.
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    // An odd count gives the middle value, an even one the mean of the two middle ones: 1, 2, 3, 4
    // gives 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}


// A text longer than the width is not cut; it pushes the rest of the line to the right.
QString pad(const QString &s, int width) { return s.leftJustified(width, QLatin1Char(' ')); }
QString num(double v, int decimals) { return QString::number(v, 'f', decimals); }

QString lineOf(const Result &r)
{
    // Without CPU times on both sides there is nothing to compare, so only the error is shown.
    if (r.projectCpu.isEmpty() || r.peerCpu.isEmpty())
        return pad(r.operation, 44) + QString::number(r.pupils).rightJustified(7) + QStringLiteral("  ÉCHEC : ") + r.error;
    QString s = pad(r.operation, 44) + QString::number(r.pupils).rightJustified(7) + QStringLiteral("  projet ")
                + num(median(r.projectCpu)).rightJustified(9) + QStringLiteral(" ms  pair ")
                + num(median(r.peerCpu)).rightJustified(9) + QStringLiteral(" ms  rapport ")
                + num(r.ratio(), 2).rightJustified(6) + QStringLiteral("  (mur ") + num(median(r.projectWall))
                + QStringLiteral(" / ") + num(median(r.peerWall)) + QStringLiteral(" ms)");
    // A negative size or peak means that it was not measured, and its part is left out.
    if (r.textBytes >= 0)
        s += QStringLiteral("  texte ") + num(r.textBytes / 1024.0, 0) + QStringLiteral(" Ko");
    // The limit in brackets is twice the text's size in Mo plus 60, so 10485760 bytes give 80. It
    // is printed here, not compared with the peak.
    if (r.peakMb >= 0)
        s += QStringLiteral("  pic mémoire ") + num(r.peakMb) + QStringLiteral(" Mo (limite ")
             + num(2 * r.textBytes / 1048576.0 + 60) + QStringLiteral(")");
    if (!r.error.isEmpty())
        s += QStringLiteral("  ÉCHEC : ") + r.error;
    return s;
}

void say(const QString &s)
{
    std::printf("%s\n", s.toUtf8().constData());
    // Flushed at once so that progress shows even when the output is a pipe or a file, which stdio
    // would buffer.
    std::fflush(stdout);
}
void note(const QString &s)
{
    std::fprintf(stderr, "%s\n", s.toUtf8().constData());
    std::fflush(stderr);
}

// A file that cannot be opened and an empty one both give an empty string.
QString readFileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString machine()
{
    QString model;
    int cores = 0;
    for (const QString &line : readFileText(QStringLiteral("/proc/cpuinfo")).split('\n')) {
        // The model is repeated for each processor entry; the first one is kept.
        if (line.startsWith(QLatin1String("model name")) && model.isEmpty())
            model = line.section(':', 1).trimmed();
        // Each entry is a logical processor, so hardware threads are counted too.
        if (line.startsWith(QLatin1String("processor")))
            ++cores;
    }
    return QStringLiteral("Processeur : %1, %2 cœurs").arg(model.isEmpty() ? QStringLiteral("inconnu") : model).arg(cores);
}
QString loadAverage() { return readFileText(QStringLiteral("/proc/loadavg")).trimmed(); }

bool writeTable(const QString &path, const QList<Result> &results, const QString &head, const QString &tail)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream out(&f);
    const bool csv = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    // Quotes the cell and doubles inner quotes, so a comma or line break in an error stays within
    // its column. The copy is needed because replace() changes the string in place.
    auto cell = [](const QString &s) { return QLatin1Char('"') + QString(s).replace("\"", "\"\"") + QLatin1Char('"'); };
    if (csv) {
        out << "operation,eleves,projet_cpu_ms,pair_cpu_ms,rapport,projet_mur_ms,pair_mur_ms,texte_octets,pic_memoire_mo,erreur\n";
    } else {
        // Each line of `head` becomes a bullet; the CSV form leaves out both `head` and `tail` to
        // stay a plain table.
        out << "# Mesures\n\n- " << QString(head).replace('\n', QStringLiteral("\n- ")) << "\n\n"
            << "| opération | élèves | projet CPU (ms) | pair CPU (ms) | rapport | projet mur (ms) | pair mur (ms) | texte (Ko) | pic mémoire (Mo) | erreur |\n"
            << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
    }
    for (const Result &r : results) {
        // The order must match both header lines above. The text size is in bytes for CSV but in
        // Ko for Markdown, and an unmeasured value gives an empty cell.
        const QStringList cells{csv ? cell(r.operation) : r.operation,
                                QString::number(r.pupils),
                                num(median(r.projectCpu)),
                                num(median(r.peerCpu)),
                                num(r.ratio(), 2),
                                num(median(r.projectWall)),
                                num(median(r.peerWall)),
                                r.textBytes < 0 ? QString() : csv ? QString::number(r.textBytes) : num(r.textBytes / 1024.0, 0),
                                r.peakMb < 0 ? QString() : num(r.peakMb),
                                csv ? cell(r.error) : r.error};
        out << (csv ? cells.join(',') : QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |")) << '\n';
    }
    if (!csv)
        out << "\n- " << tail << '\n';
    return true;
}

} // namespace tivolan::bench
