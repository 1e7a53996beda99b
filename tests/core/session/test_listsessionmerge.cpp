// Two machines keep one list in a synced folder: each save first merges in
// what the other wrote since this one last read or wrote the list.
#include "support/faultinjection.h"
#include "core/session/twomachines.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <thread>

namespace {

using Act = std::function<void(ListSession&)>;

using TwoMachines::add;
using TwoMachines::lines;

// Each Act is one edit applied to a single machine's session. Edits are stamped with the current
// time so the merge can order them.
Act adds(const QString& site)
{
    return [site](ListSession& s) { add(s, site); };
}
Act changes(int row, const QString& password)
{
    return [row, password](ListSession& s) {
        s.document().setField(row, ListDocument::Field::Password, password, QDateTime::currentMSecsSinceEpoch());
    };
}
Act removes(int row)
{
    return [row](ListSession& s) { s.document().remove(row, QDateTime::currentMSecsSinceEpoch()); };
}
Act nothing()
{
    return [](ListSession&) {};
}

class ListSessionMergeTest : public TwoMachines::Test { };

// strong selects a sealed vault rather than a list file. counts holds added, changed, removed and
// keptBoth as reported for the desk's save.
struct MergeCase {
    const char* name;
    bool strong;
    Act onLaptop;
    Act onDesk;
    QStringList expected;
    ListMerge::Counts counts;
};

// The laptop saves first, then the desk's save merges in the laptop's version. Both start from
// one, two and three, each with password "p", shown as "site|password". When both machines change
// row 1, the desk's "two|desk" stays in place and the laptop's value is kept as an extra
// "two|laptop" (keptBoth 1). A list file has no removal record, so a row removed there returns,
// and a change there becomes an extra listing counted as added.
TEST_F(ListSessionMergeTest, ASaveMergesWhatTheOtherMachineWrote)
{
    const MergeCase cases[] = {
        {"sealed: added on both",
         true,
         adds("laptop"),
         adds("desk"),
         {"one|p", "two|p", "three|p", "desk|p", "laptop|p"},
         {1, 0, 0, 0}},
        {"sealed: changed there", true, changes(1, "new"), nothing(), {"one|p", "two|new", "three|p"}, {0, 1, 0, 0}},
        {"sealed: changed here", true, nothing(), changes(1, "new"), {"one|p", "two|new", "three|p"}, {}},
        {"sealed: removed there", true, removes(0), nothing(), {"two|p", "three|p"}, {0, 0, 1, 0}},
        {"sealed: removed there, changed here",
         true,
         removes(0),
         changes(0, "kept"),
         {"one|kept", "two|p", "three|p"},
         {}},
        {"sealed: removed here, changed there",
         true,
         changes(2, "kept"),
         removes(2),
         {"one|p", "two|p", "three|kept"},
         {1, 0, 0, 0}},
        {"sealed: changed on both",
         true,
         changes(1, "laptop"),
         changes(1, "desk"),
         {"one|p", "two|desk", "three|p", "two|laptop"},
         {0, 0, 0, 1}},
        {"sealed: changed alike on both",
         true,
         changes(0, "same"),
         changes(0, "same"),
         {"one|same", "two|p", "three|p"},
         {}},
        {"list file: added on both",
         false,
         adds("laptop"),
         adds("desk"),
         {"one|p", "two|p", "three|p", "desk|p", "laptop|p"},
         {1, 0, 0, 0}},
        {"list file: removed there comes back", false, removes(0), nothing(), {"one|p", "two|p", "three|p"}, {}},
        {"list file: changed there is a listing more",
         false,
         changes(1, "new"),
         nothing(),
         {"one|p", "two|p", "three|p", "two|new"},
         {1, 0, 0, 0}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        startBoth(c.strong);
        c.onLaptop(laptop);
        ASSERT_TRUE(laptop.save());
        c.onDesk(desk);
        ASSERT_TRUE(desk.save());
        // After a save, the version the desk last saw is the one it has just written.
        EXPECT_FALSE(desk.listChangedOnDisk()) << "what was written is the version seen";
        EXPECT_EQ(lines(desk.listings()), c.expected);
        EXPECT_EQ(reopened(), c.expected);
        const ListMerge::Counts& counts = desk.lastMerge().counts;
        EXPECT_EQ(counts.added, c.counts.added);
        EXPECT_EQ(counts.changed, c.counts.changed);
        EXPECT_EQ(counts.removed, c.counts.removed);
        EXPECT_EQ(counts.keptBoth, c.counts.keptBoth);
        // A note is written exactly when some count is nonzero.
        EXPECT_EQ(desk.lastMerge().note.isEmpty(), !counts.any());
        // Saved again, with nothing new on disk: nothing more to merge.
        ASSERT_TRUE(desk.save());
        EXPECT_FALSE(desk.lastMerge().counts.any());
        EXPECT_TRUE(desk.lastMerge().keptAs.isEmpty());
        EXPECT_EQ(reopened(), c.expected);
        // Both sessions are dropped so the next case starts from a fresh pair.
        desk.forget();
        laptop.forget();
    }
}

TEST_F(ListSessionMergeTest, MergingTheVersionOnDiskWritesNothing)
{
    startBoth(true);
    // A session that has just started has seen the current version on disk.
    EXPECT_FALSE(desk.listChangedOnDisk());
    add(laptop, "laptop");
    ASSERT_TRUE(laptop.save());
    EXPECT_TRUE(desk.listChangedOnDisk());
    const auto before = snapshot();
    const ListSession::Merged merged = desk.mergeFromDisk();
    EXPECT_EQ(merged.counts.added, 1);
    // Comparing snapshots proves the merge changed nothing on disk.
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(desk.listChangedOnDisk()) << "the version on disk is the one seen now";
    EXPECT_EQ(lines(desk.listings()), (QStringList {"one|p", "two|p", "three|p", "laptop|p"}));
}

// A version that does not open with the password in memory is never written
// over: it is kept as a conflict copy, and the list stays whole under the
// password in memory.
TEST_F(ListSessionMergeTest, AVersionUnderAnotherPasswordIsKeptAsAConflictCopy)
{
    // Each kind of storage is checked in turn.
    for (const bool strong : {true, false}) {
        SCOPED_TRACE(strong ? "sealed" : "list file");
        startBoth(strong);
        add(laptop, "laptop");
        ASSERT_TRUE(laptop.changePassword(QStringLiteral("changed there")).newPasswordInForce);
        // These are the laptop's bytes under the new password; the kept copy must match them
        // exactly.
        const QByteArray theirs = readFile(strong ? "kxplst.vault" : "kxplst.ene");
        add(desk, "desk");
        ASSERT_TRUE(desk.save());
        const QString keptAs = desk.lastMerge().keptAs;
        ASSERT_FALSE(keptAs.isEmpty());
        EXPECT_EQ(readFile(QFileInfo(keptAs).fileName()), theirs);
        EXPECT_TRUE(desk.lastMerge().note.contains(QFileInfo(keptAs).fileName()));
        EXPECT_EQ(reopened(), (QStringList {"one|p", "two|p", "three|p", "desk|p"}));
        // Nothing opens under the laptop's new password, because the list on disk stays under the
        // desk's password.
        EXPECT_EQ(reopened(QStringLiteral("changed there")), QStringList {});
        if (!strong) {
            const QStringList passwordCopies = files().filter(QRegularExpression("^kxpwfl-conflict-.*\\.ene$"));
            ASSERT_EQ(passwordCopies.size(), 1) << qPrintable(files().join(' '));
            // "kxpwfl-conflict" and "kxplst-conflict" are both 15 characters, so the remaining
            // tails compare the stamp and extension of the two copies.
            EXPECT_EQ(passwordCopies.at(0).mid(15), QFileInfo(keptAs).fileName().mid(15)) << "one stamp";
        }
        desk.forget();
        laptop.forget();
    }
}

// A sync tool puts the laptop's list in place first and its password file a
// moment later: the save waits until both are quiet, so it never writes its
// list beside a password file that does not go with it.
TEST_F(ListSessionMergeTest, APairArrivingInTwoStepsIsReadWhole)
{
    startBoth(false);
    add(laptop, "laptop");
    ASSERT_TRUE(laptop.changePassword(QStringLiteral("changed there")).newPasswordInForce);
    const QByteArray theirList = readFile("kxplst.ene");
    const QByteArray theirPasswordFile = readFile("kxpwfl.ene");
    // Back to what the desk last saw, then the laptop's files one by one.
    laptop.forget();
    // Starting both again restores the pair the desk last saw before the laptop's files arrive.
    startBoth(false);
    // The password file arrives 150 ms after the list, inside the 300 ms quiet interval, so the
    // save must wait for it before reading the pair.
    env.setQuietInterval(std::chrono::milliseconds(300));
    writeFile("kxplst.ene", theirList);
    std::thread syncTool([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        writeFile("kxpwfl.ene", theirPasswordFile);
    });
    add(desk, "desk");
    // The sync thread is joined before the assertion, so a failing save cannot leave the thread
    // running.
    const bool saved = bool(desk.save());
    syncTool.join();
    ASSERT_TRUE(saved);
    EXPECT_EQ(reopened(), (QStringList {"one|p", "two|p", "three|p", "desk|p"}));
    // The laptop's list and its password file are each kept as a conflict copy holding the exact
    // bytes that arrived.
    const QStringList copies = files().filter("-conflict-");
    ASSERT_EQ(copies.size(), 2) << qPrintable(files().join(' '));
    EXPECT_EQ(readFile(copies.filter("kxplst").value(0)), theirList);
    EXPECT_EQ(readFile(copies.filter("kxpwfl").value(0)), theirPasswordFile);
}

// Killed at any step of a merging save, the folder opens to the laptop's
// version or to the merge, never to less.
TEST_F(ListSessionMergeTest, KilledDuringAMergingSaveNothingIsLost)
{
    const QStringList laptopVersion {"one|p", "two|p", "three|p", "laptop|p"};
    const QStringList merge {"one|p", "two|p", "three|p", "desk|p", "laptop|p"};
    for (const bool strong : {true, false}) {
        SCOPED_TRACE(strong ? "sealed" : "list file");
        // The setup lambda rebuilds both machines and the unsaved desk edit before each run; the
        // desk's save is then killed after each step in turn.
        FaultInjection::killAfterEachStep(
            env,
            [&] {
                desk.forget();
                laptop.forget();
                startBoth(strong);
                add(laptop, "laptop");
                ASSERT_TRUE(laptop.save());
                add(desk, "desk");
            },
            [&] { desk.save(); },
            [&](const FaultInjection::Attempt& run) {
                const QStringList found = reopened();
                // After a kill at any step, the folder opens to one of the two versions.
                EXPECT_TRUE(found == laptopVersion || found == merge)
                    << run.step << ": " << qPrintable(found.join(' '));
                // Only a run that was not killed must reach the full merge.
                if (!run.faulted)
                    EXPECT_EQ(found, merge);
            });
    }
}

} // namespace
