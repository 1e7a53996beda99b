/*
 * Tests InstanceLock::acquire, which decides from an existing lock file whether to take it, leave
 * it to a live copy, or report it as odd. The tests check the lock's file mode under the usual
 * umask and under umask 000, watching with inotify on Linux. Each fixture test reuses one
 * InstanceLock, releasing it and rewriting vellamar.lock before each case. Tables of lock contents
 * show how pid, program name, host, machine id and boot id are weighed. An odd lock can be taken
 * over with takeOver, which leaves a QLockFile-readable lock naming this host.
 */
#include "core/filesystem/instancelock.h"
#include "support/tempappdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {

// The fixture gives a temporary app folder through path(), writeFile() and readFile().
class InstanceLockTest : public TempAppDirTest {
protected:
    QString lockPath() const { return path("vellamar.lock"); }
    // Shared by every case of a test, so each case releases it first.
    InstanceLock lock;
};

TEST_F(InstanceLockTest, ANewLockIsTheOwnersAlone)
{
#ifdef Q_OS_UNIX
    // What a usual desktop session sets: new files readable by all.
    const mode_t previous = ::umask(022);
    // Under 022 a plain create would give 0644, so finding 0600 shows the lock sets its mode
    // itself.
    const InstanceLock::Outcome outcome = lock.acquire(lockPath());
    ::umask(previous);
    ASSERT_EQ(outcome, InstanceLock::Outcome::Held);
    struct stat info { };
    // lstat, so a link is examined and not followed.
    ASSERT_EQ(::lstat(QFile::encodeName(lockPath()).constData(), &info), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
#else
    GTEST_SKIP() << "no file modes";
#endif
}

#ifdef Q_OS_LINUX
// Under umask 000 the lock file is its owner's alone from the moment it
// shows in the folder, not only once it is complete.
TEST_F(InstanceLockTest, TheLockFilesModeUnderUmask000)
{
    // Restores the umask on every exit, even when an ASSERT returns early.
    struct UmaskKept {
        mode_t previous = ::umask(0);
        ~UmaskKept() { ::umask(previous); }
    } umaskKept;
    // Repeated because when the watcher sees the file differs from round to round.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // Non-blocking, so read() never waits after poll has said the watch is ready.
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE), 0);
        // The mode seen as soon as the folder tells of the file.
        std::atomic<int> seen {-1};
        std::atomic<bool> done {false};
        std::thread watcher([&] {
            alignas(inotify_event) char events[4096];
            // The 20 ms poll timeout lets the loop notice done even when no event arrives.
            while (!done && seen < 0) {
                pollfd ready {watch, POLLIN, 0};
                if (::poll(&ready, 1, 20) <= 0)
                    continue;
                const ssize_t got = ::read(watch, events, sizeof events);
                // Each event is a header plus len bytes of name, so the next one starts
                // sizeof(inotify_event) + len further on.
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    struct stat info { };
                    // Events for other names are skipped, and so is a lock file that is gone again
                    // by the time of the lstat.
                    if (event->len > 0 && std::strcmp(event->name, "vellamar.lock") == 0
                        && ::lstat(QFile::encodeName(lockPath()).constData(), &info) == 0)
                        seen = int(info.st_mode & 07777);
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
        });
        const InstanceLock::Outcome outcome = lock.acquire(lockPath());
        // umask(0) returns the current mask. Getting 0 shows acquire put back the 0 set above, and
        // writing 0 again keeps it.
        EXPECT_EQ(::umask(0), 0u) << "the umask is the process's: it is given back";
        // Waits up to 5 s for the watcher to report before stopping it.
        for (const QDeadlineTimer deadline(5000); seen < 0 && !deadline.hasExpired();)
            QThread::yieldCurrentThread();
        done = true;
        watcher.join();
        ::close(watch);
        ASSERT_EQ(outcome, InstanceLock::Outcome::Held);
        ASSERT_GE(seen, 0) << "the folder never told of the lock file";
        EXPECT_EQ(seen, 0600) << "mode " << std::oct << seen << " when it first showed";
        struct stat info { };
        ASSERT_EQ(::lstat(QFile::encodeName(lockPath()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        // Released so the next round creates the file anew.
        lock.release();
    }
}
#endif

TEST_F(InstanceLockTest, WhatAnOddLockIsFoundToBe)
{
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    const struct {
        const char* name;
        QByteArray content; // written as the lock file unless folder or link
        bool folder;
        bool danglingLink;
        InstanceLock::Outcome outcome;
        bool otherHost;
        qint64 pid;
    } cases[] = {
        {"killed copy here", "999999\nvellamar\n" + here + "\n", false, false, InstanceLock::Outcome::Held, false, 0},
        {"empty", "", false, false, InstanceLock::Outcome::Odd, false, 0},
        {"garbage", "not a lock", false, false, InstanceLock::Outcome::Odd, false, 0},
        {"other host", "77\nvellamar\nfar.example\n", false, false, InstanceLock::Outcome::Odd, true, 77},
        {"folder", "", true, false, InstanceLock::Outcome::Odd, false, 0},
        {"dangling link", "", false, true, InstanceLock::Outcome::Odd, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lock.release();
        // Clears whatever the previous case left: a folder, a link or a file.
        QDir(lockPath()).removeRecursively();
        QFile::remove(lockPath());
        if (c.folder)
            ASSERT_TRUE(QDir(dir.path()).mkdir("vellamar.lock"));
        else if (c.danglingLink)
            ASSERT_TRUE(QFile::link(path("nowhere/x"), lockPath()));
        else
            writeFile("vellamar.lock", c.content);
        EXPECT_EQ(lock.acquire(lockPath()), c.outcome);
        // Only Odd cases have a found() record and need a takeOver.
        if (c.outcome != InstanceLock::Outcome::Odd)
            continue;
        EXPECT_FALSE(lock.isHeld());
        EXPECT_FALSE(lock.found().what.isEmpty());
        EXPECT_EQ(lock.found().otherHost, c.otherHost);
        EXPECT_EQ(lock.found().pid, c.pid);
        // Only the dangling link has no modification time to report.
        EXPECT_EQ(lock.found().modified.has_value(), !c.danglingLink);
        // Taken over, it is a lock of this copy, and a link's target stays
        // unmade.
        EXPECT_EQ(lock.takeOver(lockPath()), InstanceLock::Outcome::Held);
        EXPECT_TRUE(lock.isHeld());
        EXPECT_FALSE(QFileInfo(lockPath()).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
        qint64 pid = 0;
        QString host;
        QString app;
        // The lock written is read back through QLockFile itself.
        EXPECT_TRUE(QLockFile(lockPath()).getLockInfo(&pid, &host, &app));
        EXPECT_EQ(host, QSysInfo::machineHostName());
    }
}

// What a lock file names decides whose it is: the machine id, not the
// host name cloned machines share; then the boot, then the process.
TEST_F(InstanceLockTest, TheMachineTheBootAndTheProcessALockNamesDecide)
{
    const QByteArray machine = QSysInfo::machineUniqueId();
    const QByteArray boot = QSysInfo::bootUniqueId();
    // Either id can be empty on some systems, and the cases need both.
    if (machine.isEmpty() || boot.isEmpty())
        GTEST_SKIP() << "this machine has no machine id or boot id";
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    // This process runs: a lock naming it is a live copy's, unless its
    // program name says the id went to another program.
    const QByteArray live = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    const QByteArray ended = "999999";
    // Same length, every character '1' if the real id starts with '0', else '0', so it never
    // equals the real id.
    const QByteArray otherMachine = QByteArray(machine.size(), machine.startsWith('0') ? '1' : '0');
    const QByteArray otherBoot = QByteArray(boot.size(), boot.startsWith('0') ? '1' : '0');
    // Five lines form the full lock: pid, program, host, machine id, boot id. Three lines give the
    // form earlier Qt writes.
    const auto lockOf = [](const QList<QByteArray>& lines) { return lines.join('\n') + '\n'; };
    const struct {
        const char* name;
        QByteArray content;
        InstanceLock::Outcome outcome;
    } cases[] = {
        {"the same host name, another machine id", lockOf({live, program, host, otherMachine, boot}),
         InstanceLock::Outcome::Odd},
        {"this machine, an earlier boot", lockOf({live, program, host, machine, otherBoot}),
         InstanceLock::Outcome::Held},
        {"this boot, a process that ended", lockOf({ended, program, host, machine, boot}), InstanceLock::Outcome::Held},
        {"this boot, the id now another program's", lockOf({live, "another-program", host, machine, boot}),
         InstanceLock::Outcome::Held},
        {"this boot, a process that runs", lockOf({live, program, host, machine, boot}),
         InstanceLock::Outcome::HeldElsewhere},
        {"this machine by its id, whatever the host name", lockOf({ended, program, "elsewhere", machine, boot}),
         InstanceLock::Outcome::Held},
        {"earlier Qt: this host, a process that ended", lockOf({ended, program, host}), InstanceLock::Outcome::Held},
        {"earlier Qt: this host, a process that runs", lockOf({live, program, host}),
         InstanceLock::Outcome::HeldElsewhere},
        {"earlier Qt: another host", lockOf({live, program, "far.example"}), InstanceLock::Outcome::Odd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lock.release();
        writeFile("vellamar.lock", c.content);
        EXPECT_EQ(lock.acquire(lockPath()), c.outcome);
        if (c.outcome == InstanceLock::Outcome::Odd) {
            EXPECT_TRUE(lock.found().otherHost);
            EXPECT_EQ(lock.found().what, QStringLiteral("the lock of a Vellamar window on another computer"));
            // The pid in the file is reported even though it belongs to another machine.
            EXPECT_EQ(lock.found().pid, live.toLongLong());
        }
        if (c.outcome == InstanceLock::Outcome::Held) {
            EXPECT_TRUE(lock.isHeld());
            // Whatever was found, a taken-over file now holds this process's full five lines.
            EXPECT_EQ(readFile("vellamar.lock"), lockOf({live, program, host, machine, boot})) << "taken over";
        } else {
            EXPECT_FALSE(lock.isHeld());
            EXPECT_EQ(readFile("vellamar.lock"), c.content) << "left as found";
        }
    }
}

TEST_F(InstanceLockTest, ALiveCopyHereKeepsItsLock)
{
    // A QLockFile in this same process holds the lock, so it counts as a live copy.
    QLockFile live(lockPath());
    ASSERT_TRUE(live.tryLock(0));
    EXPECT_EQ(lock.acquire(lockPath()), InstanceLock::Outcome::HeldElsewhere);
    EXPECT_FALSE(lock.isHeld());
}

} // namespace
