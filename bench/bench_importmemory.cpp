#include "core/transfer/importplan.h"
#include "core/transfer/importsource.h"

#include "benchlistings.h"
#include "peakmemory.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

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
    qint64 withListings = -1; // on to the listings made
    qint64 rows = 0;
    qint64 toAdd = 0;
    double seconds = 0;
    bool refused = false;
};

ChildReport ImportInAChild(const QString& path)
{
#if defined(__GLIBC__)
    malloc_trim(0); // the child reuses nothing this process freed unseen
#endif
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ChildReport report;
        const qint64 start = PeakMemory::StatusBytes("VmRSS");
        PeakMemory::ResetHighWaterMark(); // else it starts at what the child shares: about start
        const auto began = std::chrono::steady_clock::now();
        {
            const ImportSource::Source source = ImportSource::readFile(path);
            report.rows = source.rows;
            report.refused = !source.ok();
            if (source.ok()) {
                const ImportPlan::Plan plan =
                    ImportPlan::make(source.text, source.recognised.mapping, {}, ListingRules::Format::Sealed);
                report.toAdd = plan.rowsToAdd.size();
                report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                report.peak = PeakMemory::StatusBytes("VmHWM") - start;
                const QList<Listing> listings = ImportPlan::listingsToAdd(source.text, plan);
                benchmark::DoNotOptimize(listings.size());
            } else {
                report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                report.peak = PeakMemory::StatusBytes("VmHWM") - start;
            }
        }
        report.withListings = PeakMemory::StatusBytes("VmHWM") - start;
        const bool written = ::write(channel[1], &report, sizeof report) == ssize_t(sizeof report);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    ChildReport report;
    if (child < 0 || ::read(channel[0], &report, sizeof report) != ssize_t(sizeof report))
        report = {};
    ::close(channel[0]);
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return report;
}

QByteArray Repeated(const QByteArray& header, const QByteArray& row, qsizetype rows)
{
    QByteArray bytes = header;
    bytes.reserve(header.size() + row.size() * rows);
    for (qsizetype k = 0; k < rows; ++k)
        bytes += row;
    return bytes;
}

// rows distinct sites of four characters: the most rows to add for the
// fewest bytes.
QByteArray ShortSites(qsizetype rows)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QByteArray bytes = "site,username,password\n";
    bytes.reserve(bytes.size() + 5 * rows);
    for (qsizetype n = 0; n < rows; ++n) {
        const char row[] = {kDigits[(n >> 18) & 63], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63],
                            '\n'};
        bytes.append(row, sizeof row);
    }
    return bytes;
}

QByteArray ThousandColumns(qsizetype bytes)
{
    QByteArray header = "site,username,password";
    for (qsizetype column = 3; column < ImportSource::kMaxColumns; ++column)
        header += ",c" + QByteArray::number(column);
    const QByteArray row = "s,u,p" + QByteArray(ImportSource::kMaxColumns - 3, ',') + "\n";
    return Repeated(header + '\n', row, bytes / row.size());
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
        bytes = Repeated("a,b\n", "1,2\n", 64 * 1024 * 1024 / 4);
        break;
    case MostRows: // the most rows taken, all the same
        bytes = Repeated("site,username,password\n", "1,2\n", ImportSource::kMaxRows);
        break;
    case ShortRowsAdded: // a million added, a million more the full list refuses
        bytes = ShortSites(ImportSource::kMaxRows);
        break;
    case WideRows: // 64 MB of rows of a thousand columns
        bytes = ThousandColumns(64 * 1024 * 1024);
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
    ChildReport report;
    for (auto _ : state) {
        report = ImportInAChild(path);
        if (report.peak < 0) {
            state.SkipWithError("the child reported nothing");
            break;
        }
        state.SetIterationTime(report.seconds);
    }
    state.counters["file_MB"] = size / kMB;
    state.counters["peak_MB"] = double(report.peak) / kMB;
    state.counters["bound_MB"] = 4 * size / kMB + 50;
    state.counters["with_listings_MB"] = double(report.withListings) / kMB;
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
