// The import's memory, from the file read to the figures of its summary:
// at most 4 times the file's size plus 50 MB, whatever the file's shape.
// Measured in a forked child, whose high-water mark starts at the memory it
// shares with this process.
#include "core/transfer/importplan.h"
#include "core/transfer/importsource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX

constexpr qint64 kMB = 1024 * 1024;

// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes; -1 when absent.
qint64 statusBytes(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    const size_t length = std::strlen(name);
    char line[256];
    qint64 kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            kb = std::atoll(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return kb < 0 ? -1 : kb * 1024;
}

struct Outcome {
    qint64 growth = -1; // the child's peak over what it started with
    qint64 toAdd = -1;
    qint64 repeated = -1;
    qint64 refused = -1;
    char error[240] = {};
};

// Reads path and plans its import into an empty list in a child process.
Outcome importInAChild(const QString& path)
{
#if defined(__GLIBC__)
    // What this process freed goes back to the system: the child cannot
    // reuse it unseen.
    malloc_trim(0);
#endif
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Outcome out;
        const qint64 start = statusBytes("VmRSS");
        // The high-water mark from here on, where the system lets it be
        // reset; else it starts at what the child shares, about start.
        if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs);
            std::fclose(refs);
        }
        {
            const ImportSource::Source source = ImportSource::readFile(path);
            if (source.ok()) {
                const ImportPlan::Plan plan =
                    ImportPlan::make(source.text, source.recognised.mapping, {}, ListingRules::Format::Sealed);
                out.toAdd = plan.rowsToAdd.size();
                out.repeated = plan.repeatedInFile;
                out.refused = plan.refusedRows;
            }
            std::strncpy(out.error, source.error.toUtf8().constData(), sizeof out.error - 1);
        }
        out.growth = statusBytes("VmHWM") - start;
        const bool written = ::write(channel[1], &out, sizeof out) == ssize_t(sizeof out);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    Outcome out;
    if (child < 0 || ::read(channel[0], &out, sizeof out) != ssize_t(sizeof out))
        out = {};
    ::close(channel[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return out;
}

QByteArray repeated(const QByteArray& header, const QByteArray& row, qsizetype rows)
{
    QByteArray bytes = header;
    bytes.reserve(header.size() + row.size() * rows);
    for (qsizetype k = 0; k < rows; ++k)
        bytes += row;
    return bytes;
}

// rows distinct short sites: four characters each.
QByteArray shortSites(qsizetype rows)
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

TEST(ImportMemoryTest, ThePeakStaysWithinFourTimesTheFileAndFiftyMegabytes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory and shadows all of it";
#endif
    if (statusBytes("VmHWM") < 0)
        GTEST_SKIP() << "no /proc/self/status to read the high-water mark from";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray ownHeader = "site,username,password\n";
    const QByteArray thousandColumns = [] {
        QByteArray header = "site,username,password";
        for (int column = 3; column < ImportSource::kMaxColumns; ++column)
            header += ",c" + QByteArray::number(column);
        return header + '\n';
    }();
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
        {"short sites, a million added and a million the full list refuses", shortSites(2'000'000), 1'000'000, 0,
         1'000'000, nullptr},
        {"rows of a thousand empty fields", repeated(thousandColumns, "s,u,p" + QByteArray(997, ',') + "\n", 8'000), 1,
         7'999, 0, nullptr},
        {"one quoted field of 8 MB",
         ownHeader + "\"" + QByteArray(4 * kMB, 'q') + "\"\"\n" + QByteArray(4 * kMB, 'r') + "\",u,p\n", 0, 0, 1,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("import.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        const Outcome out = importInAChild(path);
        ASSERT_GE(out.growth, 0) << "the child reported nothing";
        const qint64 size = c.bytes.size();
        EXPECT_GE(out.growth, size) << "the file is read whole: the measure must see it";
        EXPECT_LE(out.growth, 4 * size + 50 * kMB)
            << "peak " << out.growth / kMB << " MB for a file of " << size / kMB << " MB";
        if (c.error) {
            EXPECT_TRUE(QString::fromUtf8(out.error).contains(QLatin1String(c.error))) << out.error;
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
