// Lists by criterion on schools of 200, 2,000 and 20,000 pupils: the work
// from opening the database to the composed text (query, reference tables,
// composition) must grow linearly with the number of pupils.

#include "dashboard/lines.h"
#include "documents/criterion_command.h"
#include "store/readers.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/writers.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace tivolan;

namespace {

// Pupil i goes to class i % 10 and each size registered below is a multiple of 10, so a class
// holds a tenth of the school: 20 pupils out of 200.
constexpr int kClasses = 10;
const QStringList kNations{"FRANCAISE", "ALGERIENNE", "PORTUGAISE", "ITALIENNE", "TURQUE"};

// A program folder holding a school of `pupils` pupils, built once per size
// in one transaction: 10 classes of equal size, 60 % of the pupils of the
// first nationality.
class School {
public:
    // The destructor of QTemporaryDir deletes the folder, so the database lives only as long as
    // this object.
    explicit School(int pupils)
    {
        // The database has to be created before the connection that fills it is opened.
        store::Connection::create(dbPath());
        store::Connection c(dbPath());
        c.transaction([&] {
            store::insertRow(c, store::t::Ecole, {{"Nom_école", "Ecole Jules Ferry"}, {"Tél_école", "04 78 00 00 00"},
                                                  {"Email", "ecole@exemple.fr"}, {"sexe_dir", 1},
                                                  {"Nom_dirlo", "M. DURAND"}});
            for (int i = 0; i < kClasses; ++i)
                store::insertRow(c, store::t::Classes,
                                 {{"Code_Classe", QString(QChar('A' + i))}, {"Nom_Classe", QStringLiteral("CLASSE %1").arg(i)},
                                  {"SIGLE_Classe", QStringLiteral("C%1").arg(i)}});
            for (int i = 0; i < kNations.size(); ++i)
                store::insertRow(c, store::t::Nations, {{"Code_Nation", QString(QChar('A' + i))},
                                                        {"Nationalité", kNations[i]}, {"SIGLE_nation", kNations[i].left(3)}});
            for (int i = 0; i < 4; ++i)
                store::insertRow(c, store::t::Villes, {{"Code_Ville", QString(QChar('A' + i))},
                                                       {"Code_Postal", QStringLiteral("6910%1").arg(i)},
                                                       {"Nom_Ville", QStringLiteral("VILLE %1").arg(i)},
                                                       {"SIGLE_ville", QStringLiteral("VIL%1").arg(i)}});
            for (int i = 0; i < pupils; ++i) {
                store::Pupil p;
                p.sexe = i % 2 ? "1" : "2";
                // 7919 is prime and shares no factor with 200, 2,000 or 20,000, so the names are
                // all different and arrive out of alphabetical order. With 200 pupils, pupil 1
                // becomes NOM000119 and pupil 2 NOM000038. The product stays within an int up to
                // about 271,000 pupils.
                p.noms = QStringLiteral("NOM%1").arg((i * 7919) % pupils, 6, 10, QChar('0'));
                p.prenoms = QStringLiteral("Prénom %1").arg(i);
                // Days stop at 28, so the date is valid in any month.
                p.nele = QDate(2015 + i % 6, 1 + i % 12, 1 + i % 28);
                p.adresse = QStringLiteral("%1 rue de la République").arg(i % 300);
                p.classe = QStringLiteral("CLASSE %1").arg(i % kClasses);
                // i % 10 also picks the class, so classes 0 to 5 hold only the first nationality
                // and 6 to 9 hold the rest. Pupil 6, for example, gets kNations[3].
                p.nationalite = i % 10 < 6 ? kNations[0] : kNations[1 + i % 4];
                p.codePostal = QStringLiteral("6910%1").arg(i % 4);
                store::insertRow(c, store::t::Eleves, store::pupilValues(p));
            }
        });
    }
    QString folder() const { return dir_.path(); }
    QString dbPath() const { return QDir(dir_.path()).filePath("Mabase.mdb"); }

private:
    QTemporaryDir dir_;
};

const School &school(int pupils)
{
    // The benchmark library may call a benchmark function several times while it settles the
    // iteration count; the map keeps each size from being built again. The pointers leave the
    // returned references valid when another size is added.
    static std::map<int, std::unique_ptr<School>> schools;
    auto &s = schools[pupils];
    if (!s)
        s = std::make_unique<School>(pupils);
    return *s;
}

void runList(benchmark::State &state, const documents::CriterionSelection &selection)
{
    const int pupils = int(state.range(0));
    // Fetched before the loop, so that building the school is not timed.
    const School &s = school(pupils);
    const QDate today(2026, 12, 15);
    qsizetype chars = 0;
    for (auto _ : state) {
        // Opened anew in each iteration, because opening the database is part of the measured
        // work.
        const store::Connection conn(s.dbPath());
        const auto text = documents::buildCriterionDocument(conn, selection, "Année scolaire 2026 - 2027", today,
                                                            [](int, int) {});
        if (!text) {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError("empty list");
            return;
        }
        chars = text->size();
        benchmark::DoNotOptimize(text->constData());
    }
    state.counters["chars"] = double(chars);
    state.SetComplexityN(pupils);
}

void BM_ClassList(benchmark::State &state)
{
    // "CLASSE 3" must be a name the School constructor writes; otherwise the list has no pupils to
    // show.
    runList(state, {documents::kind::Classe, "Classe", "CLASSE 3", {}});
}

void BM_NationList(benchmark::State &state)
{
    // The larger selection: 60 % of the school, so 120 pupils out of 200.
    runList(state, {documents::kind::Nation, "Nationalité", "FRANCAISE", {}});
}

// The dashboard's pupil list: every pupil in alphabetical order, one line each.
void BM_PupilList(benchmark::State &state)
{
    const int pupils = int(state.range(0));
    const School &s = school(pupils);
    for (auto _ : state) {
        const store::Connection conn(s.dbPath());
        const auto lines = dashboard::listeleves(store::readPupilsByName(conn));
        // The count is checked so that a truncated list cannot pass for a fast one.
        if (lines.size() != pupils) {
            state.SkipWithError("missing pupils");
            return;
        }
        benchmark::DoNotOptimize(lines.constData());
    }
    state.SetComplexityN(pupils);
}

BENCHMARK(BM_ClassList)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_NationList)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// Fitted to n log n, unlike the two lists above, because this one puts the whole school in order.
BENCHMARK(BM_PupilList)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
