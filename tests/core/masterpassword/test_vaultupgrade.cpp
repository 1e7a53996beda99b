// A vault sealed with weaker Argon2id settings than this version writes is
// sealed again when it is unlocked, unless nothing may be written.
#include "core/listings/vaultlist.h"
#include "core/masterpassword/strongprotection.h"
#include "core/masterpassword/vaultupgrade.h"
#include "core/crypto/vault.h"
#include "support/faultinjection.h"
#include "support/listrecords.h"
#include "support/tempappdir.h"

#include <QDir>
#include <QtEndian>

namespace {

// Cheap, but above libsodium's minimums: what "today" writes in these tests.
const Vault::Params kToday {2, 16 * 1024};

// The two listings every vaultWith seals; loads are compared against them.
const QList<Listing> kListings = {{"www.site1.com", "user1", "pw1"}, {"www.site2.com", "user2", "pw2"}};

class VaultUpgradeTest : public TempAppDirTest {
protected:
    // A vault under "pw" sealed with params.
    void vaultWith(const Vault::Params& params)
    {
        // The vault is sealed with the params under test, then the env is reset to kToday so the
        // unlock compares the file's params with today's.
        env.setNewVaultParams(params);
        Vault::Session session;
        ASSERT_TRUE(StrongProtection::turnOn(env, folder(), "pw", kListings, &session).on);
        env.setNewVaultParams(kToday);
    }
    // Reads params and salt straight from the file header, without the password, to see what is on
    // disk.
    Vault::Header header() { return Vault::readHeader(readFile("kxplst.vault")).header; }
    Vault::Session unlock(const QString& entry)
    {
        restartFolder();
        Vault::Session session;
        const StrongProtection::Unlocked unlocked = StrongProtection::unlock(env, folder(), entry, &session);
        EXPECT_TRUE(unlocked.result.ok);
        EXPECT_TRUE(unlocked.opened);
        return session;
    }
};

TEST_F(VaultUpgradeTest, WeakSettingsAreSealedAgainAtUnlockWithTodaysAndAFreshSalt)
{
    struct Case {
        const char* name;
        Vault::Params params;
    };
    // Each case is weaker on at least one side: 1 operation against 2, or 8192 against 16 * 1024 =
    // 16384 of memory.
    for (const Case& c : {Case {"fewer operations", {1, kToday.memLimit}},
                          Case {"less memory", {kToday.opsLimit, 8192}}, Case {"both", Vault::minimumParams()}}) {
        clearFolder();
        vaultWith(c.params);
        const Vault::Header weak = header();
        ASSERT_EQ(weak.params, c.params);
        const Vault::Session session = unlock("pw");
        EXPECT_EQ(header().params, kToday) << c.name;
        // Sealing again uses a new salt, not the weak vault's one.
        EXPECT_NE(header().salt, weak.salt) << c.name;
        EXPECT_EQ(session.params, kToday) << c.name;
        EXPECT_EQ(session.salt, header().salt) << c.name;
        // The weak vault is replaced in place and no copy of it is kept.
        EXPECT_EQ(files(), QStringList {"kxplst.vault"}) << c.name << ": no copy of the weak vault is kept";
        QList<Listing> listings;
        ASSERT_TRUE(VaultList::load(folder(), session, &listings)) << c.name;
        EXPECT_EQ(padded(listings), padded(kListings)) << c.name;
        // And the next start opens it with the same entry.
        EXPECT_EQ(unlock("pw").params, kToday) << c.name;
    }
}

TEST_F(VaultUpgradeTest, TodaysOrStrongerSettingsAreLeftAsTheyAre)
{
    // Equal and stronger settings are tested here: 3 operations and 32768 of memory are left as
    // they are, just as kToday is.
    for (const Vault::Params& params : {kToday, Vault::Params {kToday.opsLimit + 1, kToday.memLimit * 2}}) {
        clearFolder();
        vaultWith(params);
        const auto before = snapshot();
        EXPECT_EQ(unlock("pw").params, params);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(VaultUpgradeTest, InAReadOnlyFolderOrFileTheUnlockStillOpensAndWritesNothing)
{
    for (const QString& readOnly : {QString(), QStringLiteral("kxplst.vault")}) {
        // Restores write access, which the previous pass may have removed, so clearFolder can
        // empty the folder. An empty name means the folder itself.
        setWritable({}, true);
        clearFolder();
        vaultWith(Vault::minimumParams());
        setWritable(readOnly, false);
        const auto before = snapshot();
        const Vault::Session session = unlock("pw");
        EXPECT_TRUE(session.isOpen());
        // The session keeps the weak params, because nothing was sealed again.
        EXPECT_EQ(session.params, Vault::minimumParams());
        EXPECT_EQ(snapshot(), before) << qPrintable(readOnly);
        setWritable(readOnly, true);
    }
}

TEST_F(VaultUpgradeTest, AWrongEntryChangesNothing)
{
    vaultWith(Vault::minimumParams());
    const auto before = snapshot();
    restartFolder();
    Vault::Session session;
    EXPECT_FALSE(StrongProtection::unlock(env, folder(), "wrong", &session).opened);
    EXPECT_EQ(snapshot(), before);
}

// A payload that opens, so the entry was right, but reads as damage: the
// vault is kept as found and the load names the damage; nothing is sealed
// again before the payload was read whole.
TEST_F(VaultUpgradeTest, TheWeakDamagedVaultIsLeftByteForByte)
{
    // Encodes a count or a length as 4 little-endian bytes, the form the payload uses.
    const auto u32 = [](quint32 value) {
        QByteArray bytes(4, Qt::Uninitialized);
        qToLittleEndian<quint32>(value, bytes.data());
        return bytes;
    };
    // The fixed 32 bytes that precede a listing's strings in the payload.
    const QByteArray listingStart = QByteArray(16, '\x07') + QByteArray(8, '\x01') + QByteArray(8, '\x02');
    const struct {
        const char* name;
        QByteArray payload;
        const char* damage;
    } cases[] = {
        {"invalid UTF-8", u32(1) + listingStart + u32(1) + "s" + u32(1) + "\xff" + u32(1) + "p" + u32(0),
         "listing 1: the user name is not valid UTF-8"},
        {"a length past the end", u32(1) + listingStart + u32(100) + "0123456789",
         "listing 1: the site runs past the end of the list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        env.setNewVaultParams(kToday);
        const Vault::Params weak = Vault::minimumParams();
        const Vault::Salt salt = Vault::newSalt();
        // The vault is sealed directly with weak params so it can hold a malformed payload that
        // turnOn would never write.
        const auto key = Vault::deriveFromPassword(QStringLiteral("pw"), weak, salt, Vault::kVersion2);
        ASSERT_TRUE(key);
        writeFile("kxplst.vault", Vault::seal(c.payload, *key, weak, salt, Vault::kVersion2));
        const auto before = snapshot();
        restartFolder();
        Vault::Session session;
        const StrongProtection::Unlocked unlocked =
            StrongProtection::unlock(env, folder(), QStringLiteral("pw"), &session);
        EXPECT_TRUE(unlocked.opened) << "the entry is right";
        // Because the payload cannot be read whole, nothing is sealed again, even though the
        // params are weak.
        EXPECT_EQ(snapshot(), before);
        QList<Listing> listings;
        const StorageResult loaded = VaultList::load(folder(), session, &listings);
        EXPECT_FALSE(loaded.ok);
        // The load reports the damage with the vault's native path and the listing number.
        EXPECT_EQ(loaded.error, QStringLiteral("Could not open \"%1\": it is damaged: %2.")
                                    .arg(QDir::toNativeSeparators(path("kxplst.vault")), QLatin1String(c.damage)));
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(VaultUpgradeTest, FailingOrKilledAtAnyStepTheUnlockOpensAndTheVaultStaysOneThatOpens)
{
    Vault::Session session;
    StrongProtection::Unlocked unlocked;
    const auto prepare = [this] {
        clearFolder();
        vaultWith(Vault::minimumParams());
        restartFolder();
    };
    const auto action = [&] {
        // The session is reset before each attempt so a check never sees a key left over from an
        // earlier run.
        session = {};
        unlocked = StrongProtection::unlock(env, folder(), "pw", &session);
    };
    const auto check = [&](const FaultInjection::Attempt& attempt, bool killed) {
        const Vault::Header onDisk = header();
        // On disk there is either the weak vault or the one sealed with today's params, never a
        // partly written file.
        EXPECT_TRUE(onDisk.params == Vault::minimumParams() || onDisk.params == kToday) << attempt.step;
        EXPECT_EQ(files(), QStringList {"kxplst.vault"}) << attempt.step;
        if (!killed) {
            EXPECT_TRUE(unlocked.opened) << attempt.step;
            // The key kept is the one the vault on disk opens with.
            EXPECT_EQ(session.salt, onDisk.salt) << attempt.step;
        }
        EXPECT_TRUE(unlock("pw").isOpen()) << attempt.step;
    };
    const int steps = FaultInjection::failAtEachStep(env, prepare, action, [&](const auto& a) { check(a, false); });
    // At least two steps are expected: writing the new vault and renaming it into place.
    EXPECT_GE(steps, 2) << "the vault is written and renamed into place";
#ifdef Q_OS_UNIX
    FaultInjection::killAfterEachStep(env, prepare, action, [&](const auto& a) { check(a, true); });
#endif
}

// The unlock hands the list it opened to the load, which then need not read
// the vault again, only while the vault on disk is the one it read.
TEST_F(VaultUpgradeTest, TheUnlockHandsOverTheListOnlyWhenTheVaultStaysAsRead)
{
    for (const bool weak : {false, true}) {
        SCOPED_TRACE(weak ? "sealed again" : "as found");
        clearFolder();
        vaultWith(weak ? Vault::minimumParams() : kToday);
        const QByteArray before = readFile("kxplst.vault");
        restartFolder();
        Vault::Session session;
        const StrongProtection::Unlocked unlocked = StrongProtection::unlock(env, folder(), "pw", &session);
        ASSERT_TRUE(unlocked.opened);
        EXPECT_EQ(readFile("kxplst.vault") != before, weak);
        // A sealed-again vault no longer matches the bytes that were read, so the list is handed
        // over only when the vault was left as found.
        ASSERT_EQ(bool(unlocked.list), !weak);
        if (unlocked.list) {
            EXPECT_EQ(unlocked.list->listings, kListings);
            // The handed-over list records the identity of the bytes it was read from, so a later
            // load can check the vault is still that version.
            EXPECT_TRUE(unlocked.list->seen.sameVersion(FileIdentity::ofBytes(before)));
        }
    }
}

} // namespace
