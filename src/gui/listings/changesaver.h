#pragma once

#include "core/filesystem/storageresult.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class ListSession;
class SessionLock;

// Writes the open list soon after each change the user confirmed (an add,
// a change, a delete), so that a crash or a power cut loses nothing typed;
// the writing runs on a thread of its own, so that typing goes on.
// Changes that come close together share one write, made at most the delay
// after the first of them. A failed write keeps the list open with its
// changes: the next change, or the end of the list's use, tries again.
class ChangeSaver : public QObject {
    Q_OBJECT
public:
    using Save = std::function<StorageResult()>;
    // save writes the list (merging another machine's version first);
    // mayMerge says whether no dialog holds a listing's number, which a
    // merge could move. lock, when given, is the lock of the window over
    // session: while a lock is asked for, its teardown saves instead.
    ChangeSaver(ListSession& session, SessionLock* lock, Save save, std::function<bool()> mayMerge,
                std::chrono::milliseconds delay, QObject* parent = nullptr);
    ~ChangeSaver() override;

    // A change was confirmed: a write follows within the delay.
    void changed();
    // A change waits for its write, or its write is under way.
    bool pending() const { return m_timer.isActive() || m_writing; }
    // The list's use ends, and its last save covers what waited.
    void cancel() { m_timer.stop(); }

signals:
    // The write starts now.
    void aboutToSave();
    void saved();
    // The write had to wait (slow work running, or another version on disk
    // to merge under an open dialog), and looks again shortly.
    void heldBack();
    // error: why the write failed; the list stays open with its changes.
    void failed(const QString& error);

private:
    void saveNow();
    // The writing on its own thread has ended: the save ends here.
    void finishWrite();
    void report(const StorageResult& result);
    // Looks again shortly.
    void holdBack();
    // Another version on disk would be merged in first, and a dialog that
    // may hold a listing's number is open.
    bool dialogHoldsOffMerge() const;

    ListSession& m_session;
    SessionLock* m_lock;
    Save m_save;
    std::function<bool()> m_mayMerge;
    std::chrono::milliseconds m_delay;
    QTimer m_timer;
    bool m_writing = false;
};
