/*
 * Checks strong protection, which moves the listings from the described pair (the password file
 * and the list file) into a sealed vault file, and back again. The fixture writes a pair as a
 * folder has it before protection, turns protection on, and reopens the folder as a start does: it
 * tries the vault before the pair and keeps aside whichever of them does not open. The tests cover
 * turning on and off, saving, checking and changing the password, refusals over linked or
 * read-only files, altered vault bytes, and runs that fail or are killed at each step, which must
 * leave one state that opens.
 */
#include "core/listings/listfile.h"
#include "core/listings/vaultlist.h"
#include "core/masterpassword/strongprotection.h"
#include "core/formats/datafiles.h"
#include "core/crypto/filecipher.h"
#include "core/startup/startup.h"
#include "core/crypto/vault.h"
#include "support/faultinjection.h"
#include "support/listrecords.h"
#include "support/tempappdir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

using FaultInjection::Attempt;

class StrongProtectionTest : public TempAppDirTest {
protected:
    void SetUp() override
    {
        // The parameters set next hold for the whole test;
        // ARealVaultIsSealedWithTheWrittenParameters clears them to check the default ones.
        TempAppDirTest::SetUp();
        // Vaults in tests are sealed with libsodium's cheapest parameters.
        env.setNewVaultParams(Vault::minimumParams());
    }

    // The described pair under password, as a folder has it before strong
    // protection is turned on.
    void describedPair(const QString& password, const QList<Listing>& listings)
    {
        // Writes the init file and the stored password under fixed keys, then saves the list under
        // the password itself.
        writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
        writeCiphered("kxpwfl.ene", password.toLatin1(), "sx8peu3");
        ASSERT_TRUE(ListFile::save(env, folder(), listings, password));
    }
    Vault::Session turnOn(const QString& password, const QList<Listing>& listings)
    {
        Vault::Session session;
        // Expects turnOn to succeed and hands back the session it opened on the new vault.
        const StrongProtection::TurnedOn turned = StrongProtection::turnOn(env, folder(), password, listings, &session);
        EXPECT_TRUE(turned.on && turned.result.ok) << qPrintable(turned.result.error);
        return session;
    }
    // What the next start finds with password: the listings, if it opens.
    std::optional<QList<Listing>> openWith(const QString& password)
    {
        // Each call starts afresh from the files on disk. Because opening can keep the pair or the
        // vault aside, a second call sees the folder as the first one left it.
        restartFolder();
        Startup::prepareFolder(env, folder());
        QList<Listing> listings;
        // As the unlock dialog does: the vault first, then the pair; the
        // one that opens is the list, the other is kept aside.
        const Startup::VaultFound vault = Startup::inspectVault(folder());
        if (vault.state == Startup::VaultState::Sealed) {
            Vault::Session session;
            const StrongProtection::Unlocked unlocked = StrongProtection::unlock(env, folder(), password, &session);
            EXPECT_TRUE(unlocked.result.ok) << qPrintable(unlocked.result.error);
            if (unlocked.opened) {
                StrongProtection::keepPairAside(env, folder());
                EXPECT_TRUE(VaultList::load(folder(), session, &listings));
                // What the unlock hands over spares the load a second read:
                // it must be what the load reads, of the bytes on disk.
                if (unlocked.list) {
                    EXPECT_EQ(unlocked.list->listings, listings);
                    EXPECT_TRUE(unlocked.list->seen.sameVersion(FileIdentity::ofBytes(readFile("kxplst.vault"))));
                }
                // As the list file would hold them: a sealed list keeps
                // the values as typed, without pad spaces.
                return padded(listings);
            }
        }
        // Reached when no vault opened. A vault found with no pair beside it leaves nothing else
        // to try.
        if (vault.state != Startup::VaultState::Absent && !Startup::hasPair(folder()))
            return std::nullopt;
        QString stored;
        EXPECT_TRUE(DataFiles::readStoredPassword(folder(), &stored));
        // An empty stored password never opens, and neither does one that differs from the
        // password typed.
        if (stored.isEmpty() || stored != password)
            return std::nullopt;
        // The pair opened, so any vault still lying beside it is kept aside before the list file
        // is loaded.
        if (vault.state != Startup::VaultState::Absent)
            StrongProtection::keepVaultAside(env, folder(), vault);
        EXPECT_TRUE(ListFile::load(env, folder(), password, &listings));
        return listings;
    }
};

TEST_F(StrongProtectionTest, TurningOnSealsTheListAndRemovesTheWeakerFiles)
{
    describedPair("old", listingsOf(3));
    const Vault::Session session = turnOn("newpass", listingsOf(3));
    EXPECT_TRUE(session.isOpen());
    // Only the init file and the vault remain; the password file and the list file are gone.
    EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst.vault"}));
    EXPECT_EQ(openWith("newpass"), padded(listingsOf(3)));
    // The old password belonged to the pair, and with the pair removed it opens nothing.
    EXPECT_EQ(openWith("old"), std::nullopt);
}

TEST_F(StrongProtectionTest, ListsOfEverySizeComeBackWhole)
{
    // Sizes run from empty to 100'000 listings. Each round starts from a cleared folder holding an
    // empty pair.
    for (const int count : {0, 1, 297, 100'000}) {
        clearFolder();
        describedPair("old", {});
        turnOn("newpass", listingsOf(count));
        const auto opened = openWith("newpass");
        ASSERT_TRUE(opened.has_value()) << count;
        EXPECT_EQ(opened->size(), count);
        EXPECT_EQ(*opened, padded(listingsOf(count))) << count;
    }
}

TEST_F(StrongProtectionTest, ASavedVaultOpensAfterARestart)
{
    describedPair("old", listingsOf(1));
    const Vault::Session session = turnOn("newpass", listingsOf(1));
    const QByteArray first = readFile("kxplst.vault");
    ASSERT_TRUE(VaultList::save(env, folder(), session, listingsOf(5)));
    // The 24 bytes from offset 47 and the 16 from offset 31 are compared as the nonce and the salt
    // the messages name. A later save under the same session changes the first and keeps the
    // second.
    EXPECT_NE(readFile("kxplst.vault").mid(47, 24), first.mid(47, 24)) << "every save takes a fresh nonce";
    EXPECT_EQ(readFile("kxplst.vault").mid(31, 16), first.mid(31, 16)) << "and keeps the salt";
    EXPECT_EQ(openWith("newpass"), padded(listingsOf(5)));
}

TEST_F(StrongProtectionTest, WrongPasswordsAndEveryFlippedByteAreRefusedAndChangeNothing)
{
    describedPair("old", {});
    turnOn("newpass", listingsOf(2));
    const QByteArray vault = readFile("kxplst.vault");
    // Near misses of newpass, an empty password, and the pair's old password. For each, unlock
    // reports no error but opens nothing and leaves both the files and the session untouched.
    for (const QString& wrong : {QStringLiteral("newpasS"), QStringLiteral("new pass"), QStringLiteral("\tnewpass"),
                                 QStringLiteral(""), QStringLiteral("old")}) {
        const auto before = snapshot();
        Vault::Session session;
        const StrongProtection::Unlocked unlocked = StrongProtection::unlock(env, folder(), wrong, &session);
        EXPECT_TRUE(unlocked.result.ok);
        EXPECT_FALSE(unlocked.opened) << qPrintable(wrong);
        EXPECT_FALSE(session.isOpen());
        EXPECT_EQ(snapshot(), before);
    }
    // Flips the lowest bit of each byte in turn and writes that copy, and every copy must be
    // refused. The folder keeps the last flipped copy.
    for (qsizetype at = 0; at < vault.size(); ++at) {
        QByteArray changed = vault;
        changed[at] = char(changed[at] ^ 0x01);
        writeFile("kxplst.vault", changed);
        const auto before = snapshot();
        Vault::Session session;
        EXPECT_FALSE(StrongProtection::unlock(env, folder(), "newpass", &session).opened) << "byte " << at;
        EXPECT_EQ(snapshot(), before) << "byte " << at;
    }
}

TEST_F(StrongProtectionTest, PasswordCheckComparesKeys)
{
    describedPair("old", {});
    const Vault::Session session = turnOn("newpass", listingsOf(1));
    EXPECT_TRUE(StrongProtection::checkPassword(session, "newpass"));
    EXPECT_FALSE(StrongProtection::checkPassword(session, "Newpass"));
    // A default session is not open, so even the right password is refused.
    EXPECT_FALSE(StrongProtection::checkPassword(Vault::Session {}, "newpass"));
}

TEST_F(StrongProtectionTest, ChangingThePasswordTakesAFreshSaltOrChangesNothing)
{
    describedPair("old", {});
    Vault::Session session = turnOn("first", listingsOf(2));
    const QByteArray before = readFile("kxplst.vault");
    // Each attempt restores the vault saved under "first". The session is captured once and never
    // reset between attempts.
    const int steps = FaultInjection::failAtEachStep(
        env, [&] { writeFile("kxplst.vault", before); },
        [&] { StrongProtection::changePassword(env, folder(), &session, "second", listingsOf(3)); },
        [&](const Attempt& run) {
            // Write and rename failing leave the old vault; after the rename
            // (a failed sync) the new one holds.
            if (run.faulted && run.step < 3) {
                EXPECT_EQ(readFile("kxplst.vault"), before) << run.step;
                EXPECT_TRUE(StrongProtection::checkPassword(session, "first")) << "the session keeps its key";
                return;
            }
            EXPECT_TRUE(StrongProtection::checkPassword(session, "second")) << run.step;
            EXPECT_NE(readFile("kxplst.vault").mid(31, 16), before.mid(31, 16)) << "a fresh salt";
        });
    // There are three steps in all. A fault at step 1 or 2 keeps the old vault, and a fault at
    // step 3 finds the new one already in place. The finished change opens only with "second".
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(openWith("second"), padded(listingsOf(3)));
    EXPECT_EQ(openWith("first"), std::nullopt);
}

TEST_F(StrongProtectionTest, TurningOnIsRefusedForLinkedOrReadOnlyFiles)
{
    describedPair("old", listingsOf(1));
    // Moves the password file into a subfolder and leaves a relative symbolic link in its place,
    // so the file still reads but must be refused before anything is written.
    ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
    ASSERT_TRUE(QFile::rename(path("kxpwfl.ene"), path("elsewhere/kxpwfl.ene")));
    ASSERT_TRUE(QFile::link("elsewhere/kxpwfl.ene", path("kxpwfl.ene")));
    restartFolder();
    auto before = snapshot();
    Vault::Session session;
    StrongProtection::TurnedOn turned = StrongProtection::turnOn(env, folder(), "newpass", listingsOf(1), &session);
    EXPECT_FALSE(turned.on);
    EXPECT_TRUE(turned.result.error.contains("kxpwfl.ene") && turned.result.error.contains("symbolic link"))
        << qPrintable(turned.result.error);
    EXPECT_EQ(snapshot(), before);

    // Puts the real file back and makes the list file read-only for the second refusal.
    QFile::remove(path("kxpwfl.ene"));
    ASSERT_TRUE(QFile::rename(path("elsewhere/kxpwfl.ene"), path("kxpwfl.ene")));
    setWritable("kxplst.ene", false);
    restartFolder();
    before = snapshot();
    turned = StrongProtection::turnOn(env, folder(), "newpass", listingsOf(1), &session);
    EXPECT_FALSE(turned.on);
    EXPECT_TRUE(turned.result.error.contains("kxplst.ene") && turned.result.error.contains("read-only"))
        << qPrintable(turned.result.error);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(session.isOpen());
}

// Turning off writes the pair and removes the vault: neither is done when
// the vault, or its folder, is read-only; and whatever lies at the vault's
// place, never opened, is never replaced by turning on.
TEST_F(StrongProtectionTest, ReadOnlyOrUnopenedVaultsStayWhenTurningOnOrOff)
{
    describedPair("old", listingsOf(1));
    turnOn("newpass", listingsOf(2));
    for (const bool wholeFolder : {false, true}) {
        // Each pass restores writability afterwards, so the next pass starts from the same vault.
        setWritable(wholeFolder ? QString() : QStringLiteral("kxplst.vault"), false);
        restartFolder();
        const auto before = snapshot();
        const StorageResult turned = StrongProtection::turnOff(env, folder(), "newpass", listingsOf(2));
        EXPECT_FALSE(turned.ok);
        EXPECT_TRUE(turned.error.contains("kxplst.vault") && turned.error.contains("read-only"))
            << qPrintable(turned.error);
        EXPECT_EQ(snapshot(), before) << wholeFolder;
        setWritable(wholeFolder ? QString() : QStringLiteral("kxplst.vault"), true);
    }

    const QByteArray vault = readFile("kxplst.vault");
    // A pair beside the vault must make both directions refuse: turning off would overwrite the
    // pair, and turning on would replace a vault never opened.
    describedPair("old", listingsOf(1)); // beside the vault, as a cut-short switch leaves them
    restartFolder();
    const auto before = snapshot();
    EXPECT_FALSE(StrongProtection::turnOff(env, folder(), "newpass", listingsOf(2)).ok)
        << "the pair is not overwritten";
    EXPECT_EQ(snapshot(), before);
    Vault::Session session;
    const StrongProtection::TurnedOn on = StrongProtection::turnOn(env, folder(), "other", listingsOf(1), &session);
    EXPECT_FALSE(on.on);
    EXPECT_TRUE(on.result.error.contains("kxplst.vault")) << qPrintable(on.result.error);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(readFile("kxplst.vault"), vault);
}

TEST_F(StrongProtectionTest, WeakCopiesAreFound)
{
    describedPair("old", {});
    writeFile("kxplst-backup-20261209-231500.ene", "x");
    writeFile("kxpwfl-backup-20261209-231500.ene", "x");
    writeFile("kxinit-backup-20261209-231500.ene", "x");
    QStringList names;
    // Only the backups of the list file and the password file are listed, in that order; the init
    // file's backup is not.
    for (const QString& copy : StrongProtection::weakCopies(folder()))
        names.append(QFileInfo(copy).fileName());
    EXPECT_EQ(names, (QStringList {"kxplst-backup-20261209-231500.ene", "kxpwfl-backup-20261209-231500.ene"}));
}

// Turning off writes the described pair and removes the vault; until the
// vault is gone it has not happened, whatever step fails.
TEST_F(StrongProtectionTest, TurningOffFailingAtAnyStepLeavesOneWholeState)
{
    describedPair("old", {});
    turnOn("strongpw", listingsOf(2));
    const QByteArray vault = readFile("kxplst.vault");
    // Each attempt rebuilds the turned-on folder from the saved vault and fails turnOff at one
    // step. Twelve steps are expected in all.
    const int steps = FaultInjection::failAtEachStep(
        env,
        [&] {
            clearFolder();
            writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
            writeFile("kxplst.vault", vault);
        },
        [&] { StrongProtection::turnOff(env, folder(), "strongpw", listingsOf(2)); },
        [&](const Attempt& run) {
            // A vault still present means turnOff did not finish, which only a fault allows, and
            // the pair must not have appeared beside it.
            if (exists("kxplst.vault")) {
                EXPECT_TRUE(run.faulted) << run.step;
                EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst.vault"})) << run.step;
            } else {
                EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst.ene", "kxpwfl.ene"})) << run.step;
                // The stored password is written without pad spaces, and the list file holds the
                // records of both listings.
                EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3"), QByteArray("strongpw"));
                EXPECT_EQ(readDeciphered("kxplst.ene", "strongpw"),
                          record("www.site1.com", "user1", "pw1") + record("www.site2.com", "user2", "pw2"));
            }
            // Whichever state was left, the folder opens with strongpw and both listings.
            EXPECT_EQ(openWith("strongpw"), padded(listingsOf(2))) << run.step;
        });
    EXPECT_EQ(steps, 12);
}

// A switch of protection cut short: the start removes nothing, never sets
// up; the vault opens with its password and the pair is kept aside.
TEST_F(StrongProtectionTest, AVaultBesideTheDescribedFilesIsTriedFirstAndNothingIsRemoved)
{
    describedPair("old", listingsOf(1));
    const Vault::Session session = turnOn("newpass", listingsOf(2));
    describedPair("old", listingsOf(1)); // as a switch cut short leaves them
    // The init file is rewritten with a different string, which the start must leave as it is.
    writeCiphered("kxinit.ene", "VELLA1TKY-V1.0.1-NEWSETUP", "hmut58qkze");
    const auto asFound = snapshot();
    restartFolder();
    Startup::prepareFolder(env, folder());
    EXPECT_EQ(snapshot(), asFound) << "nothing is removed before a password is typed";
    // Seeded with FirstRun, so the expectation below shows that decide set Unlock.
    Startup::Path path = Startup::Path::FirstRun;
    ASSERT_TRUE(Startup::decide(env, folder(), &path));
    EXPECT_EQ(path, Startup::Path::Unlock) << "never set-up beside a vault";
    EXPECT_EQ(readDeciphered("kxinit.ene", "hmut58qkze"), QByteArray("VELLA1TKY-V1.0.1-NEWSETUP"));

    EXPECT_EQ(openWith("newpass"), padded(listingsOf(2)));
    // Opening with the vault's password keeps the pair aside as two backups, copied byte for byte.
    const QStringList kept = files().filter("-backup-");
    ASSERT_EQ(kept.size(), 2) << qPrintable(files().join(' '));
    EXPECT_EQ(readFile(kept.filter("kxplst").value(0)), asFound.value("kxplst.ene"));
    EXPECT_EQ(readFile(kept.filter("kxpwfl").value(0)), asFound.value("kxpwfl.ene"));
    // Swapping kxplst for kxpwfl in the first name must give the second, which holds only when
    // both carry one timestamp.
    EXPECT_EQ(QString(kept[0]).replace("kxplst", "kxpwfl"), kept[1]) << "one stamp for both";
    EXPECT_EQ(readFile("kxplst.vault"), asFound.value("kxplst.vault"));
}

// Whichever opens is the list: with the pair's password, the vault is kept
// aside as "kxplst-backup-*.vault", byte for byte.
TEST_F(StrongProtectionTest, ThePairOpensBesideAVaultThatDoesNot)
{
    describedPair("old", listingsOf(1));
    turnOn("newpass", listingsOf(2));
    describedPair("old", listingsOf(1));
    const QByteArray vault = readFile("kxplst.vault");
    // The old password opens the pair, so the vault is the file moved aside.
    EXPECT_EQ(openWith("old"), padded(listingsOf(1)));
    const QStringList kept = files().filter(QRegularExpression("^kxplst-backup-\\d{8}-\\d{6}\\.vault$"));
    ASSERT_EQ(kept.size(), 1) << qPrintable(files().join(' '));
    EXPECT_EQ(readFile(kept[0]), vault);
    EXPECT_FALSE(exists("kxplst.vault"));
}

TEST_F(StrongProtectionTest, ARealVaultIsSealedWithTheWrittenParameters)
{
    env.setNewVaultParams(std::nullopt);
    describedPair("old", {});
    turnOn("newpass", listingsOf(1));
    const Vault::HeaderCheck header = Vault::readHeader(readFile("kxplst.vault"));
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header.header.params, Vault::writtenParams());
    // 128ull * 1024 * 1024 is 134,217,728.
    EXPECT_EQ(header.header.params, (Vault::Params {6, 128ull * 1024 * 1024}));
}

#ifdef Q_OS_UNIX
// A run killed after any step of each operation leaves a folder the next
// start opens with the password in force, with every listing.
TEST_F(StrongProtectionTest, KilledAtAnyStepEveryOperationLeavesAFolderThatOpens)
{
    // Two listings before each operation and three after, so the number of listings shows which
    // state a start opened.
    const QList<Listing> before = listingsOf(2);
    const QList<Listing> after = listingsOf(3);
    struct Operation {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> action;
        QString passwordBefore, passwordAfter;
    };
    // Each prepare builds the folder the operation starts from. passwordBefore and passwordAfter
    // are the passwords a start should accept before and after the operation.
    const std::vector<Operation> operations {
        {"turning on",
         [&] {
             clearFolder();
             describedPair("old", before);
         },
         [&] {
             Vault::Session session;
             StrongProtection::turnOn(env, folder(), "strong", after, &session);
         },
         "old", "strong"},
        {"saving",
         [&] {
             clearFolder();
             describedPair("old", {});
             turnOn("strong", before);
         },
         [&] {
             Vault::Session session;
             StrongProtection::unlock(env, folder(), "strong", &session);
             VaultList::save(env, folder(), session, after);
         },
         "strong", "strong"},
        {"changing the password",
         [&] {
             clearFolder();
             describedPair("old", {});
             turnOn("strong", before);
         },
         [&] {
             Vault::Session session;
             StrongProtection::unlock(env, folder(), "strong", &session);
             StrongProtection::changePassword(env, folder(), &session, "stronger", after);
         },
         "strong", "stronger"},
        {"turning off",
         [&] {
             clearFolder();
             describedPair("old", {});
             turnOn("strong", before);
         },
         [&] { StrongProtection::turnOff(env, folder(), "strong", after); }, "strong", "strong"},
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        // killAfterEachStep stops the run after each step in turn, and each stopped folder is
        // opened as the next start would open it.
        FaultInjection::killAfterEachStep(env, operation.prepare, operation.action, [&](const Attempt& run) {
            // withBefore is opened first. Since openWith may keep files aside, withAfter sees the
            // folder as that first opening left it.
            const auto withBefore = openWith(operation.passwordBefore);
            const auto withAfter = openWith(operation.passwordAfter);
            const bool done = !run.faulted;
            if (done) {
                EXPECT_EQ(withAfter, padded(after));
            }
            // A stopped run must open to one whole state: the old listings under the old password,
            // or the new listings under the new password.
            EXPECT_TRUE(withBefore == padded(before) || withAfter == padded(after)) << "step " << run.step;
            // Checked after both openings: no plain .end file or pending file may outlive a run,
            // even one that was stopped.
            for (const QString& name : files())
                EXPECT_FALSE(name.endsWith(".end") || name.contains("pending")) << qPrintable(name);
            EXPECT_FALSE(exists("kxplst.vault") && (exists("kxplst.ene") || exists("kxpwfl.ene")))
                << "a vault never stays beside the weaker files, step " << run.step;
        });
    }
}
#endif

} // namespace
