#pragma once

#include <functional>

class SessionLock;

// Runs work that keeps the user waiting (deriving a key takes about half a
// second) off the GUI thread, with a wait cursor. Meanwhile windows still
// paint, timers fire and queued calls (a screen lock heard over D-Bus among
// them) are delivered, but input and the program's socket notifiers (the
// end signals, the session manager) wait; presses that arrived are handled
// before the call returns, and so ignored by handlers that check whether
// work is running. The wait is a nested loop of lock: a lock requested
// meanwhile cannot cancel the work, and tears the list down only once the
// call has returned.
namespace Busy {

// The work must not touch widgets, nor read what a lock would wipe (it
// gets copies); it returns once the work is done. lock may be null.
void wait(SessionLock* lock, const std::function<void()>& work);

} // namespace Busy
