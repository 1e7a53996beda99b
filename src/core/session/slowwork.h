#pragma once

#include <functional>
#include <utility>

// Slow work of the open list (a key derivation, sealing the whole list):
// run through the program's runner, which keeps the window alive off the
// GUI thread, and working() meanwhile, so that presses wait and nothing
// closes. The work gets copies of what it reads, never references into the
// session, whose state changes only once it is done.
class SlowWork {
public:
    using Runner = std::function<void(const std::function<void()>&)>;

    explicit SlowWork(Runner runner = {})
        : m_runner(std::move(runner))
    {
    }

    bool working() const { return m_working; }

    void run(const std::function<void()>& work)
    {
        // Work run from within work keeps the outer one's state.
        const bool outer = std::exchange(m_working, true);
        if (m_runner)
            m_runner(work);
        else
            work();
        m_working = outer;
    }

private:
    Runner m_runner;
    bool m_working = false;
};
