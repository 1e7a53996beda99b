#include "core/session/sessionlock.h"

#include <QMetaObject>

#include <utility>

SessionLock::SessionLock(QObject* parent)
    : QObject(parent)
{
}

SessionLock::~SessionLock() = default;

void SessionLock::setTeardown(const QObject* owner, Teardown teardown)
{
    m_teardownOwner = owner;
    m_teardown = std::move(teardown);
}

void SessionLock::releaseTeardown(const QObject* owner)
{
    if (m_teardownOwner != owner)
        return;
    m_teardownOwner = nullptr;
    m_teardown = {};
}

void SessionLock::opened()
{
    setState(State::Unlocked);
}

void SessionLock::request()
{
    if (m_state != State::Unlocked)
        return;
    setState(State::Requested);
    cancelAll();
    queueTeardown();
}

quint64 SessionLock::enter(std::function<void()> cancel)
{
    const quint64 id = m_nextId++;
    const bool cancellable = bool(cancel);
    m_loops.append({id, std::move(cancel)});
    // A loop that opens while a lock waits ends as soon as it runs: its
    // caller returns, and the teardown follows.
    if (m_state == State::Requested && cancellable)
        QMetaObject::invokeMethod(
            this, [this, id] { this->cancel(id); }, Qt::QueuedConnection);
    emit loopEntered(cancellable);
    return id;
}

void SessionLock::leave(quint64 id)
{
    m_loops.removeIf([id](const Open& open) { return open.id == id; });
    queueTeardown();
}

void SessionLock::cancelAll()
{
    // Innermost first: an outer loop returns only once the inner one has.
    // Copied first: a cancel may leave loops.
    const QList<Open> open = m_loops;
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        cancel(open.at(i).id);
}

void SessionLock::cancel(quint64 id)
{
    if (m_state != State::Requested)
        return;
    for (const Open& open : std::as_const(m_loops)) {
        if (open.id == id) {
            if (open.cancel) {
                const std::function<void()> cancelIt = open.cancel;
                cancelIt();
            }
            return;
        }
    }
}

void SessionLock::queueTeardown()
{
    if (m_state != State::Requested || !m_loops.isEmpty() || m_teardownQueued)
        return;
    m_teardownQueued = true;
    // Not from the call that left the last loop: it, and the command that
    // opened the loop, return first.
    QMetaObject::invokeMethod(this, &SessionLock::tearDown, Qt::QueuedConnection);
}

void SessionLock::tearDown()
{
    m_teardownQueued = false;
    // Delivered inside a loop opened since: it runs once that one is left.
    if (m_state != State::Requested || !m_loops.isEmpty())
        return;
    setState(State::Locked);
    // A teardown that keeps the list open leaves it unlocked; one that
    // shows a failure may open loops meanwhile, which no request cancels.
    const Teardown teardown = m_teardown;
    if (teardown && !teardown())
        setState(State::Unlocked);
}

void SessionLock::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

SessionLock::Loop::Loop(SessionLock* lock, std::function<void()> cancel)
    : m_lock(lock)
{
    if (m_lock)
        m_id = m_lock->enter(std::move(cancel));
}

SessionLock::Loop::~Loop()
{
    if (m_lock)
        m_lock->leave(m_id);
}
