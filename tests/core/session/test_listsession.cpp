/*
 * Tests ListSession, which holds one list and one key at a time, in either of two formats: the
 * described pair (kxplst.ene with kxpwfl.ene) or a strong-protection vault (kxplst.vault). The
 * fixture's openDescribed and openStrong bring the folder into a known state with a saved list.
 * openedWithEither then checks what the disk holds by unlocking it from a fresh session. The
 * fault-injection helpers run a change once for each write step, failing or killing it there, and
 * then check that the folder still opens to the listings in memory. Further tests cover background
 * saves, kept removals, the upgrade of a version 1 vault, and sessions that each keep to an Env of
 * their own.
 */
#include "core/session/listsession.h"
#include "core/startup/startup.h"
#include "support/faultinjection.h"
#include "support/tempappdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>

namespace {

QList<Listing> taggedListings(int count, const QString& tag = QStringLiteral("site"))
{
    QList<Listing> listings;
    for (int i = 1; i <= count; ++i)
        listings.append({QStringLiteral("www.%1%2.com").arg(tag).arg(i), QStringLiteral("user%1").arg(i),
                         QStringLiteral("pw%1").arg(i)});
    return listings;
}

// What listings hold once read back (each field padded to its width), one
// line per listing, so a mismatch reads plainly.
QStringList asLines(const QList<Listing>& listings)
{
    // Padding each field with leftJustified lets listings as written compare equal to the same
    // listings read back.
    QStringList result;
    for (const Listing& l : listings)
        result.append(l.site.leftJustified(ListFile::kSiteLength) + '|' + l.user.leftJustified(ListFile::kUserLength)
                      + '|' + l.password.leftJustified(ListFile::kPasswordLength));
    return result;
}

class ListSessionTest : public TempAppDirTest {
protected:
    void SetUp() override
    {
        TempAppDirTest::SetUp();
        env.setNewVaultParams(Vault::minimumParams());
    }

    // A described pair under password holding listings, opened by session.
    void openDescribed(ListSession& session, const QString& password, const QList<Listing>& listings)
    {
        // Clears the folder, sets it up under password, puts the listings in and saves, so the
        // session ends with a saved list it has opened.
        clearFolder();
        ASSERT_TRUE(session.setUp(password).result.ok);
        session.document().replace(listings, {});
        ASSERT_TRUE(session.save().ok);
    }
    void openStrong(ListSession& session, const QString& password, const QList<Listing>& listings)
    {
        // Strong protection is turned on from a described list under "weak", so afterwards only
        // password opens the folder.
        openDescribed(session, QStringLiteral("weak"), listings);
        ASSERT_TRUE(session.turnOn(password).on);
        ASSERT_TRUE(session.isStrong());
    }

    // The listings the folder opens to, as a new start would, with
    // whichever of the passwords opens it (empty: none does).
    std::optional<QStringList> openedWithEither(const QStringList& passwords)
    {
        std::optional<QStringList> found;
        for (const QString& password : passwords) {
            ListSession fresh(folder(), {}, env);
            // inspectVault decides whether the folder is opened as a vault or as a described pair.
            const bool sealed = Startup::inspectVault(folder()).state == Startup::VaultState::Sealed;
            const bool opened = sealed ? fresh.unlockVault(password).opened : fresh.unlockPair(password).opened;
            if (!opened)
                continue;
            // Only one of the passwords may open the folder; if a second one does too, the
            // expectation fails.
            EXPECT_FALSE(found.has_value()) << "two passwords open the list";
            if (!fresh.load().ok)
                return std::nullopt;
            found = asLines(fresh.listings()); // a copy of its own: forgetting wipes
        }
        return found;
    }
};

TEST_F(ListSessionTest, KeepsOneKeyAtATime)
{
    ListSession session(folder(), {}, env);
    // Until a password is set up or unlocked, the session holds no key.
    EXPECT_FALSE(session.hasKey());
    openDescribed(session, "Mk1", taggedListings(2));
    EXPECT_TRUE(session.hasKey());
    EXPECT_FALSE(session.isStrong());
    EXPECT_TRUE(session.isEntry("Mk1"));
    // isEntry compares the entry exactly, so a leading space does not match.
    EXPECT_FALSE(session.isEntry(" Mk1"));

    ASSERT_TRUE(session.turnOn("Strong1").on);
    EXPECT_TRUE(session.isStrong());
    EXPECT_TRUE(session.isEntry("Strong1"));
    // Turning protection on or off replaces the key, so only the latest password is an entry.
    EXPECT_FALSE(session.isEntry("Mk1")) << "the described password is no longer kept";

    ASSERT_TRUE(session.turnOff("Back1").ok);
    EXPECT_FALSE(session.isStrong());
    EXPECT_TRUE(session.isEntry("Back1"));
    EXPECT_FALSE(session.isEntry("Strong1"));

    session.forget();
    EXPECT_FALSE(session.hasKey());
    EXPECT_TRUE(session.listings().isEmpty());
    EXPECT_FALSE(session.isEntry("Back1"));

    // A list let go is never written, also when something still asks.
    const auto before = snapshot();
    // After forget, add and save may still be called, but the save fails and leaves the folder
    // unchanged.
    session.add({{"late", "user", "pw"}});
    EXPECT_FALSE(session.save().ok);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ListSessionTest, UnlocksOnlyWithTheRightEntry)
{
    {
        ListSession first(folder(), {}, env);
        openDescribed(first, "Mk1", taggedListings(3));
    }
    ListSession session(folder(), {}, env);
    for (const char* wrong : {"mk1", "Mk1 ", "", "Mk"}) {
        const ListSession::PairUnlocked tried = session.unlockPair(QString::fromLatin1(wrong));
        // A wrong entry is not a fault: the result is ok, nothing is opened, and no key is kept.
        EXPECT_TRUE(tried.result.ok);
        EXPECT_FALSE(tried.opened) << wrong;
        EXPECT_FALSE(session.hasKey()) << "a wrong entry keeps no key: " << wrong;
    }
    ASSERT_TRUE(session.unlockPair("Mk1").opened);
    ASSERT_TRUE(session.load().ok);
    EXPECT_EQ(asLines(session.listings()), asLines(taggedListings(3)));
}

TEST_F(ListSessionTest, ChecksTheOldPasswordAgainstTheFileNotMemory)
{
    ListSession session(folder(), {}, env);
    openDescribed(session, "Mk1", taggedListings(1));
    EXPECT_TRUE(session.checkPassword("Mk1").matches);
    // Another window changed the file: the file in force decides.
    writeCiphered("kxpwfl.ene", "Other", "sx8peu3");
    EXPECT_FALSE(session.checkPassword("Mk1").matches);
    EXPECT_TRUE(session.checkPassword("Other").matches);
    // A file emptied elsewhere holds no password: nothing matches it.
    writeCiphered("kxpwfl.ene", "", "sx8peu3");
    // A password file holding the empty string matches no entry, not even an empty one.
    EXPECT_FALSE(session.checkPassword("").matches);
    EXPECT_FALSE(session.checkPassword("Mk1").matches);

    QFile::remove(path("kxpwfl.ene"));
    // A folder in the file's place makes the check fail as a fault, with result.ok false, not as a
    // mismatch.
    ASSERT_TRUE(QDir(dir.path()).mkdir("kxpwfl.ene"));
    const ListSession::Check check = session.checkPassword("Other");
    EXPECT_FALSE(check.result.ok) << "an unreadable file is a fault, not a wrong password";
    EXPECT_FALSE(check.matches);
}

TEST_F(ListSessionTest, RunsSlowWorkThroughItsRunner)
{
    int ran = 0;
    bool workingMeanwhile = false;
    ListSession* seen = nullptr;
    ListSession session(
        folder(),
        [&](const std::function<void()>& work) {
            ++ran;
            // Records whether the session reports working() while the runner is inside the work.
            workingMeanwhile = seen && seen->working();
            work();
        },
        env);
    seen = &session;
    openDescribed(session, "Mk1", taggedListings(1));
    EXPECT_EQ(ran, 0) << "the described files need no derivation";
    ASSERT_TRUE(session.turnOn("Strong1").on);
    // Only derivation goes through the runner. turnOn counts 1, and checking a strong password
    // counts 2.
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(workingMeanwhile);
    EXPECT_FALSE(session.working());
    EXPECT_TRUE(session.checkPassword("Strong1").matches);
    EXPECT_EQ(ran, 2);
}

// Whatever step of a change fails, the key in memory is the one the disk
// holds: the next save writes a list that opens with that key.
TEST_F(ListSessionTest, AFailedChangeKeepsTheKeyInForceOnDisk)
{
    const struct {
        const char* name;
        bool strongBefore;
        std::function<void(ListSession&)> change;
    } cases[] = {
        {"change of the master password", false, [](ListSession& s) { s.changePassword("New1"); }},
        {"change of the vault's password", true, [](ListSession& s) { s.changePassword("New1"); }},
        {"turning strong protection on", false, [](ListSession& s) { s.turnOn("New1"); }},
        {"turning strong protection off", true, [](ListSession& s) { s.turnOff("New1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ListSession> session;
        // For each step of the change, runs the setup, then the change with a fault at that step,
        // then the check below.
        const int steps = FaultInjection::failAtEachStep(
            env,
            [&] {
                session.emplace(folder(), ListSession::Runner {}, env);
                if (c.strongBefore)
                    openStrong(*session, "Old1", taggedListings(2));
                else
                    openDescribed(*session, "Old1", taggedListings(2));
            },
            [&] { c.change(*session); },
            [&](const FaultInjection::Attempt& run) {
                SCOPED_TRACE(run.step);
                // The list changes after the fault and is saved.
                session->add({{"www.after.com", "late", "pw"}});
                const StorageResult saved = session->save();
                ASSERT_TRUE(saved.ok) << qPrintable(saved.error);
                // After any failed step, the list saved afterwards opens with whichever of Old1
                // and New1 is in force, and it holds what is in memory.
                const auto opened = openedWithEither({"Old1", "New1"});
                ASSERT_TRUE(opened.has_value()) << "the list opens with the password in force";
                EXPECT_EQ(*opened, asLines(session->listings()));
            });
        EXPECT_GT(steps, 0);
    }
}

TEST_F(ListSessionTest, KeepsTheOpenListAsABackupInTheFormatInForce)
{
    ListSession session(folder(), {}, env);
    openStrong(session, "Strong1", taggedListings(2));
    // In strong protection the backup is a .vault, and it opens with the vault's own password.
    const ListBackups::Kept kept = session.keepAsBackup(taggedListings(2, "kept"), QDateTime::currentDateTime());
    ASSERT_TRUE(kept.result.ok) << qPrintable(kept.result.error);
    EXPECT_TRUE(kept.path.endsWith(".vault")) << qPrintable(kept.path);
    const ListBackups::Contents read = ListBackups::read({kept.path, {}, ListBackups::Kind::Vault, 0, {}}, "Strong1");
    ASSERT_EQ(read.status, ListBackups::Status::Opened);
    EXPECT_EQ(asLines(read.listings), asLines(taggedListings(2, "kept")));
}

TEST(ListingStampTest, EveryFreshIdIsItsOwnAndTheStampIsNotContent)
{
    // One by one, and all of a list at once (an import).
    QList<Listing> together(1000);
    // Stamps 1000 listings at once. The loop below checks them and 1000 stamps made one at a time
    // in the same way: each has its own id, and created and modified are 42.
    StampAllFresh(together, 42);
    const std::function<ListingStamp(int)> ways[] = {
        [](int) { return ListingStamp::fresh(42); },
        [&together](int i) { return together[i].stamp; },
    };
    for (const auto& stampOf : ways) {
        QSet<QByteArray> ids;
        for (int i = 0; i < 1000; ++i) {
            const ListingStamp stamp = stampOf(i);
            ASSERT_TRUE(stamp.hasId());
            EXPECT_EQ(stamp.created, 42);
            EXPECT_EQ(stamp.modified, 42);
            // Every id is put into a set as its ListingStamp::kIdSize raw bytes, so a repeat would
            // leave fewer than 1000 entries.
            ids.insert(QByteArray(reinterpret_cast<const char*>(stamp.id.data()), ListingStamp::kIdSize));
        }
        EXPECT_EQ(ids.size(), 1000);
    }
    EXPECT_FALSE(ListingStamp().hasId());

    const Listing stamped {"site", "user", "pw", ListingStamp::fresh(1)};
    // Listings compare equal whatever their stamps, while a different password still makes them
    // differ.
    EXPECT_EQ(stamped, (Listing {"site", "user", "pw"}));
    EXPECT_NE(stamped, (Listing {"site", "user", "pw2", stamped.stamp}));
}

TEST_F(ListSessionTest, KeepsTheRemovalsOfListingsWithAnIdUntilTheListIsLoadedAgain)
{
    ListSession session(folder(), {}, env);
    openDescribed(session, "Mk1", taggedListings(1));
    session.document().remove(0, 5);
    // Removing a listing with no id keeps no removal.
    EXPECT_TRUE(session.removals().isEmpty()) << "a listing without an id leaves nothing to keep";
    const Listing stamped {"sealed", "u", "p", ListingStamp::fresh(3)};
    session.add({stamped});
    session.document().remove(0, 7);
    ASSERT_EQ(session.removals().size(), 1);
    EXPECT_EQ(session.removals()[0].id, stamped.stamp.id);
    // The removal keeps the listing's id and the time passed to remove().
    EXPECT_EQ(session.removals()[0].removed, 7);
    ASSERT_TRUE(session.load().ok);
    // Loading the list again clears the kept removals, and so does forget.
    EXPECT_TRUE(session.removals().isEmpty());
    session.add({stamped});
    session.document().remove(session.listings().size() - 1, 8);
    ASSERT_EQ(session.removals().size(), 1);
    session.forget();
    EXPECT_TRUE(session.removals().isEmpty());
}

// A new vault is of version 2: any Unicode password, the listings' ids and
// times and the removals come back after a new start; a version 1 vault
// found on disk is saved as version 1.
TEST_F(ListSessionTest, NewVaultsAreVersionTwoAndKeepStampsAndRemovals)
{
    // The password mixes accented Latin letters with Han characters, so more than ASCII must
    // survive sealing and reopening.
    const QString password = QStringLiteral("Z\u00e1mek \u0141\u00f3d\u017a \u6771\u4eac");
    ListSession session(folder(), {}, env);
    openStrong(session, password, taggedListings(2));
    // The byte at offset 14 of the vault file holds its version.
    EXPECT_EQ(quint8(readFile("kxplst.vault").at(14)), Vault::kVersion2);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Listing typed {QStringLiteral("\u00e9t\u00e9.example"), QString(1024, 'u'), QStringLiteral("pw \U0001F511"),
                         ListingStamp::fresh(now - 1000)};
    session.add({typed});
    const Listing gone = session.listings().first();
    session.document().remove(0, now - 2000);
    ASSERT_TRUE(session.save().ok);

    ListSession reopened(folder(), {}, env);
    ASSERT_TRUE(reopened.unlockVault(password).opened);
    ASSERT_TRUE(reopened.load().ok);
    ASSERT_EQ(reopened.listings().size(), 2);
    EXPECT_EQ(reopened.listings()[0].site, "www.site2.com") << "no pad spaces";
    EXPECT_EQ(reopened.listings()[1], typed);
    EXPECT_EQ(reopened.listings()[1].stamp.id, typed.stamp.id);
    EXPECT_EQ(reopened.listings()[1].stamp.created, now - 1000);
    ASSERT_EQ(reopened.removals().size(), 1);
    EXPECT_EQ(reopened.removals()[0].id, gone.stamp.id);
    EXPECT_EQ(reopened.removals()[0].removed, now - 2000);
    EXPECT_TRUE(reopened.isEntry(password));
}

// A vault of version 1, as an earlier version wrote it, is sealed again as
// version 2 at its unlock, the earlier one kept as a backup; in a read-only
// folder it opens as it is and nothing is written. Killed at any step, the
// folder still opens to every listing.
TEST_F(ListSessionTest, AVersionOneVaultBecomesVersionTwoAtItsUnlock)
{
    // Seals three listings as version 1 under Old1, with a fresh salt and minimum parameters, in a
    // cleared folder.
    const auto writeVersionOne = [this] {
        clearFolder();
        const Vault::Salt salt = Vault::newSalt();
        auto key = Vault::deriveFromPassword(u"Old1", Vault::minimumParams(), salt, Vault::kVersion1);
        ASSERT_TRUE(key.has_value());
        SecretBytes records;
        ASSERT_TRUE(ListFile::serialize(taggedListings(3), &records).ok);
        writeFile("kxplst.vault", Vault::seal(records.bytes(), *key, Vault::minimumParams(), salt, Vault::kVersion1));
    };
    const auto opensWhole = [this] {
        ListSession session(folder(), {}, env);
        if (!session.unlockVault("Old1").opened || !session.load().ok)
            return false;
        return asLines(session.listings()) == asLines(taggedListings(3));
    };

    writeVersionOne();
    const QByteArray original = readFile("kxplst.vault");
    // With the folder read-only, the unlock opens the vault as it is, gives no note, and writes
    // nothing.
    setWritable({}, false);
    {
        ListSession session(folder(), {}, env);
        const StrongProtection::Unlocked unlocked = session.unlockVault("Old1");
        ASSERT_TRUE(unlocked.opened);
        EXPECT_TRUE(unlocked.note.isEmpty());
        EXPECT_EQ(files(), QStringList {"kxplst.vault"});
        EXPECT_EQ(readFile("kxplst.vault"), original) << "a read-only folder is only read";
    }
    setWritable({}, true);

    ListSession session(folder(), {}, env);
    const StrongProtection::Unlocked unlocked = session.unlockVault("Old1");
    ASSERT_TRUE(unlocked.opened);
    // In a writable folder the unlock upgrades the vault to version 2. The version 1 vault is kept
    // byte for byte as a .vault backup, and the note names that backup.
    EXPECT_EQ(quint8(readFile("kxplst.vault").at(14)), Vault::kVersion2);
    const QStringList kept = files().filter("kxplst-backup-");
    ASSERT_EQ(kept.size(), 1) << qPrintable(files().join(' '));
    EXPECT_TRUE(kept[0].endsWith(".vault"));
    EXPECT_EQ(readFile(kept[0]), original);
    EXPECT_TRUE(unlocked.note.contains(kept[0])) << qPrintable(unlocked.note);
    ASSERT_TRUE(session.load().ok);
    EXPECT_EQ(asLines(session.listings()), asLines(taggedListings(3)));
    // Upgraded listings are given ids.
    EXPECT_TRUE(session.listings()[0].stamp.hasId());
    EXPECT_TRUE(opensWhole());

    // Killing the upgrade after any step still leaves a folder that opens with Old1 to all three
    // listings.
    const int steps = FaultInjection::killAfterEachStep(
        env, writeVersionOne, [this] { ListSession(folder(), {}, env).unlockVault("Old1"); },
        [&](const FaultInjection::Attempt& run) { EXPECT_TRUE(opensWhole()) << "killed after step " << run.step; });
    EXPECT_GT(steps, 1);
}

// Two sessions in one process, each on an Env of its own: a fault, a clock
// or an interval set for one never reaches the other, and a session given
// no Env has the program's.
TEST(SessionEnvTest, TwoSessionsInOneProcessKeepToTheirOwnEnv)
{
    using namespace std::chrono_literals;
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    ASSERT_TRUE(dirA.isValid() && dirB.isValid());
    // Each Env's clock is fixed to its own instant, so the created times below tell which clock
    // stamped a listing.
    const QDateTime timeA = QDateTime::fromSecsSinceEpoch(1'000'000'000, Qt::UTC);
    const QDateTime timeB = QDateTime::fromSecsSinceEpoch(1'500'000'000, Qt::UTC);
    Env envA;
    Env envB;
    for (Env* env : {&envA, &envB})
        env->setNewVaultParams(Vault::minimumParams());
    envA.setClock([timeA] { return timeA; });
    envB.setClock([timeB] { return timeB; });
    // Only A's interval is set; B keeps the default that a plain session also shows, 2000 ms.
    envA.setQuietInterval(10ms);
    ListSession a(DataFolder(dirA.path()), {}, envA);
    ListSession b(DataFolder(dirB.path()), {}, envB);
    ASSERT_TRUE(a.setUpStrong("pass A").on);
    ASSERT_TRUE(b.setUpStrong("pass B").on);

    // Each session stamps its new listings with its own clock.
    a.add(taggedListings(1, "a"));
    b.add(taggedListings(1, "b"));
    ASSERT_TRUE(a.save());
    ASSERT_TRUE(b.save());
    // 1'000'000'000 seconds reads back as 1'000'000'000'000 ms, so A's listing took A's clock and
    // not B's.
    EXPECT_EQ(a.listings().value(0).stamp.created, timeA.toMSecsSinceEpoch());
    EXPECT_EQ(b.listings().value(0).stamp.created, timeB.toMSecsSinceEpoch());

    // A's first step from now fails: B's steps do not count towards it.
    envA.faults().failStep(1);
    b.add(taggedListings(1, "b2"));
    EXPECT_TRUE(b.save());
    EXPECT_FALSE(envA.faults().fired());
    a.add(taggedListings(1, "a2"));
    EXPECT_FALSE(a.save());
    EXPECT_TRUE(envA.faults().fired());
    EXPECT_FALSE(envB.faults().fired());

    // B's disk is full; A's writes go on.
    envB.faults().writeBudget = 0;
    EXPECT_TRUE(a.save());
    b.add(taggedListings(1, "b3"));
    EXPECT_FALSE(b.save());
    EXPECT_EQ(envA.faults().writeBudget, -1);

    EXPECT_EQ(a.env().quietInterval(), 10ms);
    EXPECT_EQ(b.env().quietInterval(), 2000ms);
    // A session given no Env takes the program's, with its default interval, no faults, and
    // Vault::writtenParams() for new vaults.
    const ListSession plain;
    EXPECT_EQ(plain.env().quietInterval(), 2000ms);
    EXPECT_EQ(plain.env().faults().writeBudget, -1);
    EXPECT_FALSE(plain.env().faults().fired());
    EXPECT_EQ(plain.env().newVaultParams(), Vault::writtenParams());
}

} // namespace

namespace {

// Starts a save whose writing runs on a thread of its own, waits until it
// has ended, and finishes it; nothing when none could start.
std::optional<ListSession::Finished> saveInBackgroundAndFinish(ListSession& session)
{
    // The callback sets the promise once the writing thread has ended, so finishSave runs only
    // after that. Waiting here also keeps the promise alive for as long as the callback can reach
    // it.
    std::promise<void> ended;
    std::future<void> hasEnded = ended.get_future();
    if (!session.saveInBackground([&ended] { ended.set_value(); }))
        return std::nullopt;
    hasEnded.wait();
    return session.finishSave();
}

TEST_F(ListSessionTest, ASaveInBackgroundWritesTheListAndKnowsItsOwnVersion)
{
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "strong protection" : "the described pair");
        ListSession session(folder(), {}, env);
        if (strong)
            openStrong(session, QStringLiteral("pw"), taggedListings(2));
        else
            openDescribed(session, QStringLiteral("pw"), taggedListings(2));
        session.add({{QStringLiteral("www.third.com"), QStringLiteral("u3"), QStringLiteral("p3")}});
        const std::optional<ListSession::Finished> finished = saveInBackgroundAndFinish(session);
        ASSERT_TRUE(finished.has_value());
        EXPECT_TRUE(finished->result.ok) << qPrintable(finished->result.error);
        EXPECT_FALSE(finished->otherVersion);
        EXPECT_FALSE(session.writing());
        // A session's own finished write does not count as another version of the list.
        EXPECT_FALSE(session.listChangedOnDisk()) << "its own write is no other version";
        EXPECT_EQ(openedWithEither({QStringLiteral("pw")}), asLines(session.listings()));
        // finishSave gives a result only once.
        EXPECT_FALSE(session.finishSave().has_value()) << "handed on once";
    }
}

TEST_F(ListSessionTest, ChangesMadeWhileTheWritingRunsWaitForTheNextSave)
{
    ListSession session(folder(), {}, env);
    openDescribed(session, QStringLiteral("pw"), taggedListings(2));
    session.add({{QStringLiteral("www.before.com"), QStringLiteral("u"), QStringLiteral("p")}});
    // The writing stops after its first step until the change below is made.
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    // std::exchange returns the old value and leaves false, so only the first step blocks until
    // release.
    env.faults().stepHook = [&](SafeWrite::Step, const QString&) {
        if (!std::exchange(first, false))
            return;
        reached.set_value();
        released.wait();
    };
    std::future<void> hasReached = reached.get_future();
    ASSERT_TRUE(session.saveInBackground([] {}));
    hasReached.wait();
    EXPECT_TRUE(session.writing());
    session.add({{QStringLiteral("www.during.com"), QStringLiteral("u"), QStringLiteral("p")}});
    release.set_value();
    const std::optional<ListSession::Finished> finished = session.finishSave();
    // The hook captures this test's locals, so it is cleared before any later write step.
    env.faults().stepHook = {};
    ASSERT_TRUE(finished.has_value());
    ASSERT_TRUE(finished->result.ok);
    QList<Listing> written = taggedListings(2);
    written.append({QStringLiteral("www.before.com"), QStringLiteral("u"), QStringLiteral("p")});
    // The background save wrote the list as it stood when it began; the listing added during the
    // write reaches the disk only with the next save.
    EXPECT_EQ(openedWithEither({QStringLiteral("pw")}), asLines(written)) << "the list as it was when the save began";
    ASSERT_TRUE(session.save().ok);
    EXPECT_EQ(openedWithEither({QStringLiteral("pw")}), asLines(session.listings()));
}

TEST_F(ListSessionTest, ASaveInBackgroundLeavesAnotherVersionToTheMerge)
{
    ListSession desk(folder(), {}, env);
    openDescribed(desk, QStringLiteral("pw"), taggedListings(2));
    {
        ListSession laptop(folder(), {}, env);
        ASSERT_TRUE(laptop.unlockPair(QStringLiteral("pw")).opened);
        ASSERT_TRUE(laptop.load().ok);
        laptop.add({{QStringLiteral("www.laptop.com"), QStringLiteral("l"), QStringLiteral("lp")}});
        ASSERT_TRUE(laptop.save().ok);
    }
    // The disk now holds the laptop's version, which the desk session has not loaded.
    const QByteArray laptops = readFile("kxplst.ene");
    desk.add({{QStringLiteral("www.desk.com"), QStringLiteral("d"), QStringLiteral("dp")}});
    const std::optional<ListSession::Finished> finished = saveInBackgroundAndFinish(desk);
    ASSERT_TRUE(finished.has_value());
    // The background save notices the newer version and writes nothing over it, leaving it to the
    // merge.
    EXPECT_TRUE(finished->otherVersion);
    EXPECT_EQ(readFile("kxplst.ene"), laptops) << "nothing written over the other version";
    ASSERT_TRUE(desk.save().ok);
    QList<Listing> both = taggedListings(2);
    both.append({QStringLiteral("www.desk.com"), QStringLiteral("d"), QStringLiteral("dp")});
    both.append({QStringLiteral("www.laptop.com"), QStringLiteral("l"), QStringLiteral("lp")});
    // The ordinary save merges: the desk's listings come first, then the laptop's addition.
    EXPECT_EQ(openedWithEither({QStringLiteral("pw")}), asLines(both));
}

TEST_F(ListSessionTest, AWritingInBackgroundThatFailsLeavesTheLastGoodList)
{
    ListSession session(folder(), {}, env);
    openStrong(session, QStringLiteral("pw"), taggedListings(2));
    const QByteArray before = readFile("kxplst.vault");
    session.add({{QStringLiteral("www.third.com"), QStringLiteral("u3"), QStringLiteral("p3")}});
    // Fails the first write step of the background save. The result carries an error, and the
    // vault stays byte for byte as it was.
    env.faults().failStep(1);
    const std::optional<ListSession::Finished> finished = saveInBackgroundAndFinish(session);
    ASSERT_TRUE(env.faults().fired());
    ASSERT_TRUE(finished.has_value());
    EXPECT_FALSE(finished->result.ok);
    EXPECT_FALSE(finished->result.error.isEmpty());
    EXPECT_EQ(readFile("kxplst.vault"), before);
    ASSERT_TRUE(session.save().ok) << "the next save writes it";
    // The next ordinary save writes all three listings, which a fresh session then opens.
    EXPECT_EQ(openedWithEither({QStringLiteral("pw")}).value_or(QStringList()).size(), 3);
}

} // namespace
