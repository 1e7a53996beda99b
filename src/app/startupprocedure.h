#pragma once

#include "app/comeforward.h"
#include "core/session/listsession.h"
#include "core/session/sessionlock.h"
#include "gui/listings/frm_list.h"
#include "gui/ui/dialogkeys.h"

#include <QPointer>
#include <QString>

class ClipboardGuard;
class InstanceLock;
class ScreenLockWatch;

// The program's start, and the owner of the open list's session for the
// whole run: takes the folder's lock (held in lock until the program ends),
// puts the folder in order, decides between first run and unlock, and opens
// the one dialog for it (on a first run, the question of how to protect the
// list comes first), which hands the session on to the listing window.
// Values the user copies go through clipboard, which is cleared, while it
// still holds them, whenever the program is made to end and when it quits.
class StartupProcedure {
public:
    // screenLock (may be null) tells the open list when the screen locks;
    // env is the session's (the program's own by default).
    StartupProcedure(InstanceLock& lock, ClipboardGuard& clipboard, ScreenLockWatch* screenLock = nullptr,
                     Env env = {});

    // Returns at once; false when the program must end now (another copy
    // has the list open, or the user chose not to open it). A fault stops
    // the program.
    bool run(const QString& appDir);

    // The watch that tells when the screen locks, once it is there: the open
    // list, and every one opened later, locks with the screen.
    void watchScreenLock(ScreenLockWatch* watch);

    ListSession& session() { return m_session; }
    // The listing window once the list is open (nothing before, or after
    // it closed).
    frm_list* listWindow() const { return m_list; }
    // Answers a second start on the same folder.
    ComeForward& comeForward() { return m_comeForward; }

private:
    bool openList();
    // A new list: how to protect it, then the set-up for that choice.
    void askProtection();
    // Another start asked for this copy: its window comes to the front.
    void bringForward();
    // The unlock dialog over the session.
    void showUnlock(const QStringList& notes = {});
    // The strong set-up's choice of Return and Escape in every window,
    // written to the folder's options before the list opens.
    void keepKeysChoice(bool on);

    InstanceLock& m_lock;
    ClipboardGuard& m_clipboard;
    ScreenLockWatch* m_screenLock;
    // The lock of the listing window, which lives as long as the session.
    SessionLock m_sessionLock;
    ListSession m_session;
    QPointer<frm_list> m_list;
    ComeForward m_comeForward;
    // Return and Escape in the described dialogs, as the folder's options
    // say; the listing window's Options change it.
    DialogKeys m_dialogKeys;
};
