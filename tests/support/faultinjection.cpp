/*
 * Runs a test's action over and over, each time with one more of its steps in env's data folder
 * made to fail or followed by a kill, and hands each outcome to check. failAtEachStep arms the
 * step in this process through env.faults().failStep. killAfterEachStep forks a child per run, and
 * a stepHook in that child counts steps and exits after the n-th. prepare runs before every run,
 * so each run starts from the state the test sets up. stepsOf uses the same stepHook to record
 * step names, then clears it.
 */
#include "support/faultinjection.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace FaultInjection {
namespace {

// Far more steps than any operation of the program takes.
constexpr int kMaxSteps = 200;

} // namespace

int failAtEachStep(const Env& env, const std::function<void()>& prepare, const std::function<void()>& action,
                   const std::function<void(const Attempt&)>& check)
{
    for (int n = 1; n <= kMaxSteps; ++n) {
        prepare();
        env.faults().failStep(n);
        action();
        const bool fired = env.faults().fired();
        // Set back to 0, a number the loop never arms, before check and the next prepare run.
        env.faults().failStep(0);
        check({n, fired});
        // The first run in which nothing fired is the complete one, so the action has n - 1 steps:
        // for example, a 4-step action faults at n = 1 to 4, runs clean at n = 5, and 4 is
        // returned.
        if (!fired)
            return n - 1;
    }
    ADD_FAILURE() << "the action never finished without a fault";
    return kMaxSteps;
}

#ifdef Q_OS_UNIX
int killAfterEachStep(const Env& env, const std::function<void()>& prepare, const std::function<void()>& action,
                      const std::function<void(const Attempt&)>& check)
{
    // An exit status that tells a kill apart from the child's own _exit(0) at a finished run.
    constexpr int kKilled = 99;
    for (int n = 1; n <= kMaxSteps; ++n) {
        prepare();
        const pid_t child = fork();
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return 0;
        }
        if (child == 0) {
            int reached = 0;
            // Set only in the child's copy of env, so the parent's hook is untouched. _exit skips
            // destructors and atexit handlers, so the folder stays as it was right after step n.
            env.faults().stepHook = [&](SafeWrite::Step, const QString&) {
                if (++reached == n)
                    _exit(kKilled);
            };
            action();
            _exit(0);
        }
        int status = 0;
        // A signal or any other abnormal end counts as a failure, not as a kill.
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            ADD_FAILURE() << "the child did not end normally at step " << n;
            return 0;
        }
        const bool killed = WEXITSTATUS(status) == kKilled;
        EXPECT_TRUE(killed || WEXITSTATUS(status) == 0) << "exit status " << WEXITSTATUS(status);
        check({n, killed});
        if (!killed)
            return n - 1;
    }
    ADD_FAILURE() << "the action never finished without being killed";
    return kMaxSteps;
}
#endif

QStringList stepsOf(const Env& env, const std::function<void()>& action)
{
    QStringList steps;
    env.faults().stepHook = [&](SafeWrite::Step step, const QString& path) {
        steps.append(QString::fromLatin1(SafeWrite::stepName(step)) + QLatin1Char(' ')
                     + (step == SafeWrite::Step::SyncFolder ? path : QFileInfo(path).fileName()));
    };
    action();
    // Cleared so that later actions are not recorded into steps, a local that no longer exists
    // once this returns.
    env.faults().stepHook = {};
    return steps;
}

} // namespace FaultInjection
