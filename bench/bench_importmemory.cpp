#include "core/transfer/importplan.h"
#include "core/transfer/importsource.h"

#include "benchlistings.h"
#include "support/childmeasure.h"
#include "support/csvworkloads.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

// The import's peak memory, from the file read to the figures of its
// summary, for the shapes of file that cost the most for their size. The
// goal: at most 4 times the file's size plus 50 MB. Each run reads the file
// and plans its import into an empty list under strong protection in a
// forked child, which reports its high-water mark (VmHWM) over the memory
// it started with: peak_MB, against bound_MB. with_listings_MB goes on to
// make the listings the user agreed to add, which the list then holds.
// Linux only (it reads /proc/self/status).

namespace {

constexpr double kMB = 1024.0 * 1024.0;

struct ChildReport {
    qint64 peak = -1; // from the read to the plan
    qint64 rows = 0;
    qint64 toAdd = 0;
    double seconds = 0;
    bool refused = false;
};

std::optional<ChildMeasure::Measured<ChildReport>> ImportInAChild(const QString& path)
{
    return ChildMeasure::run<ChildReport>([&path](auto peakSoFar) {
        ChildReport report;
        const auto began = std::chrono::steady_clock::now();
        const ImportSource::Source source = ImportSource::readFile(path);
        report.rows = source.rows;
        report.refused = !source.ok();
        if (source.ok()) {
            const ImportPlan::Plan plan =
                ImportPlan::make(source.text, source.recognised.mapping, {}, ListingRules::Format::Sealed);
            report.toAdd = plan.rowsToAdd.size();
            report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            report.peak = peakSoFar();
            const QList<Listing> listings = ImportPlan::listingsToAdd(source.text, plan);
            benchmark::DoNotOptimize(listings.size());
        } else {
            report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            report.peak = peakSoFar();
        }
        return report;
    });
}

// One field as large as the file may be: the most text decoded at once.
QByteArray OneField(qsizetype bytes)
{
    return "site,username,password\n\"" + QByteArray(bytes - 40, 's') + "\",u,p\n";
}

enum Shape { MeasuredRows, MostRows, ShortRowsAdded, WideRows, OneLargeField, TypicalExport };

void BM_ImportPeakMemory(benchmark::State& state)
{
    const qsizetype cap = qsizetype(ImportSource::kMaxBytes);
    QByteArray bytes;
    switch (Shape(state.range(0))) {
    case MeasuredRows: // 64 MB of "1,2": 16.8 million rows, refused
        bytes = CsvWorkloads::repeated("a,b\n", "1,2\n", 64 * 1024 * 1024 / 4);
        break;
    case MostRows: // the most rows taken, all the same
        bytes = CsvWorkloads::repeated("site,username,password\n", "1,2\n", ImportSource::kMaxRows);
        break;
    case ShortRowsAdded: // a million added, a million more the full list refuses
        bytes = CsvWorkloads::shortSites(ImportSource::kMaxRows);
        break;
    case WideRows: // 64 MB of rows of a thousand columns
        bytes = CsvWorkloads::thousandColumns(64 * 1024 * 1024);
        break;
    case OneLargeField: // at the size cap
        bytes = OneField(cap - 64);
        break;
    case TypicalExport: // 50,000 log-ins, 10 MB
        bytes = MakeCsvExport(50'000);
        break;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        state.SkipWithError("the CSV file could not be written");
        return;
    }
    file.close();
    const double size = double(bytes.size());
    bytes = QByteArray();
    ChildMeasure::Measured<ChildReport> measured;
    for (auto _ : state) {
        const auto run = ImportInAChild(path);
        if (!run || run->report.peak < 0) {
            state.SkipWithError("the child reported nothing");
            break;
        }
        measured = *run;
        state.SetIterationTime(measured.report.seconds);
    }
    const ChildReport& report = measured.report;
    state.counters["file_MB"] = size / kMB;
    state.counters["peak_MB"] = double(report.peak) / kMB;
    state.counters["bound_MB"] = 4 * size / kMB + 50;
    state.counters["with_listings_MB"] = double(measured.peakBytes) / kMB;
    state.counters["rows"] = double(report.rows);
    state.counters["to_add"] = double(report.toAdd);
    state.counters["refused"] = report.refused ? 1 : 0;
}

} // namespace

BENCHMARK(BM_ImportPeakMemory)
    ->ArgName("shape")
    ->DenseRange(MeasuredRows, TypicalExport)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
