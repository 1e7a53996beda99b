// The open list's lock: a request cancels the nested loops that can be
// cancelled, waits out the others, and tears down once, queued, when no
// loop is left.
#include "core/session/sessionlock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using State = SessionLock::State;

// Runs the posted calls until done() holds, or fails after a while.
bool runUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 10000 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A lock whose teardown records when it ran.
struct Recorded {
    Recorded()
    {
        lock.setTeardown(&owner, [this] {
            torn.append(QStringLiteral("teardown loops=%1 level=%2")
                            .arg(lock.openLoops())
                            .arg(QThread::currentThread()->loopLevel()));
            return keepsOpen ? false : true;
        });
    }
    QObject owner;
    SessionLock lock;
    QStringList torn;
    bool keepsOpen = false;
};

TEST(SessionLockTest, ARequestTearsDownOnceQueuedWhenNoLoopIsOpen)
{
    Recorded r;
    r.lock.request();
    r.lock.request();
    EXPECT_EQ(r.lock.state(), State::Requested);
    EXPECT_TRUE(r.torn.isEmpty()) << "never from the call that asked";
    ASSERT_TRUE(runUntil([&] { return r.lock.state() == State::Locked; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(r.torn, QStringList {"teardown loops=0 level=0"});
    r.lock.request();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.torn.size(), 1) << "a locked list is not locked again";
    r.lock.opened();
    EXPECT_EQ(r.lock.state(), State::Unlocked);
}

TEST(SessionLockTest, AFailedTeardownLeavesItUnlockedForTheNextRequest)
{
    Recorded r;
    r.keepsOpen = true;
    r.lock.request();
    ASSERT_TRUE(runUntil([&] { return r.torn.size() == 1; }));
    EXPECT_EQ(r.lock.state(), State::Unlocked);
    r.keepsOpen = false;
    r.lock.request();
    ASSERT_TRUE(runUntil([&] { return r.lock.state() == State::Locked; }));
    EXPECT_EQ(r.torn.size(), 2);
}

// Each kind of nested loop, entered before the request or after it: the
// ones that can be cancelled are, the others run to their end, and the
// teardown comes only once the outermost was left, from the level the
// test runs at.
TEST(SessionLockTest, NestedLoopsAreCancelledOrWaitedOutBeforeTheTeardown)
{
    const struct {
        const char* name;
        bool cancellable; // a box or a dialog; else work that is waited out
        bool nested; // inside another loop that can be cancelled
        bool enteredAfterTheRequest;
    } cases[] = {
        {"a box", true, false, false},
        {"a box inside a box", true, true, false},
        {"a box opened while a lock waits", true, false, true},
        {"work", false, false, false},
        {"work inside a dialog", false, true, false},
        {"work started while a lock waits", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r;
        QStringList happened;
        // A loop as a box runs one: until cancelled, or (work) until done.
        std::function<void(const QString&, bool)> runLoop = [&](const QString& name, bool cancellable) {
            QEventLoop loop;
            bool left = false;
            const SessionLock::Loop entered(&r.lock, cancellable ? std::function<void()>([&] {
                happened.append(name + " cancelled");
                left = true;
                loop.quit();
            })
                                                                 : std::function<void()>());
            if (!cancellable) {
                // The work ends once the request was seen.
                QTimer::singleShot(1, &loop, [&] {
                    happened.append(name + " done");
                    left = true;
                    loop.quit();
                });
            }
            if (!left)
                loop.exec();
            happened.append(name + " left");
        };
        // From inside the loop just entered: the inner one opens inside the
        // outer one, and the lock is asked for from the innermost.
        QObject::connect(&r.lock, &SessionLock::loopEntered, [&] {
            const int depth = r.lock.openLoops();
            if (c.nested && depth == 1) {
                QTimer::singleShot(0, [&] { runLoop("inner", c.cancellable); });
            } else if (!c.enteredAfterTheRequest && depth == (c.nested ? 2 : 1)) {
                QTimer::singleShot(0, [&] {
                    happened.append(QStringLiteral("request, loops=%1").arg(r.lock.openLoops()));
                    r.lock.request();
                });
            }
        });
        if (c.enteredAfterTheRequest) {
            r.lock.request();
            runLoop("inner", c.cancellable);
        } else {
            runLoop(c.nested ? "outer" : "inner", c.nested || c.cancellable);
        }
        ASSERT_TRUE(runUntil([&] { return r.lock.state() == State::Locked; }));
        EXPECT_EQ(r.torn, QStringList {"teardown loops=0 level=0"}) << qPrintable(happened.join(", "));
        EXPECT_TRUE(happened.contains("inner left")) << qPrintable(happened.join(", "));
        EXPECT_EQ(happened.contains("inner cancelled"), c.cancellable) << qPrintable(happened.join(", "));
        EXPECT_EQ(happened.contains("inner done"), !c.cancellable) << qPrintable(happened.join(", "));
        if (!c.enteredAfterTheRequest)
            EXPECT_TRUE(happened.contains(QStringLiteral("request, loops=%1").arg(c.nested ? 2 : 1)))
                << "asked from inside: " << qPrintable(happened.join(", "));
    }
}

TEST(SessionLockTest, ANullLockWatchesNothingAndALockLetGoIsNotTouched)
{
    {
        const SessionLock::Loop none(nullptr);
    }
    auto lock = std::make_unique<SessionLock>();
    auto guard = std::make_unique<SessionLock::Loop>(lock.get());
    EXPECT_EQ(lock->openLoops(), 1);
    QPointer<SessionLock> watched(lock.get());
    lock.reset();
    EXPECT_TRUE(watched.isNull());
    guard.reset(); // touches nothing freed: the sanitizer build says so
}

TEST(SessionLockTest, OnlyItsOwnerLetsGoOfTheTeardown)
{
    QObject first;
    QObject second;
    SessionLock lock;
    int ran = 0;
    lock.setTeardown(&first, [&] {
        ++ran;
        return true;
    });
    lock.releaseTeardown(&second);
    lock.request();
    ASSERT_TRUE(runUntil([&] { return lock.state() == State::Locked; }));
    EXPECT_EQ(ran, 1);
    lock.opened();
    lock.releaseTeardown(&first);
    lock.request();
    ASSERT_TRUE(runUntil([&] { return lock.state() == State::Locked; }));
    EXPECT_EQ(ran, 1) << "no teardown left to run";
}

} // namespace
