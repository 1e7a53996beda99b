#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// The lock of the open list as a state of its own: unlocked, a lock
// requested (idle, the screen locking, sleep), locked. A lock never tears
// the list down under a call that is still running: every nested event
// loop (a message box, a modal dialog, a file to pick, slow work waited
// for) enters it for as long as it runs. A request cancels the loops that
// can be cancelled, waits out those that cannot (work off the GUI thread),
// and the teardown runs queued once no loop is left, from the event loop
// the program was idle in.
class SessionLock : public QObject {
    Q_OBJECT
public:
    enum class State { Unlocked, Requested, Locked };

    explicit SessionLock(QObject* parent = nullptr);
    ~SessionLock() override;

    State state() const { return m_state; }
    // Nested loops now running (entered and not yet left).
    int openLoops() const { return int(m_loops.size()); }

    // What tearing down is: true once the list is locked; false keeps it
    // open (a save failed), unlocked, for the next request. One owner at a
    // time, the listing window; it lets go as it is destroyed.
    using Teardown = std::function<bool()>;
    void setTeardown(const QObject* owner, Teardown teardown);
    void releaseTeardown(const QObject* owner);

    // A list was opened: unlocked again.
    void opened();
    // Asks for the lock: what is open is cancelled, and the teardown is
    // queued once every loop was left. Asking again before it ran asks once.
    void request();

    // Entered for as long as a nested event loop runs. cancel leaves it
    // early (rejects the dialog, closes the box); without one the loop is
    // waited out. A null lock is allowed: then nothing is watched.
    class Loop {
    public:
        explicit Loop(SessionLock* lock, std::function<void()> cancel = {});
        ~Loop();
        Loop(const Loop&) = delete;
        Loop& operator=(const Loop&) = delete;

    private:
        QPointer<SessionLock> m_lock;
        quint64 m_id = 0;
    };

signals:
    // A loop was entered; cancellable says whether a request would end it.
    void loopEntered(bool cancellable);
    // The state changed to state.
    void stateChanged(SessionLock::State state);

private:
    struct Open {
        quint64 id;
        std::function<void()> cancel;
    };
    quint64 enter(std::function<void()> cancel);
    void leave(quint64 id);
    void cancelAll();
    void cancel(quint64 id);
    void queueTeardown();
    void tearDown();
    void setState(State state);

    State m_state = State::Unlocked;
    QList<Open> m_loops; // innermost last
    quint64 m_nextId = 1;
    bool m_teardownQueued = false;
    const QObject* m_teardownOwner = nullptr;
    Teardown m_teardown;
};
