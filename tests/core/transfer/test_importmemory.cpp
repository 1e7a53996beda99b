// The import's memory, from the file read to the figures of its summary:
// at most 4 times the file's size plus 50 MB, whatever the file's shape.
// Measured in a forked child, whose high-water mark starts at the memory it
// shares with this process.
#include "core/transfer/importplan.h"
#include "core/transfer/importsource.h"
#include "support/childmeasure.h"
#include "support/csvworkloads.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

#ifdef Q_OS_LINUX

constexpr qint64 kMB = 1024 * 1024;

// The counts stay -1 unless the file was read, which sets them apart from a real 0. error is a
// fixed char array, so the struct holds no pointers.
struct Outcome {
    qint64 toAdd = -1;
    qint64 repeated = -1;
    qint64 refused = -1;
    char error[240] = {};
};

// Reads path and plans its import into an empty list in a child process.
std::optional<ChildMeasure::Measured<Outcome>> importInAChild(const QString& path)
{
    return ChildMeasure::run<Outcome>([&path](auto) {
        Outcome out;
        const ImportSource::Source source = ImportSource::readFile(path);
        // A plan is made only after a successful read. Otherwise only the error is reported.
        if (source.ok()) {
            const ImportPlan::Plan plan =
                ImportPlan::make(source.text, source.recognised.mapping, {}, ListingRules::Format::Sealed);
            out.toAdd = plan.rowsToAdd.size();
            out.repeated = plan.repeatedInFile;
            out.refused = plan.refusedRows;
        }
        // Copies one byte short of the array's size, so the zeroed last byte keeps the error
        // terminated.
        std::strncpy(out.error, source.error.toUtf8().constData(), sizeof out.error - 1);
        return out;
    });
}

TEST(ImportMemoryTest, ThePeakStaysWithinFourTimesTheFileAndFiftyMegabytes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory and shadows all of it";
#endif
    // A negative value means this system offers no VmHWM line.
    if (PeakMemory::StatusBytes("VmHWM") < 0)
        GTEST_SKIP() << "no /proc/self/status to read the high-water mark from";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray ownHeader = "site,username,password\n";
    using CsvWorkloads::repeated;
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 toAdd;
        qint64 repeated;
        qint64 refused;
        const char* error; // a part of it; nullptr: read
    } cases[] = {
        {"the most rows of 1,2", repeated(ownHeader, "1,2\n", 2'000'000), 1, 1'999'999, 0, nullptr},
        {"a row more", repeated(ownHeader, "1,2\n", 2'000'001), -1, -1, -1, "more than 2,000,000 rows"},
        {"short sites, a million added and a million the full list refuses", CsvWorkloads::shortSites(2'000'000),
         1'000'000, 0, 1'000'000, nullptr},
        {"rows of a thousand empty fields", CsvWorkloads::thousandColumns(8'000 * (ImportSource::kMaxColumns + 3)), 1,
         7'999, 0, nullptr},
        {"one quoted field of 8 MB",
         ownHeader + "\"" + QByteArray(4 * kMB, 'q') + "\"\"\n" + QByteArray(4 * kMB, 'r') + "\",u,p\n", 0, 0, 1,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is reused for every case, and Truncate drops the previous case's bytes.
        const QString path = dir.filePath(QStringLiteral("import.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        const auto measured = importInAChild(path);
        ASSERT_TRUE(measured) << "the child reported nothing";
        const Outcome& out = measured->report;
        const qint64 growth = measured->peakBytes;
        const qint64 size = c.bytes.size();
        // The file is read whole, so a peak below its size would mean the measurement missed it.
        EXPECT_GE(growth, size) << "the file is read whole: the measure must see it";
        // For example, the 8 MB field allows about 4 × 8 + 50 = 82 MB.
        EXPECT_LE(growth, 4 * size + 50 * kMB)
            << "peak " << growth / kMB << " MB for a file of " << size / kMB << " MB";
        if (c.error) {
            EXPECT_TRUE(QString::fromUtf8(out.error).contains(QLatin1String(c.error))) << out.error;
            // A refused file has no counts to compare.
            continue;
        }
        EXPECT_STREQ(out.error, "");
        EXPECT_EQ(out.toAdd, c.toAdd);
        EXPECT_EQ(out.repeated, c.repeated);
        EXPECT_EQ(out.refused, c.refused);
    }
}

#endif

} // namespace
