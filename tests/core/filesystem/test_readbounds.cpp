// Every file the program reads has a bound for its kind (ReadBounds): a
// larger one is named as too large to open, kept as found and never read
// into memory, and a failed allocation on the way is told the same way;
// neither ends the program.
#include "core/listings/listbackups.h"
#include "core/listings/listfile.h"
#include "core/options/optionsstore.h"
#include "core/session/listsession.h"
#include "core/filesystem/instancelock.h"
#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "core/startup/startup.h"
#include "support/sparsefiles.h"
#include "support/tempappdir.h"

#include <QDir>
#include <QFileInfo>

namespace {

// What a forked child may take beyond what it holds: far less than any of
// the files below.
constexpr qint64 kChildMargin = 64 * ReadBounds::kMB;

class ReadBoundsTest : public TempAppDirTest {
protected:
    QString shown(const QString& name) const { return QDir::toNativeSeparators(path(name)); }
    // The file's size and time, to see that it stayed as found.
    QString stateOf(const QString& name) const
    {
        const QFileInfo info(path(name));
        return QStringLiteral("%1 bytes, modified %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
};

TEST(FileSizeText, IsRoundedUpSoASizeOverABoundNeverShowsAsTheBound)
{
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {512, "512 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {4097, "4.1 KB"},
        {64 * 1024, "64 KB"},
        {ReadBounds::kMB + 1, "1.1 MB"},
        {256 * ReadBounds::kMB, "256 MB"},
        {256 * ReadBounds::kMB + 1, "257 MB"},
        {SparseFiles::k30GB, "30 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorageResult::sizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST_F(ReadBoundsTest, AFileOverItsBoundIsRefusedUnreadAndKeptAsFound)
{
    constexpr qint64 kBound = 100;
    const struct {
        qint64 size;
        bool read;
    } cases[] = {{0, true}, {99, true}, {kBound, true}, {kBound + 1, false}, {SparseFiles::k30GB, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray head = QByteArray(std::min<qint64>(c.size, kBound + 1), 'h');
        ASSERT_TRUE(SparseFiles::make(path("kxplst.ene"), c.size, head));
        const QString before = stateOf("kxplst.ene");
        QByteArray data("as it was");
        const StorageResult result = SafeWrite::readFile(path("kxplst.ene"), &data, kBound);
        EXPECT_EQ(result.ok, c.read);
        EXPECT_EQ(stateOf("kxplst.ene"), before);
        if (c.read) {
            EXPECT_EQ(data, head);
            EXPECT_EQ(result.tooLarge, StorageResult::TooLarge::No);
            continue;
        }
        EXPECT_EQ(data, QByteArray("as it was"));
        EXPECT_EQ(result.tooLarge, StorageResult::TooLarge::OverBound);
        EXPECT_EQ(result.error, QStringLiteral("\"%1\" is too large to open (%2; at most 100 bytes).")
                                    .arg(shown("kxplst.ene"), StorageResult::sizeText(c.size)));
        EXPECT_EQ(result.reason,
                  QStringLiteral("too large to open (%1; at most 100 bytes)").arg(StorageResult::sizeText(c.size)));
    }
}

#ifdef Q_OS_LINUX
// A device behind a data file's link says it holds nothing, and never ends:
// it is read only as far as the bound.
TEST_F(ReadBoundsTest, MoreThanTheSizeSaidIsReadOnlyAsFarAsTheBound)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("kxplst.ene")));
    QByteArray data("as it was");
    const StorageResult result = SafeWrite::readFile(path("kxplst.ene"), &data, 4096);
    EXPECT_EQ(result.tooLarge, StorageResult::TooLarge::OverBound) << qPrintable(result.error);
    EXPECT_EQ(result.reason, QStringLiteral("too large to open (4.1 KB; at most 4 KB)"));
    EXPECT_EQ(data, QByteArray("as it was"));
}
#endif

#ifdef Q_OS_UNIX
// Each kind of file, 30 GB and sparse, read where the program reads it, in
// a child that could not hold even a bound's worth of it: refused by name
// with its bound, left as found, and the child goes on.
TEST_F(ReadBoundsTest, EachKindOfFileTooLargeIsRefusedWithoutBeingRead)
{
    const QString copy = QStringLiteral("kxplst.sync-conflict-20261210-101500-ABCDEFG.vault");
    const QString backup = QStringLiteral("kxplst-backup-20260101-120000.vault");
    const struct {
        const char* name;
        QString huge; // the file made 30 GB
        std::function<void()> besides; // the files a real folder has beside it
        std::function<QString()> read; // the program's read, and what it told
        QString told;
    } cases[] = {
        {"the vault, at start", "kxplst.vault", [] {},
         [this] {
             Startup::prepareFolder(env, folder());
             Startup::Path path;
             return Startup::decide(env, folder(), &path).error;
         },
         QStringLiteral("The sealed list \"%1\" cannot be read: it is too large to open (30 GB; at most 256 MB).\r"
                        "Nothing was changed.")
             .arg(shown("kxplst.vault"))},
        {"the start-up record", "kxinit.ene", [this] { writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3"); },
         [this] {
             Startup::prepareFolder(env, folder());
             Startup::Path path;
             return Startup::decide(env, folder(), &path).error;
         },
         QStringLiteral("\"%1\" is too large to open (30 GB; at most 512 bytes).").arg(shown("kxinit.ene"))},
        {"the password file", "kxpwfl.ene",
         [this] { writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze"); },
         [this] {
             Startup::prepareFolder(env, folder());
             Startup::Path path;
             return Startup::decide(env, folder(), &path).error;
         },
         QStringLiteral("\"%1\" is too large to open (30 GB; at most 512 bytes).").arg(shown("kxpwfl.ene"))},
        {"the list file", "kxplst.ene", [this] { writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3"); },
         [this] {
             QList<Listing> listings;
             return ListFile::load(env, folder(), u"Mk1", &listings).error;
         },
         QStringLiteral("\"%1\" is too large to open (30 GB; at most 256 MB).").arg(shown("kxplst.ene"))},
        {"a plain list an earlier version left", "kxplst.end", [] {},
         [this] {
             QList<Listing> listings;
             return ListFile::load(env, folder(), u"Mk1", &listings).error;
         },
         QStringLiteral("\"%1\" is too large to open (30 GB; at most 256 MB).").arg(shown("kxplst.end"))},
        {"a conflict copy", copy, [] {},
         [this, copy] {
             ListSession session(folder(), {}, env);
             session.useKeyForTesting(QStringLiteral("Mk1"));
             bool opened = true;
             const ListSession::Merged merged = session.mergeFile(path(copy), std::nullopt, &opened);
             return (opened ? QStringLiteral("opened ") : QString()) + merged.read.error;
         },
         QStringLiteral("\"%1\" is too large to open (30 GB; at most 256 MB).").arg(shown(copy))},
        {"a backup to restore", backup, [] {},
         [this] {
             const QList<ListBackups::Backup> found = ListBackups::find(folder());
             return found.size() == 1 ? ListBackups::read(found[0], QStringLiteral("Mk1")).reason : QString();
         },
         QStringLiteral("it is too large to open (30 GB; at most 256 MB)")},
        {"the options", "vellamar.ini", [] {},
         [this] {
             return OptionsStore::read(path("vellamar.ini")) == Options {} ? QStringLiteral("the defaults")
                                                                           : QStringLiteral("options read");
         },
         QStringLiteral("the defaults")},
        {"the lock", "vellamar.lock", [] {},
         [this] {
             InstanceLock lock;
             const InstanceLock::Outcome outcome = lock.acquire(path("vellamar.lock"));
             return outcome == InstanceLock::Outcome::Odd ? lock.found().what : QStringLiteral("not odd");
         },
         QStringLiteral("a file too large to open (30 GB; at most 4 KB)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        c.besides();
        ASSERT_TRUE(SparseFiles::make(path(c.huge), SparseFiles::k30GB, "VELLAMAR-VAULT\x02"));
        const QString before = stateOf(c.huge);
        const std::optional<QString> told = SparseFiles::runCapped(kChildMargin, c.read);
        ASSERT_TRUE(told.has_value()) << "the read ended the process";
        EXPECT_EQ(*told, c.told);
        EXPECT_EQ(stateOf(c.huge), before);
    }
}

// A file within its bound that there is no memory for, as it is read or as
// its listings are made: told as too large, and the process goes on.
TEST_F(ReadBoundsTest, AFailedAllocationOnTheWayIsToldAsTooLarge)
{
    if (!SparseFiles::canCapMemory())
        GTEST_SKIP() << "no cap on memory in this build";
    writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
    const struct {
        const char* name;
        qint64 size;
        qint64 margin;
    } cases[] = {
        {"no room to read it", 200 * ReadBounds::kMB, kChildMargin},
        {"room to read it, none for its listings", 40 * ReadBounds::kMB, 100 * ReadBounds::kMB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SparseFiles::make(path("kxplst.ene"), c.size));
        const QString before = stateOf("kxplst.ene");
        const std::optional<QString> told = SparseFiles::runCapped(c.margin, [this] {
            QList<Listing> listings;
            const StorageResult loaded = ListFile::load(env, folder(), u"Mk1", &listings);
            return loaded.tooLarge == StorageResult::TooLarge::NoMemory ? loaded.error
                                                                        : QStringLiteral("read: ") + loaded.error;
        });
        ASSERT_TRUE(told.has_value()) << "the read ended the process";
        EXPECT_EQ(*told, QStringLiteral("\"%1\" is too large to open (%2; there is not enough memory for it).")
                             .arg(shown("kxplst.ene"), StorageResult::sizeText(c.size)));
        EXPECT_EQ(stateOf("kxplst.ene"), before);
    }
}
#endif

} // namespace
