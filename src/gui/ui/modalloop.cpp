#include "gui/ui/modalloop.h"

#include "core/session/sessionlock.h"

#include <QDialog>
#include <QPointer>

namespace ModalLoop {
namespace {
// Not owned: the listing window's owner owns it.
QPointer<SessionLock> current;
} // namespace

void setLock(SessionLock* lock)
{
    current = lock;
}

SessionLock* lock()
{
    return current;
}

int exec(QDialog& dialog)
{
    const SessionLock::Loop open(current, [&dialog] { dialog.reject(); });
    return dialog.exec();
}

} // namespace ModalLoop
