#include "gui/listings/changesaver.h"

#include "core/session/listsession.h"
#include "core/session/sessionlock.h"
#include "gui/listings/listio.h"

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
    , m_delay(delay)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ChangeSaver::saveNow);
}

ChangeSaver::~ChangeSaver()
{
    // The writing posts its end to this object: it must be over first.
    if (m_writing)
        m_session.finishSave();
}

void ChangeSaver::changed()
{
    // Not restarted by a later change: the first one never waits longer
    // than the delay.
    if (!m_timer.isActive())
        m_timer.start(m_delay);
}

bool ChangeSaver::dialogHoldsOffMerge() const
{
    // The dialogs first: looking at the disk reads the whole list.
    return m_mayMerge && !m_mayMerge() && m_session.listChangedOnDisk();
}

void ChangeSaver::holdBack()
{
    m_timer.start(kRetry);
    emit heldBack();
}

void ChangeSaver::saveNow()
{
    // A list let go (locked, closed) was saved as it went, and a lock asked
    // for saves it as it goes (a failure there keeps it open and says so).
    if (!m_session.hasKey() || (m_lock && m_lock->state() != SessionLock::State::Unlocked))
        return;
    if (m_writing || m_session.working() || dialogHoldsOffMerge()) {
        holdBack();
        return;
    }
    emit aboutToSave();
    // Written on a thread of its own, so that typing goes on meanwhile.
    m_writing = m_session.saveInBackground(
        [this] { QMetaObject::invokeMethod(this, &ChangeSaver::finishWrite, Qt::QueuedConnection); });
    if (!m_writing)
        report(m_save());
}

void ChangeSaver::finishWrite()
{
    m_writing = false;
    const std::optional<ListSession::Finished> finished = m_session.finishSave();
    // Let go meanwhile: what waited was saved with it.
    if (!finished || !m_session.hasKey())
        return;
    if (finished->otherVersion) {
        // Another machine's version came: taken in first, here, as any save
        // takes it in, once no dialog holds a listing's number.
        if (m_mayMerge && !m_mayMerge()) {
            holdBack();
            return;
        }
        report(m_save());
        return;
    }
    TellLastMerge(m_session, ListSession::Attendance::Attended);
    report(finished->result);
}

void ChangeSaver::report(const StorageResult& result)
{
    if (result)
        emit saved();
    else
        emit failed(result.error);
}
