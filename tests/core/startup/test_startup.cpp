/*
 * Checks how Startup picks the path a start takes (first run, no password or unlock) from the
 * files in a temporary data folder, and what it writes while doing so. Each test lays out ciphered
 * files with writeCiphered, calls Startup::decide through the decide helper, and compares the
 * folder before and after with snapshot or files. FaultInjection::stepsOf records every write step
 * taken inside a call. prepareFolder runs before decide where leftover plain files or a read-only
 * folder are in play. The last test builds a sealed vault and damaged copies of it, and checks
 * what inspectVault and decide make of each.
 */
#include "core/formats/datafiles.h"
#include "core/crypto/filecipher.h"
#include "core/startup/startup.h"
#include "core/crypto/vault.h"
#include "support/faultinjection.h"
#include "support/tempappdir.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <functional>

namespace {

class StartupTest : public TempAppDirTest {
protected:
    Startup::Path decide()
    {
        // Any failure of decide fails the test and prints its error text, so callers can compare
        // the returned path alone.
        Startup::Path path = Startup::Path::Unlock;
        const StorageResult result = Startup::decide(env, folder(), &path);
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        return path;
    }
    // Stores plain as the ciphered password file; the tests pad it with spaces or leave it blank
    // to probe how decide reads it.
    void storePassword(const QByteArray& plain) { writeCiphered("kxpwfl.ene", plain, "sx8peu3"); }
};

TEST_F(StartupTest, FreshInstallationTakesTheFirstRunPathOnce)
{
    writeCiphered("kxinit.ene", "VELLA1TKY-V1.0.1-NEWSETUP", "hmut58qkze");
    // The first run costs exactly three steps, in this order: the rewritten record is written,
    // renamed into place, and then the folder is synced.
    EXPECT_EQ(FaultInjection::stepsOf(env, [&] { EXPECT_EQ(decide(), Startup::Path::FirstRun); }),
              (QStringList {"write kxinit.ene", "rename kxinit.ene", "sync " + dir.path()}));
    // No temporary copy is left beside the record after the rename.
    EXPECT_EQ(files(), QStringList {"kxinit.ene"});
    // The record read back differs from the one written only in the marker, so a second decide no
    // longer sees a first run.
    EXPECT_EQ(readDeciphered("kxinit.ene", "hmut58qkze"), QByteArray("VELLA1nty-V1.0.1-NEWSETUP"));

    // Set-up was never finished: no password is stored, so set up again.
    EXPECT_EQ(decide(), Startup::Path::NoPassword);

    // A password padded with 22 spaces still counts as stored; decide then turns to unlock and
    // leaves the record as the first decide left it.
    storePassword("abc" + QByteArray(22, ' '));
    EXPECT_EQ(decide(), Startup::Path::Unlock);
    EXPECT_EQ(readDeciphered("kxinit.ene", "hmut58qkze"), QByteArray("VELLA1nty-V1.0.1-NEWSETUP"));
}

TEST_F(StartupTest, LaterStartsOnlyRead)
{
    writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
    storePassword("abc");
    writeCiphered("kxplst.ene", QByteArray(110, 'x'), "abc");
    // A later start, with record, password and list in place, takes no write step at all,
    // prepareFolder included, and the folder still matches this snapshot.
    const auto before = snapshot();
    EXPECT_TRUE(FaultInjection::stepsOf(env, [&] {
                    Startup::prepareFolder(env, folder());
                    EXPECT_EQ(decide(), Startup::Path::Unlock);
                }).isEmpty());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(StartupTest, MarkerInAnyCaseIsAFirstRunAndOnlyItChanges)
{
    // The marker is found whatever the case of its letters, and only its three characters are
    // replaced; the leading 0x80 and the rest stay as they were.
    writeCiphered("kxinit.ene", "\x80recortKy:rest", "hmut58qkze");
    EXPECT_EQ(decide(), Startup::Path::FirstRun);
    EXPECT_EQ(readDeciphered("kxinit.ene", "hmut58qkze"), QByteArray("\x80recornty:rest"));
}

TEST_F(StartupTest, RecordIsCutAtNulBeforeItIsWrittenBack)
{
    // Here 16 bytes hold a NUL after the eleventh byte. The marker before it is still found, and
    // the record written back is those 11 bytes with the marker replaced, so the junk after the
    // NUL is dropped.
    writeCiphered("kxinit.ene", QByteArray("abcdefTKYgh\0junk", 16), "hmut58qkze");
    EXPECT_EQ(decide(), Startup::Path::FirstRun);
    EXPECT_EQ(readDeciphered("kxinit.ene", "hmut58qkze"), QByteArray("abcdefntygh"));
}

TEST_F(StartupTest, MissingRecordIsNoFirstRunAndIsNotCreated)
{
    // With no record at all, decide goes by the stored password alone and creates no record.
    storePassword("abc");
    EXPECT_EQ(decide(), Startup::Path::Unlock);
    EXPECT_EQ(files(), QStringList {"kxpwfl.ene"});
}

TEST_F(StartupTest, BlankStoredPasswordNeverLeadsToUnlock)
{
    writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
    // A password of only spaces, and an empty password file, both count as no password.
    storePassword(QByteArray(25, ' '));
    EXPECT_EQ(decide(), Startup::Path::NoPassword);
    writeFile("kxpwfl.ene", {});
    EXPECT_EQ(decide(), Startup::Path::NoPassword);
}

TEST_F(StartupTest, LeftoverPlainFilesOfAnEarlierVersionAreTakenOverFirst)
{
    writeFile("kxinit.end", "VELLA1TKY-V1.0.1-NEWSETUP");
    writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-OLDER", "hmut58qkze");
    writeFile("kxpwfl.end", "plainpw");
    // prepareFolder moves the plain record and the plain password into ciphered files and removes
    // both plain ones. The ciphered record already there is kept as a third file, not overwritten.
    Startup::prepareFolder(env, folder());
    EXPECT_FALSE(exists("kxinit.end"));
    EXPECT_FALSE(exists("kxpwfl.end"));
    EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3"), QByteArray("plainpw"));
    EXPECT_EQ(files().size(), 3) << "the older start-up record is kept as a backup";
    // The record taken over from the plain file carries the first-run marker, so the first-run
    // path is taken.
    EXPECT_EQ(decide(), Startup::Path::FirstRun);
}

TEST_F(StartupTest, ReadOnlyFolderStillDecides)
{
    writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
    storePassword("abc");
    writeCiphered("kxplst-pending.ene", QByteArray(110, 'n'), "abc");
    // With the folder read-only, prepareFolder and decide still reach unlock. The pending list is
    // left where it is, and no file is added or removed.
    setWritable({}, false);
    Startup::prepareFolder(env, folder());
    EXPECT_EQ(decide(), Startup::Path::Unlock);
    setWritable({}, true);
    EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst-pending.ene", "kxpwfl.ene"}));
}

// What lies at the vault's place is told apart without any password, so
// that only a vault that may open is ever tried, and no other never leads
// to set-up.
TEST_F(StartupTest, WhatLiesAtTheVaultsPlaceIsToldApartWithoutAPassword)
{
    const Vault::Salt salt = Vault::newSalt();
    auto key = Vault::deriveKey("pw", Vault::minimumParams(), salt);
    ASSERT_TRUE(key.has_value());
    const QByteArray sealed = Vault::seal(QByteArray(220, 'r'), *key, Vault::minimumParams(), salt);
    QByteArray otherVersion = sealed;
    otherVersion[14] = 0; // 1 and 2 are known
    QByteArray newerVersion = sealed;
    // A version byte above the known ones is a newer release's file, which the table expects as
    // Unreadable rather than Damaged.
    newerVersion[14] = 3;
    QByteArray hugeParams = sealed;
    // Writes 2^40 as a little-endian 64-bit value at offset 23, which the table expects to be
    // reported as settings out of range.
    qToLittleEndian<quint64>(quint64(1) << 40, reinterpret_cast<uchar*>(hugeParams.data()) + 23);
    using S = Startup::VaultState;
    const struct {
        const char* name;
        std::function<void()> make;
        S state;
        const char* why;
    } cases[] = {
        {"nothing", [] {}, S::Absent, ""},
        {"sealed", [&] { writeFile("kxplst.vault", sealed); }, S::Sealed, ""},
        {"empty", [&] { writeFile("kxplst.vault", {}); }, S::Unreadable, "not a sealed list"},
        {"foreign", [&] { writeFile("kxplst.vault", "hello"); }, S::Unreadable, "not a sealed list"},
        {"a folder", [&] { QDir(dir.path()).mkdir("kxplst.vault"); }, S::Unreadable, "folder"},
        {"a link into a missing folder", [&] { QFile::link("/nonexistent-drive/v", path("kxplst.vault")); },
         S::Unreadable, "not there"},
        {"a link loop", [&] { QFile::link("kxplst.vault", path("kxplst.vault")); }, S::Unreadable, "loop"},
        {"the header alone", [&] { writeFile("kxplst.vault", sealed.first(Vault::kHeaderSize)); }, S::Damaged, "short"},
        {"an unknown version", [&] { writeFile("kxplst.vault", otherVersion); }, S::Damaged, "version"},
        // No damage, and nothing this release may touch.
        {"a newer release's", [&] { writeFile("kxplst.vault", newerVersion); }, S::Unreadable, "newer release"},
        {"settings out of range", [&] { writeFile("kxplst.vault", hugeParams); }, S::Damaged, "range"},
        {"cut short", [&] { writeFile("kxplst.vault", sealed.chopped(1)); }, S::Damaged, "length"},
        {"extended", [&] { writeFile("kxplst.vault", sealed + "x"); }, S::Damaged, "length"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder, so nothing from an earlier case is left at the
        // vault's place.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        c.make();
        restartFolder();
        const Startup::VaultFound found = Startup::inspectVault(folder());
        EXPECT_EQ(found.state, c.state) << c.name;
        // why only has to contain the case's word; the empty word given for absent and sealed
        // matches any text.
        EXPECT_TRUE(found.why.contains(QLatin1String(c.why))) << c.name << ": " << qPrintable(found.why);

        // Alone, only a vault that may open goes to unlock; anything else is
        // named and nothing is written, never a set-up.
        writeCiphered("kxinit.ene", "VELLA1TKY-V1.0.1-NEWSETUP", "hmut58qkze");
        const auto before = snapshot();
        // With nothing at the vault's place, the first-run record decides and may be rewritten, so
        // neither the snapshot nor ok is checked for that case.
        Startup::Path path = Startup::Path::FirstRun;
        const StorageResult decided = Startup::decide(env, folder(), &path);
        if (c.state == S::Absent) {
            EXPECT_EQ(path, Startup::Path::FirstRun) << c.name;
            continue;
        }
        // For every other state, decide writes nothing, not even the first-run record, and
        // succeeds only for a sealed vault. Otherwise its error names the vault file and says
        // nothing was changed.
        EXPECT_EQ(snapshot(), before) << c.name;
        EXPECT_EQ(decided.ok, c.state == S::Sealed) << c.name;
        if (decided.ok)
            EXPECT_EQ(path, Startup::Path::Unlock) << c.name;
        else
            EXPECT_TRUE(decided.error.contains("kxplst.vault") && decided.error.contains("Nothing was changed"))
                << c.name << ": " << qPrintable(decided.error);

        // Beside a described pair, the pair is unlocked.
        storePassword("abc");
        // Once a password file and a list are there too, decide succeeds and unlocks, whatever
        // lies at the vault's place.
        writeCiphered("kxplst.ene", QByteArray(110, 'l'), "abc");
        path = Startup::Path::FirstRun;
        EXPECT_TRUE(Startup::decide(env, folder(), &path).ok) << c.name;
        EXPECT_EQ(path, Startup::Path::Unlock) << c.name;
    }
}

} // namespace
