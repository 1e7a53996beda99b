// The copies kept under an earlier master password: which are wholly in the
// list, which are put under the new password first, which cannot be checked.
#include "core/listings/listfile.h"
#include "core/listings/vaultlist.h"
#include "core/masterpassword/strongprotection.h"
#include "core/masterpassword/weakbackups.h"
#include "core/crypto/filecipher.h"
#include "core/filesystem/safewrite.h"
#include "core/crypto/vault.h"
#include "core/crypto/vault_test_seam.h"
#include "support/faultinjection.h"
#include "support/listrecords.h"
#include "support/tempappdir.h"

namespace {

using WeakBackups::Verdict;

// Key that each password copy (a kxpwfl-backup) is ciphered under; writeCase and the tests below
// store the pair's password with it.
const QByteArray kPasswordKey = "sx8peu3";

// Turns listings into the bytes a list copy holds, by way of ListFile::serialize, so a case can
// state its contents and compare them with what survey or a reopened copy returns.
QByteArray recordsOf(const QList<Listing>& listings)
{
    SecretBytes plain;
    ListFile::serialize(listings, &plain);
    return plain.bytes();
}

// The list in force that every copy is judged against: three listings, so a copy holding only some
// of them, in any order, is still wholly in it.
const QList<Listing> kList = listingsOf(3);
// Two listings of the list plus one it lacks, so any copy of these that can be opened is judged
// NotInList.
const QList<Listing> kLacking = listingsOf(2) + QList<Listing> {{"www.gone.com", "gone", "lost"}};

// One copy in a folder: what its list copy holds and under which password,
// and the password copy of the same stamp, if any.
struct Case {
    const char* name;
    QByteArray plain; // the list copy's records
    QByteArray cipheredUnder; // the password they are ciphered under
    QByteArray pairPassword; // the kxpwfl-backup of the same stamp holds it (empty: none)
    // What survey must judge the copy to be, when it is tried with "old" and with the pair's
    // password, if there is a pair.
    Verdict verdict;
};

const QList<Case> kCases = {
    {"every listing in the list", recordsOf(listingsOf(2)), "old", "", Verdict::InList},
    {"the whole list, in another order", recordsOf({kList[2], kList[0], kList[1]}), "old", "", Verdict::InList},
    {"an empty copy", "", "old", "", Verdict::InList},
    {"a listing the list lacks", recordsOf(kLacking), "old", "", Verdict::NotInList},
    {"a damaged tail", recordsOf(listingsOf(1)) + "www.site", "old", "", Verdict::NotInList},
    {"a changed password field", recordsOf({{"www.site1.com", "user1", "pw1x"}}), "old", "", Verdict::NotInList},
    {"under a password the program does not know", recordsOf(kLacking), "unknown1", "", Verdict::Unreadable},
    {"under a password much like the old one", recordsOf(kLacking), "olde", "", Verdict::Unreadable},
    {"under the password of its pair, all in the list", recordsOf(listingsOf(1)), "older", "older", Verdict::InList},
    {"under the password of its pair, some not", recordsOf(kLacking), "older", "older", Verdict::NotInList},
    {"paired, under the old password", recordsOf(kLacking), "old", "older", Verdict::NotInList},
};

// Shared by kList1 and kPair1, so writeCase lays a copy down beside a pair of the same stamp.
const QString kStamp = "20261201-101010";
const QString kList1 = "kxplst-backup-" + kStamp + ".ene";
const QString kPair1 = "kxpwfl-backup-" + kStamp + ".ene";

class WeakBackupsTest : public TempAppDirTest {
protected:
    // New vaults written while settling use Vault::minimumParams() rather than the Env's default
    // parameters.
    void SetUp() override
    {
        TempAppDirTest::SetUp();
        env.setNewVaultParams(Vault::minimumParams());
    }
    // The list copy is always written. The pair is written only for rows that name a pairPassword,
    // and its contents are that password itself.
    void writeCase(const Case& c)
    {
        writeCiphered(kList1, c.plain, c.cipheredUnder);
        if (!c.pairPassword.isEmpty())
            writeCiphered(kPair1, c.pairPassword, kPasswordKey);
    }
    // What the GUI does on Yes to both questions, resealing under session
    // (strong protection) or newPassword.
    WeakBackups::Settled settleAll(const Vault::Session* session, const QString& newPassword, bool sealedToo = false)
    {
        // Surveys with "old" as the earlier master password. sealedToo also brings .vault copies
        // into the survey, as the salt test below shows.
        WeakBackups::Backups backups = WeakBackups::survey(folder(), kList, "old", sealedToo);
        // take moves the Unreadable entries out of backups, so this settle never touches them; in
        // the tests they stay until settled on their own.
        WeakBackups::take(&backups, Verdict::Unreadable);
        // A non-null session seals the NotInList copies as vaults. A null session ciphers them
        // anew under newPassword, with a new pair.
        return WeakBackups::settle(env, folder(), backups, {session, newPassword});
    }
    // The records a sealed copy holds, opened with password, as the list
    // file would hold them (a copy of either version).
    std::optional<QByteArray> openSealed(const QString& name, const QString& password)
    {
        // Opens a vault copy using the version, parameters and salt read from its own header, then
        // writes its listings back out as list records, so a copy of either version compares with
        // Case::plain. Any failed step gives nullopt, and that is what the "old password no longer
        // opens it" checks rely on.
        const QByteArray file = readFile(name);
        const Vault::HeaderCheck header = Vault::readHeader(file);
        if (!header.ok())
            return std::nullopt;
        const quint8 version = header.header.version;
        const auto key = Vault::deriveFromPassword(password, header.header.params, header.header.salt, version);
        QByteArray plain;
        if (!key || Vault::open(file, *key, plain, version) != Vault::OpenResult::Ok)
            return std::nullopt;
        QList<Listing> listings;
        SecretBytes records;
        if (!VaultList::listingsOf(plain, version, &listings) || !ListFile::serialize(listings, &records))
            return std::nullopt;
        return records.bytes();
    }
    // A strong-protection session made with this fixture's env, which the sealing tests pass to
    // settle.
    Vault::Session sessionFor(const QString& password) { return *StrongProtection::newSession(env, password); }
};

// Each case runs alone in a cleared folder. The pair is folded into its copy, so survey returns
// exactly one entry, and names() lists the pair after the copy.
TEST_F(WeakBackupsTest, EachCopyIsJudgedAgainstTheList)
{
    for (const Case& c : kCases) {
        clearFolder();
        writeCase(c);
        const WeakBackups::Backups backups = WeakBackups::survey(folder(), kList, "old", false);
        ASSERT_EQ(backups.size(), 1u) << c.name;
        EXPECT_EQ(backups[0].verdict, c.verdict) << c.name;
        const QStringList expected = c.pairPassword.isEmpty() ? QStringList {kList1} : QStringList {kList1, kPair1};
        EXPECT_EQ(WeakBackups::names(backups), expected) << c.name;
        // Records are kept only for a NotInList copy, because only that copy is written again.
        // Every other verdict leaves them empty.
        EXPECT_EQ(backups[0].records.bytes(), c.verdict == Verdict::NotInList ? c.plain : QByteArray()) << c.name;
    }
}

TEST_F(WeakBackupsTest, WithStrongProtectionCopiesNotInTheListAreSealedUnderTheNewPasswordThenRemoved)
{
    const Vault::Session session = sessionFor("newpass");
    // The sealed copy keeps the .ene copy's stamp, with .vault in place of .ene.
    const QString sealed = "kxplst-backup-" + kStamp + ".vault";
    for (const Case& c : kCases) {
        clearFolder();
        writeCase(c);
        const auto before = snapshot();
        const WeakBackups::Settled settled = settleAll(&session, "newpass");
        // Sealing goes listing by listing, so a copy whose records ListFile::damageOf flags (the
        // damaged-tail row) is refused. The test checks the folder byte for byte against the
        // snapshot.
        if (!ListFile::damageOf(c.plain).isEmpty()) {
            // Sealed listing by listing, its damaged tail would be lost:
            // the copy stays as found, and the user is told.
            EXPECT_EQ(snapshot(), before) << c.name;
            ASSERT_EQ(settled.failures.size(), 1) << c.name;
            EXPECT_TRUE(settled.failures[0].contains("kept as it is")) << qPrintable(settled.failures[0]);
            continue;
        }
        EXPECT_TRUE(settled.failures.isEmpty()) << c.name << qPrintable(settled.failures.join(' '));
        switch (c.verdict) {
        case Verdict::InList:
            // Wholly in the list: the copy and its pair are both removed, and nothing is written.
            EXPECT_EQ(files(), QStringList {}) << c.name;
            break;
        case Verdict::NotInList:
            EXPECT_EQ(files(), QStringList {sealed}) << c.name;
            // The sealed copy holds exactly the old records, and the password it was first
            // ciphered under no longer opens it.
            EXPECT_EQ(openSealed(sealed, "newpass"), c.plain) << c.name;
            EXPECT_EQ(openSealed(sealed, c.cipheredUnder), std::nullopt) << c.name;
            break;
        case Verdict::Unreadable:
            EXPECT_EQ(snapshot(), before) << c.name << ": only its own question removes it";
            break;
        }
    }
}

TEST_F(WeakBackupsTest, InTheDescribedFormatCopiesNotInTheListAreCipheredAnewWithAPairHoldingTheNewPassword)
{
    for (const Case& c : kCases) {
        clearFolder();
        writeCase(c);
        const auto before = snapshot();
        // With no session, records are ciphered again as they stand, so even the damaged tail is
        // carried over and no case fails.
        const WeakBackups::Settled settled = settleAll(nullptr, "newpass");
        EXPECT_TRUE(settled.failures.isEmpty()) << c.name;
        if (c.verdict == Verdict::InList) {
            EXPECT_EQ(files(), QStringList {}) << c.name;
        } else if (c.verdict == Verdict::Unreadable) {
            EXPECT_EQ(snapshot(), before) << c.name;
        } else {
            // The old names were taken while the new copies were written.
            const QString stamp = "20261201-101011";
            EXPECT_EQ(files(), (QStringList {"kxplst-backup-" + stamp + ".ene", "kxpwfl-backup-" + stamp + ".ene"}))
                << c.name;
            EXPECT_EQ(readDeciphered("kxpwfl-backup-" + stamp + ".ene", kPasswordKey), "newpass") << c.name;
            EXPECT_EQ(readDeciphered("kxplst-backup-" + stamp + ".ene", "newpass"), c.plain) << c.name;
        }
    }
}

TEST_F(WeakBackupsTest, ALonePasswordCopyHoldsNoListingAndTheUncheckableGoOnlyWhenSettledThemselves)
{
    // A lone pair of an earlier stamp, with no list copy, plus a copy that no known password
    // opens.
    writeCiphered("kxpwfl-backup-20261130-090000.ene", "ancient", kPasswordKey);
    writeCiphered(kList1, recordsOf(kLacking), "unknown1");
    WeakBackups::Backups backups = WeakBackups::survey(folder(), kList, "old", false);
    WeakBackups::Backups unreadable = WeakBackups::take(&backups, Verdict::Unreadable);
    // The lone pair is an entry of its own and counts as InList, since it holds no listing.
    EXPECT_EQ(WeakBackups::names(backups), QStringList {"kxpwfl-backup-20261130-090000.ene"});
    EXPECT_EQ(WeakBackups::names(unreadable), QStringList {kList1});
    ASSERT_TRUE(WeakBackups::any(backups, Verdict::InList));

    // An empty Reseal suffices here: only removals are due. Settling backups removes only the
    // pair, and settling unreadable then removes the copy.
    WeakBackups::settle(env, folder(), backups, {});
    EXPECT_EQ(files(), QStringList {kList1});
    WeakBackups::settle(env, folder(), unreadable, {});
    EXPECT_EQ(files(), QStringList {});
}

TEST_F(WeakBackupsTest, AnEarlierPasswordCopyOfAnotherStampStillDeciphersAndStaysWhileItsCopyDoes)
{
    // A pair whose names came a second apart.
    writeCiphered("kxpwfl-backup-20261201-101009.ene", "older", kPasswordKey);
    writeCiphered(kList1, recordsOf(kLacking), "older");
    WeakBackups::Backups backups = WeakBackups::survey(folder(), kList, "old", false);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0].verdict, Verdict::NotInList);
    // The copy opens with the password held in the pair a second older, and keyPath points at that
    // pair.
    EXPECT_EQ(backups[0].keyPath, path("kxpwfl-backup-20261201-101009.ene"));

    // The sealing fails: the copy stays, and so does the password that opens it.
    const Vault::Session session = sessionFor("newpass");
    const auto before = snapshot();
    // Makes the first write step from here fail. Settle reports one failure and leaves the copy
    // and its pair exactly as they were.
    env.faults().failStep(1);
    const WeakBackups::Settled settled = WeakBackups::settle(env, folder(), backups, {&session, {}});
    EXPECT_TRUE(env.faults().fired());
    EXPECT_EQ(settled.failures.size(), 1);
    EXPECT_EQ(snapshot(), before);

    env.faults().failStep(0);
    // After failStep(0), the same backups settle again: the copy is sealed, and the copy and its
    // pair are both gone.
    WeakBackups::settle(env, folder(), backups, {&session, {}});
    EXPECT_EQ(files(), QStringList {"kxplst-backup-" + kStamp + ".vault"});
}

TEST_F(WeakBackupsTest, SealedCopiesUnderTheOldPasswordAreOpenedWithOneDerivationPerSalt)
{
    // Two copies sealed in one go share their salt; one has listings the list lacks.
    const Vault::Session old = sessionFor("old");
    writeFile("kxplst-backup-20261201-101010.vault",
              Vault::seal(recordsOf(listingsOf(2)), old.key, old.params, old.salt));
    writeFile("kxplst-backup-20261201-101011.vault", Vault::seal(recordsOf(kLacking), old.key, old.params, old.salt));
    const Vault::Session other = sessionFor("unknown1");
    writeFile("kxplst-backup-20261201-101012.vault",
              Vault::seal(recordsOf(kLacking), other.key, other.params, other.salt));

    // The derivation count before the survey. Both copies under "old" share one salt and need one
    // derivation; the "unknown1" vault has its own salt and needs one more attempt, which fails.
    // That makes 2.
    const quint64 derivations = Vault::TestSeam::derivationAttempts();
    WeakBackups::Backups backups = WeakBackups::survey(folder(), kList, "old", true);
    EXPECT_EQ(Vault::TestSeam::derivationAttempts() - derivations, 2u) << "one for each salt met";
    ASSERT_EQ(backups.size(), 3u);
    EXPECT_EQ(backups[0].verdict, Verdict::InList);
    EXPECT_EQ(backups[1].verdict, Verdict::NotInList);
    EXPECT_EQ(backups[2].verdict, Verdict::Unreadable);

    WeakBackups::take(&backups, Verdict::Unreadable);
    const Vault::Session fresh = sessionFor("newpass");
    EXPECT_TRUE(WeakBackups::settle(env, folder(), backups, {&fresh, {}}).failures.isEmpty());
    // The NotInList copy is sealed anew under the stamp ending 101013, the first second past the
    // names still in the folder while it is written. The first copy is removed, because it is
    // InList, and the unreadable one stays.
    EXPECT_EQ(files(), (QStringList {"kxplst-backup-20261201-101012.vault", "kxplst-backup-20261201-101013.vault"}));
    EXPECT_EQ(openSealed("kxplst-backup-20261201-101013.vault", "newpass"), recordsOf(kLacking));
}

#ifdef Q_OS_UNIX
// Kills the settle after each step in turn. At every point, either the weak copy still deciphers
// with its pair or the sealed copy opens with "newpass".
TEST_F(WeakBackupsTest, KilledAtAnyStepEveryCopyStaysReadableUnderSomePassword)
{
    const Vault::Session session = sessionFor("newpass");
    const QString sealed = "kxplst-backup-" + kStamp + ".vault";
    const QByteArray plain = recordsOf(kLacking);
    const auto prepare = [&] {
        clearFolder();
        writeCiphered(kList1, plain, "older");
        writeCiphered(kPair1, "older", kPasswordKey);
    };
    const auto action = [&] { settleAll(&session, {}); };
    const int steps =
        FaultInjection::killAfterEachStep(env, prepare, action, [&](const FaultInjection::Attempt& attempt) {
            const bool weakCopyReadable = exists(kList1) && exists(kPair1) && readDeciphered(kList1, "older") == plain;
            const bool sealedCopyReadable = exists(sealed) && openSealed(sealed, "newpass") == plain;
            EXPECT_TRUE(weakCopyReadable || sealedCopyReadable) << attempt.step;
            if (!attempt.faulted) {
                // A run that is not killed leaves only the sealed copy.
                EXPECT_EQ(files(), QStringList {sealed});
            }
        });
    // At least four steps: the sealing, then removal of the copy and of the pair.
    EXPECT_GE(steps, 4) << "sealed, then two removals";
}
#endif

} // namespace
