#pragma once

#include "core/crypto/vault.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace SafeWrite {
// The steps by which the data folder changes: the points where a run can be
// cut short, and where tests make one fail.
enum class Step { Write, Rename, Remove, SyncFolder };
} // namespace SafeWrite

// What the disk does to the writes made through one Env: the real disk
// does nothing to them; a test makes them fall short or fail.
struct FileFaults {
    // Every write past this many bytes falls short, as on a full disk
    // (negative: no limit); counts down as bytes are written.
    qint64 writeBudget = -1;
    // Told after each finished step, so a test can stop the process there.
    using StepHook = std::function<void(SafeWrite::Step step, const QString& path)>;
    StepHook stepHook;

    // Makes the n-th step from now fail (0: none).
    void failStep(int n)
    {
        m_stepsUntilFailure = n;
        m_fired = false;
    }
    // Whether the step set by failStep() failed.
    bool fired() const { return m_fired; }
    // Whether the step about to be taken is the one made to fail.
    bool failsNow();

private:
    int m_stepsUntilFailure = 0;
    bool m_fired = false;
};

// Everything the core takes from the world around it, handed in rather than
// kept in globals, so that two sessions in one process (or two tests) never
// share it: the disk's faults, the clock, how long the list's files must be
// quiet before another version is read, how soon a change is written, and
// how new vaults are sealed. A default Env is the program's: the real disk,
// the system clock, 2 s, 300 ms and today's vault parameters. An Env is a
// handle: its copies (the one a session keeps, the one a test holds) are
// one Env, so a test sees the faults that fired and may change a setting
// after handing it in.
class Env {
public:
    Env();

    // The disk's faults (none by default).
    FileFaults& faults() const { return m_state->faults; }

    // The time stamps and backup names of the session.
    QDateTime now() const { return m_state->clock ? m_state->clock() : QDateTime::currentDateTime(); }
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    void setClock(std::function<QDateTime()> clock) { m_state->clock = std::move(clock); }

    // How long the list file and its password file must stay unchanged
    // before another version of them is read.
    std::chrono::milliseconds quietInterval() const { return m_state->quietInterval; }
    void setQuietInterval(std::chrono::milliseconds interval) { m_state->quietInterval = interval; }

    // How long after a change the user confirmed the list is written: the
    // changes of that moment share one write.
    std::chrono::milliseconds saveDelay() const { return m_state->saveDelay; }
    void setSaveDelay(std::chrono::milliseconds delay) { m_state->saveDelay = delay; }

    // The parameters new vaults are sealed with (the ones a real save
    // writes, unless a test chose cheaper ones).
    Vault::Params newVaultParams() const { return m_state->newVaultParams.value_or(Vault::writtenParams()); }
    void setNewVaultParams(std::optional<Vault::Params> params) { m_state->newVaultParams = params; }

private:
    struct State {
        FileFaults faults;
        std::function<QDateTime()> clock;
        std::chrono::milliseconds quietInterval {2000};
        std::chrono::milliseconds saveDelay {300};
        std::optional<Vault::Params> newVaultParams;
    };
    std::shared_ptr<State> m_state;
};
