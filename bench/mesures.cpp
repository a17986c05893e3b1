// tivolan_mesures: measures the program's heavy work beside a bare peer doing
// the equivalent work, in the same run, and prints the ratio of their CPU times.
//
//   start-up to the dashboard with its pupil list filled  vs  a bare window
//                                                            filled from the C API
//   each whole-school document and list by criterion     vs  the sqlite3 shell
//                                                            running the query
//   the document window showing the longest register     vs  a bare QPlainTextEdit
//   compaction                                           vs  one INSERT ... SELECT
//                                                            ... ORDER BY per table
//
// Project and peer alternate within each repetition, so that the load of the
// machine weighs on both alike; each line gives the medians.

#include "ecole.h"
#include "mesures_outils.h"

#include "app/program.h"
#include "common/paths.h"
#include "documents/criterion_command.h"
#include "documents/document_window.h"
#include "documents/electoral_list.h"
#include "documents/list_kinds.h"
#include "documents/school_lists.h"
#include "documents/statistics.h"
#include "maintenance/database_files.h"
#include "store/connection.h"
#include "store/schema.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

using namespace tivolan;
using namespace tivolan::bench;

namespace {


// ---------------------------------------------------------------- windows

bool exposed(QWidget *w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// Runs the event loop until `done` holds, without spinning: a 10 ms ticker
// wakes the loop. Then lets the loop paint once more.
QString waitFor(const std::function<bool()> &done, double timeoutSeconds = 120)
{
    QTimer ticker;
    ticker.start(10);
    const double deadline = wallNow() + timeoutSeconds;
    while (!done()) {
        if (wallNow() > deadline)
            return QStringLiteral("délai dépassé");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();
    return {};
}

void drain()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- dialogs

// Answers the boxes a measured operation is expected to show; any other box
// is a failure of the run, reported with its title.
class BenchDialogs : public Dialogs {
public:
    std::deque<Answer> answers;
    std::deque<QString> inputs;
    QSet<QString> expectedInforms; // "title|icon" of the OK-only boxes that belong to the operation
    QStringList unexpected;

    static QString key(const QString &title, Icon icon) { return title + QLatin1Char('|') + QString::number(int(icon)); }

    Answer ask(const QString &title, const QString &text, Buttons buttons, Icon icon) override
    {
        if (buttons == Buttons::Ok) {
            if (!expectedInforms.contains(key(title, icon)))
                unexpected << title + QStringLiteral(" : ") + QString(text).replace(LFCR, QStringLiteral(" / "));
            return Answer::Ok;
        }
        if (answers.empty()) {
            unexpected << QStringLiteral("question sans réponse prévue : ") + title;
            return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
        }
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::optional<QString> input(const QString &title, const QString &, const QString &) override
    {
        if (inputs.empty()) {
            unexpected << QStringLiteral("saisie sans réponse prévue : ") + title;
            return std::nullopt;
        }
        const QString t = inputs.front();
        inputs.pop_front();
        return t;
    }

    QString failure() const { return unexpected.join(QStringLiteral(" ; ")); }
};

const QDate kToday(2026, 12, 15);
const QString kAnneeScolaire = QStringLiteral("Année scolaire 2026 - 2027");

class KeptText : public documents::DocumentSink {
public:
    void ShowDocument(const QString &t) override { text = t; }
    void setDocumentRows(const documents::DocumentRows &r) override { rows = [r] { return r; }; }
    // As the document window does: the rows are made when an export asks.
    void setDocumentRowsMaker(const documents::RowsMaker &make) override { rows = make; }
    QString text;
    documents::RowsMaker rows;
};

class NoProgress : public documents::ProgressSink {
public:
    void showProgress() override {}
    void setProgress(double) override {}
    void hideProgress() override {}
};


// ---------------------------------------------------------------- documents

struct DocumentOp {
    QString name;
    // Queues the operation's answers and runs the real command.
    std::function<bool(documents::CommandContext &, BenchDialogs &)> run;
    QString peerSql;
};

const QString kOrder = QStringLiteral(" ORDER BY NOMS COLLATE NOCASE, ID");
const QString kStandardColumns =
    QStringLiteral("SELECT ID, Sexe, NOMS, \"Prénoms\", \"néle\", \"Nationalité\", Classe, CodePostal");
const QString kFrom = QStringLiteral(" FROM \"Elèves\"");

QList<DocumentOp> documentOps(const QString &dbPath, int pupils)
{
    namespace d = documents;
    namespace kind = documents::kind;
    const bench::CriterionRows rows = bench::criterionRows(pupils);
    ReadDb db(dbPath);

    QList<DocumentOp> ops;
    ops.append({QStringLiteral("registre alphabétique"), [](auto &ctx, auto &) { return d::runAlphabeticalRegister(ctx); },
                kStandardColumns + kFrom + kOrder});
    ops.append({QStringLiteral("registre avec adresses"), [](auto &ctx, auto &) { return d::runAddressRegister(ctx); },
                kStandardColumns + QStringLiteral(", Adresse") + kFrom + kOrder});
    const QString canteen = QStringLiteral(" WHERE Tarifcantine IS NOT NULL AND Tarifcantine <> '' AND Tarifcantine <>"
                                           " coalesce((SELECT Tarif_en_clair FROM Resto WHERE Code_tarif = 'N' COLLATE NOCASE"
                                           " ORDER BY Rest_Id LIMIT 1), '') COLLATE NOCASE");
    ops.append({QStringLiteral("cantine : tous les inscrits"),
                [](auto &ctx, auto &) { return d::runCanteenList(ctx, kind::Classe); },
                QStringLiteral("SELECT ID, Sexe, NOMS, \"Prénoms\", \"néle\", Classe, Tarifcantine") + kFrom + canteen + kOrder});
    ops.append({QStringLiteral("cantine : liste d'appel"), [](auto &ctx, auto &) { return d::runCanteenList(ctx, kind::Appel); },
                QStringLiteral("SELECT ID, Sexe, NOMS, \"Prénoms\"") + kFrom + canteen + kOrder});
    ops.append({QStringLiteral("liste électorale"),
                [](auto &ctx, BenchDialogs &dlg) {
                    dlg.answers.push_back(Answer::Yes);
                    return d::runElectoralList(ctx);
                },
                QStringLiteral("SELECT ID, NOMS, \"Prénoms\", \"Père\", \"Mère\", Adresse, CodePostal, Classe") + kFrom + kOrder});
    ops.append({QStringLiteral("enquête statistique"),
                [](auto &ctx, BenchDialogs &dlg) {
                    dlg.answers.push_back(Answer::Yes);
                    return d::BuildStatisticalTables(ctx);
                },
                QStringLiteral("SELECT Classe, \"Nationalité\", CodePostal, Sexe, substr(\"néle\", 1, 4), count(*)") + kFrom
                    + QStringLiteral(" WHERE Classe IS NOT NULL AND Classe <> '' GROUP BY 1, 2, 3, 4, 5")});
    ops.append({QStringLiteral("année de naissance %1").arg(bench::kBirthYear),
                [](auto &ctx, BenchDialogs &dlg) {
                    dlg.inputs.push_back(QString::number(bench::kBirthYear));
                    return d::runBirthYearList(ctx);
                },
                kStandardColumns + kFrom + QStringLiteral(" WHERE substr(\"néle\", 1, 4) = '%1'").arg(bench::kBirthYear) + kOrder});

    // Lists by criterion: the double-click on a line of the criteria list,
    // confirmed; the peer selects the same value, case ignored.
    struct Criterion {
        const char *name;
        int seliste;
        QString table, key, valueField, pupilField;
        int rowId;
        QString columns;
    };
    const QString addr = kStandardColumns + QStringLiteral(", Adresse");
    const QString call = QStringLiteral("SELECT ID, NOMS, \"Prénoms\"");
    const QList<Criterion> criteria{
        {"liste par classe", kind::Classe, "Classes", "Cla_Id", "Nom_Classe", "Classe", rows.classe, kStandardColumns},
        {"liste par nationalité", kind::Nation, "Nations", "Nat_Id", "Nationalité", "Nationalité", rows.nation, kStandardColumns},
        {"liste par tarif", kind::Tarif, "Resto", "Rest_Id", "Tarif_en_clair", "Tarifcantine", rows.tarif, kStandardColumns},
        {"liste par commune", kind::Commune, "Villes", "Vil_Id", "Code_Postal", "CodePostal", rows.commune, kStandardColumns},
        {"liste de l'étude", kind::Etude, "Etudesurv", "EtuID", "inscrit", "Etudesurveillée", rows.etude, kStandardColumns},
        {"liste de l'activité A", kind::ActiviteA, "ActiviteA", "DivAID", "inscrit", "ActivitéA", rows.activiteA, kStandardColumns},
        {"liste de l'activité B", kind::ActiviteB, "ActiviteB", "DivBID", "inscrit", "ActivitéB", rows.activiteB, kStandardColumns},
        {"classe avec adresses", kind::ClasseAdresses, "Classes", "Cla_Id", "Nom_Classe", "Classe", rows.classe, addr},
        {"appel d'une classe", kind::Appel, "Classes", "Cla_Id", "Nom_Classe", "Classe", rows.classe, call},
    };
    for (const Criterion &c : criteria) {
        const QString value = db.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                           .arg(store::quoted(c.valueField), store::quoted(c.table), c.key)
                                           .arg(c.rowId));
        const int seliste = c.seliste, rowId = c.rowId;
        ops.append({QString::fromUtf8(c.name) + QStringLiteral(" (") + value + QLatin1Char(')'),
                    [seliste, rowId](auto &ctx, BenchDialogs &dlg) {
                        dlg.answers.push_back(Answer::Yes);
                        const QString line = QStringLiteral("%1- ?").arg(rowId, -2);
                        return d::runCriterionList(ctx, seliste, {rowId, line}).shown;
                    },
                    c.columns + kFrom
                        + QStringLiteral(" WHERE %1 = %2 COLLATE NOCASE").arg(store::quoted(c.pupilField), sqlText(value))
                        + kOrder});
    }
    return ops;
}

// One run of a document command; the text it handed over in `text`.
Run runDocument(const DocumentOp &op, const QString &folder, QString *text = nullptr, documents::RowsMaker *rows = nullptr)
{
    BenchDialogs dialogs;
    const FixedClock clock(kToday);
    KeptText sink;
    NoProgress progress;
    documents::CommandContext ctx{dialogs, clock, folder, sink, progress, {}, {}, kAnneeScolaire};
    const Stopwatch watch;
    bool shown = false;
    QString error;
    try {
        shown = op.run(ctx, dialogs);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    Run run = watch.stop();
    if (error.isEmpty())
        error = dialogs.failure();
    if (error.isEmpty() && (!shown || sink.text.isEmpty()))
        error = QStringLiteral("aucun document");
    run.error = error;
    if (text)
        *text = sink.text;
    if (rows)
        *rows = sink.rows;
    return run;
}

// ---------------------------------------------------------------- memory

struct Memory {
    qint64 rssKb = -1, hwmKb = -1;
};
Memory memoryNow()
{
    Memory m;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : f.readAll().split('\n')) {
        auto kb = [&](const char *name, qint64 &out) {
            if (line.startsWith(name))
                out = line.mid(qsizetype(strlen(name))).trimmed().split(' ').first().toLongLong();
        };
        kb("VmRSS:", m.rssKb);
        kb("VmHWM:", m.hwmKb);
    }
    return m;
}

// In the child process: runs document `index` once and prints
// "MEMOIRE <resident before, kB> <peak after, kB> <characters of the text>".
int memoryChild(const QString &folder, int pupils, int index)
{
    const QList<DocumentOp> ops = documentOps(databasePath(folder), pupils);
    if (index < 0 || index >= ops.size())
        return 2;
    const Memory before = memoryNow();
    // The peak so far is forgotten (Linux: 5 into clear_refs); when that is
    // refused, the peak of the whole process is taken.
    bool cleared = false;
    if (const int fd = ::open("/proc/self/clear_refs", O_WRONLY); fd >= 0) {
        cleared = ::write(fd, "5", 1) == 1;
        ::close(fd);
    }
    QString text;
    const Run run = runDocument(ops[index], folder, &text);
    if (!run.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", run.error.toUtf8().constData());
        return 1;
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const qint64 peak = cleared ? memoryNow().hwmKb : qint64(ru.ru_maxrss);
    std::printf("MEMOIRE %lld %lld %lld\n", (long long)before.rssKb, (long long)peak, (long long)text.size());
    return 0;
}


// ---------------------------------------------------------------- the measures

struct Options {
    QList<int> sizes{2000, 20000, 200000};
    int repetitions = 7;
    QString only;
    QString cache;
    QString output;
};

class Bench {
public:
    Bench(const Options &o, const QString &work) : o_(o), work_(work), shell_(sqliteShell()) {}

    bool wanted(const QString &operation) const { return o_.only.isEmpty() || operation.contains(o_.only, Qt::CaseInsensitive); }

    // Project then peer, `repetitions` times.
    Result alternate(const QString &operation, int pupils, const std::function<Run()> &project,
                     const std::function<Run()> &peer)
    {
        Result r{operation, pupils};
        note(QStringLiteral("… %1 (%2 élèves)").arg(operation).arg(pupils));
        for (int i = 0; i < o_.repetitions && r.error.isEmpty(); ++i) {
            for (bool isProject : {true, false}) {
                Run run;
                try {
                    run = isProject ? project() : peer();
                } catch (const std::exception &e) {
                    run.error = QString::fromUtf8(e.what());
                }
                if (!run.error.isEmpty()) {
                    r.error = (isProject ? QStringLiteral("projet : ") : QStringLiteral("pair : ")) + run.error;
                    break;
                }
                (isProject ? r.projectCpu : r.peerCpu) << run.cpuMs;
                (isProject ? r.projectWall : r.peerWall) << run.wallMs;
            }
        }
        return r;
    }

    void report(const Result &r)
    {
        results_ << r;
        say(lineOf(r));
    }

    void measure(int pupils)
    {
        const Stopwatch built;
        QString error;
        const QString cached = bench::schoolFolder(o_.cache, pupils, error);
        if (cached.isEmpty()) {
            report({QStringLiteral("création de l'école"), pupils, {}, {}, {}, {}, -1, -1, error});
            return;
        }
        note(QStringLiteral("école de %1 élèves prête en %2 s : %3")
                 .arg(pupils)
                 .arg(built.stop().wallMs / 1000, 0, 'f', 1)
                 .arg(cached));
        // The program may write into its folder: it works on a copy.
        const QString folder = QDir(work_).filePath(QStringLiteral("ecole-%1").arg(pupils));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString school = databasePath(cached);
        const QString db = databasePath(folder);
        if (!QFile::copy(school, db)) {
            report({QStringLiteral("copie de l'école"), pupils, {}, {}, {}, {}, -1, -1, db});
            return;
        }

        if (wanted(QStringLiteral("démarrage")))
            report(alternate(QStringLiteral("démarrage jusqu'à la liste des élèves"), pupils,
                             [&] { return startProgram(folder, pupils); }, [&] { return bareWindow(db, pupils); }));

        const QList<DocumentOp> ops = documentOps(db, pupils);
        for (int i = 0; i < ops.size(); ++i) {
            const DocumentOp &op = ops[i];
            if (!wanted(op.name))
                continue;
            const QString out = QDir(work_).filePath(QStringLiteral("pair.txt"));
            Result r = alternate(op.name, pupils, [&] { return runDocument(op, folder); },
                                 [&] { return shellQuery(db, op.peerSql, out); });
            if (r.error.isEmpty())
                documentMemory(r, folder, pupils, i);
            report(r);
        }

        if (wanted(QStringLiteral("fenêtre de document"))) {
            QString text;
            const Run made = runDocument(ops[1], folder, &text);
            if (!made.error.isEmpty())
                report({QStringLiteral("fenêtre de document"), pupils, {}, {}, {}, {}, -1, -1, made.error});
            else
                report(alternate(QStringLiteral("fenêtre de document (registre avec adresses)"), pupils,
                                 [&] { return documentWindow(text, folder); }, [&] { return bareTextBox(text); }));
        }

        // The spreadsheet export of the register with addresses, as the
        // document window's menu item does it (rows made, CSV written to
        // DOCUMENTS, the folder not opened), against the shell writing the
        // same columns as CSV.
        if (wanted(QStringLiteral("export tableur"))) {
            documents::RowsMaker rows;
            const Run made = runDocument(ops[1], folder, nullptr, &rows);
            if (!made.error.isEmpty() || !rows)
                report({QStringLiteral("export tableur"), pupils, {}, {}, {}, {}, -1, -1,
                        made.error.isEmpty() ? QStringLiteral("pas de lignes") : made.error});
            else
                report(alternate(QStringLiteral("export tableur (registre avec adresses)"), pupils,
                                 [&] { return exportCsv(rows, folder); },
                                 [&] {
                                     return shellCsv(db,
                                                     kStandardColumns + QStringLiteral(", Adresse") + kFrom + kOrder,
                                                     QDir(work_).filePath(QStringLiteral("pair.csv")));
                                 }));
        }

        // The command line writing the register as a file, a whole process
        // each time, against the shell writing the same rows as CSV.
        for (const QString extension : {QStringLiteral("pdf"), QStringLiteral("xlsx")})
            if (wanted(QStringLiteral("--exporter")))
                report(alternate(QStringLiteral("--exporter registre .") + extension, pupils,
                                 [&] {
                                     return runChild(QStringLiteral(TIVOLAN_EXE),
                                                     {QStringLiteral("--exporter"), QStringLiteral("registre"),
                                                      QDir(work_).filePath(QStringLiteral("registre.") + extension),
                                                      QStringLiteral("--dossier"), folder},
                                                     QDir(work_).filePath(QStringLiteral("exporter.log")));
                                 },
                                 [&] {
                                     return shellCsv(db, kStandardColumns + kFrom + kOrder,
                                                     QDir(work_).filePath(QStringLiteral("pair.csv")));
                                 }));

        if (wanted(QStringLiteral("compactage")))
            report(alternate(QStringLiteral("compactage"), pupils, [&] { return compaction(school); },
                             [&] { return bareCompaction(school); }));
        QDir(folder).removeRecursively();
    }

    const QList<Result> &results() const { return results_; }

private:
    // ---- start-up: the real program up to its dashboard, pupil list filled.
    Run startProgram(const QString &folder, int pupils)
    {
        BenchDialogs dialogs;
        const FixedClock clock(kToday);
        const Stopwatch watch;
        auto program = std::make_unique<Program>(dialogs, clock, folder, [] {});
        program->start();
        auto *zl2 = program->dashboard().findChild<QListWidget *>(QStringLiteral("zl2"));
        // A box shown at start-up ends the wait: the list will not fill.
        QString error = zl2 ? waitFor([&] {
            return (zl2->count() == pupils && exposed(&program->dashboard())) || !dialogs.unexpected.isEmpty();
        })
                            : QStringLiteral("pas de liste zl2");
        Run run = watch.stop();
        if (error.isEmpty())
            error = dialogs.failure();
        dashboardSize_ = program->dashboard().size();
        program.reset();
        drain();
        run.error = error;
        return run;
    }

    // Peer: a main window with a list, one line per pupil read with the C API.
    Run bareWindow(const QString &db, int pupils)
    {
        const Stopwatch watch;
        auto window = std::make_unique<QMainWindow>();
        auto *list = new QListWidget;
        list->setUniformItemSizes(true); // what a list of one-line texts is given
        window->setCentralWidget(list);
        window->resize(dashboardSize_.isValid() ? dashboardSize_ : QSize(1000, 700));
        QStringList lines;
        {
            ReadDb r(db);
            sqlite3_stmt *s = nullptr;
            if (!r.error.isEmpty()
                || sqlite3_prepare_v2(r.db_, "SELECT ID, NOMS, \"Prénoms\", \"néle\" FROM \"Elèves\" ORDER BY NOMS COLLATE NOCASE, ID",
                                      -1, &s, nullptr)
                       != SQLITE_OK)
                return watch.stop(QString::fromUtf8(sqlite3_errmsg(r.db_)));
            int n = 0;
            auto text = [&](int col) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, col))); };
            // The line as plainly as it can be made: the stored date as it is.
            while (sqlite3_step(s) == SQLITE_ROW)
                lines << QString::number(++n) + QLatin1String("- ") + text(1) + QLatin1Char(' ') + text(2) + QLatin1Char(' ')
                             + text(3);
            sqlite3_finalize(s);
        }
        list->addItems(lines);
        window->show();
        const QString error = waitFor([&] { return list->count() == pupils && exposed(window.get()); });
        Run run = watch.stop(error);
        window.reset();
        drain();
        return run;
    }

    // ---- documents: the shell running the query into a file.
    Run shellQuery(const QString &db, const QString &sql, const QString &out)
    {
        if (shell_.isEmpty())
            return {0, 0, QStringLiteral("le programme sqlite3 est introuvable")};
        return runChild(shell_, {QStringLiteral("-batch"), QStringLiteral("-list"), db, sql}, out);
    }

    Run shellCsv(const QString &db, const QString &sql, const QString &out)
    {
        if (shell_.isEmpty())
            return {0, 0, QStringLiteral("le programme sqlite3 est introuvable")};
        return runChild(shell_, {QStringLiteral("-batch"), QStringLiteral("-csv"), QStringLiteral("-header"), db, sql}, out);
    }

    Run exportCsv(const documents::RowsMaker &rows, const QString &folder)
    {
        BenchDialogs dialogs;
        dialogs.answers.push_back(Answer::No); // do not open the folder
        dialogs.expectedInforms << BenchDialogs::key(documents::kCsvTitle, Icon::Information);
        documents::DocumentWindow window(dialogs, folder, {});
        window.setDocumentRowsMaker(rows);
        auto *item = window.findChild<QAction *>(QStringLiteral("exportcsv"));
        if (!item)
            return {0, 0, QStringLiteral("pas d'action exportcsv")};
        const Stopwatch watch;
        item->trigger();
        Run run = watch.stop(dialogs.failure());
        const QString written = QDir(folder).filePath(QStringLiteral("DOCUMENTS/Liste 1.csv"));
        if (run.error.isEmpty() && !QFileInfo(written).isFile())
            run.error = QStringLiteral("fichier CSV absent");
        QDir(QDir(folder).filePath(QStringLiteral("DOCUMENTS"))).removeRecursively();
        return run;
    }

    // The document once more in a child process, for its peak of memory.
    void documentMemory(Result &r, const QString &folder, int pupils, int index)
    {
        const QString out = QDir(work_).filePath(QStringLiteral("memoire.txt"));
        int code = 0;
        const Run run = runChild(QStringLiteral("/proc/self/exe"),
                                 {QStringLiteral("--memoire-document"), QString::number(index), QStringLiteral("--ecole"), folder,
                                  QStringLiteral("--eleves"), QString::number(pupils)},
                                 out, &code);
        const QStringList fields = readFileText(out).trimmed().split(' ');
        if (!run.error.isEmpty() || fields.size() != 4 || fields[0] != QLatin1String("MEMOIRE")) {
            r.error = QStringLiteral("mesure de mémoire : ") + (run.error.isEmpty() ? readFileText(out) : run.error);
            return;
        }
        r.peakMb = std::max<qint64>(0, fields[2].toLongLong() - fields[1].toLongLong()) / 1024.0;
        r.textBytes = 2 * fields[3].toLongLong();
    }

    // ---- the document window showing a text, against a bare text box.
    Run documentWindow(const QString &text, const QString &folder)
    {
        BenchDialogs dialogs;
        documents::DocumentWindow window(dialogs, folder, {});
        const Stopwatch watch;
        window.ShowDocument(text);
        const QString error = waitFor([&] { return exposed(&window); });
        Run run = watch.stop(error.isEmpty() ? dialogs.failure() : error);
        textWindowSize_ = window.size();
        window.hide();
        return run;
    }

    Run bareTextBox(const QString &text)
    {
        QPlainTextEdit box;
        box.resize(textWindowSize_.isValid() ? textWindowSize_ : QSize(1000, 700));
        const Stopwatch watch;
        box.setPlainText(text);
        box.show();
        const QString error = waitFor([&] { return exposed(&box); });
        Run run = watch.stop(error);
        box.hide();
        return run;
    }

    // ---- compaction, each time on a fresh copy of the school.
    QString freshCopy(QTemporaryDir &dir, const QString &school)
    {
        if (!dir.isValid() || !QFile::copy(school, databasePath(dir.path())))
            return QStringLiteral("copie de la base impossible");
        return {};
    }

    Run compaction(const QString &school)
    {
        QTemporaryDir dir(QDir(work_).filePath(QStringLiteral("compactage-XXXXXX")));
        if (QString e = freshCopy(dir, school); !e.isEmpty())
            return {0, 0, e};
        BenchDialogs dialogs;
        dialogs.answers.push_back(Answer::Yes);
        dialogs.expectedInforms << BenchDialogs::key(QStringLiteral("Recompactage de la base"), Icon::Critical)
                                << BenchDialogs::key(QStringLiteral("Compactage de la base de données"), Icon::Information);
        const FixedClock clock(kToday);
        const Stopwatch watch;
        const maintenance::FileOutcome outcome = maintenance::compactDatabase(dialogs, clock, dir.path());
        Run run = watch.stop(dialogs.failure());
        if (run.error.isEmpty() && !outcome.reload)
            run.error = QStringLiteral("base non compactée");
        return run;
    }

    // Peer: a new empty database, then one INSERT ... SELECT ... ORDER BY per
    // table in one transaction, every table renumbered from 1 as the program
    // does; written to the disk and renamed over the source.
    Run bareCompaction(const QString &school)
    {
        QTemporaryDir dir(QDir(work_).filePath(QStringLiteral("pair-compactage-XXXXXX")));
        if (QString e = freshCopy(dir, school); !e.isEmpty())
            return {0, 0, e};
        const QString source = databasePath(dir.path());
        const QString work = QDir(dir.path()).filePath(QStringLiteral("Compact.mdb"));
        namespace t = store::t;
        const QList<QPair<QString, QString>> order{
            {t::Classes, "Code_Classe"}, {t::Villes, "Code_Ville"},       {t::Nations, "Code_Nation"},
            {t::Resto, "Code_tarif"},    {t::Ecole, QString()},           {t::Etudesurv, "Codetude"},
            {t::ActiviteA, "CodeactiviteA"}, {t::ActiviteB, "CodeactiviteB"}, {t::Eleves, "NOMS"},
            {t::Radies, "NOMS"}};
        const Stopwatch watch;
        store::Connection::create(work);
        sqlite3 *db = nullptr;
        QString error;
        auto exec = [&](const QString &sql) {
            char *message = nullptr;
            if (error.isEmpty() && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
                error = QString::fromUtf8(message ? message : "?");
            sqlite3_free(message);
        };
        if (sqlite3_open_v2(work.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            error = QStringLiteral("ouverture de la copie");
        exec(QStringLiteral("ATTACH DATABASE %1 AS src").arg(sqlText(source)));
        exec(QStringLiteral("BEGIN"));
        for (const auto &[table, by] : order) {
            const store::TableDef &def = store::tableDef(table);
            QStringList columns;
            for (qsizetype i = 1; i < def.fields.size(); ++i)
                columns << store::quoted(def.fields[i].name);
            const QString key = store::quoted(def.fields[0].name);
            exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM src.%1 ORDER BY %3")
                     .arg(store::quoted(table), columns.join(", "),
                          by.isEmpty() ? key : store::quoted(by) + QStringLiteral(" COLLATE NOCASE, ") + key));
        }
        exec(QStringLiteral("COMMIT"));
        sqlite3_close(db);
        if (error.isEmpty()) {
            const int fd = ::open(work.toLocal8Bit().constData(), O_RDONLY);
            if (fd < 0 || ::fsync(fd) != 0)
                error = QStringLiteral("fsync");
            if (fd >= 0)
                ::close(fd);
            if (error.isEmpty() && ::rename(work.toLocal8Bit().constData(), source.toLocal8Bit().constData()) != 0)
                error = QStringLiteral("rename");
            const int dirFd = ::open(dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
            if (dirFd >= 0) {
                ::fsync(dirFd);
                ::close(dirFd);
            }
        }
        return watch.stop(error);
    }

    Options o_;
    QString work_;
    QString shell_;
    QList<Result> results_;
    QSize dashboardSize_, textWindowSize_;
};

int usage()
{
    note(QStringLiteral("usage : tivolan_mesures [--eleves 2000,20000,200000] [--repetitions 7] [--seulement <texte>]\n"
                        "                        [--dossier <dossier des écoles>] [--sortie <fichier .md ou .csv>]"));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display the windows are drawn off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();

    Options o;
    QString memoryFolder;
    int memoryIndex = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (!hasValue)
            return usage();
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--eleves")) {
            o.sizes.clear();
            for (const QString &s : v.split(',', Qt::SkipEmptyParts)) {
                const int n = s.trimmed().toInt(&ok);
                if (!ok || n < 1)
                    return usage();
                o.sizes << n;
            }
        } else if (a == QLatin1String("--repetitions")) {
            o.repetitions = v.toInt(&ok);
            if (!ok || o.repetitions < 1)
                return usage();
        } else if (a == QLatin1String("--seulement")) {
            o.only = v;
        } else if (a == QLatin1String("--dossier")) {
            o.cache = v;
        } else if (a == QLatin1String("--sortie")) {
            o.output = v;
        } else if (a == QLatin1String("--memoire-document")) {
            memoryIndex = v.toInt();
        } else if (a == QLatin1String("--ecole")) {
            memoryFolder = v;
        } else {
            return usage();
        }
    }
    if (memoryIndex >= 0)
        return memoryChild(memoryFolder, o.sizes.value(0), memoryIndex);

    QTemporaryDir work;
    if (!work.isValid()) {
        note(QStringLiteral("dossier temporaire impossible"));
        return 1;
    }
    if (o.cache.isEmpty())
        o.cache = QDir(work.path()).filePath(QStringLiteral("ecoles"));
    QDir().mkpath(o.cache);

    QStringList sizes;
    for (int n : o.sizes)
        sizes << QString::number(n);
    const QString head = QStringLiteral("%1\nCharge au début (/proc/loadavg) : %2\nPlateforme Qt : %3 ; répétitions : %4 ; élèves : %5\n"
                                        "Temps CPU, médianes ; rapport = projet / pair.")
                             .arg(machine(), loadAverage(), QGuiApplication::platformName())
                             .arg(o.repetitions)
                             .arg(sizes.join(QStringLiteral(", ")));
    say(head);

    Bench bench(o, work.path());
    for (int n : o.sizes)
        bench.measure(n);

    const QString tail = QStringLiteral("Charge à la fin (/proc/loadavg) : ") + loadAverage();
    say(tail);
    if (!o.output.isEmpty() && !writeTable(o.output, bench.results(), head, tail)) {
        note(QStringLiteral("écriture impossible : ") + o.output);
        return 1;
    }
    int failures = 0;
    for (const Result &r : bench.results())
        failures += r.error.isEmpty() ? 0 : 1;
    if (failures)
        note(QStringLiteral("%1 opération(s) en échec").arg(failures));
    return failures ? 1 : 0;
}
