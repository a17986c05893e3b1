#pragma once
// The tools the measures share: clocks, the C API and the sqlite3 shell as
// peers, and the table of results.

#include <QList>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace tivolan::bench {

// CPU time of this process, wall time, and CPU time of the waited children, in seconds.
double cpuNow();
double wallNow();
double childrenCpu();

// One timed run: CPU and wall time in milliseconds, and what went wrong.
struct Run {
    double cpuMs = 0, wallMs = 0;
    QString error;
};

class Stopwatch {
public:
    Stopwatch() : cpu_(cpuNow()), wall_(wallNow()) {}
    Run stop(QString error = {}) const { return {(cpuNow() - cpu_) * 1e3, (wallNow() - wall_) * 1e3, std::move(error)}; }

private:
    double cpu_, wall_;
};

class ReadDb {
public:
    explicit ReadDb(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            error = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    ~ReadDb() { sqlite3_close(db_); }
    // The first column of the first row, as text; empty when none.
    QString value(const QString &sql)
    {
        sqlite3_stmt *s = nullptr;
        QString out;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    sqlite3 *db_ = nullptr;
    QString error;
};

// A text as an SQL literal.
QString sqlText(const QString &s);

// The sqlite3 shell's path; empty when it is not installed.
QString sqliteShell();

// Runs `program args` with its output into `out`, its errors into `out`.err;
// the CPU time is the children's (user + system) around the waited child.
Run runChild(const QString &program, const QStringList &args, const QString &out, int *exitCode = nullptr);

double median(QList<double> v);

struct Result {
    QString operation;
    int pupils = 0;
    QList<double> projectCpu, projectWall, peerCpu, peerWall;
    qint64 textBytes = -1; // UTF-16 size of the text
    double peakMb = -1;    // extra resident memory of the run
    QString error;

    double ratio() const
    {
        const double p = median(peerCpu);
        return p > 0 ? median(projectCpu) / p : 0;
    }
};

QString pad(const QString &s, int width);
QString num(double v, int decimals = 1);
QString lineOf(const Result &r);
void say(const QString &s);  // on the standard output
void note(const QString &s); // on the standard error
QString readFileText(const QString &path);
QString machine();
QString loadAverage();
// The results as a Markdown table, or as CSV when `path` ends in .csv.
bool writeTable(const QString &path, const QList<Result> &results, const QString &head, const QString &tail);

} // namespace tivolan::bench
