#include "gui/listings/changesaver.h"

#include "core/session/listsession.h"
#include "core/session/sessionlock.h"

namespace {
// How soon a write that had to wait looks again.
constexpr std::chrono::milliseconds kRetry {100};
} // namespace

ChangeSaver::ChangeSaver(ListSession& session, SessionLock* lock, Save save, std::function<bool()> mayMerge,
                         std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_lock(lock)
    , m_save(std::move(save))
    , m_mayMerge(std::move(mayMerge))
{
    m_timer.setSingleShot(true);
    m_delay = delay;
    connect(&m_timer, &QTimer::timeout, this, &ChangeSaver::saveNow);
}

void ChangeSaver::changed()
{
    // Not restarted by a later change: the first one never waits longer
    // than the delay.
    if (!m_timer.isActive())
        m_timer.start(m_delay);
}

bool ChangeSaver::mustWait() const
{
    return m_session.working() || (m_session.listChangedOnDisk() && m_mayMerge && !m_mayMerge());
}

void ChangeSaver::saveNow()
{
    // A list let go (locked, closed) was saved as it went, and a lock asked
    // for saves it as it goes (a failure there keeps it open and says so).
    if (!m_session.hasKey() || (m_lock && m_lock->state() != SessionLock::State::Unlocked))
        return;
    if (mustWait()) {
        m_timer.start(kRetry);
        emit heldBack();
        return;
    }
    if (const StorageResult result = m_save(); !result)
        emit failed(result.error);
    else
        emit saved();
}
