// The conversion of a 3,000-pupil Access register (Jet 3) of the former
// Windows program, against its peer: mdb-export of every table of the same
// file piped into the sqlite3 shell (schema by mdb-schema, one transaction).
// Both are whole processes started the same way; compare the times as a
// ratio (program / peer). The in-process conversion is measured as well.
//
//   build/bench/tivolan_access_bench [--benchmark_repetitions=5]

#include "formats/access_conversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kRegister = QStringLiteral(TIVOLAN_BENCH_DATA "/registre-3000-jet3.mdb");

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, arguments);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_ProgramCommandLine(benchmark::State &state)
{
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const QString target = QDir(dir.path()).filePath(QStringLiteral("r%1.mdb").arg(++n));
        if (!run(QStringLiteral(TIVOLAN_PROGRAM), {QStringLiteral("--convertir-access"), kRegister, target}))
            state.SkipWithError("tivolan --convertir-access failed");
    }
}

void BM_ProgramInProcess(benchmark::State &state)
{
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const QString target = QDir(dir.path()).filePath(QStringLiteral("r%1.mdb").arg(++n));
        benchmark::DoNotOptimize(tivolan::formats::convertAccessRegister(kRegister, target).pupils());
    }
}

// The peer: the schema, then each table's rows as INSERT statements, in one
// transaction, into the sqlite3 shell. The file is passed as an argument.
const char *const kPeer = R"(set -e
{
  echo "BEGIN;"
  mdb-schema "$1" sqlite
  mdb-tables -1 "$1" | while IFS= read -r t; do mdb-export -I sqlite -D '%Y-%m-%d' "$1" "$t"; done
  echo "COMMIT;"
} | sqlite3 "$2"
)";

void BM_PeerMdbExportSqlite3(benchmark::State &state)
{
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const QString target = QDir(dir.path()).filePath(QStringLiteral("p%1.db").arg(++n));
        if (!run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(kPeer), QStringLiteral("pair"), kRegister, target}))
            state.SkipWithError("mdb-export | sqlite3 failed");
    }
}

BENCHMARK(BM_ProgramCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PeerMdbExportSqlite3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProgramInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
