#pragma once

class QDialog;
class SessionLock;

// The program's modal dialogs (message boxes, passwords asked, files to
// pick) run their event loop here, as nested loops of the open list's
// lock: a lock request rejects them, and the list is torn down only once
// the call that opened them has returned.
namespace ModalLoop {

// The listing window hands in its lock while it is open (null: none).
void setLock(SessionLock* lock);
SessionLock* lock();

// dialog.exec(), rejected by a lock request.
int exec(QDialog& dialog);

} // namespace ModalLoop
