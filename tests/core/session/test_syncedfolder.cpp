// A list in a folder that a sync tool shares between two computers: the
// other computer's files arrive in any order and at any moment, under a
// password one character off, in the other format, damaged or too large.
// Whatever arrives, every listing of both sides stays on disk under a
// password that opens it, and the user's password opens the list.
#include "core/session/otherversion.h"
#include "core/session/owncopies.h"
#include "core/session/syncconflicts.h"
#include "core/filesystem/pairedcommit.h"
#include "core/filesystem/readbounds.h"
#include "core/session/twomachines.h"
#include "support/faultinjection.h"
#include "support/sparsefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <functional>
#include <thread>

namespace {

using TwoMachines::add;
using TwoMachines::lines;
using Attendance = ListSession::Attendance;
using Files = QMap<QString, QByteArray>;

const QString kDesk = QStringLiteral("Desk-pw1");
// One character off: the list file's cipher deciphers a list written
// under it to printable garbage with the other.
const QString kNear = QStringLiteral("Desk-pw2");
const QStringList kOurs {"one|p", "two|p", "three|p", "desk|p"};
const QStringList kBoth {"one|p", "two|p", "three|p", "desk|p", "laptop|p"};

class SyncedFolderTest : public TwoMachines::Test {
protected:
    // The desk's list of three and the laptop on the same files.
    void start(bool strong) { startBoth(strong, kDesk); }

    // What the laptop leaves in the folder after act; the folder then goes
    // back to what it was, so that the test can bring those files one by
    // one, as a sync tool does.
    Files laptopWrites(const std::function<void()>& act)
    {
        const Files before = snapshot();
        act();
        const Files after = snapshot();
        clearFolder();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            writeFile(it.key(), it.value());
        return after;
    }
    // The laptop adds a listing and changes its master password to one
    // character off the desk's.
    Files laptopChangesPassword()
    {
        return laptopWrites([&] {
            add(laptop, "laptop");
            EXPECT_TRUE(laptop.changePassword(kNear).newPasswordInForce);
        });
    }

    // A sync tool puts a file in place in one step.
    void arrive(const QString& name, const QByteArray& bytes) const
    {
        QSaveFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(name);
        ASSERT_EQ(file.write(bytes), bytes.size());
        ASSERT_TRUE(file.commit()) << qPrintable(name);
    }
    void removed(const QString& name) const { QFile::remove(path(name)); }

    QStringList named(const QString& pattern) const { return files().filter(QRegularExpression(pattern)); }

    // The folder, each file's bytes or, for one too large to read here,
    // its size.
    Files state() const
    {
        Files contents;
        for (const QString& name : files()) {
            const qint64 size = QFileInfo(path(name)).size();
            contents.insert(name, size > ReadBounds::kMB ? QByteArray::number(size) : readFile(name));
        }
        return contents;
    }

    // What a new start reads with password from the vault, or else from
    // the pair, or else from the newest of the program's own conflict
    // copies that it opens (offered at unlock); empty when none opens.
    QStringList openedWith(const QString& password)
    {
        if (Startup::inspectVault(folder()).state == Startup::VaultState::Sealed) {
            ListSession sealed(folder(), {}, env);
            if (sealed.unlockVault(password).opened && sealed.load())
                return lines(sealed.listings());
        }
        ListSession pair(folder(), {}, env);
        if (exists("kxplst.ene") && pair.unlockPair(password).opened && pair.load())
            return lines(pair.listings());
        for (const OwnCopies::Copy& copy : OwnCopies::find(folder())) {
            if (!OwnCopies::opens(folder(), copy, password))
                continue;
            const QByteArray bytes = readFile(QFileInfo(copy.path).fileName());
            return lines(
                (copy.sealed ? OtherVersion::openVault(bytes, password) : OtherVersion::openListFile(bytes, password))
                    .listings);
        }
        return {};
    }

    // Every list on disk: a list file only under the password of the
    // password file that belongs with it (the only thing that tells its
    // password), a vault under any of passwords. A list file that such a
    // password deciphers to anything but known listings is garbage.
    QSet<QString> listingsOnDisk(const QStringList& known, const QStringList& passwords)
    {
        QSet<QString> found;
        // A change of two files cut short after its password file went in:
        // the pending copy is the list, under that password file, and the
        // list file it was to replace is no list any more.
        const bool pending = PairedCommit::listIsPending(folder());
        for (const QString& name : named("^kxplst.*\\.(ene|vault)$")) {
            // A damaged version is kept as found.
            if (name.contains(QLatin1String("-damaged-")) || (name.contains(QLatin1String("-pending")) && !pending)
                || (name == QLatin1String("kxplst.ene") && pending))
                continue;
            const QByteArray bytes = readFile(name);
            OtherVersion::Opened opened;
            if (name.endsWith(QLatin1String(".ene"))) {
                const std::optional<QString> password = SyncConflicts::passwordOf(
                    folder(), path(name.contains(QLatin1String("-pending")) ? QStringLiteral("kxplst.ene") : name));
                if (!password)
                    continue;
                opened = OtherVersion::openListFile(bytes, *password);
                EXPECT_TRUE(opened.ok) << qPrintable(name) << " does not open under its password file's password";
            } else {
                for (const QString& password : passwords) {
                    if (opened = OtherVersion::openVault(bytes, password); opened.ok)
                        break;
                }
            }
            for (const QString& line : lines(opened.listings)) {
                EXPECT_TRUE(known.contains(line)) << qPrintable(name) << " holds garbage: " << qPrintable(line);
                found.insert(line);
            }
        }
        return found;
    }

    // After any case: every listing of both sides is on disk exactly under
    // a password that opens it, no list file stands without its password
    // file, and the user's password opens the list with this side's
    // listings.
    void expectNothingLost(const QString& userPassword, const QStringList& ours = kOurs, const QStringList& all = kBoth,
                           const QStringList& passwords = {kDesk, kNear})
    {
        const QSet<QString> found = listingsOnDisk(all, passwords);
        for (const QString& line : all)
            EXPECT_TRUE(found.contains(line)) << qPrintable(line) << " is nowhere: " << qPrintable(files().join(' '));
        EXPECT_FALSE(exists("kxplst.ene") && !exists("kxpwfl.ene")) << "a list file without its password file";
        const QStringList opened = openedWith(userPassword);
        for (const QString& line : ours)
            EXPECT_TRUE(opened.contains(line)) << "the list opened with \"" << qPrintable(userPassword) << "\" lacks "
                                               << qPrintable(line) << ": " << qPrintable(opened.join(' '));
        for (const QString& line : opened)
            EXPECT_TRUE(all.contains(line)) << "the list holds garbage: " << qPrintable(line);
    }
};

// A conflict copy of the list comes with a password file of its own: only
// that password opens it, and the desk's own, one character off, is
// refused however it is given.
TEST_F(SyncedFolderTest, AConflictCopyOpensOnlyUnderItsOwnPasswordFile)
{
    const struct {
        const char* name;
        const char* list;
        const char* passwordFile;
    } cases[] = {
        {"each file stamped with its own time", "kxplst.sync-conflict-20261201-120000-ABCDEFG.ene",
         "kxpwfl.sync-conflict-20261201-120041-ABCDEFG.ene"},
        {"one name for both", "kxplst (Desk's conflicted copy 2026-12-01).ene",
         "kxpwfl (Desk's conflicted copy 2026-12-01).ene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        const Files theirs = laptopChangesPassword();
        writeFile(c.list, theirs.value("kxplst.ene"));
        writeFile(c.passwordFile, theirs.value("kxpwfl.ene"));
        add(desk, "desk");
        const QString copy = path(c.list);
        bool opened = true;
        desk.mergeFile(copy, std::nullopt, &opened);
        EXPECT_FALSE(opened) << "the key in memory is not the copy's";
        desk.mergeFile(copy, kDesk, &opened);
        EXPECT_FALSE(opened) << "its password file holds another password";
        EXPECT_EQ(lines(desk.listings()), kOurs);
        desk.mergeFile(copy, kNear, &opened);
        EXPECT_TRUE(opened);
        EXPECT_EQ(lines(desk.listings()), kBoth);
        ASSERT_TRUE(desk.save());
        expectNothingLost(kDesk, kBoth);
    }
}

// A sync tool's copy of the list alone is taken to be under the password
// file in use, unless that changed after it; the laptop's under the
// near-miss password, its password file not come yet, is not merged as
// garbage on that ground: its own password opens it.
TEST_F(SyncedFolderTest, ACopyOfTheListAloneIsNeverMergedAsGarbage)
{
    const QString copy = QStringLiteral("kxplst (Desk's conflicted copy 2026-12-01).ene");
    const struct {
        const char* name;
        bool nearMiss;
    } cases[] = {
        {"under the password in use", false},
        {"under the near-miss password", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        const Files theirs = laptopWrites([&] {
            add(laptop, "laptop");
            EXPECT_TRUE(c.nearMiss ? laptop.changePassword(kNear).newPasswordInForce : bool(laptop.save()));
        });
        writeFile(copy, theirs.value("kxplst.ene"));
        add(desk, "desk");
        bool opened = false;
        desk.mergeFile(path(copy), std::nullopt, &opened);
        EXPECT_EQ(opened, !c.nearMiss);
        EXPECT_EQ(lines(desk.listings()), c.nearMiss ? kOurs : kBoth);
        if (c.nearMiss) {
            desk.mergeFile(path(copy), kNear, &opened);
            EXPECT_TRUE(opened);
            EXPECT_EQ(lines(desk.listings()), kBoth);
        }
        ASSERT_TRUE(desk.save());
        EXPECT_EQ(openedWith(kDesk), kBoth);
    }
}

// The laptop's whole pair arrives under the near-miss password: it is kept
// as a conflict pair and the desk's list written under the desk's.
TEST_F(SyncedFolderTest, APairUnderANearMissPasswordIsKeptWhole)
{
    for (const Attendance attendance : {Attendance::Attended, Attendance::Unattended}) {
        SCOPED_TRACE(attendance == Attendance::Attended ? "attended" : "unattended");
        start(false);
        const Files theirs = laptopChangesPassword();
        arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
        arrive("kxplst.ene", theirs.value("kxplst.ene"));
        add(desk, "desk");
        ASSERT_TRUE(desk.save(attendance));
        EXPECT_EQ(lines(desk.listings()), kOurs);
        const QStringList copies = named("-conflict-");
        ASSERT_EQ(copies.size(), 2) << qPrintable(files().join(' '));
        EXPECT_EQ(readFile(copies.filter("kxplst").value(0)), theirs.value("kxplst.ene"));
        EXPECT_EQ(readFile(copies.filter("kxpwfl").value(0)), theirs.value("kxpwfl.ene"));
        expectNothingLost(kDesk);
    }
}

// The laptop's new password file arrives and its list not yet. The desk's
// save never leaves its list beside a password file that holds another
// password; the laptop's list, arriving later, is never merged as garbage.
TEST_F(SyncedFolderTest, APasswordFileArrivingBeforeItsListNeverLocksOut)
{
    const struct {
        const char* name;
        Attendance attendance;
        bool adopt; // the desk's user gives the laptop's password
    } cases[] = {
        {"unattended", Attendance::Unattended, false},
        {"attended, the other password not given", Attendance::Attended, false},
        {"attended, the other password given", Attendance::Attended, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        const Files theirs = laptopChangesPassword();
        add(desk, "desk");
        arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
        const QString user = c.adopt ? kNear : kDesk;
        if (c.adopt) {
            EXPECT_EQ(desk.otherVersionOnDisk(), ListSession::OtherVersionKind::PasswordFile);
            EXPECT_FALSE(desk.adoptOtherVersion(kDesk));
            ASSERT_TRUE(desk.adoptOtherVersion(kNear));
        }
        ASSERT_TRUE(desk.save(c.attendance));
        EXPECT_EQ(openedWith(user), kOurs);
        if (!c.adopt) {
            const QStringList kept = named("^kxpwfl-conflict-");
            ASSERT_EQ(kept.size(), 1) << qPrintable(files().join(' '));
            EXPECT_EQ(readFile(kept.value(0)), theirs.value("kxpwfl.ene"));
        }
        // The laptop's list arrives, and the desk saves again.
        arrive("kxplst.ene", theirs.value("kxplst.ene"));
        ASSERT_TRUE(desk.save(c.attendance));
        expectNothingLost(user);
    }
}

// The laptop's list arrives first and its new password file after a gap
// (none, within the quiet wait, past it, after the desk's save): the desk
// saves on each time, and nothing is garbled or lost.
TEST_F(SyncedFolderTest, AListArrivingBeforeItsPasswordFileIsNeverMergedAsGarbage)
{
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        std::optional<milliseconds> gap; // none: after the first save
        Attendance attendance;
    } cases[] = {
        {"together", milliseconds(0), Attendance::Unattended},
        {"within the quiet wait", milliseconds(20), Attendance::Unattended},
        {"past the quiet wait", milliseconds(300), Attendance::Unattended},
        {"past the quiet wait, attended", milliseconds(300), Attendance::Attended},
        {"after the save", std::nullopt, Attendance::Unattended},
        {"after the save, attended", std::nullopt, Attendance::Attended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        const Files theirs = laptopChangesPassword();
        add(desk, "desk");
        env.setQuietInterval(milliseconds(60));
        arrive("kxplst.ene", theirs.value("kxplst.ene"));
        std::thread syncTool;
        if (c.gap) {
            syncTool = std::thread([&] {
                std::this_thread::sleep_for(*c.gap);
                arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
            });
        }
        const bool saved = bool(desk.save(c.attendance));
        if (syncTool.joinable()) {
            syncTool.join();
        } else {
            // Nothing on disk may pass for the laptop's list under the
            // desk's password meanwhile.
            listingsOnDisk(kBoth, {kDesk, kNear});
            arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
        }
        ASSERT_TRUE(saved);
        ASSERT_TRUE(desk.save(c.attendance));
        expectNothingLost(kDesk);
        // Kept once, with the password file that tells its password: a copy
        // kept before that file came is not left without it.
        const QStringList copies = named("^kxplst-conflict-.*\\.ene$");
        EXPECT_EQ(copies.size(), 1) << qPrintable(files().join(' '));
        for (const QString& copy : copies)
            EXPECT_FALSE(SyncConflicts::companionOf(path(copy)).isEmpty()) << qPrintable(files().join(' '));
        env.setQuietInterval(milliseconds(10));
    }
}

// The laptop's list came while the desk's program was closed, its new
// password file not yet: the desk's unlock reads the list under the desk's
// password, as nothing tells otherwise. When the password file comes, that
// list is never written over as if it were the desk's: it goes aside with
// its password file, or, that password given, is taken in under it.
TEST_F(SyncedFolderTest, AListReadBeforeItsPasswordFileCameIsNeverWrittenOver)
{
    const QStringList laptops {"one|p", "two|p", "three|p", "laptop|p"};
    for (const bool adopt : {true, false}) {
        SCOPED_TRACE(adopt ? "its password given" : "unattended");
        start(false);
        const Files theirs = laptopChangesPassword();
        desk.setFolder(folder());
        arrive("kxplst.ene", theirs.value("kxplst.ene"));
        ASSERT_TRUE(desk.unlockPair(kDesk).opened);
        ASSERT_TRUE(desk.load());
        arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
        if (adopt) {
            EXPECT_NE(desk.otherVersionOnDisk(), ListSession::OtherVersionKind::None);
            ASSERT_TRUE(desk.adoptOtherVersion(kNear));
            ASSERT_TRUE(desk.save());
            const QStringList opened = openedWith(kNear);
            for (const QString& line : laptops)
                EXPECT_TRUE(opened.contains(line)) << qPrintable(line) << " is not in " << qPrintable(opened.join(' '));
            continue;
        }
        ASSERT_TRUE(desk.save(Attendance::Unattended));
        const QStringList copies = named("-conflict-");
        ASSERT_EQ(copies.size(), 2) << qPrintable(files().join(' '));
        EXPECT_EQ(readFile(copies.filter("kxplst").value(0)), theirs.value("kxplst.ene"));
        EXPECT_EQ(readFile(copies.filter("kxpwfl").value(0)), theirs.value("kxpwfl.ene"));
        EXPECT_EQ(lines(OtherVersion::openListFile(readFile(copies.filter("kxplst").value(0)), kNear).listings),
                  laptops);
    }
}

// The laptop's new password file is there with its list, or with the list
// it saved before, still under the old password; the desk's user gives the
// laptop's password: the two lists merge and go on under it, and the
// earlier list is never deciphered under the new password.
TEST_F(SyncedFolderTest, TheOtherPasswordGivenMergesBothUnderIt)
{
    for (const bool earlierList : {false, true}) {
        SCOPED_TRACE(earlierList ? "its earlier list" : "its list");
        start(false);
        Files earlier;
        const Files theirs = laptopWrites([&] {
            add(laptop, "laptop");
            EXPECT_TRUE(laptop.save());
            earlier = snapshot();
            EXPECT_TRUE(laptop.changePassword(kNear).newPasswordInForce);
        });
        add(desk, "desk");
        arrive("kxplst.ene", (earlierList ? earlier : theirs).value("kxplst.ene"));
        arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
        ASSERT_EQ(desk.otherVersionOnDisk(), ListSession::OtherVersionKind::List);
        EXPECT_FALSE(desk.adoptOtherVersion(kDesk));
        ASSERT_TRUE(desk.adoptOtherVersion(kNear));
        ASSERT_TRUE(desk.save());
        EXPECT_EQ(openedWith(kDesk), QStringList {});
        if (earlierList) {
            EXPECT_EQ(openedWith(kNear), kOurs);
            // Its list under the new password comes later.
            arrive("kxplst.ene", theirs.value("kxplst.ene"));
            ASSERT_TRUE(desk.save());
        }
        EXPECT_EQ(openedWith(kNear), kBoth);
        expectNothingLost(kNear, kBoth);
    }
}

// A save asks for the other password through the session's prompt only
// when someone is there: given, the two are merged under it; not given, or
// with nobody to ask, the other pair is kept aside.
TEST_F(SyncedFolderTest, ASaveAsksForTheOtherPasswordOnlyWhenSomeoneIsThere)
{
    const struct {
        const char* name;
        Attendance attendance;
        QStringList typed; // what the prompt is given, in turn; then it gives up
        int asked;
        QString listUnder;
    } cases[] = {
        {"given after a wrong one", Attendance::Attended, {QStringLiteral("wrong"), kNear}, 2, kNear},
        {"not given", Attendance::Attended, {}, 1, kDesk},
        {"nobody there", Attendance::Unattended, {kNear}, 0, kDesk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        const Files theirs = laptopChangesPassword();
        add(desk, "desk");
        arrive("kxplst.ene", theirs.value("kxplst.ene"));
        arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
        int asked = 0;
        QStringList typed = c.typed;
        desk.setOtherPasswordPrompt(
            [&](ListSession::OtherVersionKind kind, const std::function<bool(const QString&)>& tryPassword) {
                EXPECT_EQ(kind, ListSession::OtherVersionKind::List);
                while (!typed.isEmpty()) {
                    ++asked;
                    if (tryPassword(typed.takeFirst()))
                        return true;
                }
                ++asked;
                return false;
            });
        ASSERT_TRUE(desk.save(c.attendance));
        desk.setOtherPasswordPrompt({});
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(openedWith(c.listUnder), c.listUnder == kNear ? kBoth : kOurs);
        expectNothingLost(c.listUnder, c.listUnder == kNear ? kBoth : kOurs);
    }
}

// Which password file tells the password of a list file's copy: its
// companion, or for a sync tool's copy of the list alone the list's own;
// never the list's own for a copy this program kept aside (it was kept
// because that one did not open it), nor one named for another copy.
TEST_F(SyncedFolderTest, APasswordFileBelongsOnlyToItsOwnCopy)
{
    const QString own = QStringLiteral("kxplst-conflict-20261201-120005.ene");
    const struct {
        const char* name;
        QStringList present;
        QString copy;
        QString passwordFile; // empty: none tells
    } cases[] = {
        {"a sync tool's pair, each stamped with its own time",
         {"kxpwfl.sync-conflict-20261201-120041-ABCDEFG.ene"},
         "kxplst.sync-conflict-20261201-120000-ABCDEFG.ene",
         "kxpwfl.sync-conflict-20261201-120041-ABCDEFG.ene"},
        {"a sync tool's copy of the list alone", {}, "kxplst.sync-conflict-20261201-120000-ABCDEFG.ene", "kxpwfl.ene"},
        {"the program's own pair", {"kxpwfl-conflict-20261201-120005.ene"}, own, "kxpwfl-conflict-20261201-120005.ene"},
        {"the program's own list kept alone", {}, own, {}},
        {"the program's own list, its password file kept later",
         {"kxpwfl-conflict-20261201-120009.ene"},
         own,
         "kxpwfl-conflict-20261201-120009.ene"},
        {"the program's own list beside another copy's pair",
         {"kxplst-conflict-20261201-120000.ene", "kxpwfl-conflict-20261201-120000.ene"},
         own,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        writeFile("kxpwfl.ene", "x");
        writeFile(c.copy, "x");
        for (const QString& name : c.present)
            writeFile(name, "x");
        const QString found = SyncConflicts::passwordFileOf(path(c.copy));
        EXPECT_EQ(found, c.passwordFile.isEmpty() ? QString() : path(c.passwordFile));
    }
}

// A version that no password opens for what it is (damaged) arrives before
// a save with nobody to ask: it is kept aside as found, and the list is
// written in its place.
TEST_F(SyncedFolderTest, ADamagedVersionIsKeptAsideAndTheListWrittenInItsPlace)
{
    const struct {
        const char* name;
        bool strong;
        std::function<QByteArray(QByteArray)> damage;
    } cases[] = {
        {"vault cut inside its header", true, [](QByteArray b) { return b.left(Vault::kHeaderSize); }},
        {"vault cut short of its end", true, [](QByteArray b) { return b.left(b.size() - 40); }},
        {"vault cut by one byte", true, [](QByteArray b) { return b.left(b.size() - 1); }},
        {"vault with garbage for a header", true, [](QByteArray b) { return b.replace(0, 14, "GARBAGE-GARBAG"); }},
        {"vault of no version", true, [](QByteArray b) { return b.replace(Vault::kMagicSize, 1, "\0", 1); }},
        {"vault with a byte changed", true,
         [](QByteArray b) {
             b[b.size() / 2] = char(b.at(b.size() / 2) ^ 0x20);
             return b;
         }},
        {"list file cut inside a listing", false, [](QByteArray b) { return b.left(b.size() - 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.strong);
        const QString name = c.strong ? QStringLiteral("kxplst.vault") : QStringLiteral("kxplst.ene");
        add(laptop, "laptop");
        ASSERT_TRUE(laptop.save());
        const QByteArray damaged = c.damage(readFile(name));
        arrive(name, damaged);
        add(desk, "desk");
        ASSERT_TRUE(desk.save(Attendance::Unattended));
        const QStringList kept = named("^kxplst-damaged-");
        ASSERT_EQ(kept.size(), 1) << qPrintable(files().join(' '));
        EXPECT_EQ(readFile(kept.value(0)), damaged);
        EXPECT_EQ(openedWith(kDesk), kOurs);
        expectNothingLost(kDesk, kOurs, kOurs);
    }
}

// A vault a newer release saved is never written over nor moved: the list
// is written beside it, under the user's password.
TEST_F(SyncedFolderTest, ANewerReleasesVaultIsNeverTouched)
{
    for (const Attendance attendance : {Attendance::Attended, Attendance::Unattended}) {
        SCOPED_TRACE(attendance == Attendance::Attended ? "attended" : "unattended");
        start(true);
        QByteArray newer = readFile("kxplst.vault");
        newer[int(Vault::kMagicSize)] = 3;
        arrive("kxplst.vault", newer);
        add(desk, "desk");
        ASSERT_TRUE(desk.save(attendance));
        EXPECT_EQ(readFile("kxplst.vault"), newer);
        const QStringList beside = named("^kxplst-conflict-.*\\.vault$");
        ASSERT_EQ(beside.size(), 1) << qPrintable(files().join(' '));
        const OtherVersion::Opened ours = OtherVersion::openVault(readFile(beside.value(0)), kDesk);
        ASSERT_TRUE(ours.ok);
        EXPECT_EQ(lines(ours.listings), kOurs);
    }
}

// A file at the list's place too large to read is moved aside unread, and
// the list written in its place.
TEST_F(SyncedFolderTest, AListTooLargeToReadIsMovedAsideUnread)
{
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "vault" : "list file");
        start(strong);
        const QString name = strong ? QStringLiteral("kxplst.vault") : QStringLiteral("kxplst.ene");
        ASSERT_TRUE(SparseFiles::make(path(name), ReadBounds::kList + 1, readFile(name)));
        add(desk, "desk");
        ASSERT_TRUE(desk.save(Attendance::Unattended));
        const QStringList kept = named("^kxplst-damaged-");
        ASSERT_EQ(kept.size(), 1) << qPrintable(files().join(' '));
        EXPECT_EQ(QFileInfo(path(kept.value(0))).size(), ReadBounds::kList + 1);
        expectNothingLost(kDesk, kOurs, kOurs);
    }
}

// The laptop turns strong protection on while the desk has the list file
// open: the desk never writes its list file without its password file, and
// merges into the vault when it may.
// The load after an unlock takes the vault as the unlock read it: a version
// the desk writes in between is merged at the laptop's save, never written
// over.
TEST_F(SyncedFolderTest, AVersionArrivingBetweenUnlockAndLoadIsMergedAtTheSave)
{
    start(true);
    ListSession late(folder(), {}, env);
    const StrongProtection::Unlocked unlocked = late.unlockVault(kDesk);
    ASSERT_TRUE(unlocked.opened);
    EXPECT_FALSE(unlocked.list) << "the session keeps what the unlock read";
    add(desk, "desk");
    ASSERT_TRUE(desk.save());
    ASSERT_TRUE(late.load());
    EXPECT_EQ(lines(late.listings()), QStringList({"one|p", "two|p", "three|p"}));
    add(late, "laptop");
    ASSERT_TRUE(late.save());
    const QStringList onDisk = reopened(kDesk);
    EXPECT_EQ(QSet<QString>(onDisk.begin(), onDisk.end()), QSet<QString>(kBoth.begin(), kBoth.end()));
    EXPECT_EQ(files(), QStringList {"kxplst.vault"}) << "merged, with no copy kept aside";
}

TEST_F(SyncedFolderTest, StrongProtectionTurnedOnElsewhereLosesNothing)
{
    const QString kStrong = QStringLiteral("Laptop strong 1");
    enum class Arrival { VaultThenPairGoes, VaultBesidePair, PairGoesThenVault };
    const struct {
        const char* name;
        bool samePassword;
        Arrival arrival;
        Attendance attendance;
        bool adopt;
    } cases[] = {
        {"same password", true, Arrival::VaultThenPairGoes, Attendance::Unattended, false},
        {"same password, the pair still there", true, Arrival::VaultBesidePair, Attendance::Unattended, false},
        {"same password, the pair gone first", true, Arrival::PairGoesThenVault, Attendance::Unattended, false},
        {"another password given", false, Arrival::VaultThenPairGoes, Attendance::Attended, true},
        {"another password given, the pair still there", false, Arrival::VaultBesidePair, Attendance::Attended, true},
        {"another password, unattended", false, Arrival::VaultThenPairGoes, Attendance::Unattended, false},
        {"another password, not given", false, Arrival::VaultBesidePair, Attendance::Attended, false},
        {"another password, the pair gone first", false, Arrival::PairGoesThenVault, Attendance::Unattended, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        const QString theirPassword = c.samePassword ? kDesk : kStrong;
        const Files theirs = laptopWrites([&] {
            add(laptop, "laptop");
            EXPECT_TRUE(laptop.turnOn(theirPassword).on);
        });
        ASSERT_FALSE(theirs.contains("kxplst.ene"));
        add(desk, "desk");
        if (c.arrival == Arrival::PairGoesThenVault) {
            removed("kxplst.ene");
            removed("kxpwfl.ene");
            ASSERT_TRUE(desk.save(c.attendance));
            EXPECT_TRUE(exists("kxplst.ene") == exists("kxpwfl.ene"));
        }
        arrive("kxplst.vault", theirs.value("kxplst.vault"));
        if (c.arrival == Arrival::VaultThenPairGoes) {
            removed("kxplst.ene");
            removed("kxpwfl.ene");
        }
        if (c.adopt) {
            EXPECT_EQ(desk.otherVersionOnDisk(), ListSession::OtherVersionKind::Vault);
            EXPECT_FALSE(desk.adoptOtherVersion(kDesk));
            ASSERT_TRUE(desk.adoptOtherVersion(theirPassword));
        }
        ASSERT_TRUE(desk.save(c.attendance));
        const bool merged = c.samePassword || c.adopt;
        EXPECT_EQ(desk.isStrong(), merged);
        if (merged) {
            ListSession sealed(folder(), {}, env);
            ASSERT_TRUE(sealed.unlockVault(theirPassword).opened);
            ASSERT_TRUE(sealed.load());
            const QStringList found = lines(sealed.listings());
            EXPECT_EQ(QSet<QString>(found.cbegin(), found.cend()), QSet<QString>(kBoth.cbegin(), kBoth.cend()));
            EXPECT_FALSE(exists("kxplst.ene") || exists("kxpwfl.ene")) << "the pair is kept as a backup";
            // The pair beside the vault, or the one the desk wrote before
            // the vault came, is kept whole.
            const qsizetype pairKept = c.arrival == Arrival::VaultThenPairGoes ? 0 : 2;
            EXPECT_EQ(named("-backup-.*\\.ene$").size(), pairKept) << qPrintable(files().join(' '));
        } else {
            EXPECT_EQ(readFile("kxplst.vault"), theirs.value("kxplst.vault"));
            ListSession pair(folder(), {}, env);
            ASSERT_TRUE(pair.unlockPair(kDesk).opened);
            ASSERT_TRUE(pair.load());
            EXPECT_EQ(lines(pair.listings()), kOurs);
        }
        expectNothingLost(merged ? theirPassword : kDesk, kOurs, kBoth, {kDesk, kStrong});
    }
}

// The laptop turns strong protection off while the desk has the vault
// open: the vault goes and a pair appears, in either order.
TEST_F(SyncedFolderTest, StrongProtectionTurnedOffElsewhereLosesNothing)
{
    const QString kPlain = QStringLiteral("Laptop plain 1");
    const struct {
        const char* name;
        QString theirPassword;
        bool vaultGoesFirst;
    } cases[] = {
        {"same password, the pair first", kDesk, false},
        {"same password, the vault gone first", kDesk, true},
        {"another password", kPlain, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(true);
        const Files theirs = laptopWrites([&] {
            add(laptop, "laptop");
            EXPECT_TRUE(laptop.turnOff(c.theirPassword));
        });
        ASSERT_FALSE(theirs.contains("kxplst.vault"));
        add(desk, "desk");
        if (c.vaultGoesFirst) {
            removed("kxplst.vault");
            ASSERT_TRUE(desk.save(Attendance::Unattended));
        }
        arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
        arrive("kxplst.ene", theirs.value("kxplst.ene"));
        if (!c.vaultGoesFirst)
            removed("kxplst.vault");
        ASSERT_TRUE(desk.save(Attendance::Unattended));
        expectNothingLost(kDesk, kOurs, kBoth, {kDesk, kPlain});
    }
}

// The program's own conflict copy of a pair: found with its password file,
// opened only by that password, and made the list with the pair in place
// kept as a backup.
TEST_F(SyncedFolderTest, AnOwnConflictPairBecomesTheList)
{
    start(false);
    const Files theirs = laptopChangesPassword();
    arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
    arrive("kxplst.ene", theirs.value("kxplst.ene"));
    add(desk, "desk");
    ASSERT_TRUE(desk.save(Attendance::Unattended));
    const QList<OwnCopies::Copy> copies = OwnCopies::find(folder());
    ASSERT_EQ(copies.size(), 1) << qPrintable(files().join(' '));
    const OwnCopies::Copy copy = copies.value(0);
    EXPECT_FALSE(copy.sealed);
    EXPECT_TRUE(QFileInfo(copy.passwordPath).fileName().startsWith("kxpwfl-conflict-"));
    EXPECT_FALSE(OwnCopies::opens(folder(), copy, kDesk));
    EXPECT_TRUE(OwnCopies::opens(folder(), copy, kNear));
    desk.forget();
    const OwnCopies::Made made = OwnCopies::makeItTheList(env, folder(), copy);
    ASSERT_TRUE(made.result) << qPrintable(made.result.error);
    EXPECT_EQ(openedWith(kNear), (QStringList {"one|p", "two|p", "three|p", "laptop|p"}));
    EXPECT_TRUE(OwnCopies::find(folder()).isEmpty());
    EXPECT_EQ(named("-backup-.*\\.ene$").size(), 2) << qPrintable(files().join(' '));
    expectNothingLost(kNear, {"laptop|p"});
}

// The program's own sealed copy (the desk's list, written beside a vault
// it could not write over) becomes the list; what stands at the list's
// place is kept first, and a newer release's vault is never touched.
TEST_F(SyncedFolderTest, AnOwnSealedCopyBecomesTheList)
{
    const struct {
        const char* name;
        std::function<QByteArray(QByteArray)> atThePlace; // from the laptop's vault
        bool refused;
        const char* keptAs;
    } cases[] = {
        {"another password's vault", [](QByteArray b) { return b; }, false, "^kxplst-backup-.*\\.vault$"},
        {"a damaged vault", [](QByteArray b) { return b.left(Vault::kHeaderSize); }, false,
         "^kxplst-damaged-.*\\.vault$"},
        {"a newer release's vault",
         [](QByteArray b) {
             b[int(Vault::kMagicSize)] = 3;
             return b;
         },
         true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(true);
        const Files theirs = laptopChangesPassword();
        const QByteArray atThePlace = c.atThePlace(theirs.value("kxplst.vault"));
        arrive("kxplst.vault", theirs.value("kxplst.vault"));
        add(desk, "desk");
        ASSERT_TRUE(desk.save(Attendance::Unattended));
        const QList<OwnCopies::Copy> copies = OwnCopies::find(folder());
        ASSERT_EQ(copies.size(), 1) << qPrintable(files().join(' '));
        const OwnCopies::Copy copy = copies.value(0);
        EXPECT_TRUE(copy.sealed);
        EXPECT_TRUE(OwnCopies::opens(folder(), copy, kDesk));
        EXPECT_FALSE(OwnCopies::opens(folder(), copy, kNear));
        arrive("kxplst.vault", atThePlace);
        desk.forget();
        const Files before = snapshot();
        const OwnCopies::Made made = OwnCopies::makeItTheList(env, folder(), copy);
        if (c.refused) {
            EXPECT_FALSE(made.result);
            EXPECT_EQ(snapshot(), before);
            continue;
        }
        ASSERT_TRUE(made.result) << qPrintable(made.result.error);
        EXPECT_EQ(openedWith(kDesk), kOurs);
        const QStringList kept = named(c.keptAs);
        ASSERT_EQ(kept.size(), 1) << qPrintable(files().join(' '));
        EXPECT_EQ(readFile(kept.value(0)), atThePlace);
        EXPECT_FALSE(exists(QFileInfo(copy.path).fileName()));
    }
}

// A change of master password first merges the program's own conflict
// copies that the password in force opens, then keeps them as backups; a
// copy under another password stays as it is.
TEST_F(SyncedFolderTest, AChangeOfPasswordMergesOwnCopiesFirst)
{
    const QString kNew = QStringLiteral("New desk pw 3");
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "vault" : "list file");
        start(strong);
        const QString list = strong ? QStringLiteral("kxplst.vault") : QStringLiteral("kxplst.ene");
        const QString suffix = strong ? QStringLiteral(".vault") : QStringLiteral(".ene");
        const Files underOurs = laptopWrites([&] {
            add(laptop, "laptop");
            EXPECT_TRUE(laptop.save());
        });
        const Files underAnother = laptopWrites([&] {
            add(laptop, "other");
            EXPECT_TRUE(laptop.changePassword(kNear).newPasswordInForce);
        });
        writeFile("kxplst-conflict-20261201-120000" + suffix, underOurs.value(list));
        writeFile("kxplst-conflict-20261201-130000" + suffix, underAnother.value(list));
        if (!strong) {
            writeFile("kxpwfl-conflict-20261201-120000.ene", underOurs.value("kxpwfl.ene"));
            writeFile("kxpwfl-conflict-20261201-130000.ene", underAnother.value("kxpwfl.ene"));
        }
        add(desk, "desk");
        ASSERT_TRUE(desk.changePassword(kNew).newPasswordInForce);
        EXPECT_EQ(openedWith(kNew), kBoth);
        EXPECT_FALSE(exists("kxplst-conflict-20261201-120000" + suffix));
        EXPECT_EQ(readFile("kxplst-conflict-20261201-130000" + suffix), underAnother.value(list));
        EXPECT_EQ(named("^kxplst-backup-").size(), 1) << qPrintable(files().join(' '));
        EXPECT_EQ(named("^kxpwfl-backup-").size(), strong ? 0 : 1) << qPrintable(files().join(' '));
        const QStringList all {"one|p", "two|p", "three|p", "desk|p", "laptop|p", "other|p"};
        expectNothingLost(kNew, kBoth, all, {kDesk, kNear, kNew});
    }
}

// A merge that cannot keep the other version aside stops the save: both
// files stay as they were, and the list stays open with its changes.
TEST_F(SyncedFolderTest, AnOtherVersionThatCannotBeKeptAsideStopsTheSave)
{
    enum class Arrives { Pair, PasswordFile, ListAlone, Damaged, Newer, TooLarge };
    const struct {
        const char* name;
        bool strong;
        Arrives arrives;
        Attendance attendance;
        int failingStep;
    } cases[] = {
        {"a pair under another password", false, Arrives::Pair, Attendance::Unattended, 1},
        // The list's copy is written (a write, a rename, a sync) and then
        // its password file's fails.
        {"a pair under another password, its password file's copy", false, Arrives::Pair, Attendance::Unattended, 4},
        {"a password file alone", false, Arrives::PasswordFile, Attendance::Unattended, 1},
        {"a list under the near-miss password alone", false, Arrives::ListAlone, Attendance::Unattended, 1},
        {"a damaged list file", false, Arrives::Damaged, Attendance::Unattended, 1},
        {"a list file too large", false, Arrives::TooLarge, Attendance::Unattended, 1},
        {"a vault under another password, attended", true, Arrives::Pair, Attendance::Attended, 1},
        {"a vault under another password, unattended", true, Arrives::Pair, Attendance::Unattended, 1},
        {"a damaged vault", true, Arrives::Damaged, Attendance::Unattended, 1},
        {"a newer release's vault", true, Arrives::Newer, Attendance::Unattended, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.strong);
        const QString list = c.strong ? QStringLiteral("kxplst.vault") : QStringLiteral("kxplst.ene");
        const Files theirs = laptopChangesPassword();
        QStringList all = kBoth;
        switch (c.arrives) {
        case Arrives::Pair:
            if (!c.strong)
                arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
            arrive(list, theirs.value(list));
            break;
        case Arrives::PasswordFile:
            arrive("kxpwfl.ene", theirs.value("kxpwfl.ene"));
            all = kOurs;
            break;
        case Arrives::ListAlone:
            // Its password file never comes here: nothing tells its
            // password, and it is kept aside for the user to give it.
            arrive(list, theirs.value(list));
            all = kOurs;
            break;
        case Arrives::Damaged:
            arrive(list, readFile(list).left(c.strong ? 40 : 100));
            all = kOurs;
            break;
        case Arrives::Newer: {
            QByteArray newer = readFile(list);
            newer[int(Vault::kMagicSize)] = 3;
            arrive(list, newer);
            all = kOurs;
            break;
        }
        case Arrives::TooLarge:
            ASSERT_TRUE(SparseFiles::make(path(list), ReadBounds::kList + 1));
            all = kOurs;
            break;
        }
        add(desk, "desk");
        const Files before = state();
        env.faults().failStep(c.failingStep);
        const StorageResult saved = desk.save(c.attendance);
        EXPECT_TRUE(env.faults().fired());
        env.faults().failStep(0);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(saved.error.isEmpty());
        EXPECT_EQ(state(), before);
        EXPECT_EQ(lines(desk.listings()), kOurs);
        // Once the folder can be written again, the save goes through.
        ASSERT_TRUE(desk.save(c.attendance));
        if (c.arrives == Arrives::PasswordFile || c.arrives == Arrives::ListAlone) {
            const QString name = c.arrives == Arrives::PasswordFile ? QStringLiteral("kxpwfl.ene") : list;
            const QStringList kept = named(QLatin1Char('^') + name.left(6) + QStringLiteral("-conflict-"));
            ASSERT_EQ(kept.size(), 1) << qPrintable(files().join(' '));
            EXPECT_EQ(readFile(kept.value(0)), theirs.value(name));
        }
        expectNothingLost(kDesk, kOurs, all);
    }
}

// Each step of every merging save failing in turn: whatever the fault, the
// other machine's listings stay on disk under a password that opens them,
// and the next save, with no fault, keeps both sides' listings.
TEST_F(SyncedFolderTest, EveryStepOfAMergingSaveFailingLosesNothing)
{
    const QStringList theirs {"one|p", "two|p", "three|p", "laptop|p"};
    for (const bool strong : {false, true}) {
        for (const bool passwordChanged : {false, true}) {
            for (const Attendance attendance : {Attendance::Attended, Attendance::Unattended}) {
                SCOPED_TRACE(std::string(strong ? "sealed" : "list file")
                             + (passwordChanged ? ", password changed there" : ", same password")
                             + (attendance == Attendance::Attended ? ", attended" : ", unattended"));
                const QString list = strong ? QStringLiteral("kxplst.vault") : QStringLiteral("kxplst.ene");
                FaultInjection::failAtEachStep(
                    env,
                    [&] {
                        desk.forget();
                        laptop.forget();
                        start(strong);
                        const Files laptopFiles = passwordChanged ? laptopChangesPassword() : laptopWrites([&] {
                            add(laptop, "laptop");
                            EXPECT_TRUE(laptop.save());
                        });
                        for (auto it = laptopFiles.cbegin(); it != laptopFiles.cend(); ++it) {
                            if (it.key() == list || it.key() == "kxpwfl.ene")
                                arrive(it.key(), it.value());
                        }
                        add(desk, "desk");
                    },
                    [&] { desk.save(attendance); },
                    [&](const FaultInjection::Attempt& run) {
                        SCOPED_TRACE(run.step);
                        const QSet<QString> found = listingsOnDisk(kBoth, {kDesk, kNear});
                        for (const QString& line : theirs)
                            EXPECT_TRUE(found.contains(line)) << qPrintable(line) << " is nowhere";
                        ASSERT_TRUE(desk.save(attendance));
                        expectNothingLost(kDesk, passwordChanged ? kOurs : kBoth);
                    });
            }
        }
    }
}

} // namespace
