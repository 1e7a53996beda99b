/*
 * Counts down to a test's injected step failure; each Env gets fresh shared state.
 */
#include "core/filesystem/env.h"

bool FileFaults::failsNow()
{
    if (m_stepsUntilFailure <= 0 || --m_stepsUntilFailure > 0)
        return false;
    m_fired = true;
    return true;
}

Env::Env()
    : m_state(std::make_shared<State>())
{
}
